/*
 * Filters a stereo buffer after a per-channel gain, with a high-pass and a low-pass of up to two
 * state-variable sections each, and glides cut-off and gain changes geometrically over 20 ms.
 * Changes arrive as atomic values with change flags, which processBlock consumes once per call
 * before working through the buffer in chunks. On GCC-compatible compilers, a two-channel float
 * buffer with no glide running goes through a two-lane vector kernel; otherwise processChannel
 * runs each channel sample by sample. prepareToPlay must run before processBlock changes anything.
 */
#include "DspEqBaseline.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <type_traits>

namespace
{
// At 48 kHz every glide lasts 960 steps.
constexpr double rampSeconds = 0.02;
// Glides start from at least this value, because a geometric step needs a non-zero ratio.
constexpr double rampFloor = 0.0001;
// Smaller changes are taken at once instead of gliding.
constexpr double jumpThreshold = 1.0e-6;
constexpr double initialHpfCutoff = 10.0;
constexpr double initialLpfCutoff = 22000.0;

#if defined(__GNUC__)
#define QK_DSPEQ_BASELINE_PAIRED_STAGES 1

// Two lanes, one per channel. Plain vector arithmetic keeps the exact order of operations of the scalar
// stage, so each lane produces the same bits as Stage::process.
using Double2 = double __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));
using Mask2 = long long __attribute__ ((vector_size (16)));

/** One stage of both channels: coefficients, states, and which lanes really run it. */
struct StagePair
{
    // Per-lane copies of one Stage's coefficients and integrator states.
    Double2 g, h, gPlusR2, s1, s2;
    // All bits set in a lane that runs this stage, zero in a lane that passes its input through.
    Mask2 active;
};

// One state-variable step in both lanes; the template picks the high- or low-pass output at
// compile time. With masked set, an inactive lane returns its input bit for bit while its state
// still advances, and processBothChannels discards that state.
template <bool highpass, bool masked>
inline Double2 processPair (StagePair& st, Double2 x) noexcept
{
    const Double2 yHP = st.h * (x - st.s1 * st.gPlusR2 - st.s2);
    const Double2 gHP = yHP * st.g;
    const Double2 yBP = gHP + st.s1;
    st.s1 = gHP + yBP;
    const Double2 gBP = yBP * st.g;
    const Double2 yLP = gBP + st.s2;
    st.s2 = gBP + yLP;

    // The stage's output is stored as a float sample before the next stage reads it.
    auto y = __builtin_convertvector(__builtin_convertvector(highpass ? yHP : yLP, Float2), Double2);

    if constexpr (masked)
        y = (Double2) (((Mask2) y & st.active) | ((Mask2) x & ~st.active));

    return y;
}

/** Runs the active stages over both channels. pairs: high-pass 1, high-pass 2, low-pass 1, low-pass 2.

    The stages are software-pipelined: in one iteration stage k works on sample t - k, so the stages of an
    iteration do not wait for each other and only each stage's own state recursion remains serial. */
