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
    Fixture (int resolution, double scale, int height)
    {
        processor.prepareToPlay (48000.0, 512);
        auto& params = *processor.paramsManager;
        params.setNonAutomatableParamValue (nullptr, ParamData::SCALE_FACTOR, scale);
        params.setNonAutomatableParamValue (nullptr, ParamData::ANALYSER_HEIGHT, height);
        params.setNonAutomatableParamValue (nullptr, ParamData::IS_CONNECTED, true);
        view = std::make_unique<ZveqChartView> (processor, params);
        view->getAnalyserView().getAnalyser().setResolution ((juce::FFT_Resolution) resolution);
        // The analyser area of the editor at scale 1: small, medium, large.
        const int heights[] = { 197, 296, 394 };
        view->setBounds (0, 0, juce::roundToInt (1332 * scale), juce::roundToInt (heights[juce::jlimit (0, 2, height)] * scale));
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
    Fixture f ((int) state.range (0), 1.0, 2);
    auto& view = f.view->getAnalyserView();

    for (auto _ : state)
    {
        view.getAnalyser().vBlankCallback();
        benchmark::DoNotOptimize (view.getAnalyser().paths.data());
    }
}
BENCHMARK (BM_AnalyserFrameUpdate)->DenseRange (6, 10)->Unit (benchmark::kMillisecond);

/** Frame update and paint of the chart view into an image, at SCALE FACTOR 1, 1.5, 2 (x 100) and ANALYSER
    HEIGHT 0..2: the analyser's share of a frame. No chart panel lies on top yet; its paint adds to this. */
static void BM_ChartViewPaint (benchmark::State& state)
{
    Fixture f (juce::fft2048, (double) state.range (0) / 100.0, (int) state.range (1));
    juce::Image image (juce::Image::ARGB, f.view->getWidth(), f.view->getHeight(), true);

    for (auto _ : state)
    {
        f.view->getAnalyserView().getAnalyser().vBlankCallback();
        juce::Graphics g (image);
        f.view->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_ChartViewPaint)->ArgsProduct ({ { 100, 150, 200 }, { 0, 1, 2 } })->Unit (benchmark::kMillisecond);
