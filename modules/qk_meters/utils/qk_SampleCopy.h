#pragma once

namespace juce
{
namespace qk_meters_detail
{
    /** Copies the first numAvailable samples of source (none when source is null) into dest and zeroes the
        rest of the numSamples. Used on the audio thread: no allocation, no lock. */
    inline void copyOrClear (float* dest, const float* source, int numAvailable, int numSamples) noexcept
    {
        const auto numCopied = source != nullptr ? jlimit (0, numSamples, numAvailable) : 0;

        if (numCopied > 0)
            FloatVectorOperations::copy (dest, source, numCopied);

        if (numSamples > numCopied)
            FloatVectorOperations::clear (dest + numCopied, numSamples - numCopied);
    }
} // namespace qk_meters_detail
} // namespace juce