template <int hpfStages, int lpfStages, bool masked>
void processPairs (float* left, float* right, int numSamples, StagePair* pairs) noexcept
{
    constexpr int numStages = hpfStages + lpfStages;
    static_assert (numStages >= 1 && numStages <= 4);

    if (numSamples <= 0)
        return;

    // st0..st3 are the active pairs in chain order, high-pass first: with one high-pass and two
    // low-pass stages they are pairs 0, 2 and 3.
    StagePair st0 = pairs[hpfStages >= 1 ? 0 : 2];
    StagePair st1 = pairs[hpfStages >= 2 ? 1 : (hpfStages == 1 ? 2 : 3)];
    StagePair st2 = pairs[hpfStages == 2 ? 2 : 3];
    StagePair st3 = pairs[3];

    // carryk holds stage k's output from the previous iteration, which stage k + 1 reads in this
    // one.
    Double2 carry0{}, carry1{}, carry2{};

    auto load = [left, right] (int i)
    { return Double2{ (double) left[i], (double) right[i] }; };
    auto store = [left, right] (int i, Double2 y)
    {
        left[i] = (float) y[0];
        right[i] = (float) y[1];
    };

    // One iteration; `checked` guards the stages whose sample lies outside the block.
    auto iteration = [&] (int t, auto checked)
    {
        constexpr bool isChecked = decltype (checked)::value;
        auto valid = [t, numSamples] (int k)
        { return !isChecked || (t - k >= 0 && t - k < numSamples); };

        // A skipped stage leaves its carry as it was; the next stage skips that sample too, so the
        // value is never stored.
        Double2 out0 = carry0, out1 = carry1, out2 = carry2, out3{};

        if constexpr (numStages >= 4)
            if (valid (3))
                out3 = processPair<(3 < hpfStages), masked> (st3, carry2);

        if constexpr (numStages >= 3)
            if (valid (2))
                out2 = processPair<(2 < hpfStages), masked> (st2, carry1);

        if constexpr (numStages >= 2)
            if (valid (1))
                out1 = processPair<(1 < hpfStages), masked> (st1, carry0);

        // Only stage 0 loads, at t, and the store goes to t minus the last stage's index, which no
        // later load reads, so the block can be filtered in place.
        if (valid (0))
            out0 = processPair<(0 < hpfStages), masked> (st0, load (t));

        constexpr int last = numStages - 1;

        if (valid (last))
        {
            if constexpr (last == 0)
                store (t, out0);
            if constexpr (last == 1)
                store (t - 1, out1);
            if constexpr (last == 2)
                store (t - 2, out2);
            if constexpr (last == 3)
                store (t - 3, out3);
        }

        carry0 = out0;
        carry1 = out1;
        carry2 = out2;
    };

    // With 4 stages and 512 samples: t = 0..2 checked, 3..511 unchecked, 512..514 checked, and the
    // store at t = 514 writes sample 511.
    const int end = numSamples + numStages - 1;
    int t = 0;

    for (; t < juce::jmin (numStages - 1, numSamples); ++t)
        iteration (t, std::true_type{});

    for (; t < numSamples; ++t)
        iteration (t, std::false_type{});

    for (; t < end; ++t)
        iteration (t, std::true_type{});

    // Only the stages that ran are written back, to the slots they came from.
    pairs[hpfStages >= 1 ? 0 : 2] = st0;

    if constexpr (numStages >= 2)
        pairs[hpfStages >= 2 ? 1 : (hpfStages == 1 ? 2 : 3)] = st1;
    if constexpr (numStages >= 3)
        pairs[hpfStages == 2 ? 2 : 3] = st2;
    if constexpr (numStages >= 4)
        pairs[3] = st3;
}

using PairKernel = void (*) (float*, float*, int, StagePair*);

template <int hpfStages, int lpfStages>
constexpr PairKernel pairKernel (bool masked) noexcept
{
    return masked ? &processPairs<hpfStages, lpfStages, true> : &processPairs<hpfStages, lpfStages, false>;
}

PairKernel selectPairKernel (int hpfStages, int lpfStages, bool masked) noexcept
{
    // Indexed by high-pass stages, low-pass stages (0 to 2 each) and masked; the 0/0 entry is null
    // because the caller returns first when no stage runs.
    static constexpr PairKernel kernels[3][3][2] = {
        { { nullptr, nullptr }, { pairKernel<0, 1> (false), pairKernel<0, 1> (true) }, { pairKernel<0, 2> (false), pairKernel<0, 2> (true) } },
        { { pairKernel<1, 0> (false), pairKernel<1, 0> (true) }, { pairKernel<1, 1> (false), pairKernel<1, 1> (true) }, { pairKernel<1, 2> (false), pairKernel<1, 2> (true) } },
        { { pairKernel<2, 0> (false), pairKernel<2, 0> (true) }, { pairKernel<2, 1> (false), pairKernel<2, 1> (true) }, { pairKernel<2, 2> (false), pairKernel<2, 2> (true) } }
    };

    return kernels[hpfStages][lpfStages][masked ? 1 : 0];
}
#endif
} // namespace

//==============================================================================
template <typename SampleType>
template <typename BufferType>
void DspEqBaseline<SampleType>::Ramp<BufferType>::retarget (double v, bool floorTarget) noexcept
{
    // A value within jumpThreshold of current is set outright and ends any glide; repeating the
    // current target leaves a running glide alone.
    if (std::abs (v - current) < jumpThreshold)
    {
        current = target = v;
        countdown = 0;
        return;
    }

    if (target == v)
        return;

    target = v;
    // Raising the start to rampFloor keeps the ratio below defined; floorTarget does the same for
    // the end, so a cut-off glide never heads to zero.
    current = juce::jmax (current, rampFloor);

    if (floorTarget)
        target = juce::jmax (target, rampFloor);

    // From 1000 Hz to 2000 Hz over 960 steps, each sample multiplies by 2^(1/960), about 1.00072.
    step = std::pow (target / current, 1.0 / stepsToTarget);
    countdown = stepsToTarget;
}

