#include <benchmark/benchmark.h>

#include "controls/ZVEq_Encoder.h"
#include "controls/ZVEq_LAF.h"
#include "plugin/Main.h"

namespace
{
/** An encoder bound to GAIN of a real model, as the channel panel builds it. */
struct BoundEncoder
{
    explicit BoundEncoder (int size)
    {
        knob.setLookAndFeel (&lookAndFeel);
        knob.defineSliderParam (*processor.paramsManager, ParamData::GAIN_CH1);
        knob.addSliderToParent (&panel, true);
        panel.setBounds (0, 0, 2 * size, 2 * size);
        knob.setBounds (size / 2, 0, size, size);
    }

    ~BoundEncoder() { knob.setLookAndFeel (nullptr); }

    juce::MouseEvent eventAt (float y)
    {
        const juce::Point<float> down (50.0f, 600.0f), at (50.0f, y);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now, down, now, 1, at != down);
    }

    ZVEqPluginInstance processor;
    ZVEq_LAF lookAndFeel;
    juce::Component panel;
    ZVEq_Encoder knob;
};

/** One paint of a bound encoder at the channel panel's design width and at the editor's. */
void BM_PaintEncoder (benchmark::State& state)
{
    const int size = (int) state.range (0);
    BoundEncoder encoder (size);
    juce::Image canvas (juce::Image::ARGB, size, size, true);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        encoder.knob.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (canvas.getPixelData());
    }
}
BENCHMARK (BM_PaintEncoder)->Arg (117)->Arg (234)->Unit (benchmark::kMicrosecond);

/** One drag event of a pressed encoder: the drag maths, the body's turn, the value text and the write
    through the model to every listener of GAIN (host adapter, hardware adapter, undo, linker). */
void BM_EncoderDragStep (benchmark::State& state)
{
    BoundEncoder encoder (234);
    encoder.knob.mouseDown (encoder.eventAt (600.0f));

    float y = 600.0f, step = -1.0f;

    for (auto _ : state)
    {
        y += step;

        if (y < 50.0f || y > 600.0f)
            step = -step;

        encoder.knob.mouseDrag (encoder.eventAt (y));
    }

    encoder.knob.mouseUp (encoder.eventAt (y));
}
BENCHMARK (BM_EncoderDragStep)->Unit (benchmark::kMicrosecond);
} // namespace
