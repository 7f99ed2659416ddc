#include <benchmark/benchmark.h>

#include "analyser/ZveqFilterBinPlot.h"
#include "chart/TormelStructCPP.h"
#include "plugin/Main.h"

#include <cmath>
#include <vector>

namespace
{
/** A chart curve of one point per pixel, 10 Hz to 35 kHz, in hertz or in radians per second. */
struct ChartCurve
{
    ChartCurve (int points, bool angular)
        : magnitudes ((size_t) points, 1.0f), frequencies ((size_t) points)
    {
        for (int i = 0; i < points; ++i)
            frequencies[(size_t) i] = (float) ((angular ? juce::MathConstants<double>::twoPi : 1.0) * 10.0 * std::pow (3500.0, (double) i / points));

        graph.count = points;
        graph.magnitudes = magnitudes.data();
        graph.frequencies = frequencies.data();
        graph.sampleRate = 88200.0;
    }

    std::vector<float> magnitudes, frequencies;
    FilterGraphDataCPP graph;
};

/** The network evaluated over a chart's width (1332, 1998 and 2664 points: the chart at three scales). */
void BM_NetworkCurve (benchmark::State& state)
{
    TormelStructCPP t;
    t.setLoBoost (6.0f);
    t.setHiBoost (4.0f);
    ChartCurve curve ((int) state.range (0), true);

    for (auto _ : state)
    {
        applyTormelToGraphData (&curve.graph, &t.model);
        benchmark::DoNotOptimize (curve.magnitudes.data());
        std::fill (curve.magnitudes.begin(), curve.magnitudes.end(), 1.0f);
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_NetworkCurve)->Arg (1332)->Arg (1998)->Arg (2664)->Unit (benchmark::kMicrosecond);

void BM_HighPassCurve (benchmark::State& state)
{
    ChartCurve curve (2664, false);
    HPFDataCPP settings{ 120.0f, 0.707f };

    for (auto _ : state)
    {
        applyHpfToGraphDataCPP (&curve.graph, &settings, (int) state.range (0));
        benchmark::DoNotOptimize (curve.magnitudes.data());
        std::fill (curve.magnitudes.begin(), curve.magnitudes.end(), 1.0f);
    }
}
BENCHMARK (BM_HighPassCurve)->ArgName ("extraStages")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void BM_LowPassCurve (benchmark::State& state)
{
    ChartCurve curve (2664, false);
    LPFDataCPP settings{ 5000.0f, 0.707f };

    for (auto _ : state)
    {
        applyLpfToGraphDataCPP (&curve.graph, &settings, (int) state.range (0));
        benchmark::DoNotOptimize (curve.magnitudes.data());
        std::fill (curve.magnitudes.begin(), curve.magnitudes.end(), 1.0f);
    }
}
BENCHMARK (BM_LowPassCurve)->ArgName ("extraStages")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

/** One component written and all its parents recomputed: 0 and 13 reach one top impedance, 9 and 15 both
    (15 through all three star legs). */
void BM_ComponentChange (benchmark::State& state)
{
    TormelStructCPP t;
    const int component = (int) state.range (0);
    const float a = getTormelComponent (&t.model, component);
    const float b = a * 1.5f;
    bool flip = false;

    for (auto _ : state)
    {
        setTormelComponent (&t.model, component, (flip = !flip) ? b : a);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ComponentChange)->ArgName ("component")->Arg (0)->Arg (9)->Arg (13)->Arg (15)->Unit (benchmark::kNanosecond);

/** Building and releasing a whole model. */
void BM_ModelRebuild (benchmark::State& state)
{
    TormelStruct model;

    for (auto _ : state)
    {
        initializeTormel (&model);
        benchmark::DoNotOptimize (model.elements[31].numerator);
        freeTormel (&model);
    }
}
BENCHMARK (BM_ModelRebuild)->Unit (benchmark::kMicrosecond);

/** The per-bin response after a control change: one component change and the whole table in dB
    (half of the bins lie above Nyquist, which the analyser never reads). */
void BM_PerBinRecompute (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    ZveqFilterSpectralPlot plot (*processor.paramsManager);
    plot.setFFTSize ((int) state.range (0));
    plot.setSampleRate (48000.0);
    bool flip = false;

    for (auto _ : state)
    {
        plot.paramValueChanged (ParamData::HI_BOOST_CH1, (flip = !flip) ? 6.0f : 4.0f);
        benchmark::DoNotOptimize (plot.getGainForBin (1));
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PerBinRecompute)->ArgName ("fftSize")->RangeMultiplier (2)->Range (512, 8192)->Unit (benchmark::kMicrosecond);
} // namespace