// The final step lands exactly on target; ramping clears only on the call after it, when countdown
// is already 0.
template <typename SampleType>
template <typename BufferType>
double DspEqBaseline<SampleType>::Ramp<BufferType>::advance (bool& ramping) noexcept
{
    if (countdown == 0)
    {
        ramping = false;
        return current;
    }

    if (countdown == 1)
    {
        countdown = 0;
        current = target;
        return current;
    }

    current *= step;
    --countdown;
    return current;
}

//==============================================================================
template <typename SampleType>
double DspEqBaseline<SampleType>::Stage::resonanceReciprocal() noexcept
{
    // 1 / resonance at a resonance of 1/sqrt(2): a Butterworth section.
    return 1.0 / (1.0 / std::sqrt (2.0));
}

// g = tan(pi * fc / fs) using the section's own rate: at fc = fs / 4, g = 1 and h = 1 / (2 +
// 1.414), about 0.293.
template <typename SampleType>
void DspEqBaseline<SampleType>::Stage::setCutoff (double frequency) noexcept
{
    cutoff = frequency;
    g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const auto r2 = resonanceReciprocal();
    h = 1.0 / (1.0 + r2 * g + g * g);
    gPlusR2 = g + r2;
}

template <typename SampleType>
void DspEqBaseline<SampleType>::Stage::setCoefficients (double frequency, double newG, double newH) noexcept
{
    // Reuses g and h computed for the same cut-off and rate, sparing a second tan per sample while
    // both sections glide.
    cutoff = frequency;
    g = newG;
    h = newH;
    gPlusR2 = newG + resonanceReciprocal();
}

template <typename SampleType>
void DspEqBaseline<SampleType>::Stage::prepare (double newSampleRate) noexcept
{
    // Clears the integrators and recomputes coefficients for the stored cut-off at the new rate,
    // so the cut-off must be set first.
    sampleRate = newSampleRate;
    s1 = s2 = 0.0;
    setCutoff (cutoff);
}

template <typename SampleType>
void DspEqBaseline<SampleType>::Stage::snapToZero() noexcept
{
    // Flushing near-zero states keeps denormals out of the recursion as a tail decays.
    juce::dsp::util::snapToZero (s1);
    juce::dsp::util::snapToZero (s2);
}

//==============================================================================
template <typename SampleType>
DspEqBaseline<SampleType>::DspEqBaseline (juce::AudioProcessor& owner)
    : processor (owner)
{
    // Each channel starts at unity gain with no glide, its stages at their frequency values, and
    // steady processing with the current slopes.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        gainRamp[channel].current = gainRamp[channel].target = 1.0;
        gainRamp[channel].countdown = 0;

        for (auto* stage : { &hpfStage1[channel], &hpfStage2[channel] })
        {
            stage->highpass = true;
            stage->setCutoff (hpfFrequency[channel].load());
        }

        for (auto* stage : { &lpfStage1[channel], &lpfStage2[channel] })
        {
            stage->highpass = false;
            stage->setCutoff (lpfFrequency[channel].load());
        }

        hpfRequestedCutoff[channel] = initialHpfCutoff;
        lpfRequestedCutoff[channel] = initialLpfCutoff;

        updateFilterHpfFunc (channel, false);
        updateFilterLpfFunc (channel, false);
    }
}

// Bundles one channel's high-pass members by reference so shared code treats both filters alike;
// lpf does the same for the low-pass.
template <typename SampleType>
typename DspEqBaseline<SampleType>::FilterView DspEqBaseline<SampleType>::hpf (int channel) noexcept
{
    return { hpfFrequency[channel], hpfSlope[channel], hpfRamp[channel], hpfStage1[channel], hpfStage2[channel], hpfProcess[channel], hpfFrequencyChanged[channel], hpfSlopeChanged[channel], hpfRamping[channel], hpfRequestedCutoff[channel] };
}

