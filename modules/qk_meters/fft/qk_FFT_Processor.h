#pragma once

namespace juce
{

/** Index of an FFT size: the FFT order is the index + 3, so 0 stands for 8 points and 13 for 65536. */
enum FFT_Resolution : int
{
    fft8 = 0,
    fft16,
    fft32,
    fft64,
    fft128,
    fft256,
    fft512,
    fft1024,
    fft2048,
    fft4096,
    fft8192,
    fft16384,
    fft32768,
    fft65536
};

/** Number of overlapping windows per FFT length; the hop between two frames is the FFT size over it. */
enum FFT_OverlapOrder : int
{
    overlap1 = 1,
    overlap2 = 2,
    overlap4 = 4,
    overlap8 = 8
};

//==============================================================================
/** One FFT size of the spectrum engine: the overlapping windows of every stream, the window function and
    the magnitudes of the latest frame.

    Only the size in use holds memory: the transform, the window and the buffers are made when the worker
    first uses the size (or a preparation finds it in use) and let go when the worker switches away from
    it. Everything here belongs to the engine's worker thread; the engine's pass lock keeps a preparation
    out of a pass. */
class QK_FFT_SingleProcessor
{
public:
    static constexpr int maxOverlap = 8;

    /** An index outside 0..13 builds the 2048-point size. Allocates nothing but the object itself. */
    QK_FFT_SingleProcessor (const FFT_Resolution& resolution, const FFT_OverlapOrder& overlap);
    ~QK_FFT_SingleProcessor();

