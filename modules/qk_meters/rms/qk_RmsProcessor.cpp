namespace juce
{

namespace
{
    // Nearest integer, halves to even.
    int roundHalfEven (double value) noexcept
    {
        return (int) std::nearbyint (value);
    }
} // namespace

QK_RmsProcessor::QK_RmsProcessor() = default;
QK_RmsProcessor::~QK_RmsProcessor() = default;

void QK_RmsProcessor::prepareToPlay (double sampleRate, int newBlockSize, int newNumChannels)
{
    const auto rate = sampleRate > 0.0 && sampleRate < 1.0e7 ? sampleRate : 0.0;

    blockSize = jmax (0, newBlockSize);
    numChannels = jmax (0, newNumChannels);
    roundedSampleRate = roundHalfEven (rate);

    hopLength = jmax (1, roundHalfEven (rate / 60.0));

    // 300 ms as a whole number of hops: at 22.05 or 32 kHz the window is not an exact multiple of the
    // hop, and a slot written one hop at a time would run past its end.
    const auto numSlots = jmax (1, roundHalfEven (300.0 * rate / 1000.0 / hopLength));
    windowLength = numSlots * hopLength;

    windowPositions.resize ((size_t) numSlots);

    for (int k = 0; k < numSlots; ++k)
        windowPositions[(size_t) k] = k * hopLength;

    // The windows (18 of 300 ms each) are only for a reader: they are made when one first reads, and
    // from then on every preparation reshapes them.
    if (hasReader)
        makeWindows();

    const auto ringSize = jmax (4 * blockSize, 4 * hopLength);
    ringFifo.setTotalSize (ringSize);

    if (ringBuffer.getNumChannels() != numChannels || ringBuffer.getNumSamples() != ringSize)
        ringBuffer.setSize (numChannels, ringSize, false, true, false);

    ringBuffer.clear();

    ringChannels.assign (ringBuffer.getArrayOfWritePointers(), ringBuffer.getArrayOfWritePointers() + numChannels);
}

void QK_RmsProcessor::addBuffer (const AudioBuffer<float>& block)
{
    if (ringChannels.empty())
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    ringFifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return;

    const auto blockChannels = block.hasBeenCleared() ? 0 : block.getNumChannels();
    const auto* const* source = block.getArrayOfReadPointers();

    for (int ch = 0; ch < (int) ringChannels.size(); ++ch)
    {
        const auto* channelSource = ch < blockChannels ? source[ch] : nullptr;
        qk_meters_detail::copyOrClear (ringChannels[(size_t) ch] + start1, channelSource, size1, size1);
        qk_meters_detail::copyOrClear (ringChannels[(size_t) ch] + start2, channelSource != nullptr ? channelSource + size1 : nullptr, size2, size2);
    }

    ringFifo.finishedWrite (size1 + size2);
}

void QK_RmsProcessor::makeWindows()
{
    windowSlots.resize (windowPositions.size());

    for (auto& slot : windowSlots)
    {
        slot.setSize (numChannels, windowLength, false, true, false);
        slot.clear();
    }

    if (analysisBuffer.getNumChannels() != numChannels || analysisBuffer.getNumSamples() != windowLength)
        analysisBuffer.setSize (numChannels, windowLength, false, true, false);
}

bool QK_RmsProcessor::readBuffer()
{
    if (ringChannels.empty())
        return false;

    // The first read makes the windows, zeroed: the first window published holds zeros in place of the
    // hops that came before.
    if (!hasReader)
    {
        hasReader = true;
        makeWindows();
    }

    if (ringFifo.getNumReady() < hopLength)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    ringFifo.prepareToRead (hopLength, start1, size1, start2, size2);

    for (size_t k = 0; k < windowSlots.size(); ++k)
    {
        auto& slot = windowSlots[k];
        auto& position = windowPositions[k];
        jassert (position + size1 + size2 <= windowLength);

        for (int ch = 0; ch < (int) ringChannels.size(); ++ch)
        {
            auto* dest = slot.getWritePointer (ch, position);
            FloatVectorOperations::copy (dest, ringChannels[(size_t) ch] + start1, size1);

            if (size2 > 0)
                FloatVectorOperations::copy (dest + size1, ringChannels[(size_t) ch] + start2, size2);
        }

        position = (position + hopLength) % windowLength;

        if (position == 0)
            for (int ch = 0; ch < numChannels; ++ch)
                analysisBuffer.copyFrom (ch, 0, slot, ch, 0, windowLength);
    }

    ringFifo.finishedRead (size1 + size2);
    return true;
}

} // namespace juce
