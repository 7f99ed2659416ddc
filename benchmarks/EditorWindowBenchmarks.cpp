#include <benchmark/benchmark.h>

#include "editor/PluginEditor.h"
#include "plugin/Main.h"

using namespace ParamData;

namespace
{
std::unique_ptr<ZVEqAudioProcessorEditor> openEditor (ZVEqPluginInstance& processor, double scale)
{
    auto& m = *processor.paramsManager;
    m.setNonAutomatableParamValue (nullptr, SCALE_FACTOR, scale);
    m.setNonAutomatableParamValue (nullptr, DOUBLE_WINDOW, true);
    m.setNonAutomatableParamValue (nullptr, SNAPSHOT_VISIBLE, true);
    m.setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, false);
    m.setNonAutomatableParamValue (nullptr, HINTS_VISIBLE, true);
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    return std::unique_ptr<ZVEqAudioProcessorEditor> (static_cast<ZVEqAudioProcessorEditor*> (processor.createEditor()));
}

/** One paint of the whole window from the widgets' cached pictures: double view, snapshot bar open, hints
    shown, analyser off (its drawing is measured on its own). Argument: the GUI scale in percent. */
void BM_EditorFullPaint (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    auto editor = openEditor (processor, (double) state.range (0) / 100.0);
    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }

    state.SetLabel (std::to_string (editor->getWidth()) + " x " + std::to_string (editor->getHeight()));
}
BENCHMARK (BM_EditorFullPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);

/** One frame of the double-view slide at scale 1: the animator's step (the second panel's picture moves
    16 ms further) and the repaint of the window it dirties, pictures of the menu bar and the first panel
    included. */
void BM_DoubleViewSlideFrame (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    auto editor = openEditor (processor, 1.0);
    auto& manager = *processor.paramsManager;
    auto& animator = editor->getAnimator();
    juce::uint32 clock = 1000;
    animator.setClockForTesting ([&clock]
                                 { return clock; });

    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    // Open from the single view, as the double-view button does, and skip the 250 ms pause.
    const auto startSlide = [&]
    {
        manager.setNonAutomatableParamValue (nullptr, DOUBLE_WINDOW, false);
        manager.setNonAutomatableParamValue (editor.get(), DOUBLE_WINDOW, true);
        editor->openDoublePanel (true, true);
        editor->timerCallback();
    };

    startSlide();

    for (auto _ : state)
    {
        if (!animator.isAnimating (&editor->getPanel (1)))
        {
            state.PauseTiming();
            animator.cancelAllAnimations();
            startSlide();
            state.ResumeTiming();
        }

        clock += 16;
        animator.stepFrameForTesting();
        juce::Graphics g (target);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }
}
BENCHMARK (BM_DoubleViewSlideFrame)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** The window as the frame benchmarks draw it: double view, snapshot bar open, hints shown, the analyser
    at height 2 holding a steady synthetic spectrum, every band of both channels in use. */
struct AnalyserWindow
{
    explicit AnalyserWindow (double scale)
    {
        auto& m = *processor.paramsManager;

        for (int offset : { 0, 1 })
            for (auto [id, v] : { std::pair{ DSP_HPF_SLOPE_CH1, 24.0f }, { DSP_LPF_SLOPE_CH1, 12.0f }, { LO_BOOST_CH1, 6.0f }, { LO_CUT_CH1, 3.0f }, { HI_BOOST_CH1, 4.0f }, { HI_CUT_CH1, 3.0f } })
                m.setParamValue (nullptr, id + offset, v);

        processor.prepareToPlay (48000.0, 512);
        m.setNonAutomatableParamValue (nullptr, ANALYSER_HEIGHT, 2);
        editor = openEditor (processor, scale);
        m.setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, true);

        auto& a = editor->getChartView().getAnalyserView().getAnalyser();

        for (size_t s = 0; s < a.streamMagnitudes.size(); ++s)
            for (int bin = 0; bin < a.getNumBufferBins(); ++bin)
            {
                const auto db = -30.0f - 12.0f * std::log2 (1.0f + (float) bin / 8.0f) - 6.0f * (float) s;
                a.streamMagnitudes[s].setSample (0, bin, std::pow (10.0f, db / 20.0f) / a.magnitudeNorm);
            }
    }

    ~AnalyserWindow()
    {
        editor.reset();
        processor.fftProcessor.stopThread (2000);
        processor.releaseResources();
    }

    ZVEqPluginInstance processor;
    std::unique_ptr<ZVEqAudioProcessorEditor> editor;
};

/** One display frame with the analyser on: the analyser's curve update and the repaint of the chart area
    (the spectrum with the curve chart over it). Argument: the GUI scale in percent. */
void BM_EditorAnalyserFrame (benchmark::State& state)
{
    AnalyserWindow window ((double) state.range (0) / 100.0);
    auto& chartView = window.editor->getChartView();
    auto& view = chartView.getAnalyserView();
    juce::Image target (juce::Image::ARGB, chartView.getWidth(), chartView.getHeight(), true);

    for (auto _ : state)
    {
        view.runFrameUpdate();
        juce::Graphics g (target);
        chartView.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }

    state.SetLabel (std::to_string (chartView.getWidth()) + " x " + std::to_string (chartView.getHeight()));
}
BENCHMARK (BM_EditorAnalyserFrame)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);

/** One paint of the whole window with the analyser on, as above. Argument: the GUI scale in percent. */
void BM_EditorFullPaintWithAnalyser (benchmark::State& state)
{
    AnalyserWindow window ((double) state.range (0) / 100.0);
    auto& editor = *window.editor;
    juce::Image target (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }

    state.SetLabel (std::to_string (editor.getWidth()) + " x " + std::to_string (editor.getHeight()));
}
BENCHMARK (BM_EditorFullPaintWithAnalyser)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
} // namespace
