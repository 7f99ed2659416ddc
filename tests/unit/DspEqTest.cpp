/*
 * Checks the digital filter engine XZVE_DspEq<float>: its high- and low-pass stages, cut-off
 * glides, mute fades, and handling of odd buffers and rates. ReferenceEq rebuilds the same
 * behaviour from JUCE state-variable filters. The bit-identity tests drive it and the engine with
 * the same random targets and blocks, through qktest::FilterWriter, and compare every output bit.
 * Other tests check the frequency response against digital Butterworth values, the exact landing
 * of glides, the bounds on cut-offs, non-finite input, the engine's choice among steady-state
 * kernels, and each wavefront kernel against stages run one after another. Targets are written
 * first and take effect at the next processBlock, so each test writes, processes, then looks.
 */
#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/DspEqTestSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
//==============================================================================
/** The filters as plainly described, built from JUCE's StateVariableTPTFilter<double>: a steady filter runs
    each stage over the whole block, a gliding one runs the stages one sample at a time after setting the
    glided cut-off on both stages; every stage output is stored as float. Used as the independent
    computation the engine's output must match bit for bit. */
class ReferenceEq
{
public:
    // Starts from unity gain, a high-pass requested at 10 Hz and a low-pass at 22 kHz, Butterworth
    // resonance 1/√2 on every stage, and slopes 0. Ramp targets start at 0, which prepare reads as
    // never written.
    ReferenceEq (double rate, int blockSize)
    {
        for (auto& ch : channels)
        {
            ch.gain.current = ch.gain.target = 1.0;

            for (auto* filter : { &ch.hpf, &ch.lpf })
            {
                const bool isHpf = filter == &ch.hpf;
                filter->ramp.current = filter->ramp.target = 0.0;
                filter->requested = isHpf ? 10.0 : 22000.0;

                for (auto* stage : { &filter->stage1, &filter->stage2 })
                {
                    stage->setType (isHpf ? Svf::Type::highpass : Svf::Type::lowpass);
                    stage->setCutoffFrequency (filter->requested);
                    stage->setResonance (1.0 / std::sqrt (2.0));
                }
            }
        }

        prepare (rate, blockSize);
    }

    /** As the engine prepares: glides stop at their targets, states clear, and every cut-off is bounded
        again from the last requested one for the new rate. */
    void prepare (double rate, int blockSize)
    {
        sampleRate = rate;
        // The glide length is 20 ms in samples, truncated by the cast: 960 at 48 kHz and 882 at
        // 44.1 kHz.
        const int rampLength = (int) (rate * 0.02);

        for (auto& ch : channels)
        {
            ch.gainBuffer.resize ((size_t) blockSize);
            ch.gain.steps = rampLength;
            // A gain fade in progress jumps to its target.
            ch.gain.current = ch.gain.target;
            ch.gain.countdown = 0;

            for (auto* filter : { &ch.hpf, &ch.lpf })
            {
                const auto bounded = bound (filter->requested);
                filter->ramp.steps = rampLength;
                filter->ramp.countdown = 0;

                // Only a frequency that has been written gets rebounded. A target of 0 stays 0, so
                // the first write still glides up from the 0.0001 floor that retarget applies.
                if (filter->ramp.target > 0.0)
                    filter->ramp.target = bounded;

                filter->ramp.current = filter->ramp.target;

                for (auto* stage : { &filter->stage1, &filter->stage2 })
                {
                    stage->setCutoffFrequency (bounded);
                    // JUCE's prepare on a stage also resets its state.
                    stage->prepare ({ rate, (juce::uint32) blockSize, 1 });
                }
            }
        }
    }

    // Queues a frequency and a slope together. Both take effect at the start of the next process.
    void hpf (int c, double f, int slope)
    {
        hpfFrequency (c, f);
        hpfSlope (c, slope);
    }
    void lpf (int c, double f, int slope)
    {
        lpfFrequency (c, f);
        lpfSlope (c, slope);
    }
    // The frequency waits in pendingFrequency. A second write before process replaces the first.
    void hpfFrequency (int c, double f) { channels[c].hpf.pendingFrequency = f; }
    void lpfFrequency (int c, double f) { channels[c].lpf.pendingFrequency = f; }
    // The slope is stored at once but installed only at the next process, through slopeChanged.
    void hpfSlope (int c, int s)
    {
        channels[c].hpf.slope = s;
        channels[c].hpf.slopeChanged = true;
    }
    void lpfSlope (int c, int s)
    {
        channels[c].lpf.slope = s;
        channels[c].lpf.slopeChanged = true;
    }
    // The gain target changes only at the next process. Muting fades to 0.0001, which is −80 dB,
    // not to silence.
    void mute (int c, bool m)
    {
        channels[c].muted = m;
        channels[c].gainChanged = true;
    }

    // Per channel, in a fixed order: pending frequencies retarget their ramps and switch the
    // filter to the per-sample path, then slope changes install, then the gain retargets. Gain is
    // applied before the high-pass, and the high-pass runs before the low-pass. Channels past the
    // second are left untouched. A mono buffer leaves channel 1's pending changes for a later
    // block that has it.
    void process (juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        {
            auto& ch = channels[c];
            auto* data = buffer.getWritePointer (c);
            const int n = buffer.getNumSamples();

            for (auto* filter : { &ch.hpf, &ch.lpf })
            {
                if (filter->pendingFrequency)
                {
                    filter->requested = *filter->pendingFrequency;
                    filter->pendingFrequency.reset();
                    // The ramp gets the bounded frequency, while requested keeps the unbounded one
                    // for the next prepare.
                    filter->ramp.retarget (bound (filter->requested), true);
                    // Even a jump within 1e-6 installs the per-sample path for this block. run
                    // leaves that path once a sample finds the ramp at rest.
                    install (*filter, true);
                }
            }

            for (auto* filter : { &ch.hpf, &ch.lpf })
                if (std::exchange (filter->slopeChanged, false))
                    install (*filter, filter->ramping);

            if (std::exchange (ch.gainChanged, false))
                ch.gain.retarget (ch.muted ? 0.0001 : 1.0, false);

            renderGain (ch, n);

            for (int i = 0; i < n; ++i)
                data[i] *= ch.gainBuffer[(size_t) i];

            run (ch.hpf, data, n);
            run (ch.lpf, data, n);
        }
    }

private:
    using Svf = juce::dsp::StateVariableTPTFilter<double>;

