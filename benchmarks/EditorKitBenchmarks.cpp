#include <benchmark/benchmark.h>

#include <qk_gui/qk_gui.h>

#include "editor/HintBar.h"
#include "model/ParamData.h"
#include "plugin/Main.h"

namespace
{
/** One paint of the snapshot grid as the editor shows it: laid out in the editor's internal space
    (2664 x 180) and drawn at half the GUI scale, so 32 buttons with an inner shadow each. Range: scale
    in percent. */
void BM_SnapshotBarPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    juce::QkSnapshots grid;
    grid.setBounds (0, 0, 2664, 180);
    grid.snapshotButtons[4].setToggleState (true, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1332 * scale), juce::roundToInt (90 * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (0.5f * scale));
        grid.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    state.SetLabel ("scale " + std::to_string (scale));
}
BENCHMARK (BM_SnapshotBarPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

/** A hover that changes the hint: the id is looked up, published and the marked-up text re-rendered. */
void BM_HintRender (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    auto& manager = *processor.paramsManager;
    HintBar bar (manager);
    bar.setBounds (0, 0, 1332, 40);

    int i = 0;

    for (auto _ : state)
        manager.setNonAutomatableParamValue (nullptr, ParamData::AUTOMATABLE_PARAM_ID, (i++ & 1) != 0 ? ParamData::HI_CUT_CH1 : ParamData::GAIN_CH2);
}
BENCHMARK (BM_HintRender)->Unit (benchmark::kMicrosecond);

/** One display-refresh step of the animator moving two components, one of them through a proxy. */
void BM_AnimatorFrame (benchmark::State& state)
{
    juce::uint32 clock = 1000;
    juce::QkVBlankComponentAnimator animator;
    animator.setClockForTesting ([&clock]
                                 { return clock; });

    juce::Component parent, panel, other;
    parent.setBounds (0, 0, 2664, 500);
    parent.addAndMakeVisible (panel);
    parent.addAndMakeVisible (other);
    panel.setBounds (0, 0, 1332, 400);
    other.setBounds (0, 400, 100, 50);

    for (auto _ : state)
    {
        if (!animator.isAnimating (&other))
        {
            state.PauseTiming();
            animator.animateComponent (&panel, { 1332, 0, 1332, 400 }, 1.0f, 1000000, true, 0.0, 0.0);
            animator.animateComponent (&other, { 2000, 400, 100, 50 }, 0.5f, 1000000, false, 0.0, 0.0);
            state.ResumeTiming();
        }

        clock += 1;
        animator.stepFrameForTesting();
    }
}
BENCHMARK (BM_AnimatorFrame)->Unit (benchmark::kMicrosecond);
} // namespace
