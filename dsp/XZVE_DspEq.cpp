#include "XZVE_DspEq.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

namespace
{
constexpr double rampSeconds = 0.02;
constexpr double rampFloor = 0.0001;
constexpr double jumpThreshold = 1.0e-6;
constexpr double initialHpfCutoff = 10.0;
constexpr double initialLpfCutoff = 22000.0;

#if defined(__GNUC__)
#define QK_DSPEQ_PAIRED_STAGES 1

// Where the processor has no 256-bit vectors, a register holds one stage of both channels.

// Two lanes, one per channel. Plain vector arithmetic keeps the exact order of operations of the scalar
// stage, so each lane produces the same bits as Stage::process.
using Double2 = double __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));
using Mask2 = long long __attribute__ ((vector_size (16)));

/** One stage of both channels: coefficients, states, and which lanes really run it. */
struct StagePair
{
    Double2 g, h, gPlusR2, s1, s2;
    Mask2 active;
};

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

    StagePair st0 = pairs[hpfStages >= 1 ? 0 : 2];
    StagePair st1 = pairs[hpfStages >= 2 ? 1 : (hpfStages == 1 ? 2 : 3)];
    StagePair st2 = pairs[hpfStages == 2 ? 2 : 3];
    StagePair st3 = pairs[3];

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

    const int end = numSamples + numStages - 1;
    int t = 0;

    for (; t < juce::jmin (numStages - 1, numSamples); ++t)
        iteration (t, std::true_type{});

    for (; t < numSamples; ++t)
        iteration (t, std::false_type{});

    for (; t < end; ++t)
        iteration (t, std::true_type{});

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
void XZVE_DspEq<SampleType>::Ramp<BufferType>::retarget (double v, bool floorTarget) noexcept
{
    if (std::abs (v - current) < jumpThreshold)
    {
        current = target = v;
        countdown = 0;
        return;
    }

    if (target == v)
        return;

    target = v;
    current = juce::jmax (current, rampFloor);

    if (floorTarget)
        target = juce::jmax (target, rampFloor);

    step = std::pow (target / current, 1.0 / stepsToTarget);
    countdown = stepsToTarget;
}