    int getFftSize() const noexcept { return fftSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getNumStreams() const noexcept { return (int) fftBuffers.size(); }

    /** True while the size holds its transform and buffers for that many channels. */
    bool isPreparedFor (int numChannels) const noexcept { return fft != nullptr && preparedChannels == numChannels; }
    bool holdsBuffers() const noexcept { return fft != nullptr; }

    /** Worker thread, or a preparation with the pass lock held: makes the transform and the window when
        missing and reshapes (zeroed) every buffer whose shape differs. */
    void setNumChannels (int numChannels);

    /** Worker thread, or a preparation with the pass lock held: lets go of the transform, the window and
        every buffer; the streams stay registered. */
    void releaseBuffers();

    /** Called on the message thread while the engine is built: one more stream. */
    void addFftSream();

    /** Worker thread, between passes: zeroes the windows and magnitudes, so that the first frames after a
        switch to this size hold zeros in place of samples not yet received. */
    void clearBuffer();

    /** Worker thread: copies one hop of every stream (read through raw sample pointers, first part at
        start1, wrapped part at 0) into the overlapping windows, then moves the windows on by one hop. */
    void distributeHop (const std::vector<float* const*>& streams, int numChannels, int start1, int size1, int size2) noexcept;

    /** Worker thread: windows and transforms the window that the last hop completed, for every stream and
        channel. Returns false when the worker was asked to stop before it finished. */
    bool transform (const Thread& worker) noexcept;

    /** The magnitudes of one stream, one channel each: values 0..N-1 hold |X_k| of the unnormalised
        transform, N..2N-1 zeros. Worker thread, or any thread while the worker is stopped. */
    const AudioBuffer<float>& getMagnitudes (int stream) const { return fftBuffers[(size_t) stream]; }

private:
    int completedSlot() const noexcept;

    const int fftOrder;
    const int fftSize;
    std::unique_ptr<dsp::FFT> fft;
    std::unique_ptr<dsp::WindowingFunction<float>> window;
    const int overlapOrder;
    std::array<std::vector<AudioBuffer<float>>, maxOverlap> slotBuffers;
    std::vector<AudioBuffer<float>> fftBuffers;
    const int hopSize;
    std::array<int, maxOverlap> slotPositions{};
    int preparedChannels = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_FFT_SingleProcessor)
};

//==============================================================================
/** The spectrum engine: the audio thread copies every block into a lock-free FIFO, once per stream (the
    input before the filters, the output after them); a worker thread takes it out in hops, windows and
    transforms it at the requested size and publishes the magnitudes for the analyser display.

    A one-shot timer starts the worker about a second after the analyser is switched on, and stops it a
    second after it is switched off. A change of resolution is applied by the worker between two passes,
    so the audio thread never switches, clears or waits. */
class QK_FFT_Processor : public Thread,
                         public Timer
{
public:
    static constexpr int numResolutions = 14;
    static constexpr int fifoSize = 70000;

    /** Message thread: builds every FFT size the settings offer (512 to 8192 points). */
    QK_FFT_Processor();
    ~QK_FFT_Processor() override;

    /** Message thread, while the owner is built: adds a stream and returns its id (0, 1, ...). */
    int createStream();

    /** Message thread, while the owner is built: gives the FFT object of that order one more stream and
        registers the order. An order outside 3..16, or one without an object, does nothing. */
    void createAndAddNewFFT (const int& fftOrder, const bool& makeCurrent);

    /** Host's preparation thread, while no block is processed: sizes every buffer. Waits for a pass of
        the worker to end, so that no buffer the worker reads is freed under it. */
    void prepareToPlay (double newSampleRate, int newBlockSize, int newNumChannels);

    /** Audio thread: feeds the block to the next stream of the current cycle (one call per stream, in
        stream order). Never locks, allocates or waits; a cycle that does not fit is dropped whole. */
    void addBuffer (const AudioBuffer<float>& block) noexcept;

    /** Message thread: switches the analysis on or off; the worker follows about 1000 ms later. */
    void setActive (bool on);

    /** Message thread (the display's refresh): when a pass has completed since the last call, writes for
        every stream below numDestinations, and every bin below N/2 of the frame's size (at most maxBins),
        the largest magnitude over the stream's channels into destinations[stream]. Returns the number of
        bins written, 0 when there is no new frame. Never waits: the worker hands whole frames over
        through three frame buffers, one being written, one waiting, one being read. */
    int takeNewFrame (float* const* destinations, int numDestinations, int maxBins);

    /** Any thread: a frame is waiting for takeNewFrame. */
    bool hasNewFrame() const noexcept { return (frameState.load (std::memory_order_acquire) & frameFreshBit) != 0; }

    /** The size of the FFT the worker uses now; a request without an FFT object leaves it unchanged. */
    int getCurrentFftSize() const noexcept;

    /** The worker's pass: applies a requested resolution, then transforms one hop when a whole hop is
        waiting. Returns false when no hop was waiting. Worker thread; tests call it with the worker stopped. */
    bool processPendingHop();

    /** Held by every pass and by a preparation. A caller on another thread that holds it keeps the worker
        between two passes. */
    const CriticalSection& getPassLock() const noexcept { return passLock; }

    /** Frames waiting in the FIFO. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    //==============================================================================
    // Read by the analyser display.
    std::atomic<bool> isActive{ false };
    std::atomic<QK_FFT_SingleProcessor*> currentProcessor{ nullptr };
    int numStreams = 0;
    FFT_OverlapOrder overlapOrder = overlap2;
    int maxFftOrder = 2;
    int maxFftSize = 0;
    std::atomic<int> requestedResolution{ fft2048 };
    std::atomic<double> sampleRate{ 44100.0 };

private:
    void run() override;
    void timerCallback() override;

    void applyRequestedResolution();
    void waitForData();
    void beginCycle (const AudioBuffer<float>& block) noexcept;
    void writeStream (int stream, const AudioBuffer<float>& block) noexcept;
    void wakeWorkerIfWaiting() noexcept;
    void publishFrame (const QK_FFT_SingleProcessor& object);

    std::array<std::shared_ptr<QK_FFT_SingleProcessor>, numResolutions> fftProcessors;
    int currentResolution = 0;
    int lastStreamCount = 0;
    int lastOverlapOrder = 1;
    QkWakeEvent dataReady;
    std::atomic<int> wakeThreshold{ 0 };
    AbstractFifo fifo{ fifoSize };
    std::vector<AudioBuffer<float>> streamBuffers;
    std::vector<float* const*> streamChannels;
    FFT_Resolution defaultResolution = fft2048;
    int numChannels = 0;
    int blockSize = 0;
    CriticalSection passLock;

    // The frame hand-over: three frames of numStreams x maxBins values, made by the worker at its first
    // frame. frameState holds the index of the waiting frame and whether it is new; the worker owns
    // backFrame, the reader frontFrame, and each trades its own for the waiting one with one exchange.
    static constexpr int frameFreshBit = 4;
    std::vector<float> frameStorage;
    std::array<int, 3> frameFftSizes{};
    std::atomic<int> frameState{ 0 };
    int backFrame = 1, frontFrame = 2;
    int frameStride = 0;

    // Owned by the audio thread: one cycle is one addBuffer call per stream for the same block.
    struct Cycle
    {
        int nextStream = 0;
        bool dropped = false;
        bool useBlock = false;
        int numSamples = 0;
        int start1 = 0, size1 = 0, size2 = 0;
    };
    Cycle cycle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_FFT_Processor)
};

} // namespace juce