    // A geometric glide from current to target over steps samples. Each step multiplies current by
    // step = (target / current)^(1/steps). For 100 Hz to 1000 Hz over 960 steps, each step
    // multiplies by 10^(1/960), giving 100 × 10^(k/960) after k steps. countdown holds the steps
    // left, and 0 means at rest.
    struct Ramp
    {
        int steps = 100, countdown = 0;
        double current = 1.0, target = 0.0, step = 1.0;

        void retarget (double v, bool frequency)
        {
            // A target within 1e-6 of the current value is taken at once, with no glide.
            if (std::abs (v - current) < 1e-6)
            {
                current = target = v;
                countdown = 0;
                return;
            }
            // The same target again leaves a running glide as it is.
            if (target == v)
                return;
            target = v;
            // Both ends are kept at 0.0001 or above so the ratio is finite and positive. For gain
            // only the start is raised, since its targets are only 1.0 and 0.0001.
            current = std::max (current, 0.0001);
            if (frequency)
                target = std::max (target, 0.0001);
            step = std::pow (target / current, 1.0 / steps);
            countdown = steps;
        }
    };

    struct Filter
    {
        Svf stage1, stage2;
        Ramp ramp;
        std::optional<double> pendingFrequency;
        // The last frequency asked for, before bounding, so that a later prepare at a higher rate
        // can give it back.
        double requested = 0.0;
        // slope is the stage count asked for; installedSlope is the count actually run. 0 passes
        // the signal, 1 runs stage1 and 2 runs both.
        int slope = 0, installedSlope = 0;
        // rampInstalled picks the per-sample path for a whole block. ramping stays true until a
        // sample finds the glide at rest, and only then does run go back to the block path, from
        // the next block on.
        bool slopeChanged = false, rampInstalled = false, ramping = false;
    };

    struct Channel
    {
        Filter hpf, lpf;
        Ramp gain;
        std::vector<float> gainBuffer;
        bool muted = false, gainChanged = false;
    };

    // Values below 5 Hz become 5 Hz, and values above 0.49 × rate become that limit. For example,
    // 30000 at 44100 gives 21609.
    double bound (double f) const { return f < 5.0 ? 5.0 : std::min (f, 0.49 * sampleRate); }

    // Records which path the next block runs and the slope that path uses.
    static void install (Filter& filter, bool ramp)
    {
        filter.ramping = filter.rampInstalled = ramp;
        filter.installedSlope = filter.slope;
    }

    // Fills gainBuffer for n samples, and n must not exceed the size prepare gave it. Up to
    // countdown samples step the fade, and the rest hold current. The sample that ends the fade is
    // written as the exact target instead of the last product. With 960 steps, sample index 959
    // after a mute is exactly 0.0001.
    static void renderGain (Channel& ch, int n)
    {
        auto& r = ch.gain;
        int k = 0;

        if (r.countdown > 0)
        {
            k = std::min (r.countdown, n);

            for (int i = 0; i < k; ++i)
            {
                r.current *= r.step;
                ch.gainBuffer[(size_t) i] = (float) r.current;
            }

            r.countdown -= k;

            if (r.countdown == 0)
            {
                r.current = r.target;
                ch.gainBuffer[(size_t) k - 1] = (float) r.target;
            }
        }

        std::fill (ch.gainBuffer.begin() + k, ch.gainBuffer.begin() + n, (float) r.current);
    }

    // Steady filters run each stage over the whole block through JUCE's block process. With
    // rampInstalled, the filter runs sample by sample: before each sample it moves the ramp one
    // step and gives both stages the new cut-off.
    static void run (Filter& filter, float* data, int n)
    {
        if (!filter.rampInstalled)
        {
            float* channels[] = { data };
            juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (block);

            if (filter.installedSlope >= 1)
                filter.stage1.process (context);
            if (filter.installedSlope >= 2)
                filter.stage2.process (context);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            auto& r = filter.ramp;
            double v;

            // At rest: the glide is over, and this sample ends the per-sample path after the
            // block.
            if (r.countdown == 0)
            {
                filter.ramping = false;
                v = r.current;
            }
            else if (r.countdown == 1)
            {
                r.countdown = 0;
                v = r.current = r.target;
            }
            else
            {
                v = r.current *= r.step;
                --r.countdown;
            }

            // Both stages follow the cut-off even when the slope runs fewer, so a later slope
            // increase starts from the current cut-off.
            filter.stage1.setCutoffFrequency (v);
            filter.stage2.setCutoffFrequency (v);

            // Each stage output is rounded to float before it enters the next stage.
            if (filter.installedSlope >= 1)
                data[i] = (float) filter.stage1.processSample (0, data[i]);
            if (filter.installedSlope >= 2)
                data[i] = (float) filter.stage2.processSample (0, data[i]);
        }

        // Flushes very small stage states after the per-sample loop.
        filter.stage1.snapToZero();
        filter.stage2.snapToZero();

        // A block that landed without a later at-rest sample keeps the per-sample path for one
        // more block.
        if (!filter.ramping)
            install (filter, false);
    }

    double sampleRate = 0.0;
    Channel channels[2];
};

//==============================================================================
class DigitalFilterEngine : public ::testing::Test
{
protected:
    /** Prepares, applies the filters and lets their first glide end, so they run steady from here on. */
    void settle (double rate, std::function<void (const qktest::FilterWriter&)> setup, int blockSize = 512)
    {
        eq.prepareToPlay (rate, blockSize);
        setup (writer);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();

        // Enough silent blocks to cover the 20 ms glide, its landing and the at-rest block after
        // it. At 48 kHz with blocks of 512, 960 / 512 = 1, plus 2, gives three blocks.
        for (int i = 0; i < (int) (rate * 0.02) / blockSize + 2; ++i)
            eq.processBlock (silence);
    }

    // Each member is built from the one declared before it, so their order matters.
    // ScopedNoDenormals keeps denormal handling the same for all processing in a test.
    ZVEqPluginInstance host;
    XZVE_DspEq<float> eq{ host };
    qktest::FilterWriter writer{ eq };
    juce::ScopedNoDenormals noDenormals;
};

