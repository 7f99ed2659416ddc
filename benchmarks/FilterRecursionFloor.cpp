#include <benchmark/benchmark.h>

#include "dsp/XZVE_DspEq.h"

#include <vector>

namespace
{
using Stage = XZVE_DspEq<float>::Stage;

/** One filter stage of the engine on its own: each sample's state waits on the state the sample before
    left, through seven dependent operations. No implementation that keeps the engine's output bit for bit
    can take a sample faster than this chain allows, however many stages and channels it runs side by side. */
[[gnu::noinline]] void runOneStage (Stage& stage, const float* in, float* out, int numSamples)
{
    // A local copy keeps the state in registers, as the engine's kernels do.
    auto local = stage;

    for (int i = 0; i < numSamples; ++i)
        out[i] = (float) local.process ((double) in[i]);

    stage = local;
}

/** The chain's cost per sample on this machine, in the units of the filter benchmark: compare it with
    BM_DigitalFiltersSteady's ns_per_stereo_frame, where all eight stages of both channels advance at once. */
void BM_FilterStageRecursionFloor (benchmark::State& state)
{
    constexpr int blockSize = 512;
    std::vector<float> in (blockSize), out (blockSize);
    juce::Random random (7);

    for (auto& x : in)
        x = random.nextFloat() * 2.0f - 1.0f;

    Stage stage;
    stage.highpass = true;
    stage.prepare (48000.0);
    stage.setCutoff (80.0);

    for (auto _ : state)
    {
        runOneStage (stage, in.data(), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_FilterStageRecursionFloor);
} // namespace
