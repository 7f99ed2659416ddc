namespace juce
{

namespace
{
    constexpr int fallbackResolution = fft2048;
    constexpr int firstBuiltResolution = fft512;
    constexpr int lastBuiltResolution = fft8192;
    constexpr int minFftOrder = 3;
    constexpr int maxFftOrderAllowed = 16;

    int fftOrderFor (int resolution) noexcept
    {
        return (isPositiveAndBelow (resolution, QK_FFT_Processor::numResolutions) ? resolution : fallbackResolution) + minFftOrder;
    }

    // The hop must divide the FFT size, so the windows fill up exactly and never run past their end.
    int validOverlap (int overlap) noexcept
    {
        jassert (overlap == 1 || overlap == 2 || overlap == 4 || overlap == 8);
        return nextPowerOfTwo (jlimit (1, QK_FFT_SingleProcessor::maxOverlap, overlap));
    }
} // namespace

//==============================================================================
QK_FFT_SingleProcessor::QK_FFT_SingleProcessor (const FFT_Resolution& resolution, const FFT_OverlapOrder& overlap)
    : fftOrder (fftOrderFor (resolution))
    , fftSize (1 << fftOrder)
    , overlapOrder (validOverlap (overlap))
    , hopSize (fftSize / overlapOrder)
{
    for (int k = 0; k < overlapOrder; ++k)
        slotPositions[(size_t) k] = k * hopSize;
}

QK_FFT_SingleProcessor::~QK_FFT_SingleProcessor() = default;

void QK_FFT_SingleProcessor::setNumChannels (int newNumChannels)
{
    const auto numChannels = jmax (0, newNumChannels);

    if (fft == nullptr)
        fft = std::make_unique<dsp::FFT> (fftOrder);

    if (window == nullptr)
        window = std::make_unique<dsp::WindowingFunction<float>> ((size_t) fftSize, dsp::WindowingFunction<float>::blackmanHarris, true);

    for (int k = 0; k < overlapOrder; ++k)
        for (auto& slot : slotBuffers[(size_t) k])
            if (slot.getNumChannels() != numChannels || slot.getNumSamples() != fftSize)
                slot.setSize (numChannels, fftSize, false, true, false);

    for (auto& magnitudes : fftBuffers)
        if (magnitudes.getNumChannels() != numChannels || magnitudes.getNumSamples() != 2 * fftSize)
            magnitudes.setSize (numChannels, 2 * fftSize, false, true, false);

    preparedChannels = numChannels;
}

void QK_FFT_SingleProcessor::releaseBuffers()
{
    // Assigning empty buffers frees the memory; a buffer resized to nothing would keep it.
    for (int k = 0; k < overlapOrder; ++k)
        for (auto& slot : slotBuffers[(size_t) k])
            slot = AudioBuffer<float>();

    for (auto& magnitudes : fftBuffers)
        magnitudes = AudioBuffer<float>();

    window.reset();
    fft.reset();
    preparedChannels = -1;
}

void QK_FFT_SingleProcessor::addFftSream()
{
    for (int k = 0; k < overlapOrder; ++k)
        slotBuffers[(size_t) k].emplace_back();

    fftBuffers.emplace_back();
}

void QK_FFT_SingleProcessor::clearBuffer()
{
    for (int k = 0; k < overlapOrder; ++k)
        for (auto& slot : slotBuffers[(size_t) k])
            slot.clear();

    for (auto& magnitudes : fftBuffers)
        magnitudes.clear();
}

void QK_FFT_SingleProcessor::distributeHop (const std::vector<float* const*>& streams,
                                            int streamChannels,
                                            int start1,
                                            int size1,
                                            int size2) noexcept
{
    jassert (size1 + size2 == hopSize);
    const auto numStreams = jmin ((int) streams.size(), getNumStreams());

    for (int s = 0; s < numStreams; ++s)
    {
        for (int k = 0; k < overlapOrder; ++k)
        {
            auto& slot = slotBuffers[(size_t) k][(size_t) s];
            const auto position = overlapOrder == 1 ? 0 : slotPositions[(size_t) k];
            const auto channels = jmin (streamChannels, slot.getNumChannels());

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* source = streams[(size_t) s][ch];
                auto* dest = slot.getWritePointer (ch, position);
                FloatVectorOperations::copy (dest, source + start1, size1);

                if (size2 > 0)
                    FloatVectorOperations::copy (dest + size1, source, size2);
            }
        }
    }

    if (overlapOrder > 1)
        for (int k = 0; k < overlapOrder; ++k)
            slotPositions[(size_t) k] = (slotPositions[(size_t) k] + hopSize) % fftSize;
}

