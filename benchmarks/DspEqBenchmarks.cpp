#include <benchmark/benchmark.h>

#include "plugin/Main.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Writes both filters of both channels the way the filter manager does. */
void setFilters (XZVE_DspEq<float>& eq, double hpfHz, int hpfSlope, double lpfHz, int lpfSlope)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        eq.hpfFrequency[channel].exchange (hpfHz);
        eq.hpfFrequencyChanged[channel].exchange (true);
        eq.hpfSlope[channel].exchange (hpfSlope);
        eq.hpfSlopeChanged[channel].exchange (true);
        eq.lpfFrequency[channel].exchange (lpfHz);
        eq.lpfFrequencyChanged[channel].exchange (true);
        eq.lpfSlope[channel].exchange (lpfSlope);
        eq.lpfSlopeChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }
}

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (99);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

void setFramesCounter (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_stereo_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Steady filters: slope index of both filters from the argument; the glides have ended before timing. */
void BM_DigitalFiltersSteady (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    auto& eq = processor.digitalEq;
    eq.prepareToPlay (sampleRate, blockSize);

    const int slope = (int) state.range (0);
    setFilters (eq, 80.0, slope, 12000.0, slope);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::ScopedNoDenormals noDenormals;

    for (int i = 0; i < 8; ++i)
        eq.processBlock (buffer);

    fillNoise (buffer);

    for (auto _ : state)
    {
        eq.processBlock (buffer);
        benchmark::ClobberMemory();
    }

    setFramesCounter (state);
}
BENCHMARK (BM_DigitalFiltersSteady)->ArgName ("slope")->Arg (0)->Arg (1)->Arg (2);

/** Both filters at 24 dB/oct with cut-offs that never stop gliding: a new target every block. */
void BM_DigitalFiltersGliding (benchmark::State& state)
{
    ZVEqPluginInstance processor;
    auto& eq = processor.digitalEq;
    eq.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer);
    juce::ScopedNoDenormals noDenormals;
    bool up = false;

    for (auto _ : state)
    {
        up = !up;
        setFilters (eq, up ? 200.0 : 100.0, 2, up ? 8000.0 : 12000.0, 2);
        eq.processBlock (buffer);
        benchmark::ClobberMemory();
    }

    setFramesCounter (state);
}
BENCHMARK (BM_DigitalFiltersGliding);
} // namespace
