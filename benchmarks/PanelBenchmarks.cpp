#include <benchmark/benchmark.h>

#include "editor/MainView.h"
#include "plugin/Main.h"

namespace
{
/** The grain texture of a panel at the editor's internal size (5328 x 788 pixels, three draws each). */
void BM_RenderPanelTexture (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (MainView::renderTexture (2664, 394).getPixelData());
}
BENCHMARK (BM_RenderPanelTexture)->Unit (benchmark::kMillisecond);

/** One widget's cached picture set, rendered from scratch at the editor's internal size. */
template <class Widget, typename... Args>
void renderFromScratch (benchmark::State& state, juce::Rectangle<int> bounds, Args&... args)
{
    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        Widget widget (args...);
        widget.setBounds (bounds);
        benchmark::DoNotOptimize (&widget);
    }
}

void BM_RenderValveTogglePictures (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    renderFromScratch<XZVE_TormelSwitch> (state, { 0, 0, 108, 108 }, *processor.paramsManager);
}
BENCHMARK (BM_RenderValveTogglePictures)->Unit (benchmark::kMillisecond);

void BM_RenderLevelMeterPictures (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    auto channel = ParamData::CHANNEL_1;
    renderFromScratch<XZVE_LevelMeter> (state, { 0, 0, 70, 354 }, *processor.paramsManager, channel);
}
BENCHMARK (BM_RenderLevelMeterPictures)->Unit (benchmark::kMillisecond);

void BM_RenderProductLogoPicture (benchmark::State& state) { renderFromScratch<XZVE_Logo> (state, { 0, 0, 220, 82 }); }
BENCHMARK (BM_RenderProductLogoPicture)->Unit (benchmark::kMillisecond);

void BM_RenderValveLogoPicture (benchmark::State& state) { renderFromScratch<Pirno_Logo> (state, { 0, 0, 160, 64 }); }
BENCHMARK (BM_RenderValveLogoPicture)->Unit (benchmark::kMillisecond);

/** One paint of a whole panel from the cached pictures, drawn as the editor draws it: laid out at 2664 x 394 and
    shown through a 0.5 x scale transform. Argument: the GUI scale in percent. */
void BM_PaintPanelFromCache (benchmark::State& state)
{
    const float scale = (float) state.range (0) / 100.0f;

    ZVEqPluginInstance processor;
    ZVEq_LAF laf;
    juce::Component editor;
    MainView panel (processor, *processor.paramsManager, laf, ParamData::CHANNEL_1);
    editor.setSize (juce::roundToInt (1332.0f * scale), juce::roundToInt (197.0f * scale));
    editor.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 2664, 394);
    panel.setTransform (juce::AffineTransform::scale (0.5f * scale));

    juce::Image target (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }
}
BENCHMARK (BM_PaintPanelFromCache)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
} // namespace