int QK_FFT_SingleProcessor::completedSlot() const noexcept
{
    if (overlapOrder == 1)
        return 0;

    for (int k = 0; k < overlapOrder - 1; ++k)
        if (slotPositions[(size_t) k] == 0)
            return k;

    return overlapOrder - 1;
}

bool QK_FFT_SingleProcessor::transform (const Thread& worker) noexcept
{
    if (fft == nullptr || window == nullptr)
        return false;

    const auto slotIndex = (size_t) completedSlot();

    for (size_t s = 0; s < fftBuffers.size(); ++s)
    {
        auto& magnitudes = fftBuffers[s];
        magnitudes.clear();

        const auto& slot = slotBuffers[slotIndex][s];
        const auto channels = jmin (magnitudes.getNumChannels(), slot.getNumChannels());

        for (int ch = 0; ch < channels; ++ch)
        {
            if (worker.threadShouldExit())
                return false;

            auto* data = magnitudes.getWritePointer (ch);
            FloatVectorOperations::copy (data, slot.getReadPointer (ch), fftSize);
            window->multiplyWithWindowingTable (data, (size_t) fftSize);
            fft->performFrequencyOnlyForwardTransform (data, false);
        }
    }

    return true;
}

//==============================================================================
QK_FFT_Processor::QK_FFT_Processor()
    : Thread ("QK FFT Processor thread")
{
    for (int r = firstBuiltResolution; r <= lastBuiltResolution; ++r)
        fftProcessors[(size_t) r] = std::make_shared<QK_FFT_SingleProcessor> ((FFT_Resolution) r, overlapOrder);
}

QK_FFT_Processor::~QK_FFT_Processor()
{
    stopTimer();
    signalThreadShouldExit();
    dataReady.signal();
    stopThread (500);
}

int QK_FFT_Processor::createStream()
{
    ++numStreams;
    streamBuffers.emplace_back();

    for (int r = 0; r < numResolutions; ++r)
        if (fftProcessors[(size_t) r] != nullptr)
            createAndAddNewFFT (r + minFftOrder, r == defaultResolution);

    return numStreams - 1;
}

void QK_FFT_Processor::createAndAddNewFFT (const int& fftOrder, const bool& makeCurrent)
{
    if (fftOrder < minFftOrder || fftOrder > maxFftOrderAllowed)
        return;

    auto& object = fftProcessors[(size_t) (fftOrder - minFftOrder)];

    if (object == nullptr)
        return;

    object->addFftSream();

    if (fftOrder <= maxFftOrder && lastStreamCount == numStreams && lastOverlapOrder == (int) overlapOrder)
        return;

    lastStreamCount = numStreams;
    lastOverlapOrder = overlapOrder;
    maxFftOrder = fftOrder;
    maxFftSize = 1 << fftOrder;

    if (makeCurrent)
        currentProcessor.store (object.get(), std::memory_order_release);
}

void QK_FFT_Processor::prepareToPlay (double newSampleRate, int newBlockSize, int newNumChannels)
{
    const ScopedLock sl (passLock);

    numChannels = jmax (0, newNumChannels);

    streamChannels.clear();

    for (auto& store : streamBuffers)
    {
        if (store.getNumChannels() != numChannels || store.getNumSamples() != fifoSize)
            store.setSize (numChannels, fifoSize, false, true, false);

        // Taken once here: from now on both threads reach the samples through these pointers only, never
        // through the buffer object, whose "is silent" flag is not meant to be shared between threads.
        auto* const* channels = store.getArrayOfWritePointers();
        streamChannels.push_back (channels);

        // Writing every page now keeps the page faults (and the zeroing of huge pages) of a fresh
        // allocation out of the audio thread's first pass through the FIFO.
        for (int ch = 0; ch < numChannels; ++ch)
            FloatVectorOperations::clear (channels[ch], fifoSize);
    }

    // Only a size that holds buffers (the one in use) is reshaped; the others are made by the worker when
    // it switches to them.
    for (auto& object : fftProcessors)
        if (object != nullptr && object->holdsBuffers())
            object->setNumChannels (numChannels);

    sampleRate.store (newSampleRate);
    blockSize = jmax (0, newBlockSize);
    cycle.nextStream = 0;
}