// Uniform samples in [-1, 1) from a seeded juce::Random, so the same seed gives the same buffer to
// the engine and to its reference.
juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}

// Compares raw bytes, so −0.0 against 0.0 fails where == would pass. The length comes from a, and
// b must hold at least as many samples.
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

//==============================================================================
struct ResponseCase
{
    // slope counts filter sections. frequency is where the response is measured, and expectedDb is
    // the magnitude expected there.
    double rate;
    bool highpass;
    int slope;
    double cutoff, frequency, expectedDb;
};

class DigitalFilterResponse : public DigitalFilterEngine, public ::testing::WithParamInterface<ResponseCase>
{
};

// The magnitude of the rendered impulse response at one frequency, against the response of the
// prewarped bilinear Butterworth sections (12 dB/oct: one section, 24 dB/oct: two).
TEST_P (DigitalFilterResponse, MatchesTheDigitalButterworthResponse)
{
    const auto& c = GetParam();
    settle (c.rate, [&] (const auto& w)
            {
        for (int ch = 0; ch < 2; ++ch)
            c.highpass ? w.hpf (ch, c.cutoff, c.slope) : w.lpf (ch, c.cutoff, c.slope); });

    // One second of impulse response, fed through in blocks of 512. The blocks refer to the
    // impulse buffer's own memory, so the response is written in place.
    const int length = (int) c.rate;
    juce::AudioBuffer<float> impulse (2, length);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);

    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> block (impulse.getArrayOfWritePointers(), 2, start, juce::jmin (512, length - start));
        eq.processBlock (block);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        std::complex<double> sum;
        // A single-bin DFT of the truncated response at c.frequency. Its magnitude in dB must be
        // within 0.05 dB of the expected value.
        const double w = juce::MathConstants<double>::twoPi * c.frequency / c.rate;

        for (int n = 0; n < length; ++n)
            sum += (double) impulse.getSample (ch, n) * std::polar (1.0, -w * n);

        EXPECT_NEAR (20.0 * std::log10 (std::abs (sum)), c.expectedDb, 0.05)
            << (c.highpass ? "high-pass " : "low-pass ") << c.cutoff << " Hz, slope " << c.slope << " at "
            << c.frequency << " Hz, rate " << c.rate << ", channel " << ch;
    }
}

// At the cut-off each Butterworth section gives −3.0103 dB, which is half power. An octave away,
// the analog section loses 10·log10(17) = 12.304 dB. The high-pass at 100 Hz keeps that value at
// every rate. The low-pass an octave above 1 kHz loses slightly more the lower the rate, so it has
// one value per rate. Two sections double the dB.
std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;

    struct LowPassAt2k
    {
        double rate, db12;
    };

    for (auto lp : { LowPassAt2k{ 44100.0, -12.388 }, LowPassAt2k{ 48000.0, -12.375 }, LowPassAt2k{ 96000.0, -12.322 } })
    {
        const auto rate = lp.rate;

        for (int slope : { 1, 2 })
        {
            cases.push_back ({ rate, true, slope, 100.0, 100.0, -3.0103 * slope });
            cases.push_back ({ rate, true, slope, 100.0, 50.0, -12.304 * slope });
            cases.push_back ({ rate, false, slope, 1000.0, 1000.0, -3.0103 * slope });
            cases.push_back ({ rate, false, slope, 1000.0, 2000.0, lp.db12 * slope });
        }
    }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Rates, DigitalFilterResponse, ::testing::ValuesIn (responseCases()));

// With slope 0 the signal must leave bit for bit unchanged. This includes the blocks after a
// frequency change starts a glide, which take the per-sample path.
TEST_F (DigitalFilterEngine, SlopeZeroPassesTheInputBitExactEvenWhileItsCutoffGlides)
{
    settle (48000.0, [] (const auto& w)
            { for (int ch = 0; ch < 2; ++ch) { w.hpf (ch, 300.0, 0); w.lpf (ch, 2000.0, 0); } });

    auto input = noise (2, 512, 7);

    for (int block = 0; block < 4; ++block)
    {
        if (block == 1)
        {
            writer.hpfFrequency (0, 40.0);
            writer.lpfFrequency (1, 9000.0);
        }

        // Each block filters a fresh copy of the same input, so every block is compared against
        // that untouched input.
        auto buffer = input;
        eq.processBlock (buffer);
        EXPECT_TRUE (sameBits (buffer, input, 2)) << "block " << block;
    }
}

//==============================================================================
// Random changes of every target at random block boundaries, blocks of random length: the engine's output
// equals the plain construction bit for bit, whichever of its processing paths runs (both channels alike,
// channels with different slopes, gliding, muting).
TEST_F (DigitalFilterEngine, OutputIsBitIdenticalToPlainStateVariableStages)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    eq.prepareToPlay (rate, blockSize);
    // The engine and reference are prepared alike and then receive every change and block alike.
    ReferenceEq reference (rate, blockSize);
    juce::Random random (2024);

    // Log-uniform from 2 Hz to 30 kHz, computed as exp(u · ln 15000) · 2. Draws fall below the 5
    // Hz floor and above 0.49 × 48000 = 23520, so both bounds are exercised.
    auto frequency = [&random]
    { return std::exp (random.nextDouble() * std::log (30000.0 / 2.0)) * 2.0; };

    for (int block = 0; block < 1500; ++block)
    {
        // About one block in six changes targets. When linked is drawn, the other channel also
        // gets a change in the same block, drawn separately.
        if (random.nextInt (6) == 0)
        {
            const int ch = random.nextInt (2);
            const bool linked = random.nextBool();

            for (int c : { ch, 1 - ch })
            {
                if (c != ch && !linked)
                    continue;

                switch (random.nextInt (7))
                {
                    case 0:
                    {
                        auto f = frequency();
                        auto s = random.nextInt (3);
                        writer.hpf (c, f, s);
                        reference.hpf (c, f, s);
                        break;
                    }
                    case 1:
                    {
                        auto f = frequency();
                        auto s = random.nextInt (3);
                        writer.lpf (c, f, s);
                        reference.lpf (c, f, s);
                        break;
                    }
                    case 2:
                    {
                        auto f = frequency();
                        writer.hpfFrequency (c, f);
                        reference.hpfFrequency (c, f);
                        break;
                    }
                    case 3:
                    {
                        auto f = frequency();
                        writer.lpfFrequency (c, f);
                        reference.lpfFrequency (c, f);
                        break;
                    }
                    case 4:
                    {
                        auto s = random.nextInt (3);
                        writer.hpfSlope (c, s);
                        reference.hpfSlope (c, s);
                        break;
                    }
                    case 5:
                    {
                        auto s = random.nextInt (3);
                        writer.lpfSlope (c, s);
                        reference.lpfSlope (c, s);
                        break;
                    }
                    default:
                    {
                        auto m = random.nextBool();
                        writer.mute (c, m);
                        reference.mute (c, m);
                        break;
                    }
                }
            }
        }

        // Lengths run from 0 to 256 inclusive, so empty blocks occur. The block number seeds the
        // noise.
        auto input = noise (2, random.nextInt (blockSize + 1), block);
        auto expected = input;
        eq.processBlock (input);
        reference.process (expected);

        // Stops at the first differing block, since every later block inherits the differing
        // state.
        ASSERT_TRUE (sameBits (input, expected, 2)) << "block " << block;
    }
}

