#pragma once

namespace juce
{

/** A block analyser: prepared with the stream's format, fed blocks on the audio thread and read on one
    other thread. */
class QK_DspProcessor
{
public:
    virtual ~QK_DspProcessor() = default;

    /** Host's preparation thread, while neither addBuffer nor readBuffer runs. */
    virtual void prepareToPlay (double sampleRate, int blockSize, int numChannels) = 0;

    /** Audio thread. Never locks, allocates or waits. */
    virtual void addBuffer (const AudioBuffer<float>& block) = 0;

    /** The reader thread: consumes what was fed; returns true when it took something. */
    virtual bool readBuffer() = 0;
};

} // namespace juce
