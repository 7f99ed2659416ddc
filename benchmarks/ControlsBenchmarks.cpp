#include <benchmark/benchmark.h>

#include "controls/ZVEq_Button.h"
#include "controls/ZVEq_LAF.h"
#include "plugin/Main.h"

namespace
{
// Button-group heights: the design height and the editor's internal layout space (twice the logical size),
// and that space at the largest scale.
constexpr int groupHeights[] = { 38, 75, 150 };

int buttonSizeForGroupHeight (int height)
{
    return juce::roundToInt (19.5f * (float) height / 37.5f);
}

int diodeSizeForGroupHeight (int height)
{
    return juce::roundToInt (15.0f * (float) height / 37.5f);
}

/** The four push-button images, rendered from scratch (nothing cached). */
void BM_RenderPushButtonImages (benchmark::State& state)
{
    const int size = buttonSizeForGroupHeight ((int) state.range (0));

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        ZVEq_LAF lf;
        lf.buttonSizeUpdated (size);
        benchmark::DoNotOptimize (lf.capImage.getPixelData());
    }

    state.SetLabel ("button " + std::to_string (size) + " px");
}
BENCHMARK (BM_RenderPushButtonImages)->Arg (38)->Arg (75)->Arg (150)->Unit (benchmark::kMicrosecond);

/** The lit and the unlit diode of one group. */
void BM_RenderDiodeImages (benchmark::State& state)
{
    const auto size = (float) diodeSizeForGroupHeight ((int) state.range (0));

    for (auto _ : state)
    {
        juce::Image lit, dark;
        prepareLightDiodeImage (lit, size * 0.5f, juce::Colour (0xFFE01515));
        prepareDarkDiodeImage (dark, size, size * 0.25f);
        benchmark::DoNotOptimize (lit.getPixelData());
        benchmark::DoNotOptimize (dark.getPixelData());
    }

    state.SetLabel ("diode " + std::to_string ((int) size) + " px");
}
BENCHMARK (BM_RenderDiodeImages)->Arg (38)->Arg (75)->Arg (150)->Unit (benchmark::kMicrosecond);

/** Painting a laid-out push button group (cap, diode, lit diode), pressed and released in turn. */
void BM_PaintPushButtonGroup (benchmark::State& state)
{
    const int height = (int) state.range (0);

    ZVEqPluginInstance processor;
    ZVEq_LAF lf;
    juce::Component panel;
    ZVEq_RealButton group;
    group.setLookAndFeel (&lf);
    group.defineButtonParam (*processor.paramsManager, ParamData::ENGAGE_CH1);
    group.addButtonToParent (&panel);
    panel.setBounds (0, 0, height * 3, height * 2);
    group.setBounds (0, 0, height * 85 / 75, height);
    processor.paramsManager->setParamValue (nullptr, ParamData::ENGAGE_CH1, 1.0f);

    juce::Image canvas (juce::Image::ARGB, group.getWidth(), group.getHeight(), true);
    bool down = false;

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        group.toggleButtons[0]->setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        group.paintEntireComponent (g, true);
        down = ! down;
    }

    group.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintPushButtonGroup)->Arg (38)->Arg (75)->Arg (150)->Unit (benchmark::kMicrosecond);
} // namespace