//==============================================================================
void QK_FFT_Processor::addBuffer (const AudioBuffer<float>& block) noexcept
{
    const auto numStores = (int) streamChannels.size();

    if (numChannels == 0 || numStores == 0)
        return;

    if (cycle.nextStream == 0)
        beginCycle (block);

    if (!cycle.dropped)
        writeStream (cycle.nextStream, block);

    if (++cycle.nextStream < numStores)
        return;

    cycle.nextStream = 0;

    if (!cycle.dropped)
    {
        fifo.finishedWrite (cycle.size1 + cycle.size2);
        wakeWorkerIfWaiting();
    }
}

void QK_FFT_Processor::beginCycle (const AudioBuffer<float>& block) noexcept
{
    cycle.useBlock = isActive.load (std::memory_order_acquire);
    cycle.numSamples = cycle.useBlock ? block.getNumSamples() : blockSize;
    cycle.dropped = cycle.numSamples <= 0 || fifo.getFreeSpace() < cycle.numSamples;

    if (!cycle.dropped)
    {
        int start2 = 0;
        fifo.prepareToWrite (cycle.numSamples, cycle.start1, cycle.size1, start2, cycle.size2);
    }
}

void QK_FFT_Processor::writeStream (int stream, const AudioBuffer<float>& block) noexcept
{
    auto* const* dest = streamChannels[(size_t) stream];
    const auto copyBlock = cycle.useBlock && !block.hasBeenCleared();
    const auto available = copyBlock ? jmin (block.getNumSamples(), cycle.numSamples) : 0;
    const auto blockChannels = copyBlock ? block.getNumChannels() : 0;
    const auto* const* source = block.getArrayOfReadPointers();

    // Channels the block lacks, a silent block and the silence fed while the analysis is off all write
    // zeros, so a frame never mixes in old audio.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* channelSource = ch < blockChannels ? source[ch] : nullptr;
        qk_meters_detail::copyOrClear (dest[ch] + cycle.start1, channelSource, available, cycle.size1);
        qk_meters_detail::copyOrClear (dest[ch], channelSource != nullptr ? channelSource + cycle.size1 : nullptr, available - cycle.size1, cycle.size2);
    }
}

void QK_FFT_Processor::wakeWorkerIfWaiting() noexcept
{
    // A system call per block is what the worker's wait flag saves: the event is only signalled once the
    // hop the worker waits for is complete.
    const auto wanted = wakeThreshold.load();

    if (wanted > 0 && fifo.getNumReady() >= wanted && wakeThreshold.exchange (0) > 0)
        dataReady.signal();
}

//==============================================================================
void QK_FFT_Processor::setActive (bool on)
{
    isActive.exchange (on);

    if (!isTimerRunning())
        startTimer (1000);
}

void QK_FFT_Processor::timerCallback()
{
    if (isActive.load())
    {
        if (!isThreadRunning())
            startThread();
    }
    else if (isThreadRunning())
    {
        signalThreadShouldExit();
        dataReady.signal();
        stopThread (500);
    }

    stopTimer();
}

//==============================================================================
void QK_FFT_Processor::run()
{
    // Decaying tails must not push the window and the transform onto the slow denormal path.
    const ScopedNoDenormals noDenormals;

    while (!threadShouldExit())
        if (!processPendingHop())
            waitForData();
}

void QK_FFT_Processor::waitForData()
{
    const auto* object = currentProcessor.load (std::memory_order_acquire);
    const auto wanted = object != nullptr ? object->getHopSize() : 1;

    wakeThreshold.store (wanted);

    if (fifo.getNumReady() < wanted && !threadShouldExit())
        dataReady.wait (10);

    wakeThreshold.store (0);
}