template <typename SampleType>
typename DspEqBaseline<SampleType>::FilterView DspEqBaseline<SampleType>::lpf (int channel) noexcept
{
    return { lpfFrequency[channel], lpfSlope[channel], lpfRamp[channel], lpfStage1[channel], lpfStage2[channel], lpfProcess[channel], lpfFrequencyChanged[channel], lpfSlopeChanged[channel], lpfRamping[channel], lpfRequestedCutoff[channel] };
}

template <typename SampleType>
double DspEqBaseline<SampleType>::boundCutoff (double frequency) const noexcept
{
    // Written so that a NaN request lands on the floor rather than in the coefficients.
    return frequency >= minimumCutoff ? juce::jmin (frequency, maximumCutoffRatio * preparedSampleRate)
                                      : minimumCutoff;
}

//==============================================================================
template <typename SampleType>
void DspEqBaseline<SampleType>::prepareToPlay (double sampleRate, int blockSize)
{
    // A zero, negative, NaN or infinite rate is ignored, keeping the previous preparation.
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return;

    preparedSampleRate = sampleRate;
    preparedBlockSize = juce::jmax (1, blockSize);
    // 960 samples at 48 kHz, 882 at 44.1 kHz, never below 1.
    const int rampLength = juce::jmax (1, (int) (sampleRate * rampSeconds));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        prepareFilter (hpf (channel), rampLength);
        prepareFilter (lpf (channel), rampLength);

        auto& gain = gainRamp[channel];
        gain.buffer.setSize (1, preparedBlockSize);
        gain.buffer.clear();
        gain.stepsToTarget = rampLength;
        gain.current = gain.target;
        gain.countdown = 0;
    }
}

template <typename SampleType>
void DspEqBaseline<SampleType>::prepareFilter (FilterView filter, int rampLength)
{
    // Only the gain ramp renders into its buffer; a frequency ramp is advanced one sample at a time.
    filter.ramp.stepsToTarget = rampLength;
    // A glide in progress stops here, and the sections restart with cleared state at the bounded
    // cut-off.
    filter.ramp.countdown = 0;

    // Bounded from the last requested cut-off, so that a rate that cannot hold it now does not make the
    // stage unstable, and a return to a higher rate restores it.
    const auto bounded = boundCutoff (filter.requestedCutoff);

    // A non-positive target is left as it is.
    if (filter.ramp.target > 0.0)
        filter.ramp.target = bounded;

    filter.ramp.current = filter.ramp.target;

    for (auto* stage : { &filter.stage1, &filter.stage2 })
    {
        stage->cutoff = bounded;
        stage->prepare (preparedSampleRate);
    }
}

//==============================================================================
template <typename SampleType>
void DspEqBaseline<SampleType>::updateFilterHpfFunc (const int& channel, bool ramp)
{
    updateFilterFunc (hpf (channel), ramp);
}

template <typename SampleType>
void DspEqBaseline<SampleType>::updateFilterLpfFunc (const int& channel, bool ramp)
{
    updateFilterFunc (lpf (channel), ramp);
}

// ramp selects the per-sample gliding path, and stages, the slope clamped to 0..2, sets how many
// sections run; filter.ramping is the flag advance clears when the glide ends.
template <typename SampleType>
void DspEqBaseline<SampleType>::updateFilterFunc (FilterView filter, bool ramp) noexcept
{
    filter.ramping = ramp;
    filter.process.ramp = ramp;
    filter.process.stages = juce::jlimit (0, 2, filter.slope.load());
}

//==============================================================================
template <typename SampleType>
void DspEqBaseline<SampleType>::consumeFrequency (FilterView filter) noexcept
{
    // exchange reads and clears the flag in one step. The raw request is kept so that
    // prepareFilter can bound it anew at another rate.
    if (!filter.frequencyChanged.exchange (false))
        return;

    filter.requestedCutoff = filter.frequency.load();
    filter.ramp.retarget (boundCutoff (filter.requestedCutoff), true);
    updateFilterFunc (filter, true);
}

