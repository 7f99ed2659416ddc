#include <benchmark/benchmark.h>

#include "chart/ChartPanel.h"
#include "editor/PluginEditor.h"
#include "plugin/Main.h"

#include <functional>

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

/** What an expose of the whole window costs in a host: the plug-in window's component paints its editor
    child, which copies the picture it keeps (nothing in it changed since the last paint). Same window as
    above. Argument: the GUI scale in percent. */
void BM_EditorExposePaint (benchmark::State& state)
{
    struct HostWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    ZVEqPluginInstance processor;
    auto editor = openEditor (processor, (double) state.range (0) / 100.0);
    HostWindow window;
    window.setOpaque (true);
    window.addAndMakeVisible (*editor);
    window.setSize (editor->getWidth(), editor->getHeight());
    juce::Image target (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        window.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }

    window.removeChildComponent (editor.get());
    state.SetLabel (std::to_string (editor->getWidth()) + " x " + std::to_string (editor->getHeight()));
}
BENCHMARK (BM_EditorExposePaint)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);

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
    at the given height (2 unless told) holding a steady synthetic spectrum, every band of both channels
    in use. */
struct AnalyserWindow
{
    explicit AnalyserWindow (double scale, int analyserHeight = 2)
    {
        auto& m = *processor.paramsManager;

        for (int offset : { 0, 1 })
            for (auto [id, v] : { std::pair{ DSP_HPF_SLOPE_CH1, 24.0f }, { DSP_LPF_SLOPE_CH1, 12.0f }, { LO_BOOST_CH1, 6.0f }, { LO_CUT_CH1, 3.0f }, { HI_BOOST_CH1, 4.0f }, { HI_CUT_CH1, 3.0f } })
                m.setParamValue (nullptr, id + offset, v);

        processor.prepareToPlay (48000.0, 512);
        m.setNonAutomatableParamValue (nullptr, ANALYSER_HEIGHT, analyserHeight);
        editor = openEditor (processor, scale);
        m.setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, true);

        setSpectrum (0.0f);
    }

    /** The steady synthetic spectrum, raised by offsetDb. */
    void setSpectrum (float offsetDb)
    {
        auto& a = editor->getChartView().getAnalyserView().getAnalyser();

        for (size_t s = 0; s < a.streamMagnitudes.size(); ++s)
            for (int bin = 0; bin < a.getNumBufferBins(); ++bin)
            {
                const auto db = offsetDb - 30.0f - 12.0f * std::log2 (1.0f + (float) bin / 8.0f) - 6.0f * (float) s;
                a.streamMagnitudes[s].setSample (0, bin, std::pow (10.0f, db / 20.0f) / a.magnitudeNorm);
            }

        a.markChanged();
    }

    /** A spectrum that moves at every frame: it steps 6 dB up and down by turns. */
    std::function<void()> movingSpectrum()
    {
        return [this]
        { setSpectrum (++frame % 2 == 0 ? 0.0f : 6.0f); };
    }

    ~AnalyserWindow()
    {
        editor.reset();
        processor.fftProcessor.stopThread (2000);
        processor.releaseResources();
    }

    ChartPanel& chartPanel() { return dynamic_cast<ChartPanel&> (*editor->getChartView().getChartPanel()); }

    /** The chart at its busiest, reached through the hover and drag settings the chart listens to: the
        pointer in the window but over no band, so the shown channel's curve is drawn with its fill, and
        the drag mark on every band of that channel, so each band is drawn with its fill and its handle
        with its ring. A press on a knob leaves the mark on its band (or its linked pair) until a press
        elsewhere; the chart reads the mark as a set of bands, here all six. The fades run to their end on
        the chart's own clock. False when some fill is still not drawn. */
    bool showBusiestChart()
    {
        auto& panel = chartPanel();
        auto* channel = panel.shownChannel();

        if (channel == nullptr)
            return false;

        int allBands = 0;

        for (auto& [bandId, part] : channel->parts)
            allBands |= bandId;

        auto& m = *processor.paramsManager;
        m.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
        m.setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, allBands);
        m.setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, (int) NO_HANDLE);

        if (!finishFades() || channel->parts.size() != 6 || !(channel->fillAlpha > 0.0f))
            return false;

        for (auto& [bandId, part] : channel->parts)
            if (!(part->fillAlpha > 0.0f))
                return false;

        return true;
    }

    /** The window as a user watching it sees it: the pointer in the window over no band, every fade the
        window started at its end. False when the chart is still fading. */
    bool showWatchedChart()
    {
        processor.paramsManager->setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
        return finishFades() && chartPanel().shownChannel() != nullptr;
    }

    /** Runs the chart's fades to their end on its own clock. The fade the window started when it opened is
        timed by the real clock, since no display refresh steps it here: the chart's clock goes on from
        that time. */
    bool finishFades()
    {
        auto& root = chartPanel().graphRoot;

        if (!frozenClock)
        {
            clockMs = root.clock();
            root.clock = [this]
            { return clockMs; };
            frozenClock = true;
        }

        clockMs += 2.0 * GraphColouredNode::fadeMs;
        root.frameStep (clockMs);
        return !root.isFading();
    }

    ZVEqPluginInstance processor;
    std::unique_ptr<ZVEqAudioProcessorEditor> editor;
    double clockMs = 0.0;
    bool frozenClock = false;
    int frame = 0;
};

/** Frames of the chart area as the display refresh runs them: the analyser's curve update and the
    repaint of the chart view (the spectrum with the curve chart over it) into an image, each after
    beforeFrame when there is one. */