/** One random change of targets, written to the engine and to the reference alike. */
void randomChange (juce::Random& random, const qktest::FilterWriter& writer, ReferenceEq& reference)
{
    // The frequency and slope are drawn on every call, whether the change uses them or not, so
    // each call takes the same number of draws. A mute happens when s == 0, one draw in three.
    const int c = random.nextInt (2);
    const auto f = std::exp (random.nextDouble() * std::log (30000.0 / 2.0)) * 2.0;
    const auto s = random.nextInt (3);

    switch (random.nextInt (7))
    {
        case 0:
            writer.hpf (c, f, s);
            reference.hpf (c, f, s);
            break;
        case 1:
            writer.lpf (c, f, s);
            reference.lpf (c, f, s);
            break;
        case 2:
            writer.hpfFrequency (c, f);
            reference.hpfFrequency (c, f);
            break;
        case 3:
            writer.lpfFrequency (c, f);
            reference.lpfFrequency (c, f);
            break;
        case 4:
            writer.hpfSlope (c, s);
            reference.hpfSlope (c, s);
            break;
        case 5:
            writer.lpfSlope (c, s);
            reference.lpfSlope (c, s);
            break;
        default:
            writer.mute (c, s == 0);
            reference.mute (c, s == 0);
            break;
    }
}

/** The steady-state paths an engine can be given, as test cases name them. */
enum class Path
{
    stagePairs,
    // The three kernel entries keep the order of the wavefrontVariant indices, and choiceFor
    // depends on that order.
    avx2x256,
    avx512vlx256,
    avx512x512,
    measured, // what construction picked on this processor
    mixed,    // a different kernel for each case and for glides, each with a shortest block of its own
};

// Names used in failure and skip messages.
const char* pathName (Path path)
{
    switch (path)
    {
        case Path::stagePairs:
            return "stage pairs";
        case Path::avx2x256:
            return "256-bit AVX2 kernel";
        case Path::avx512vlx256:
            return "256-bit AVX-512VL kernel";
        case Path::avx512x512:
            return "512-bit kernel";
        case Path::measured:
            return "measured choice";
        case Path::mixed:
            return "mixed choice";
    }

    // Reached only for a value outside the enumerators.
    return "?";
}

/** The kernels this processor runs, narrowest first. */
std::vector<qk::dspeq::WavefrontKernel> availableKernels()
{
    // A variant whose kernel is null is one this processor cannot run, and it is left out.
    std::vector<qk::dspeq::WavefrontKernel> kernels;

    for (int index = 0; index < qk::dspeq::numWavefrontVariants; ++index)
        if (auto* kernel = qk::dspeq::wavefrontVariant (index).kernel)
            kernels.push_back (kernel);

    return kernels;
}

/** The engine's choice that takes `path`, or nothing when this processor lacks it. */
std::optional<qk::dspeq::KernelChoice> choiceFor (Path path)
{
    using qk::dspeq::KernelChoice;
    const auto kernels = availableKernels();

    switch (path)
    {
        case Path::stagePairs:
            // A null kernel everywhere puts every steady case on the stage pairs.
            return KernelChoice::everywhere (nullptr);
        case Path::avx2x256:
        case Path::avx512vlx256:
        case Path::avx512x512:
            // The offset from avx2x256 gives variant indices 0 to 2.
            if (auto* kernel = qk::dspeq::wavefrontVariant ((int) path - (int) Path::avx2x256).kernel)
                return KernelChoice::everywhere (kernel);
            return std::nullopt;
        case Path::measured:
            return qk::dspeq::measuredKernelChoice();
        case Path::mixed:
            // Steady case 0 runs on the stage pairs from blocks of 1 sample and case 1 on the
            // widest kernel from 37 samples. Glides run on the narrowest kernel.
            if (kernels.empty())
                return std::nullopt;
            // Lengths that the random blocks straddle, and a gliding kernel other than the 24 dB one.
            return KernelChoice{ { nullptr, kernels.back() }, { 1, 37 }, kernels.front() };
    }

    return std::nullopt;
}

struct IdentityCase
{
    double rate;
    Path path;

    // Prints the case in gtest failure messages.
    friend std::ostream& operator<< (std::ostream& os, const IdentityCase& c) { return os << c.rate << " Hz, " << pathName (c.path); }
};

class DigitalFilterIdentity : public DigitalFilterEngine, public ::testing::WithParamInterface<IdentityCase>
{
};