// Frequencies go before slopes, so a slope change arriving with a frequency change sees the new
// glide and keeps it.
template <typename SampleType>
void DspEqBaseline<SampleType>::consumeChanges (int channel) noexcept
{
    if (!channelChanged[channel].load())
        return;

    channelChanged[channel].exchange (false);

    consumeFrequency (hpf (channel));
    consumeFrequency (lpf (channel));

    // A slope change keeps a running glide and changes only the number of stages.
    if (hpfSlopeChanged[channel].exchange (false))
        updateFilterHpfFunc (channel, hpfRamping[channel]);

    if (lpfSlopeChanged[channel].exchange (false))
        updateFilterLpfFunc (channel, lpfRamping[channel]);

    // Muted channels glide to mutedGain, others to 1; this target is not floored.
    if (gainChanged[channel].exchange (false))
        gainRamp[channel].retarget (channelMuted[channel].load() ? mutedGain : 1.0, false);
}

// Renders the chunk's gains into the ramp buffer, then multiplies. With 960 steps left, a
// 512-sample chunk ramps all 512; the next ramps 448 and fills 64 with the target.
template <typename SampleType>
void DspEqBaseline<SampleType>::applyGain (int channel, SampleType* data, int numSamples) noexcept
{
    auto& ramp = gainRamp[channel];

    // Multiplying by exactly 1 changes no sample, so a channel at rest at full gain is left alone.
    if (ramp.countdown == 0 && ramp.current == 1.0)
        return;

    auto* gains = ramp.buffer.getWritePointer (0);
    int k = 0;

    if (ramp.countdown > 0)
    {
        k = juce::jmin (ramp.countdown, numSamples);
        auto value = ramp.current;

        for (int i = 0; i < k; ++i)
        {
            value *= ramp.step;
            gains[i] = (float) value;
        }

        ramp.current = value;
        ramp.countdown -= k;

        // Setting the last gain exactly to target matches what advance does on its final step.
        if (ramp.countdown == 0)
        {
            ramp.current = ramp.target;
            gains[k - 1] = (float) ramp.target;
        }
    }

    juce::FloatVectorOperations::fill (gains + k, (float) ramp.current, numSamples - k);

    if constexpr (std::is_same_v<SampleType, float>)
    {
        juce::FloatVectorOperations::multiply (data, gains, numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] *= (SampleType) gains[i];
    }
}

//==============================================================================
template <typename SampleType>
SampleType DspEqBaseline<SampleType>::runStages (const FilterProcess& process, Stage& stage1, Stage& stage2, SampleType x) noexcept
{
    // Runs up to two sections in series in double, rounding to SampleType between them, which the
    // paired kernel copies.
    if (process.stages >= 1)
        x = (SampleType) stage1.process ((double) x);

    if (process.stages >= 2)
        x = (SampleType) stage2.process ((double) x);

    return x;
}

// During a glide both sections followed it and are flushed whatever the slope; otherwise only the
// sections that ran are flushed.
template <typename SampleType>
void DspEqBaseline<SampleType>::finishFilterBlock (FilterView filter) noexcept
{
    if (filter.process.ramp)
    {
        filter.stage1.snapToZero();
        filter.stage2.snapToZero();

        // The glide ended in this block: the steady processing takes over from the next one.
        if (!filter.ramping)
            updateFilterFunc (filter, false);

        return;
    }

    if (filter.process.stages >= 1)
        filter.stage1.snapToZero();

    if (filter.process.stages >= 2)
        filter.stage2.snapToZero();
}

// Scalar path for gliding filters or fewer than two channels: each sample advances the glides,
// then runs the high-pass and low-pass sections.
template <typename SampleType>
void DspEqBaseline<SampleType>::processChannel (int channel, SampleType* data, int numSamples) noexcept
{
    auto hp = hpf (channel);
    auto lp = lpf (channel);

    // Both stages of a gliding filter follow the glide whatever the slope, so that a later slope change
    // starts from the glided cut-off. Both share one sample rate, so one set of coefficients serves both.
    auto followGlide = [] (FilterView& filter)
    {
        const auto v = filter.ramp.advance (filter.ramping);
        filter.stage1.setCutoff (v);
        filter.stage2.setCoefficients (v, filter.stage1.g, filter.stage1.h);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        if (hp.process.ramp)
            followGlide (hp);

        if (lp.process.ramp)
            followGlide (lp);

        auto x = runStages (hp.process, hp.stage1, hp.stage2, data[i]);
        data[i] = runStages (lp.process, lp.stage1, lp.stage2, x);
    }

    finishFilterBlock (hp);
    finishFilterBlock (lp);
}

