#include <benchmark/benchmark.h>

#include "model/StateStream.h"
#include "plugin/Main.h"

// The host saves and restores state on its own thread while the plug-in runs: both should stay far below
// a millisecond-scale hitch.

static void BM_StateWrite (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    juce::MemoryBlock block;

    for (auto _ : state)
    {
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}
BENCHMARK (BM_StateWrite);

/** The check that runs before JUCE's reader sees outside data. */
static void BM_StateStreamCheck (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    for (auto _ : state)
        benchmark::DoNotOptimize (StateStream::checkTree (block.getData(), block.getSize(), StateStream::stateDepth));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}
BENCHMARK (BM_StateStreamCheck);

static void BM_StateReadAndApply (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (BM_StateReadAndApply);