template <typename SampleType>
template <typename BufferType>
double XZVE_DspEq<SampleType>::Ramp<BufferType>::advance (bool& ramping) noexcept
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
double XZVE_DspEq<SampleType>::Stage::resonanceReciprocal() noexcept
{
    // 1 / resonance at a resonance of 1/sqrt(2): a Butterworth section.
    return 1.0 / (1.0 / std::sqrt (2.0));
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::Stage::setCutoff (double frequency) noexcept
{
    cutoff = frequency;
    g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const auto r2 = resonanceReciprocal();
    h = 1.0 / (1.0 + r2 * g + g * g);
    gPlusR2 = g + r2;
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::Stage::setCoefficients (double frequency, double newG, double newH) noexcept
{
    cutoff = frequency;
    g = newG;
    h = newH;
    gPlusR2 = newG + resonanceReciprocal();
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::Stage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    s1 = s2 = 0.0;
    setCutoff (cutoff);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::Stage::snapToZero() noexcept
{
    juce::dsp::util::snapToZero (s1);
    juce::dsp::util::snapToZero (s2);
}

//==============================================================================
template <typename SampleType>
XZVE_DspEq<SampleType>::XZVE_DspEq (juce::AudioProcessor& owner)
    : processor (owner)
{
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

template <typename SampleType>
typename XZVE_DspEq<SampleType>::FilterView XZVE_DspEq<SampleType>::hpf (int channel) noexcept
{
    return { hpfFrequency[channel], hpfSlope[channel], hpfRamp[channel], hpfStage1[channel], hpfStage2[channel], hpfProcess[channel], hpfFrequencyChanged[channel], hpfSlopeChanged[channel], hpfRamping[channel], hpfRequestedCutoff[channel] };
}

template <typename SampleType>
typename XZVE_DspEq<SampleType>::FilterView XZVE_DspEq<SampleType>::lpf (int channel) noexcept
{
    return { lpfFrequency[channel], lpfSlope[channel], lpfRamp[channel], lpfStage1[channel], lpfStage2[channel], lpfProcess[channel], lpfFrequencyChanged[channel], lpfSlopeChanged[channel], lpfRamping[channel], lpfRequestedCutoff[channel] };
}

template <typename SampleType>
double XZVE_DspEq<SampleType>::boundCutoff (double frequency) const noexcept
{
    // Written so that a NaN request lands on the floor rather than in the coefficients.
    return frequency >= minimumCutoff ? juce::jmin (frequency, maximumCutoffRatio * preparedSampleRate)
                                      : minimumCutoff;
}

//==============================================================================
template <typename SampleType>
void XZVE_DspEq<SampleType>::prepareToPlay (double sampleRate, int blockSize)
{
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return;

    preparedSampleRate = sampleRate;
    preparedBlockSize = juce::jmax (1, blockSize);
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

        for (auto& glide : glides[channel])
            glide.prepare (preparedBlockSize);
    }

    filterInput.setSize (numChannels, preparedBlockSize);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::prepareFilter (FilterView filter, int rampLength)
{
    // Only the gain ramp renders into its buffer; a frequency ramp is advanced one sample at a time.
    filter.ramp.stepsToTarget = rampLength;
    filter.ramp.countdown = 0;

    // Bounded from the last requested cut-off, so that a rate that cannot hold it now does not make the
    // stage unstable, and a return to a higher rate restores it.
    const auto bounded = boundCutoff (filter.requestedCutoff);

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
void XZVE_DspEq<SampleType>::updateFilterHpfFunc (const int& channel, bool ramp)
{
    updateFilterFunc (hpf (channel), ramp);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::updateFilterLpfFunc (const int& channel, bool ramp)
{
    updateFilterFunc (lpf (channel), ramp);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::updateFilterFunc (FilterView filter, bool ramp) noexcept
{
    filter.ramping = ramp;
    filter.process.ramp = ramp;
    filter.process.stages = juce::jlimit (0, 2, filter.slope.load());
}

//==============================================================================
template <typename SampleType>
void XZVE_DspEq<SampleType>::consumeFrequency (FilterView filter) noexcept
{
    if (!filter.frequencyChanged.exchange (false))
        return;

    filter.requestedCutoff = filter.frequency.load();
    filter.ramp.retarget (boundCutoff (filter.requestedCutoff), true);
    updateFilterFunc (filter, true);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::consumeChanges (int channel) noexcept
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

    if (gainChanged[channel].exchange (false))
        gainRamp[channel].retarget (channelMuted[channel].load() ? mutedGain : 1.0, false);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::applyGain (int channel, SampleType* data, int numSamples) noexcept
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
void XZVE_DspEq<SampleType>::finishFilterBlock (FilterView filter) noexcept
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

template <typename SampleType>
void XZVE_DspEq<SampleType>::computeGlide (FilterView filter, GlideCoefficients& out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // The same arithmetic as Stage::setCutoff. A glide that has landed repeats its value, whose tangent is
    // already known.
    const auto r2 = Stage::resonanceReciprocal();
    const auto sampleRate = filter.stage1.sampleRate;
    double v = std::numeric_limits<double>::quiet_NaN();
    double g = 0.0, h = 0.0, gPlusR2 = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto next = filter.ramp.advance (filter.ramping);

        if (!(next == v))
        {
            v = next;
            g = std::tan (juce::MathConstants<double>::pi * v / sampleRate);
            h = 1.0 / (1.0 + r2 * g + g * g);
            gPlusR2 = g + r2;
        }

        auto* triple = out.at (i);
        triple[0] = g;
        triple[1] = h;
        triple[2] = gPlusR2;
    }

    // Both stages follow the glide whatever the slope, so that a later slope change starts from it.
    filter.stage1.setCoefficients (v, g, h);
    filter.stage2.setCoefficients (v, g, h);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::processChannel (int channel, SampleType* data, int numSamples, const GlideCoefficients* const* glide) noexcept
{
    struct Link
    {
        Stage* stage;
        const double* g;
        const double* h;
        const double* gPlusR2;
        size_t stride; // one triple while gliding, 0 for the stage's own coefficients
    };

    Link links[4];
    int numLinks = 0;
    const FilterView filters[] = { hpf (channel), lpf (channel) };

    for (int f = 0; f < 2; ++f)
    {
        const auto& filter = filters[f];

        for (int k = 0; k < filter.process.stages; ++k)
        {
            auto* stage = k == 0 ? &filter.stage1 : &filter.stage2;

            if (const auto* coefficients = glide[f])
                links[numLinks++] = { stage, coefficients->at (0), coefficients->at (0) + 1, coefficients->at (0) + 2, GlideCoefficients::tripleSize };
            else
                links[numLinks++] = { stage, &stage->g, &stage->h, &stage->gPlusR2, 0 };
        }
    }

    if (numLinks == 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = data[i];

        for (int k = 0; k < numLinks; ++k)
        {
            auto& link = links[k];
            auto& stage = *link.stage;

            // A non-finite sample would stay in the recursion for good: the stage starts afresh, and the
            // sample goes on so that every later stage does the same.
            if (!std::isfinite (x))
            {
                stage.s1 = stage.s2 = 0.0;
                continue;
            }

            const auto at = (size_t) i * link.stride;
            const auto g = link.g[at];
            const auto yHP = link.h[at] * ((double) x - stage.s1 * link.gPlusR2[at] - stage.s2);
            const auto gHP = yHP * g;
            const auto yBP = gHP + stage.s1;
            stage.s1 = gHP + yBP;
            const auto gBP = yBP * g;
            const auto yLP = gBP + stage.s2;
            stage.s2 = gBP + yLP;
            x = (SampleType) (stage.highpass ? yHP : yLP);
        }

        data[i] = std::isfinite (x) ? x : SampleType{};
    }
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::computeGlides (int channels, int numSamples, GlideSet& glide) noexcept
{
    // Linked channels usually glide alike: their cut-offs then take the same values sample for sample, and
    // the second channel takes the first one's coefficients instead of computing them again.
    struct RampStart
    {
        bool gliding;
        int countdown;
        double current, target, step;

        bool operator== (const RampStart& o) const noexcept
        {
            return gliding && o.gliding && countdown == o.countdown && current == o.current && target == o.target && step == o.step;
        }
    };

    auto startOf = [] (const FilterView& filter)
    { return RampStart{ filter.process.ramp, filter.ramp.countdown, filter.ramp.current, filter.ramp.target, filter.ramp.step }; };

    RampStart firstChannel[2]{};

    for (int channel = 0; channel < channels; ++channel)
    {
        FilterView filters[] = { hpf (channel), lpf (channel) };

        for (int f = 0; f < 2; ++f)
        {
            auto& filter = filters[f];
            glide[channel][f] = nullptr;

            if (!filter.process.ramp)
                continue;

            const auto start = startOf (filter);

            if (channel == 0)
            {
                firstChannel[f] = start;
            }
            else if (start == firstChannel[f] && numSamples > 0)
            {
                const auto first = f == 0 ? hpf (0) : lpf (0);
                filter.ramp.current = first.ramp.current;
                filter.ramp.countdown = first.ramp.countdown;
                filter.ramping = first.ramping;
                filter.stage1.setCoefficients (first.stage1.cutoff, first.stage1.g, first.stage1.h);
                filter.stage2.setCoefficients (first.stage1.cutoff, first.stage1.g, first.stage1.h);
                glide[channel][f] = &glides[0][f];
                continue;
            }

            computeGlide (filter, glides[channel][f], numSamples);
            glide[channel][f] = &glides[channel][f];
        }
    }
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::processChannels (SampleType* const* channelData, int channels, int numSamples) noexcept
{
    GlideSet glide{};
    computeGlides (channels, numSamples, glide);
    runChannels (channelData, channels, numSamples, glide);
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::runChannels (SampleType* const* channelData, int channels, int numSamples, const GlideSet& glide) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
    {
        processChannel (channel, channelData[channel], numSamples, glide[channel]);
        finishFilterBlock (hpf (channel));
        finishFilterBlock (lpf (channel));
    }
}

template <typename SampleType>
void XZVE_DspEq<SampleType>::processBothChannels (SampleType* left, SampleType* right, int numSamples) noexcept
{
    SampleType* const data[] = { left, right };

    const bool gliding = hpfProcess[0].ramp || hpfProcess[1].ramp || lpfProcess[0].ramp || lpfProcess[1].ramp;

    // Both channels steady without stages: nothing to do (the common case of filters off).
    if (!gliding && hpfProcess[0].stages + hpfProcess[1].stages + lpfProcess[0].stages + lpfProcess[1].stages == 0)
        return;

    GlideSet glide{};

    if (gliding)
        computeGlides (numChannels, numSamples, glide);

#if QK_DSPEQ_PAIRED_STAGES
    const bool anyGlide = glide[0][0] != nullptr || glide[0][1] != nullptr || glide[1][0] != nullptr || glide[1][1] != nullptr;

    // The stage pairs hold their coefficients for the whole block: a glide there runs sample by sample.
    if constexpr (std::is_same_v<SampleType, float>)
    {
        auto finish = [this]
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                finishFilterBlock (hpf (channel));
                finishFilterBlock (lpf (channel));
            }
        };

        // Each channel's stages in the order they run: high-pass 1, 2, then low-pass 1, 2.
        constexpr int maxStages = 4;
        Stage* chains[numChannels][maxStages]{};
        const GlideCoefficients* chainGlides[numChannels][maxStages]{};
        int lengths[numChannels]{};

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int k = 0; k < hpfProcess[channel].stages; ++k)
            {
                chainGlides[channel][lengths[channel]] = glide[channel][0];
                chains[channel][lengths[channel]++] = k == 0 ? &hpfStage1[channel] : &hpfStage2[channel];
            }

            for (int k = 0; k < lpfProcess[channel].stages; ++k)
            {
                chainGlides[channel][lengths[channel]] = glide[channel][1];
                chains[channel][lengths[channel]++] = k == 0 ? &lpfStage1[channel] : &lpfStage2[channel];
            }
        }

        if (lengths[0] == 0 && lengths[1] == 0)
        {
            finish();
            return;
        }

        const auto wavefront = kernels.kernelFor (juce::jmax (lengths[0], lengths[1]), numSamples, anyGlide);

        if (anyGlide && wavefront == nullptr)
        {
            runChannels (data, numChannels, numSamples, glide);
            return;
        }

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy (filterInput.getWritePointer (channel), data[channel], numSamples);

        // The states each stage ends the block with, found by the kernel; taken only when all are finite.
        double s1[numChannels][maxStages]{}, s2[numChannels][maxStages]{};

        if (wavefront != nullptr)
        {
            // A shorter chain starts later, so that both channels' last stages share a slot.
            using qk::dspeq::WavefrontLanes;
            const int numSlots = juce::jmax (lengths[0], lengths[1]);
            WavefrontLanes lanes;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                for (int slot = 0; slot < numSlots; ++slot)
                {
                    const int k = slot - (numSlots - lengths[channel]);
                    const int lane = 2 * slot + channel;

                    if (k < 0)
                    {
                        lanes.passThrough[lane] = -1;
                        continue;
                    }

                    const auto& stage = *chains[channel][k];
                    lanes.g[lane] = stage.g;
                    lanes.h[lane] = stage.h;
                    lanes.gPlusR2[lane] = stage.gPlusR2;
                    lanes.s1[lane] = stage.s1;
                    lanes.s2[lane] = stage.s2;
                    lanes.highpass[lane] = stage.highpass ? -1 : 0;
                }
            }

            qk::dspeq::GlideLanes glideLanes;

            if (anyGlide)
            {
                // A lane reads its triple of iteration t from sample t - delayPerSlot x slot of its stage's
                // glide; a lane that stands still (or runs no stage) reads its own triple all block.
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    for (int slot = 0; slot < WavefrontLanes::numSlots; ++slot)
                    {
                        const int k = slot < numSlots ? slot - (numSlots - lengths[channel]) : -1;
                        const int lane = 2 * slot + channel;
                        auto* steady = glideLanes.steady[lane];
                        const auto* coefficients = k >= 0 ? chainGlides[channel][k] : nullptr;

                        if (coefficients != nullptr)
                        {
                            glideLanes.address[lane] = (long long) reinterpret_cast<std::uintptr_t> (coefficients->at (-WavefrontLanes::delayPerSlot * slot));
                            glideLanes.stride[lane] = (long long) (GlideCoefficients::tripleSize * sizeof (double));
                            continue;
                        }

                        if (k >= 0)
                        {
                            const auto& stage = *chains[channel][k];
                            steady[0] = stage.g;
                            steady[1] = stage.h;
                            steady[2] = stage.gPlusR2;
                        }

                        glideLanes.address[lane] = (long long) reinterpret_cast<std::uintptr_t> (steady);
                        glideLanes.stride[lane] = 0;
                    }
                }
            }

            wavefront (lanes, left, right, numSamples, numSlots, lengths[0] != lengths[1], anyGlide ? &glideLanes : nullptr);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                for (int k = 0; k < lengths[channel]; ++k)
                {
                    const int lane = 2 * (k + numSlots - lengths[channel]) + channel;
                    s1[channel][k] = lanes.s1[lane];
                    s2[channel][k] = lanes.s2[lane];
                }
            }
        }
        else
        {
            const int hpfStages = juce::jmax (hpfProcess[0].stages, hpfProcess[1].stages);
            const int lpfStages = juce::jmax (lpfProcess[0].stages, lpfProcess[1].stages);
            const bool masked = hpfProcess[0].stages != hpfProcess[1].stages
                                || lpfProcess[0].stages != lpfProcess[1].stages;

            Stage* stages[4][numChannels] = { { &hpfStage1[0], &hpfStage1[1] },
                                              { &hpfStage2[0], &hpfStage2[1] },
                                              { &lpfStage1[0], &lpfStage1[1] },
                                              { &lpfStage2[0], &lpfStage2[1] } };
            StagePair pairs[4];

            // Pair p runs on a channel's lane when that channel's filter has stage p % 2 + 1; its place
            // in the channel's chain follows the high-pass stages when it is a low-pass one.
            auto chainIndex = [this] (int p, int channel)
            {
                const auto& process = p < 2 ? hpfProcess[channel] : lpfProcess[channel];

                if (process.stages < (p % 2) + 1)
                    return -1;

                return (p < 2 ? 0 : hpfProcess[channel].stages) + p % 2;
            };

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
                pair.active = Mask2{ chainIndex (p, 0) >= 0 ? -1LL : 0LL, chainIndex (p, 1) >= 0 ? -1LL : 0LL };
            }

            selectPairKernel (hpfStages, lpfStages, masked) (left, right, numSamples, pairs);

            for (int p = 0; p < 4; ++p)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    if (const int k = chainIndex (p, channel); k >= 0)
                    {
                        s1[channel][k] = pairs[p].s1[channel];
                        s2[channel][k] = pairs[p].s2[channel];
                    }
                }
            }
        }

        // A non-finite sample leaves a non-finite state in every stage it reached, to the block's end.
        bool finite = true;

        for (int channel = 0; channel < numChannels; ++channel)
            for (int k = 0; k < lengths[channel]; ++k)
                finite = finite && std::isfinite (s1[channel][k]) && std::isfinite (s2[channel][k]);

        if (finite)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                for (int k = 0; k < lengths[channel]; ++k)
                {
                    auto& stage = *chains[channel][k];
                    stage.s1 = s1[channel][k];
                    stage.s2 = s2[channel][k];

                    if (!anyGlide)
                        stage.snapToZero();
                }

                // A channel without stages passes exactly as it came, whatever its samples hold.
                if (lengths[channel] == 0)
                    juce::FloatVectorOperations::copy (data[channel], filterInput.getReadPointer (channel), numSamples);
            }

            if (anyGlide)
                finish();

            return;
        }

        // Rare: the block runs again one sample at a time, which restarts the stages where a non-finite
        // sample arrives. The stages still hold the states the block found.
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy (data[channel], filterInput.getReadPointer (channel), numSamples);
    }
