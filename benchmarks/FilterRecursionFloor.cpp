#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
/** One filter stage on its own, with the arithmetic of every stage of the engine in the same order: each
    sample's state waits on the state the sample before left, through seven dependent operations. No
    implementation that keeps the engine's output bit for bit can take a sample faster than this chain
    allows, however many stages and channels it runs side by side. The chain is written out on locals:
    through the engine's stage object it costs a store and a load per sample more, which would overstate
    the bound. */
[[gnu::noinline]] void runOneStage (const float* in, float* out, int numSamples, double g, double h, double gPlusR2, double& s1, double& s2)
{
    auto a = s1, b = s2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto yHP = h * ((double) in[i] - a * gPlusR2 - b);
        const auto gHP = yHP * g;
        const auto yBP = gHP + a;
        a = gHP + yBP;
        const auto gBP = yBP * g;
        const auto yLP = gBP + b;
        b = gBP + yLP;
        out[i] = (float) yLP;
    }

    s1 = a;
    s2 = b;
}

/** The chain's cost per sample on this machine, in the units of the filter benchmark: compare it with
    BM_DigitalFiltersSteady's ns_per_stereo_frame, where all eight stages of both channels advance at once.
    Like that figure, it is the fastest of the chunks timed, so that a busy machine slows neither alone. */
void BM_FilterStageRecursionFloor (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr int blocksPerChunk = 64;
    std::vector<float> in (blockSize), out (blockSize);
    juce::Random random (7);

    for (auto& x : in)
        x = random.nextFloat() * 2.0f - 1.0f;

    const auto g = std::tan (juce::MathConstants<double>::pi * 80.0 / 48000.0);
    const auto r2 = std::sqrt (2.0);
    const auto h = 1.0 / (1.0 + r2 * g + g * g);
    double s1 = 0.0, s2 = 0.0;
    double fastest = std::numeric_limits<double>::max();

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int block = 0; block < blocksPerChunk; ++block)
        {
            runOneStage (in.data(), out.data(), blockSize, g, h, g + r2, s1, s2);
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }

        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        fastest = std::min (fastest, ns / (blocksPerChunk * blockSize));
    }

    state.counters["ns_per_sample"] = fastest;
}
BENCHMARK (BM_FilterStageRecursionFloor);
} // namespace
