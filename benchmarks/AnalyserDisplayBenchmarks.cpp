#include <benchmark/benchmark.h>

#include "analyser/ZveqChartView.h"
#include "plugin/Main.h"

#include <cmath>

namespace
{
/** A fixed falling spectrum with a few peaks, as linear magnitudes before normalisation. */
void fillSpectrum (juce::QK_FFT_Analyser& a)
{
    for (size_t s = 0; s < a.streamMagnitudes.size(); ++s)
        for (int bin = 0; bin < a.getNumBufferBins(); ++bin)
        {
            const auto db = -30.0f - 12.0f * std::log2 (1.0f + (float) bin / 8.0f) + (bin % 97 == 40 ? 20.0f : 0.0f) - 6.0f * (float) s;
            a.streamMagnitudes[s].setSample (0, bin, std::pow (10.0f, db / 20.0f) / a.magnitudeNorm);
        }
}

struct Fixture
{
    /** The chart view as the editor shows it at scale 1 with the large analyser. */
    explicit Fixture (int resolution)
    {
        processor.prepareToPlay (48000.0, 512);
        auto& params = *processor.paramsManager;
        params.setNonAutomatableParamValue (nullptr, ParamData::SCALE_FACTOR, 1.0);
        params.setNonAutomatableParamValue (nullptr, ParamData::ANALYSER_HEIGHT, 2);
        params.setNonAutomatableParamValue (nullptr, ParamData::IS_CONNECTED, true);
        view = std::make_unique<ZveqChartView> (processor.fftProcessor, processor.inputStreamId, processor.outputStreamId, params);
        view->getAnalyserView().getAnalyser().setResolution ((juce::FFT_Resolution) resolution);
        view->setBounds (0, 0, 1332, 394);
        fillSpectrum (view->getAnalyserView().getAnalyser());
    }

    ZVEqPluginInstance processor;
    std::unique_ptr<ZveqChartView> view;
};
} // namespace

/** One frame update (both streams, the input with the per-bin response taken off) at resolutions 6..10,
    on fixed spectra: no engine runs, so the magnitudes stay as filled. */
static void BM_AnalyserFrameUpdate (benchmark::State& state)
{
    Fixture f ((int) state.range (0));
    auto& view = f.view->getAnalyserView();

    for (auto _ : state)
    {
        view.getAnalyser().vBlankCallback();
        benchmark::DoNotOptimize (view.getAnalyser().paths.data());
    }
}
BENCHMARK (BM_AnalyserFrameUpdate)->DenseRange (6, 10)->Unit (benchmark::kMillisecond);