#endif

    runChannels (data, numChannels, numSamples, glide);
}

template <typename SampleType>
bool XZVE_DspEq<SampleType>::useVectorWidth (int doublesPerVector) noexcept
{
    if (doublesPerVector == 2)
    {
        kernels = qk::dspeq::KernelChoice::everywhere (nullptr);
        return true;
    }

    if (auto* kernel = qk::dspeq::wavefrontKernelOfWidth (doublesPerVector))
    {
        kernels = qk::dspeq::KernelChoice::everywhere (kernel);
        return true;
    }

    return false;
}

//==============================================================================
template <typename SampleType>
void XZVE_DspEq<SampleType>::processBlock (juce::AudioBuffer<SampleType>& buffer)
{
    // Before the first preparation there is no gain buffer to render into.
    if (preparedBlockSize <= 0)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const int totalSamples = buffer.getNumSamples();

    for (int channel = 0; channel < channels; ++channel)
        consumeChanges (channel);

    for (int start = 0; start < totalSamples; start += preparedBlockSize)
    {
        const int numSamples = juce::jmin (preparedBlockSize, totalSamples - start);
        SampleType* data[numChannels]{};

        for (int channel = 0; channel < channels; ++channel)
        {
            data[channel] = buffer.getWritePointer (channel, start);
            applyGain (channel, data[channel], numSamples);
        }

        // Both channels steady without stages (filters off) need nothing more; checked here so that the
        // common case does not pay for entering the kernels' frame.
        const bool idle = !(hpfProcess[0].ramp || hpfProcess[1].ramp || lpfProcess[0].ramp || lpfProcess[1].ramp)
                          && hpfProcess[0].stages + hpfProcess[1].stages + lpfProcess[0].stages + lpfProcess[1].stages == 0;

        if (channels == numChannels)
        {
            if (!idle)
                processBothChannels (data[0], data[1], numSamples);
        }
        else
            processChannels (data, channels, numSamples);
    }
}

