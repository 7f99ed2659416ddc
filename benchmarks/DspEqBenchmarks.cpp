#include <benchmark/benchmark.h>

#include "DspEqBaseline.h"
#include "plugin/Main.h"

#include <chrono>
#include <limits>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;

/** Writes both filters of both channels the way the filter manager does. */
template <typename Engine>
void setFilters (Engine& eq, double hpfHz, int hpfSlope, double lpfHz, int lpfSlope)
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

/** One engine with its own buffer, set up for one case. */
template <typename Engine>
struct Rig
{
    Rig (juce::AudioProcessor& processor, int blockSize, int slope, bool glide)
        : eq (processor), buffer (2, blockSize), gliding (glide)
    {
        prepare (blockSize, slope);
    }

    /** The engine before this build's takes the path it takes; this build's takes `width` when it is not 0. */
    Rig (juce::AudioProcessor& processor, int blockSize, int slope, bool glide, int width)
        : eq (processor), buffer (2, blockSize), gliding (glide)
    {
        if (width != 0)
            usable = eq.useVectorWidth (width);

        prepare (blockSize, slope);
    }

    void prepare (int blockSize, int slope)
    {
        eq.prepareToPlay (sampleRate, blockSize);
        setFilters (eq, 80.0, slope, 12000.0, slope);
        buffer.clear();

        // Let the first glide (from the floor up to the cut-offs) end, so a steady case is steady.
        for (int i = 0; i < (int) (sampleRate * 0.02) / blockSize + 3; ++i)
            eq.processBlock (buffer);

        fillNoise (buffer);
    }

    /** Processes `blocks` blocks; a gliding rig gets a new target before every block, so it never lands. */
    void run (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            if (gliding)
            {
                up = !up;
                setFilters (eq, up ? 200.0 : 100.0, 2, up ? 8000.0 : 12000.0, 2);
            }

            eq.processBlock (buffer);
            benchmark::ClobberMemory();
        }
    }

    Engine eq;
    juce::AudioBuffer<float> buffer;
    bool gliding;
    bool up = false;
    bool usable = true;
};

/** The path the engine takes for a block of both channels with `stages` stages each. */
std::string pathName (const qk::dspeq::KernelChoice& kernels, int stages, int blockSize, bool gliding)
{
    const auto kernel = kernels.kernelFor (stages, blockSize, gliding);

    for (int index = 0; index < qk::dspeq::numWavefrontVariants; ++index)
        if (const auto variant = qk::dspeq::wavefrontVariant (index); kernel != nullptr && variant.kernel == kernel)
            return std::to_string (variant.doublesPerVector * 64) + "-bit " + variant.instructionSet;

    return gliding ? "one sample at a time" : "stage pairs";
}

/** Times this build's engine and the engine it replaced in turns, in the same process and under the same
    load, and reports the fastest chunk of each in ns per stereo frame and their ratio. The iteration
    time Google Benchmark shows covers both engines; the counters are the figures. */
void runCase (benchmark::State& state, int blockSize, int slope, bool gliding, int width)
{
    ZVEqPluginInstance processor;
    Rig<XZVE_DspEq<float>> current (processor, blockSize, slope, gliding, width);
    Rig<DspEqBaseline<float>> before (processor, blockSize, slope, gliding);

    if (!current.usable)
    {
        state.SkipWithError ("this processor lacks that vector width");
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    const int blocksPerChunk = juce::jmax (1, 32768 / blockSize);
    const double framesPerChunk = (double) blocksPerChunk * blockSize;
    double best[2] = { std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };

    auto timeChunk = [&] (auto& rig, double& fastest)
    {
        const auto start = std::chrono::steady_clock::now();
        rig.run (blocksPerChunk);
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        fastest = juce::jmin (fastest, ns / framesPerChunk);
    };

    for (auto _ : state)
    {
        timeChunk (current, best[0]);
        timeChunk (before, best[1]);
    }

    state.counters["ns_per_stereo_frame"] = best[0];
    state.counters["before_ns_per_stereo_frame"] = best[1];
    state.counters["ratio_to_before"] = best[0] / best[1];

    if (slope > 0)
        state.SetLabel (pathName (current.eq.getKernels(), 2 * slope, blockSize, gliding));
}

/** Steady filters: both filters of both channels at the slope index (1: 12 dB/oct, 2: 24 dB/oct), 80 Hz and
    12 kHz. `width` forces the path for every block length: 2 the stage pairs, 4 the 256-bit kernel, 8 the
    512-bit one; 0 leaves the engine its measured choice. */
void BM_DigitalFiltersSteady (benchmark::State& state)
{
    runCase (state, (int) state.range (0), (int) state.range (1), false, (int) state.range (2));
}
BENCHMARK (BM_DigitalFiltersSteady)
    ->ArgNames ({ "block", "slope", "width" })
    ->ArgsProduct ({ { 64, 512, 2048 }, { 1, 2 }, { 0, 2, 4, 8 } })
    ->Args ({ 512, 0, 0 });

/** Both filters at 24 dB/oct with cut-offs that never stop gliding: a new target every block. `width` as
    for the steady filters; with 2, a glide runs one sample at a time. */
void BM_DigitalFiltersGliding (benchmark::State& state)
{
    runCase (state, (int) state.range (0), 2, true, (int) state.range (1));
}
BENCHMARK (BM_DigitalFiltersGliding)->ArgNames ({ "block", "width" })->ArgsProduct ({ { 64, 512, 2048 }, { 0, 2, 4, 8 } });
} // namespace
