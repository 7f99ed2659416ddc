/*
 * Times the plugin's processBlock on one 512-frame stereo noise buffer at 48 kHz, and separately
 * the cost of building and destroying one instance.
 */
#include <benchmark/benchmark.h>

#include "plugin/Main.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    // The fixed seed makes every run process the same noise.
    juce::Random random (1234);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

/** processBlock with the default settings, timed per stereo frame. */
void BM_ProcessBlockStereo (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    fillNoise (buffer);

    for (auto _ : state)
    {
        // The buffer is processed in place, so from the second iteration on the input is the
        // previous block's output.
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    // Inverting the rate gives time per frame; for example, 1000 iterations of 512 frames in 0.1 s
    // gives about 195 ns.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessBlockStereo);

void BM_InstanceConstructionAndDestruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<ZVEqPluginInstance>();
        benchmark::DoNotOptimize (processor.get());
        // The reset happens inside the timed loop, so destruction is counted as well.
        processor.reset();
    }
}
BENCHMARK (BM_InstanceConstructionAndDestruction)->Unit (benchmark::kMicrosecond);
} // namespace