template class XZVE_DspEq<float>;

//==============================================================================
namespace qk::dspeq
{
int kernelMinimumBlock (int measuredAt, const int* shorterBlocks, const double* kernelNs, const double* pairsNs, int count) noexcept
{
    // The first loss ends the search: a noisy win at a still shorter length does not bring the kernel back.
    int minimum = measuredAt;

    for (int b = 0; b < count && kernelNs[b] <= pairsNs[b]; ++b)
        minimum = shorterBlocks[b];

    return minimum;
}

#if QK_DSPEQ_PAIRED_STAGES
namespace
{
    /** Both filters of both channels steady, as the engine runs them, on noise: the 12 dB case (two stages
        a channel) and the 24 dB case (four). A timing covers `frames` frames in blocks of one length. */
    class KernelTimer
    {
    public:
        static constexpr int frames = 1024;

        KernelTimer()
        {
            std::uint32_t seed = 12345;

            for (auto& channel : source)
            {
                for (auto& x : channel)
                {
                    seed = seed * 1664525u + 1013904223u;
                    x = (float) (seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
                }
            }

            for (int c = 0; c < 2; ++c)
            {
                const int stagesPerFilter = c + 1;

                for (int k = 0; k < 2 * stagesPerFilter; ++k)
                {
                    XZVE_DspEq<float>::Stage stage;
                    stage.highpass = k < stagesPerFilter;
                    stage.prepare (48000.0);
                    stage.setCutoff (stage.highpass ? 80.0 : 12000.0);

                    for (int channel = 0; channel < 2; ++channel)
                    {
                        const int lane = 2 * k + channel;
                        lanes[c].g[lane] = stage.g;
                        lanes[c].h[lane] = stage.h;
                        lanes[c].gPlusR2[lane] = stage.gPlusR2;
                        lanes[c].highpass[lane] = stage.highpass ? -1 : 0;
                    }

                    // Pairs: high-pass 1, high-pass 2, low-pass 1, low-pass 2.
                    auto& pair = pairs[c][stage.highpass ? k : 2 + k - stagesPerFilter];
                    pair.g = Double2{ stage.g, stage.g };
                    pair.h = Double2{ stage.h, stage.h };
                    pair.gPlusR2 = Double2{ stage.gPlusR2, stage.gPlusR2 };
                    pair.active = Mask2{ -1, -1 };
                }
            }
        }

        /** Nanoseconds for the frames through `kernel` (nullptr: the stage pairs) in blocks of `blockSize`. */
        double time (WavefrontKernel kernel, int steadyCase, int blockSize) noexcept
        {
            std::memcpy (work, source, sizeof (work));
            const int stagesPerFilter = steadyCase + 1;
            const auto pairKernel = selectPairKernel (stagesPerFilter, stagesPerFilter, false);
            const auto start = std::chrono::steady_clock::now();

            for (int i = 0; i < frames; i += blockSize)
            {
                // Each block starts from the stored states, as the engine's does.
                if (kernel != nullptr)
                {
                    WavefrontLanes blockLanes = lanes[steadyCase];
                    kernel (blockLanes, work[0] + i, work[1] + i, blockSize, 2 * stagesPerFilter, false, nullptr);
                }
                else
                {
                    StagePair blockPairs[4];
                    std::copy (std::begin (pairs[steadyCase]), std::end (pairs[steadyCase]), blockPairs);
                    pairKernel (work[0] + i, work[1] + i, blockSize, blockPairs);
                }
            }

            return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        }

    private:
        float source[2][frames];
        float work[2][frames];
        WavefrontLanes lanes[2];
        StagePair pairs[2][4]{};
    };