// Calm stretches where glides land and the steady path runs, busy ones where slopes change mid-glide;
// re-preparations at every rate; many blocks of 1, 2, 3 and 5 samples, shorter than the steady path's
// pipeline, so that a block ends before its first output would have left it.
TEST_P (DigitalFilterIdentity, StaysBitIdenticalThroughGlidesRepreparationsAndShortBlocks)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 64, 256, 512 };
    const int shortBlocks[] = { 1, 2, 3, 5 };
    double rate = GetParam().rate;

    const auto choice = choiceFor (GetParam().path);

    if (!choice)
        GTEST_SKIP() << "this processor has no " << pathName (GetParam().path);

    // The kernel choice is set before prepareToPlay and is kept through every re-preparation
    // below.
    eq.useKernels (*choice);

    int blockSize = 256;
    eq.prepareToPlay (rate, blockSize);
    ReferenceEq reference (rate, blockSize);
    // A seed per rate and path gives each instantiation its own sequence.
    juce::Random random ((juce::int64) rate + (juce::int64) GetParam().path);

    for (int block = 0; block < 4000; ++block)
    {
        // About one block in 400 re-prepares the engine and the reference alike, at a random rate
        // and block size.
        if (random.nextInt (400) == 0)
        {
            rate = rates[random.nextInt (3)];
            blockSize = blockSizes[random.nextInt (3)];
            eq.prepareToPlay (rate, blockSize);
            reference.prepare (rate, blockSize);
        }

        // Calm and busy stretches alternate every 150 blocks. Blocks 0 to 149 are calm, with a
        // change about every 40 blocks, and 150 to 299 are busy, with one about every 3.
        const bool busy = (block / 150) % 2 == 1;

        if (random.nextInt (busy ? 3 : 40) == 0)
            randomChange (random, writer, reference);

        // Two draws in five take a short block from shortBlocks. The rest take 0 up to the
        // prepared size.
        const int length = random.nextInt (5) < 2 ? shortBlocks[random.nextInt (4)] : random.nextInt (blockSize + 1);
        auto input = noise (2, length, block);
        auto expected = input;
        eq.processBlock (input);
        reference.process (expected);

        ASSERT_TRUE (sameBits (input, expected, 2)) << "block " << block << " of " << length << " at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndKernels,
                          DigitalFilterIdentity,
                          ::testing::Values (IdentityCase{ 44100.0, Path::avx512x512 },
                                             IdentityCase{ 48000.0, Path::avx512x512 },
                                             IdentityCase{ 96000.0, Path::avx512x512 },
                                             IdentityCase{ 44100.0, Path::avx512vlx256 },
                                             IdentityCase{ 96000.0, Path::avx512vlx256 },
                                             IdentityCase{ 44100.0, Path::avx2x256 },
                                             IdentityCase{ 96000.0, Path::avx2x256 },
                                             IdentityCase{ 48000.0, Path::stagePairs },
                                             IdentityCase{ 48000.0, Path::measured },
                                             IdentityCase{ 44100.0, Path::mixed }));

// Construction takes the measured choice, and it holds only paths this processor runs: a kernel it has or
// the stage pairs for each steady case, the widest kernel for glides.
TEST (DigitalFilterKernelChoice, TheMeasuredChoiceIsOneOfThisProcessorsPaths)
{
    const auto& choice = qk::dspeq::measuredKernelChoice();
    const auto kernels = availableKernels();

    for (int steadyCase = 0; steadyCase < 2; ++steadyCase)
    {
        // A null steady kernel stands for the stage pairs.
        const auto kernel = choice.steady[steadyCase];
        EXPECT_TRUE (kernel == nullptr || std::find (kernels.begin(), kernels.end(), kernel) != kernels.end()) << "case " << steadyCase;
        EXPECT_GE (choice.minimumBlock[steadyCase], 1) << "case " << steadyCase;
    }

    EXPECT_EQ (choice.gliding, qk::dspeq::selectWavefrontKernel());
    // Every call returns the same shared object.
    EXPECT_EQ (&qk::dspeq::measuredKernelChoice(), &choice);

    ZVEqPluginInstance host;
    XZVE_DspEq<float> eq (host);
    // A freshly built engine must hold the same choice without useKernels being called.
    const auto& taken = eq.getKernels();

    for (int steadyCase = 0; steadyCase < 2; ++steadyCase)
    {
        EXPECT_EQ (taken.steady[steadyCase], choice.steady[steadyCase]);
        EXPECT_EQ (taken.minimumBlock[steadyCase], choice.minimumBlock[steadyCase]);
    }

    EXPECT_EQ (taken.gliding, choice.gliding);
}

// kernelMinimumBlock walks the block lengths from longest to shortest and stops at the first
// length where the kernel is slower than the pairs; a tie counts as a kernel win. In the first
// case, 1 ≤ 2 at 256 and 128, then 3 > 2 at 64, giving 128. If the kernel loses at once, the first
// argument, 512, comes back.
TEST (DigitalFilterKernelChoice, TheKernelTakesOverDownToTheLastLengthWhereItStillWins)
{
    constexpr int blocks[] = { 256, 128, 64, 32 };
    const struct
    {
        double kernelNs[4], pairsNs[4];
        int expected;
    } cases[] = {
        { { 1, 1, 3, 3 }, { 2, 2, 2, 2 }, 128 }, // wins at 256 and 128, loses below
        { { 3, 1, 1, 1 }, { 2, 2, 2, 2 }, 512 }, // loses at once: a later win does not count
        { { 1, 1, 1, 1 }, { 2, 2, 2, 2 }, 32 },  // wins everywhere
        { { 2, 3, 1, 1 }, { 2, 2, 2, 2 }, 256 }, // a tie goes to the kernel
    };

    for (const auto& c : cases)
        EXPECT_EQ (qk::dspeq::kernelMinimumBlock (512, blocks, c.kernelNs, c.pairsNs, 4), c.expected) << c.expected;
}

