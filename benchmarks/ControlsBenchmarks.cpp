#include <benchmark/benchmark.h>

#include "controls/XZVE_TormelDiode.h"
#include "controls/ZVEq_Button.h"
#include "controls/ZVEq_FilterSlider_LAF.h"
#include "controls/ZVEq_LAF.h"
#include "controls/ZVEq_Slider.h"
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
        down = !down;
    }

    group.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintPushButtonGroup)->Arg (38)->Arg (75)->Arg (150)->Unit (benchmark::kMicrosecond);

/** The six knob images of the encoders (ruler, shadow, rim, face, sheen, LED), rendered from scratch. */
void BM_RenderKnobImages (benchmark::State& state)
{
    const int size = (int) state.range (0);

    // The first knob of the process also builds the theme font; that is not part of the images.
    ZVEq_LAF warmUp;
    warmUp.sliderSizeUpdated (size + 1);

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        ZVEq_LAF lf;
        lf.sliderSizeUpdated (size);
        benchmark::DoNotOptimize (lf.rulerImage.getPixelData());
    }
}
BENCHMARK (BM_RenderKnobImages)->Arg (117)->Arg (234)->Unit (benchmark::kMicrosecond);

/** The filter knob's four images at its design width and twice that. */
void BM_RenderFilterKnobImages (benchmark::State& state)
{
    const int size = (int) state.range (0);

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        ZVEq_FilterSlider_LAF lf;
        lf.sliderSizeUpdated (size);
        benchmark::DoNotOptimize (lf.faceImage.getPixelData());
    }
}
BENCHMARK (BM_RenderFilterKnobImages)->Arg (80)->Arg (160)->Unit (benchmark::kMicrosecond);

/** Painting one encoder: six image draws, two of them rotated. */
void BM_PaintKnob (benchmark::State& state)
{
    const int size = (int) state.range (0);
    ZVEq_LAF lf;
    ZVEq_Slider knob;
    knob.setLookAndFeel (&lf);
    knob.knobIndex = lf.addSliderId();
    knob.paramId = ParamData::GAIN_CH1;
    knob.setRange (-8.0, 8.0);
    knob.setBounds (0, 0, size, size);
    lf.sliderSizeUpdated (size);
    lf.knobAngle[0] = 1.0f;

    juce::Image canvas (juce::Image::ARGB, size, size, true);
    float position = 0.0f;

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        lf.drawRotarySlider (g, 0, 0, size, size, position, knob.getRotaryParameters().startAngleRadians, knob.getRotaryParameters().endAngleRadians, knob);
        position = position > 0.99f ? 0.0f : position + 0.01f;
    }

    knob.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintKnob)->Arg (117)->Arg (234)->Unit (benchmark::kMicrosecond);

/** Both valve-lamp pictures for the channel panel's lamp (rendered at twice its size). */
void BM_RenderValveLamp (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    const int size = (int) state.range (0);

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        XZVE_TormelDiode lamp (*processor.paramsManager);
        lamp.setBounds (0, 0, size, size);
        benchmark::DoNotOptimize (lamp.onImage.getPixelData());
    }
}
BENCHMARK (BM_RenderValveLamp)->Arg (40)->Arg (80)->Unit (benchmark::kMicrosecond);
} // namespace