void QK_FFT_Processor::applyRequestedResolution()
{
    const auto requested = requestedResolution.load (std::memory_order_acquire);
    const auto target = isPositiveAndBelow (requested, numResolutions) ? requested : fallbackResolution;

    if (target == currentResolution)
        return;

    auto* object = fftProcessors[(size_t) target].get();

    if (object == nullptr)
        return;

    auto* previous = currentProcessor.load (std::memory_order_acquire);

    object->clearBuffer();
    currentResolution = target;
    currentProcessor.store (object, std::memory_order_release);

    // Nobody but this thread reads an FFT size's buffers (frames reach the display through the frame
    // buffers), so the size switched away from lets go of them at once.
    if (previous != nullptr && previous != object)
        previous->releaseBuffers();
}

bool QK_FFT_Processor::processPendingHop()
{
    // Never start a pass that a stop would have to cut short while it holds the lock.
    if (threadShouldExit())
        return false;

    const ScopedLock sl (passLock);

    applyRequestedResolution();

    auto* object = currentProcessor.load (std::memory_order_acquire);

    if (object == nullptr || numChannels == 0 || streamChannels.empty())
        return false;

    const auto hop = object->getHopSize();

    if (fifo.getNumReady() < hop)
        return false;

    // The size in use is made on its first hop, here on the worker: nothing is held for it while the
    // analysis never runs.
    if (!object->isPreparedFor (numChannels))
        object->setNumChannels (numChannels);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (hop, start1, size1, start2, size2);
    object->distributeHop (streamChannels, numChannels, start1, size1, size2);
    fifo.finishedRead (size1 + size2);

    // A pass cut short by a stop publishes nothing.
    if (object->transform (*this))
        publishFrame (*object);

    return true;
}

void QK_FFT_Processor::publishFrame (const QK_FFT_SingleProcessor& object)
{
    if (numStreams <= 0)
        return;

    // Made once, for the largest size, before the first frame is offered: the reader touches the storage
    // only after it has taken a frame, so it never sees it being made.
    if (frameStorage.empty())
    {
        frameStride = jmax (1, maxFftSize / 2);
        frameStorage.assign ((size_t) (3 * numStreams * frameStride), 0.0f);
    }

    const auto numBins = jmin (object.getFftSize() / 2, frameStride);
    auto* frame = frameStorage.data() + (size_t) (backFrame * numStreams * frameStride);

    for (int s = 0; s < numStreams; ++s)
    {
        auto* dest = frame + (size_t) (s * frameStride);

        if (s >= object.getNumStreams() || object.getMagnitudes (s).getNumChannels() == 0)
        {
            FloatVectorOperations::clear (dest, numBins);
            continue;
        }

        const auto& magnitudes = object.getMagnitudes (s);
        FloatVectorOperations::copy (dest, magnitudes.getReadPointer (0), numBins);

        for (int ch = 1; ch < magnitudes.getNumChannels(); ++ch)
            FloatVectorOperations::max (dest, dest, magnitudes.getReadPointer (ch), numBins);
    }

    frameFftSizes[(size_t) backFrame] = object.getFftSize();

    // The written frame becomes the waiting one; the one waiting before (never taken) is written next.
    backFrame = frameState.exchange (backFrame | frameFreshBit, std::memory_order_acq_rel) & 3;
}

int QK_FFT_Processor::getCurrentFftSize() const noexcept
{
    const auto* object = currentProcessor.load (std::memory_order_acquire);
    return object != nullptr ? object->getFftSize() : 0;
}

int QK_FFT_Processor::takeNewFrame (float* const* destinations, int numDestinations, int maxBins)
{
    if ((frameState.load (std::memory_order_acquire) & frameFreshBit) == 0)
        return 0;

    // The waiting frame becomes this reader's; the one it read before goes back to the worker.
    frontFrame = frameState.exchange (frontFrame, std::memory_order_acq_rel) & 3;

    const auto numBins = jlimit (0, frameFftSizes[(size_t) frontFrame] / 2, maxBins);
    const auto* frame = frameStorage.data() + (size_t) (frontFrame * numStreams * frameStride);

    for (int s = 0; s < jmin (numDestinations, numStreams); ++s)
        if (auto* dest = destinations[s])
            FloatVectorOperations::copy (dest, frame + (size_t) (s * frameStride), numBins);

    return numBins;
}

} // namespace juce
