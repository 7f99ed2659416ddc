/*
 * Test helpers for XZVE_DspEq<float>: FilterWriter stores high-pass, low-pass and mute targets
 * into the equaliser's per-channel atomics, and allFinite checks a processed buffer for NaN or
 * infinite samples. Each writer stores the value or values first, then the matching changed flag
 * or flags, and raises channelChanged last.
 */
#pragma once

#include "dsp/XZVE_DspEq.h"

namespace qktest
{
/** Writes filter targets the way the filter manager does: each value, its flag, then the channel's flag. */
struct FilterWriter
{
    XZVE_DspEq<float>& eq;

    // Sets frequency and slope in one call; channel must be a valid index into the per-channel
    // arrays, which are indexed without a check.
    void hpf (int channel, double frequency, int slope) const
    {
        eq.hpfFrequency[channel].exchange (frequency);
        eq.hpfFrequencyChanged[channel].exchange (true);
        eq.hpfSlope[channel].exchange (slope);
        eq.hpfSlopeChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }

    void lpf (int channel, double frequency, int slope) const
    {
        eq.lpfFrequency[channel].exchange (frequency);
        eq.lpfFrequencyChanged[channel].exchange (true);
        eq.lpfSlope[channel].exchange (slope);
        eq.lpfSlopeChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }

    void hpfFrequency (int channel, double frequency) const
    {
        eq.hpfFrequency[channel].exchange (frequency);
        eq.hpfFrequencyChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }

    void hpfSlope (int channel, int slope) const
    {
        eq.hpfSlope[channel].exchange (slope);
        eq.hpfSlopeChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }

    void lpfFrequency (int channel, double frequency) const
    {
        eq.lpfFrequency[channel].exchange (frequency);
        eq.lpfFrequencyChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }

    void lpfSlope (int channel, int slope) const
    {
        eq.lpfSlope[channel].exchange (slope);
        eq.lpfSlopeChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }

    // Muting raises gainChanged rather than a flag of its own, then channelChanged.
    void mute (int channel, bool muted) const
    {
        eq.channelMuted[channel].exchange (muted);
        eq.gainChanged[channel].exchange (true);
        eq.channelChanged[channel].exchange (true);
    }
};

// True for a buffer with no channels or no samples; stops at the first sample that is NaN or
// infinite.
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}
} // namespace qktest