    KernelChoice measureKernelChoice()
    {
        // Each path's best of a few rounds, the paths taking turns within a round: a moment when the core
        // is busy elsewhere, or still slow from idling, then costs every path alike or none.
        constexpr int rounds = 5;
        constexpr int pickBlock = 512;
        constexpr int shorterBlocks[] = { 256, 128, 64, 32 };
        constexpr int numShorter = (int) std::size (shorterBlocks);
        static_assert (KernelTimer::frames % pickBlock == 0 && pickBlock % 256 == 0 && 256 % 32 == 0, "a timing runs whole blocks");

        juce::ScopedNoDenormals noDenormals;
        auto timer = std::make_unique<KernelTimer>();

        // The paths a forced width reaches, the stage pairs first.
        WavefrontKernel paths[1 + numWavefrontVariants]{};
        int numPaths = 1;

        for (int width : { 4, 8 })
            if (auto* kernel = wavefrontKernelOfWidth (width))
                paths[numPaths++] = kernel;

        KernelChoice choice;
        choice.gliding = selectWavefrontKernel();
        constexpr auto never = std::numeric_limits<double>::max();
        double best[2][1 + numWavefrontVariants];

        for (auto& row : best)
            std::fill (std::begin (row), std::end (row), never);

        // Odd rounds run the cases and the paths in the opposite order, so that a clock that changes with the
        // work (rising after idle, falling for wide vectors) favours no path.
        for (int round = 0; round < rounds; ++round)
        {
            const bool reversed = (round & 1) != 0;

            for (int c = 0; c < 2; ++c)
            {
                const int steadyCase = reversed ? 1 - c : c;

                for (int i = 0; i < numPaths; ++i)
                {
                    const int p = reversed ? numPaths - 1 - i : i;
                    best[steadyCase][p] = std::min (best[steadyCase][p], timer->time (paths[p], steadyCase, pickBlock));
                }
            }
        }

        for (int steadyCase = 0; steadyCase < 2; ++steadyCase)
        {
            const auto* row = best[steadyCase];
            choice.steady[steadyCase] = paths[std::min_element (row, row + numPaths) - row];
        }

        // Where the stage pairs overtake the chosen kernel: filling and draining the wavefront costs the
        // same whatever the block's length, so below some length the pairs, one sample apart, win.
        double pairsBest[2][numShorter], kernelBest[2][numShorter];

        for (auto* table : { pairsBest, kernelBest })
            for (int steadyCase = 0; steadyCase < 2; ++steadyCase)
                std::fill (std::begin (table[steadyCase]), std::end (table[steadyCase]), never);

        for (int round = 0; round < rounds; ++round)
        {
            const bool reversed = (round & 1) != 0;

            for (int steadyCase = 0; steadyCase < 2; ++steadyCase)
            {
                if (choice.steady[steadyCase] == nullptr)
                    continue;

                for (int b = 0; b < numShorter; ++b)
                {
                    const auto pairs = [&]
                    { pairsBest[steadyCase][b] = std::min (pairsBest[steadyCase][b], timer->time (nullptr, steadyCase, shorterBlocks[b])); };
                    const auto kernel = [&]
                    { kernelBest[steadyCase][b] = std::min (kernelBest[steadyCase][b], timer->time (choice.steady[steadyCase], steadyCase, shorterBlocks[b])); };

                    if (reversed)
                    {
                        kernel();
                        pairs();
                    }
                    else
                    {
                        pairs();
                        kernel();
                    }
                }
            }
        }

        for (int steadyCase = 0; steadyCase < 2; ++steadyCase)
            choice.minimumBlock[steadyCase] = choice.steady[steadyCase] != nullptr ? kernelMinimumBlock (pickBlock, shorterBlocks, kernelBest[steadyCase], pairsBest[steadyCase], numShorter) : 1;

        return choice;
    }
} // namespace

const KernelChoice& measuredKernelChoice()
{
    static const KernelChoice choice = measureKernelChoice();
    return choice;
}
#else
const KernelChoice& measuredKernelChoice()
{
    static const KernelChoice choice = KernelChoice::everywhere (nullptr);
    return choice;
}
#endif
} // namespace qk::dspeq
