#pragma once

namespace juce
{

/** Collects the audio for a level meter: the audio thread appends every block to a ring, and each read
    moves one hop (1/60 s) from the ring into overlapping 300 ms windows; every completed window is
    published in the analysis buffer.

    The window is a whole number of hops at every sample rate (18 hops at the common rates), so the hops
    written into a window never pass its end. */
class QK_RmsProcessor : public QK_DspProcessor
{
public:
    QK_RmsProcessor();
    ~QK_RmsProcessor() override;

    void prepareToPlay (double sampleRate, int blockSize, int numChannels) override;

    /** Audio thread: appends as much of the block as fits into the ring; the rest is discarded. */
    void addBuffer (const AudioBuffer<float>& block) override;

    /** The reader thread: moves one hop into the windows; false when less than a hop is waiting. The first
        call makes the windows (the only call that allocates; later preparations reshape them): nothing
        else reads them, so an instance that is never read holds only its ring. */
    bool readBuffer() override;

    int getWindowLength() const noexcept { return windowLength; }
    int getHopLength() const noexcept { return hopLength; }
    int getNumSlots() const noexcept { return (int) windowPositions.size(); }
    int getSlotPosition (int slot) const { return windowPositions[(size_t) slot]; }
    int getRingSize() const noexcept { return ringFifo.getTotalSize(); }
    int getNumReady() const noexcept { return ringFifo.getNumReady(); }

    /** The latest complete window, oldest sample first. The reader thread only. */
    const AudioBuffer<float>& getAnalysisBuffer() const noexcept { return analysisBuffer; }

private:
    AudioBuffer<float> ringBuffer;
    AudioBuffer<float> analysisBuffer;
    int roundedSampleRate = 0;
    int numChannels = 0;
    int blockSize = 0;
    int hopLength = 0;
    AbstractFifo ringFifo{ 1 };
    int windowLength = 0;
    std::vector<AudioBuffer<float>> windowSlots;
    std::vector<int> windowPositions;

    // Both threads reach the ring through these, never through the buffer object, whose "is silent" flag
    // is not meant to be shared between threads.
    std::vector<float*> ringChannels;
    bool hasReader = false;

    void makeWindows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_RmsProcessor)
};

} // namespace juce