// Every wavefront build this binary carries, against the stages run one after another. The engine uses the
// one measured fastest; the others run on other machines.
TEST (DigitalFilterWavefront, EveryWidthMatchesTheStagesOneAfterAnother)
{
    using Stage = XZVE_DspEq<float>::Stage;
    using qk::dspeq::WavefrontLanes;
    juce::Random random (17);
    int widthsRun = 0;

    for (int index = 0; index < qk::dspeq::numWavefrontVariants; ++index)
    {
        // Variants with a null kernel are not available here and are skipped. widthsRun counts the
        // rest.
        const auto variant = qk::dspeq::wavefrontVariant (index);
        const auto kernel = variant.kernel;
        // For example, 4 doubles per vector gives a 256-bit label.
        const auto width = std::to_string (variant.doublesPerVector * 64) + "-bit " + variant.instructionSet;

        if (kernel == nullptr)
            continue;

        ++widthsRun;

        for (int trial = 0; trial < 400; ++trial)
        {
            // Each channel gets a chain of 0 to 4 stages, and numSlots is the longer length. A
            // trial where both chains are empty is skipped.
            const int lengths[] = { random.nextInt (5), random.nextInt (5) };
            const int numSlots = juce::jmax (lengths[0], lengths[1]);

            if (numSlots == 0)
                continue;

            std::vector<Stage> chains[2];
            WavefrontLanes lanes;

            for (int c = 0; c < 2; ++c)
            {
                for (int k = 0; k < lengths[c]; ++k)
                {
                    Stage stage;
                    stage.highpass = random.nextBool();
                    stage.prepare (48000.0);
                    stage.setCutoff (5.0 + random.nextDouble() * 23000.0);
                    // Random starting states, so the kernel must carry the state it is given into
                    // the first sample.
                    stage.s1 = random.nextDouble() - 0.5;
                    stage.s2 = random.nextDouble() - 0.5;
                    chains[c].push_back (stage);

                    // Lanes interleave the two channels as lane = 2 × slot + channel, and each
                    // chain is aligned to the last slots. With lengths 2 and 4, numSlots is 4, and
                    // channel 0's stages take slots 2 and 3, which are lanes 4 and 6.
                    const int lane = 2 * (k + numSlots - lengths[c]) + c;
                    lanes.g[lane] = stage.g;
                    lanes.h[lane] = stage.h;
                    lanes.gPlusR2[lane] = stage.gPlusR2;
                    lanes.s1[lane] = stage.s1;
                    lanes.s2[lane] = stage.s2;
                    // Masks are all bits set (−1) for true and 0 for false.
                    lanes.highpass[lane] = stage.highpass ? -1 : 0;
                }

                // The slots before a shorter chain pass their channel through unchanged.
                for (int slot = 0; slot < numSlots - lengths[c]; ++slot)
                    lanes.passThrough[2 * slot + c] = -1;
            }

            // One trial in four takes up to 599 samples; the others take fewer than 12.
            const int numSamples = trial % 4 == 0 ? random.nextInt (600) : random.nextInt (12);
            auto buffer = noise (2, numSamples, trial);
            auto expected = buffer;

            for (int c = 0; c < 2; ++c)
            {
                auto* data = expected.getWritePointer (c);

                // The expected output runs each sample through its chain's stages in order,
                // rounding to float between stages.
                for (int i = 0; i < numSamples; ++i)
                    for (auto& stage : chains[c])
                        data[i] = (float) stage.process ((double) data[i]);
            }

            // The sixth argument is true when the two chains differ in length.
            kernel (lanes, buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, numSlots, lengths[0] != lengths[1], nullptr);

            ASSERT_TRUE (sameBits (buffer, expected, 2)) << "width " << width << ", stages " << lengths[0] << " and " << lengths[1] << ", " << numSamples << " samples";

            // The kernel must also leave each stage's final state in its lane, equal to that of
            // the stage run alone.
            for (int c = 0; c < 2; ++c)
            {
                for (int k = 0; k < lengths[c]; ++k)
                {
                    const int lane = 2 * (k + numSlots - lengths[c]) + c;
                    ASSERT_EQ (lanes.s1[lane], chains[c][(size_t) k].s1) << "width " << width;
                    ASSERT_EQ (lanes.s2[lane], chains[c][(size_t) k].s2) << "width " << width;
                }
            }
        }
    }

    // At least one variant must run on any processor.
    EXPECT_GE (widthsRun, 1);
}

//==============================================================================
struct NonFiniteCase
{
    const char* name;
    // A slope of 0 switches that filter off, and 1 or 2 give one or two stages.
    int slopes[2][2]; // [channel][high-pass, low-pass]
    bool gliding;
};

// A NaN or infinity arriving on channel 0 at sample 100. With a filter on, every stage of the channel
// starts afresh there and that sample leaves as 0: the rest equals a twin that was reset at that sample
// and given 0. With the channel's filters off the sample passes as it came. Channel 1 never notices.
TEST_F (DigitalFilterEngine, ANonFiniteSampleRestartsTheChannelsStagesAndLeavesAsZero)
{
    const NonFiniteCase cases[] = {
        { "both channels 24 dB", { { 2, 2 }, { 2, 2 } }, false },
        { "both channels 12 dB", { { 1, 1 }, { 1, 1 } }, false },
        { "channels with different stages", { { 1, 2 }, { 0, 1 } }, false },
        { "channel 0 off, channel 1 on", { { 0, 0 }, { 2, 2 } }, false },
        { "gliding", { { 2, 2 }, { 2, 1 } }, true },
        { "gliding with channel 0 off", { { 0, 0 }, { 2, 2 } }, true },
    };
    // The non-finite sample goes at index 100 of a 256-sample block.
    constexpr int at = 100;
    constexpr int length = 256;

    // Every steady-state kernel detects the sample its own way.
    for (auto path : { Path::avx512x512, Path::avx512vlx256, Path::avx2x256, Path::stagePairs })
    {
        // A path this processor lacks is skipped.
        const auto choice = choiceFor (path);

        if (!choice)
            continue;

        eq.useKernels (*choice);
        const auto label = pathName (path);

        for (const float value : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        {
            for (const auto& c : cases)
            {
                // A fresh twin per case, built on the same host. It keeps the kernels it took at
                // construction, while eq runs the path under test.
                XZVE_DspEq<float> twin (host);
                qktest::FilterWriter twinWriter{ twin };
                auto setup = [&c] (const qktest::FilterWriter& w)
                {
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        w.hpf (ch, 120.0, c.slopes[ch][0]);
                        w.lpf (ch, 9000.0, c.slopes[ch][1]);
                    }
                };

                // settle re-prepares eq, so nothing left by the previous case carries over.
                settle (48000.0, setup);
                twin.prepareToPlay (48000.0, 512);
                setup (twinWriter);
                juce::AudioBuffer<float> silence (2, 512);
                silence.clear();

                // Four silent blocks of 512, one more than settle runs at 48 kHz, so the twin's
                // first glide has also ended.
                for (int i = 0; i < 4; ++i)
                    twin.processBlock (silence);

                // Both engines start the same glides in the block under test: channel 0's
                // high-pass and channel 1's low-pass.
                if (c.gliding)
                {
                    for (auto* w : { &writer, &twinWriter })
                    {
                        w->hpfFrequency (0, 400.0);
                        w->lpfFrequency (1, 3000.0);
                    }
                }

                // Channel 0 counts as filtered when either of its filters has a stage.
                const bool filtered = c.slopes[0][0] + c.slopes[0][1] > 0;
                auto buffer = noise (2, length, 5);
                buffer.setSample (0, at, value);
                auto twinBuffer = buffer;

                // The twin gets 0 where the engine got the non-finite sample, but only when
                // channel 0 filters. Otherwise the value goes through both engines as it is.
                if (filtered)
                    twinBuffer.setSample (0, at, 0.0f);

                eq.processBlock (buffer);

                // Both halves refer to twinBuffer's memory, so processing them fills twinBuffer in
                // place. Between the halves, channel 0's four stage states are zeroed: the restart
                // that the engine must make on its own.
                juce::AudioBuffer<float> before (twinBuffer.getArrayOfWritePointers(), 2, 0, at);
                juce::AudioBuffer<float> after (twinBuffer.getArrayOfWritePointers(), 2, at, length - at);
                twin.processBlock (before);

                for (auto* stage : { &twin.hpfStage1[0], &twin.hpfStage2[0], &twin.lpfStage1[0], &twin.lpfStage2[0] })
                    stage->s1 = stage->s2 = 0.0;

                twin.processBlock (after);

                const auto* out = buffer.getReadPointer (0);

                if (filtered)
                    EXPECT_EQ (out[at], 0.0f) << c.name << ", " << value << ", " << label;
                else
                    EXPECT_EQ (std::memcmp (out + at, &value, sizeof (float)), 0) << c.name << ", " << value << ", " << label;

                EXPECT_TRUE (sameBits (buffer, twinBuffer, 2)) << c.name << ", " << value << ", " << label;

                // The next block must come out finite, so no non-finite value stayed in a stage
                // state.
                auto next = noise (2, length, 6);
                eq.processBlock (next);
                EXPECT_TRUE (qktest::allFinite (next)) << c.name << ", " << value << ", " << label;
            }
        }
    }
}