// Runs only without a glide. The kernel runs as many sections as the busier channel needs, masking
// the other: left high-pass 2, low-pass 0 and right 1, 1 run pairs 0, 1 and 2, with right idle in
// pair 1 and left in pair 2.
template <typename SampleType>
void DspEqBaseline<SampleType>::processBothChannels (SampleType* left, SampleType* right, int numSamples) noexcept
{
#if QK_DSPEQ_BASELINE_PAIRED_STAGES
    if constexpr (std::is_same_v<SampleType, float>)
    {
        const int hpfStages = juce::jmax (hpfProcess[0].stages, hpfProcess[1].stages);
        const int lpfStages = juce::jmax (lpfProcess[0].stages, lpfProcess[1].stages);

        if (hpfStages == 0 && lpfStages == 0)
            return;

        const bool masked = hpfProcess[0].stages != hpfProcess[1].stages
                            || lpfProcess[0].stages != lpfProcess[1].stages;

        Stage* stages[4][numChannels] = { { &hpfStage1[0], &hpfStage1[1] },
                                          { &hpfStage2[0], &hpfStage2[1] },
                                          { &lpfStage1[0], &lpfStage1[1] },
                                          { &lpfStage2[0], &lpfStage2[1] } };

        auto isActive = [this] (int pair, int channel)
        {
            const auto& process = pair < 2 ? hpfProcess[channel] : lpfProcess[channel];
            // pair % 2 is the section within its filter; the second runs only with two stages.
            return process.stages >= (pair % 2) + 1;
        };

        StagePair pairs[4];

        for (int p = 0; p < 4; ++p)
        {
            const auto& a = *stages[p][0];
            const auto& b = *stages[p][1];
            auto& pair = pairs[p];
            pair.g = Double2{ a.g, b.g };
            pair.h = Double2{ a.h, b.h };
            pair.gPlusR2 = Double2{ a.gPlusR2, b.gPlusR2 };
            pair.s1 = Double2{ a.s1, b.s1 };
            pair.s2 = Double2{ a.s2, b.s2 };
            pair.active = Mask2{ isActive (p, 0) ? -1LL : 0LL, isActive (p, 1) ? -1LL : 0LL };
        }

        selectPairKernel (hpfStages, lpfStages, masked) (left, right, numSamples, pairs);

        // A lane that does not run a stage leaves that stage's state as it was.
        for (int p = 0; p < 4; ++p)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                if (!isActive (p, channel))
                    continue;

                auto& stage = *stages[p][channel];
                stage.s1 = pairs[p].s1[channel];
                stage.s2 = pairs[p].s2[channel];
                stage.snapToZero();
            }
        }

        return;
    }
#endif

    // Double samples, or compilers without vector extensions, filter each channel by itself.
    processChannel (0, left, numSamples);
    processChannel (1, right, numSamples);
}

//==============================================================================
template <typename SampleType>
void DspEqBaseline<SampleType>::processBlock (juce::AudioBuffer<SampleType>& buffer)
{
    // Before the first preparation there is no gain buffer to render into.
    if (preparedBlockSize <= 0)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const int totalSamples = buffer.getNumSamples();

    // Changes are taken once per call, so every chunk of this buffer uses the same targets.
    for (int channel = 0; channel < channels; ++channel)
        consumeChanges (channel);

    // A 1024-sample buffer prepared for 512 runs as two chunks, which the gain buffer holds.
    for (int start = 0; start < totalSamples; start += preparedBlockSize)
    {
        const int numSamples = juce::jmin (preparedBlockSize, totalSamples - start);

        for (int channel = 0; channel < channels; ++channel)
            applyGain (channel, buffer.getWritePointer (channel, start), numSamples);

        // Checked per chunk, since finishFilterBlock switches a filter back to steady processing
        // after the chunk in which its glide ended.
        const bool anyGlide = hpfProcess[0].ramp || hpfProcess[1].ramp || lpfProcess[0].ramp || lpfProcess[1].ramp;

        if (channels == numChannels && !anyGlide)
        {
            processBothChannels (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), numSamples);
        }
        else
        {
            for (int channel = 0; channel < channels; ++channel)
                processChannel (channel, buffer.getWritePointer (channel, start), numSamples);
        }
    }
}

// Only float is instantiated; the template bodies live in this file.
template class DspEqBaseline<float>;
