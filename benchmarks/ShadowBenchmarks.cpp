#include <benchmark/benchmark.h>

#include <qk_gui/qk_gui.h>

namespace
{
/** One inner shadow of a 100 x 60 rounded rectangle, blur radius 10: the snapshot bar draws 32 of these on
    every paint. */
void BM_InnerShadowRoundedRect (benchmark::State& state)
{
    juce::Image target (juce::Image::ARGB, 140, 100, true);
    juce::Graphics g (target);
    juce::Path path;
    path.addRoundedRectangle (20.0f, 20.0f, 100.0f, 60.0f, 8.0f);
    const juce::FigmaShadow shadow{ juce::Colours::black.withAlpha (0.6f), { 0, 2 }, (int) state.range (0), 0 };

    for (auto _ : state)
    {
        shadow.drawInnerShadowForPath (g, path);
        benchmark::DoNotOptimize (target.getPixelData());
    }
}
BENCHMARK (BM_InnerShadowRoundedRect)->Arg (10)->Unit (benchmark::kMicrosecond);

/** The outer shadow of the same shape, for comparison. */
void BM_OuterShadowRoundedRect (benchmark::State& state)
{
    juce::Image target (juce::Image::ARGB, 160, 120, true);
    juce::Graphics g (target);
    juce::Path path;
    path.addRoundedRectangle (30.0f, 30.0f, 100.0f, 60.0f, 8.0f);
    const juce::FigmaShadow shadow{ juce::Colours::black.withAlpha (0.6f), { 0, 2 }, (int) state.range (0), 0 };

    for (auto _ : state)
    {
        shadow.drawOuterShadowForPath (g, path);
        benchmark::DoNotOptimize (target.getPixelData());
    }
}
BENCHMARK (BM_OuterShadowRoundedRect)->Arg (0)->Arg (10)->Unit (benchmark::kMicrosecond);
} // namespace