//==============================================================================
TEST_F (DigitalFilterEngine, CutoffGlidesGeometricallyAndLandsExactlyAfterTwentyMilliseconds)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        settle (rate, [] (const auto& w)
                { w.hpf (0, 100.0, 1); });
        const int steps = (int) (rate * 0.02);
        // stepsToTarget is 882 at 44.1 kHz and 960 at 48 kHz.
        ASSERT_EQ (eq.hpfRamp[0].stepsToTarget, steps);

        writer.hpfFrequency (0, 1000.0);
        // One-sample blocks let the cut-off be read after every step of the glide.
        juce::AudioBuffer<float> oneSample (2, 1);

        for (int k = 1; k <= steps; ++k)
        {
            oneSample.clear();

            // Halfway through, a slope change takes effect at once and the glide carries on.
            if (k == steps / 2)
                writer.hpfSlope (0, 2);

            eq.processBlock (oneSample);
            const auto cutoff = eq.hpfStage1[0].cutoff;

            if (k < steps)
            {
                // Going from 100 to 1000 Hz, step k gives 100 × 10^(k/steps). The last step is
                // left to the exact checks below.
                ASSERT_NEAR (cutoff, 100.0 * std::pow (10.0, (double) k / steps), 1e-9 * cutoff) << "sample " << k << " at " << rate;
            }
        }

        EXPECT_EQ (eq.hpfStage1[0].cutoff, 1000.0);
        EXPECT_EQ (eq.hpfStage2[0].cutoff, 1000.0);
        // The slope change halfway through is in place: two stages now run.
        EXPECT_EQ (eq.hpfProcess[0].stages, 2);

        // The block after the landing still glides (on the spot); the one after that is steady.
        EXPECT_TRUE (eq.hpfProcess[0].ramp);
        oneSample.clear();
        eq.processBlock (oneSample);
        EXPECT_FALSE (eq.hpfProcess[0].ramp);
    }
}

TEST_F (DigitalFilterEngine, GlideTargetsAndJumps)
{
    settle (48000.0, [] (const auto& w)
            { w.lpf (0, 8000.0, 2); });
    juce::AudioBuffer<float> block (2, 100);
    block.clear();

    writer.lpfFrequency (0, 2000.0);
    eq.processBlock (block);
    const auto midGlide = eq.lpfRamp[0].countdown;
    // 20 ms at 48 kHz is 960 steps, and 100 samples leave 860.
    EXPECT_EQ (midGlide, 960 - 100);

    // The same target again leaves the glide running as it was; a block of 0 samples only takes the flags.
    writer.lpfFrequency (0, 2000.0);
    juce::AudioBuffer<float> empty (2, 0);
    eq.processBlock (empty);
    EXPECT_EQ (eq.lpfRamp[0].countdown, midGlide);
    EXPECT_FALSE (eq.channelChanged[0].load());

    // Within 1e-6 of where it is: a jump, still one block of per-sample processing.
    block.clear();
    eq.processBlock (block);
    const auto here = eq.lpfRamp[0].current;
    writer.lpfFrequency (0, here + 5e-7);
    eq.processBlock (empty);
    EXPECT_EQ (eq.lpfRamp[0].countdown, 0);
    EXPECT_TRUE (eq.lpfProcess[0].ramp);
    eq.processBlock (block);
    // The next block installs the exact new cut-off and, having found the ramp at rest, leaves the
    // per-sample path afterwards.
    EXPECT_EQ (eq.lpfStage1[0].cutoff, here + 5e-7);
    EXPECT_FALSE (eq.lpfProcess[0].ramp);
}