void runChartFrames (benchmark::State& state, ZveqChartView& chartView, const std::function<void()>& beforeFrame = {})
{
    auto& view = chartView.getAnalyserView();
    juce::Image target (juce::Image::ARGB, chartView.getWidth(), chartView.getHeight(), true);

    for (auto _ : state)
    {
        if (beforeFrame)
            beforeFrame();

        view.runFrameUpdate();
        juce::Graphics g (target);
        chartView.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelData());
    }

    state.SetLabel (std::to_string (chartView.getWidth()) + " x " + std::to_string (chartView.getHeight()));
}

/** One display frame with the analyser on, at height 2, while a user watches the window: the pointer in
    it over no band, so the shown channel's curve is drawn with its fill and every handle is shown; the
    spectrum moves at every frame. Argument: the GUI scale in percent. */
void BM_EditorAnalyserFrame (benchmark::State& state)
{
    AnalyserWindow window ((double) state.range (0) / 100.0);

    if (!window.showWatchedChart())
    {
        state.SkipWithError ("the chart is still fading");
        return;
    }

    runChartFrames (state, window.editor->getChartView(), window.movingSpectrum());
}
BENCHMARK (BM_EditorAnalyserFrame)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);

/** One display refresh of a window left alone, as the window runs it: the analyser's frame update when the
    view follows the refresh, and a repaint of the chart area only when the update asks for one. Argument 0:
    the analyser off; 1: on, with silence settled at the floor (no new frames). Counters: curve builds and
    repaints per refresh. */
void BM_EditorIdleRefresh (benchmark::State& state)
{
    AnalyserWindow window (1.0);
    auto& m = *window.processor.paramsManager;
    window.editor->setVisible (true);

    if (state.range (0) == 0)
        m.setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, false);

    if (!window.showWatchedChart())
    {
        state.SkipWithError ("the chart is still fading");
        return;
    }

    auto& chartView = window.editor->getChartView();
    auto& view = chartView.getAnalyserView();
    auto& a = view.getAnalyser();

    // Silence: the curves fall to the floor and stand still there.
    for (auto& buffer : a.streamMagnitudes)
        buffer.clear();

    a.markChanged();

    for (int i = 0; i < 20000 && view.isAttachedToDisplayRefresh(); ++i)
    {
        const auto before = view.getNumFramesRepainted();
        view.runFrameUpdate();

        if (view.getNumFramesRepainted() == before)
            break;
    }

    juce::Image target (juce::Image::ARGB, juce::jmax (1, chartView.getWidth()), juce::jmax (1, chartView.getHeight()), true);
    const auto builds = a.getNumCurveBuilds();
    const auto repaints = view.getNumFramesRepainted();

    for (auto _ : state)
    {
        if (!view.isAttachedToDisplayRefresh())
            continue;

        const auto before = view.getNumFramesRepainted();
        view.runFrameUpdate();

        if (view.getNumFramesRepainted() != before)
        {
            juce::Graphics g (target);
            chartView.paintEntireComponent (g, false);
        }

        benchmark::DoNotOptimize (target.getPixelData());
    }

    state.counters["builds"] = benchmark::Counter ((double) (a.getNumCurveBuilds() - builds), benchmark::Counter::kAvgIterations);
    state.counters["repaints"] = benchmark::Counter ((double) (view.getNumFramesRepainted() - repaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_EditorIdleRefresh)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

/** One display frame while a user turns the LO BOOST knob of the shown channel: every frame its band and
    the channel curve take a new shape, so their fills are rebuilt. Argument: the GUI scale in percent. */
void BM_EditorAnalyserFrameWhileTurning (benchmark::State& state)
{
    AnalyserWindow window ((double) state.range (0) / 100.0);

    if (!window.showWatchedChart())
    {
        state.SkipWithError ("the chart is still fading");
        return;
    }

    auto& m = *window.processor.paramsManager;
    auto& channel = *window.chartPanel().shownChannel();
    const auto before = channel.thirdPath;
    m.setParamValue (nullptr, LO_BOOST_CH1, 6.5f);

    if (channel.thirdPath == before)
    {
        state.SkipWithError ("turning the knob does not reach the chart");
        return;
    }

    int step = 0;
    runChartFrames (state, window.editor->getChartView(), [&]
                    { m.setParamValue (nullptr, LO_BOOST_CH1, 4.0f + 0.05f * (float) (step++ % 60)); });
}
BENCHMARK (BM_EditorAnalyserFrameWhileTurning)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);

/** One display frame with the busiest chart on top: the six band fills, the channel curve's fill and the
    rings of the dragged handles. Arguments: SCALE FACTOR in percent, ANALYSER HEIGHT. */
void BM_ChartViewPaint (benchmark::State& state)
{
    AnalyserWindow window ((double) state.range (0) / 100.0, (int) state.range (1));

    if (!window.showBusiestChart())
    {
        state.SkipWithError ("the chart does not draw all of its fills");
        return;
    }

    runChartFrames (state, window.editor->getChartView());
}
BENCHMARK (BM_ChartViewPaint)->ArgsProduct ({ { 100, 150, 200 }, { 0, 1, 2 } })->Unit (benchmark::kMillisecond);

/** One paint of the whole window with the analyser on, as a user watching it sees it: the spectrum's
    curves drawn, the chart's fades at their end. Argument: the GUI scale in percent. */
void BM_EditorFullPaintWithAnalyser (benchmark::State& state)
{
    AnalyserWindow window ((double) state.range (0) / 100.0);

    if (!window.showWatchedChart())
    {
        state.SkipWithError ("the chart is still fading");
        return;
    }

    // The curves settle on the steady spectrum over a few display refreshes.
    for (int i = 0; i < 30; ++i)
        window.editor->getChartView().getAnalyserView().runFrameUpdate();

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