TEST_F (DigitalFilterEngine, CutoffsAreBoundedToFiveHertzAndToTheRate)
{
    struct Case
    {
        double rate, requested, used;
    };

    // 0.49 × 44100 = 21609. At 96 kHz the limit of 47040 leaves 30000 as it is. Negative and NaN
    // requests fall to 5 Hz.
    for (auto c : { Case{ 44100.0, 2.0, 5.0 }, Case{ 44100.0, 30000.0, 21609.0 }, Case{ 96000.0, 30000.0, 30000.0 }, Case{ 48000.0, -400.0, 5.0 }, Case{ 48000.0, std::nan (""), 5.0 } })
    {
        settle (c.rate, [&c] (const auto& w)
                { w.hpf (0, c.requested, 1); w.lpf (1, c.requested, 1); });
        EXPECT_EQ (eq.hpfStage1[0].cutoff, c.used) << c.requested << " at " << c.rate;
        EXPECT_EQ (eq.lpfStage1[1].cutoff, c.used) << c.requested << " at " << c.rate;
    }
}

TEST_F (DigitalFilterEngine, MuteFadesToMinus80dBAndUnmuteLandsOnUnity)
{
    // No targets are written, so only the gain acts, as channel 1's exact 1.0 below shows.
    settle (48000.0, [] (const auto&) {});
    juce::AudioBuffer<float> ones (2, 1200);

    // Refills the ones on every call, so each render starts from unity input.
    auto render = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, ones.getNumSamples());

        // Four blocks of 300, so the 960-sample fade crosses block boundaries.
        for (int start = 0; start < 1200; start += 300)
        {
            juce::AudioBuffer<float> part (ones.getArrayOfWritePointers(), 2, start, 300);
            eq.processBlock (part);
        }
    };

    writer.mute (0, true);
    render();
    EXPECT_NEAR (ones.getSample (0, 479), 0.01f, 1e-5f); // halfway in time is halfway in dB
    EXPECT_GT (ones.getSample (0, 958), 0.0001f);
    // The fade's 960th sample, index 959, lands exactly on 0.0001 and stays there.
    EXPECT_EQ (ones.getSample (0, 959), 0.0001f);
    EXPECT_EQ (ones.getSample (0, 1199), 0.0001f);
    EXPECT_EQ (ones.getSample (1, 1199), 1.0f);

    writer.mute (0, false);
    render();
    EXPECT_LT (ones.getSample (0, 958), 1.0f);
    EXPECT_EQ (ones.getSample (0, 959), 1.0f);
    EXPECT_EQ (ones.getSample (0, 1199), 1.0f);
}

TEST_F (DigitalFilterEngine, ChannelsBeyondTheBufferOrBeyondTwo)
{
    settle (48000.0, [] (const auto& w)
            { for (int ch = 0; ch < 2; ++ch) w.hpf (ch, 400.0, 2); });

    // A mono buffer filters channel 0 only; channel 1's changes wait for a block that has it.
    writer.lpf (1, 1000.0, 1);
    auto mono = noise (1, 256, 1);
    const auto monoInput = mono;
    eq.processBlock (mono);
    EXPECT_FALSE (sameBits (mono, monoInput, 1));
    // Both flags stay raised while no block reaches channel 1.
    EXPECT_TRUE (eq.channelChanged[1].load());
    EXPECT_TRUE (eq.lpfFrequencyChanged[1].load());

    auto four = noise (4, 256, 2);
    const auto fourInput = four;
    eq.processBlock (four);
    EXPECT_FALSE (eq.channelChanged[1].load());
    // The four-channel block takes channel 1's slope change. Channels 2 and 3 must come out bit
    // for bit as they went in.
    EXPECT_EQ (eq.lpfProcess[1].stages, 1);

    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (std::memcmp (four.getReadPointer (ch), fourInput.getReadPointer (ch), 256 * sizeof (float)), 0);
}

TEST_F (DigitalFilterEngine, ABlockLongerThanPreparedIsProcessedInSlices)
{
    XZVE_DspEq<float> twin (host);
    qktest::FilterWriter twinWriter{ twin };
    auto setup = [] (const auto& w)
    { for (int ch = 0; ch < 2; ++ch) w.hpf (ch, 200.0, 2); };

    settle (48000.0, setup, 128);
    twin.prepareToPlay (48000.0, 128);
    setup (twinWriter);

    juce::AudioBuffer<float> silence (2, 128);
    silence.clear();

    // Nine blocks of 128, the same count that settle runs: 960 / 128 = 7, plus 2.
    for (int i = 0; i < 9; ++i)
        twin.processBlock (silence);

    // One block four times the prepared size, during a glide, against four blocks of the prepared size.
    for (int ch = 0; ch < 2; ++ch)
    {
        writer.lpf (ch, 3000.0, 1);
        twinWriter.lpf (ch, 3000.0, 1);
    }

    auto whole = noise (2, 512, 3);
    auto parts = whole;
    // 512 samples on an engine prepared for 128.
    eq.processBlock (whole);

    for (int start = 0; start < 512; start += 128)
    {
        juce::AudioBuffer<float> part (parts.getArrayOfWritePointers(), 2, start, 128);
        twin.processBlock (part);
    }

    EXPECT_TRUE (qktest::allFinite (whole));
    EXPECT_TRUE (sameBits (whole, parts, 2));
}

// A stage left at 20 kHz must not run above the new rate's limit after a preparation at a lower rate, and
// the requested cut-off comes back with the higher rate.
TEST_F (DigitalFilterEngine, PreparationAtALowerRateBoundsEveryCutoffAndAHigherOneRestoresIt)
{
    settle (48000.0, [] (const auto& w)
            { for (int ch = 0; ch < 2; ++ch) w.lpf (ch, 20000.0, 2); });

    for (double rate : { 22050.0, 32000.0, 48000.0 })
    {
        eq.prepareToPlay (rate, 512);
        // 0.49 × 22050 = 10804.5 and 0.49 × 32000 = 15680. At 48000 the limit is 23520, so 20000
        // comes back.
        const auto expected = juce::jmin (20000.0, 0.49 * rate);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (eq.lpfStage1[ch].cutoff, expected) << rate;
            EXPECT_EQ (eq.lpfStage2[ch].cutoff, expected) << rate;
            EXPECT_EQ (eq.lpfRamp[ch].current, expected) << rate;
        }

        // Twenty noise blocks must stay finite at each rate.
        for (int i = 0; i < 20; ++i)
        {
            auto buffer = noise (2, 512, i);
            eq.processBlock (buffer);
            ASSERT_TRUE (qktest::allFinite (buffer)) << rate;
        }
    }
}
} // namespace
