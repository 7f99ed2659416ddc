/*
 * Tests the spectrum engine QK_FFT_Processor by feeding it sine blocks in stream cycles and
 * checking the magnitudes, frames, FIFO counts and threading that result. A cycle is one addBuffer
 * call per stream, input first and then output, and every helper keeps that order. Engine::drain
 * calls processPendingHop until it returns false, so most tests do the worker's job on the test
 * thread without starting the worker. An interposed fftwf_execute_dft_r2c counts real transforms
 * and then forwards them to the library. The last tests start the worker, the timer and extra
 * threads to check that processBlock allocates nothing and that switches and preparations can run
 * concurrently.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

#include "plugin/Main.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

// Every real forward transform of FFTW passes through here before it reaches the library, so a test can
// see that JUCE's FFT really runs on FFTW in this build.
namespace
{
// Atomic because the engine's worker thread can run transforms while a test thread reads the
// count; tests compare it before and after a single transform.
std::atomic<int> fftwRealTransforms{ 0 };
}

// Defined in the test executable, so the dynamic linker resolves calls here first; dlsym with
// RTLD_NEXT then finds the library's own definition further along the lookup order.
extern "C" void fftwf_execute_dft_r2c (void* plan, void* in, void* out)
{
    using Execute = void (*) (void*, void*, void*);
    // Looked up once, on the first call. A function-local static is initialised thread-safely, so
    // concurrent first transforms share one lookup.
    static const auto next = reinterpret_cast<Execute> (dlsym (RTLD_NEXT, "fftwf_execute_dft_r2c"));
    // Counted before forwarding, so a transform is counted even if the library call does not
    // return normally.
    ++fftwRealTransforms;
    next (plan, in, out);
}

namespace
{
constexpr double sampleRate = 48000.0;
// Engine prepares with this block size, and FIFO and hop expectations below are multiples of it.
constexpr int blockSize = 512;
constexpr int numChannels = 2;

/** An engine as the processor builds it: two streams, prepared, the worker stopped unless a test starts it. */
struct Engine
{
    // Streams are created before prepareToPlay; the ids come back as 0 and 1, which tests pass
    // straight to getMagnitudes.
    explicit Engine (int channels = numChannels, int preparedBlockSize = blockSize)
    {
        inputStream = engine.createStream();
        outputStream = engine.createStream();
        engine.prepareToPlay (sampleRate, preparedBlockSize, channels);
    }

    /** Applies the requested resolution and transforms every whole hop waiting; returns the passes made. */
    int drain()
    {
        int passes = 0;

        // Each true return is one pass. EachStreamGetsOneFramePerHalfSize expects the count to
        // equal the hops fed, so a false return must mean no pass was made.
        while (engine.processPendingHop())
            ++passes;

        return passes;
    }

    juce::QK_FFT_Processor engine;
    // -1 until the constructor stores the ids createStream returns.
    int inputStream = -1, outputStream = -1;
};

/** A sine of the given amplitude centred on bin k of an N-point transform, continuing across blocks. */
struct Sine
{
    double amplitude;
    int bin;
    int fftSize;
    // Sample index carried across blocks so successive fills continue the phase; callers advance
    // it by the block length after each fill.
    juce::int64 position = 0;

    void fill (juce::AudioBuffer<float>& buffer, int channel, float gain = 1.0f)
    {
        // Bin k of an N-point transform is k cycles per N samples, so the phase is 2π·k·n/N. For
        // example, bin 81 at N = 2048 completes exactly 81 cycles every 2048 samples and sits on
        // that bin's centre.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (float) (gain * amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * bin * (double) (position + i) / fftSize)));
    }
};

/** Feeds numSamples in blocks: the input stream gets `in`, the output stream `out` (on every channel). */
void feed (juce::QK_FFT_Processor& engine, Sine& in, Sine& out, int numSamples, int block = blockSize)
{
    // Both buffers are reused for every block; only their contents are rewritten.
    juce::AudioBuffer<float> input (numChannels, block), output (numChannels, block);

    // Whole blocks only: a numSamples that is not a multiple of block rounds up to one more block.
    for (int done = 0; done < numSamples; done += block)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Every channel gets the same signal, so any channel can be checked.
            in.fill (input, ch);
            out.fill (output, ch);
        }

        // Input before output, the order the streams were created in; one call per stream makes
        // one cycle.
        engine.addBuffer (input);
        engine.addBuffer (output);
        in.position += block;
        out.position += block;
    }
}

int peakBin (const juce::AudioBuffer<float>& magnitudes, int channel, int numBins)
{
    const auto* data = magnitudes.getReadPointer (channel);
    // max_element returns the first of equal maxima, so a tie resolves to the lower bin.
    return (int) (std::max_element (data, data + numBins) - data);
}
} // namespace

TEST (SpectrumEngine, JuceFftRunsOnFftwInThisBuild)
{
    // Order 10 is 1024 points; performFrequencyOnlyForwardTransform needs twice that many floats,
    // hence the 2048-float buffer.
    juce::dsp::FFT fft (10);
    std::vector<float> data (2048, 0.0f);
    // A unit impulse at sample 1 has magnitude 1 in every bin, so data[0] reads 1 after the
    // transform.
    data[1] = 1.0f;

    const auto before = fftwRealTransforms.load();
    fft.performFrequencyOnlyForwardTransform (data.data());

    // Exactly one real transform reached the interposer, showing JUCE's FFT calls into FFTW here.
    EXPECT_EQ (fftwRealTransforms.load(), before + 1);
    EXPECT_NEAR (data[0], 1.0f, 1.0e-6f);
}

TEST (SpectrumEngine, ProcessorBuildsTwoStreamsAndEveryAnalyserSize)
{
    ZVEqPluginInstance processor;
    auto& engine = processor.fftProcessor;

    EXPECT_EQ (processor.inputStreamId, 0);
    EXPECT_EQ (processor.outputStreamId, 1);
    EXPECT_EQ (engine.numStreams, 2);
    EXPECT_EQ (engine.maxFftSize, 8192);
    // The case tables below pair resolution r with 2^(r+3) points, so the default 8 is the 2048
    // checked here.
    EXPECT_EQ (engine.getCurrentFftSize(), 2048);
    EXPECT_EQ (engine.requestedResolution.load(), 8);
    // Off, with no worker: setActive and the timer start it later.
    EXPECT_FALSE (engine.isActive.load());
    EXPECT_FALSE (engine.isThreadRunning());
    EXPECT_EQ (engine.getThreadName(), "QK FFT Processor thread");
}

TEST (SpectrumEngine, SineReadsItsAmplitudeTimesHalfTheSizeInItsStreamForEverySize)
{
    const struct
    {
        int resolution, fftSize, inputBin, outputBin;
    } cases[] = { { 6, 512, 20, 37 }, { 7, 1024, 40, 75 }, { 8, 2048, 81, 150 }, { 9, 4096, 160, 301 }, { 10, 8192, 321, 602 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fftSize);
        Engine e;
        e.engine.isActive = true;
        e.engine.requestedResolution = c.resolution;

        // Different bins and amplitudes per stream, so each stream's peak shows that its own data
        // reached it and not the other stream's.
        Sine in{ 0.5, c.inputBin, c.fftSize }, out{ 0.25, c.outputBin, c.fftSize };
        // Two sizes' worth of samples per stream gives the newly requested size at least one whole
        // window.
        feed (e.engine, in, out, 2 * c.fftSize);
        e.drain();

        // The drain must have applied the requested resolution before the transform.
        ASSERT_EQ (e.engine.getCurrentFftSize(), c.fftSize);
        auto* object = e.engine.currentProcessor.load();
        const auto& input = object->getMagnitudes (e.inputStream);
        const auto& output = object->getMagnitudes (e.outputStream);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // An on-bin sine of amplitude A has magnitude A·N/2 in this unnormalised transform.
            // For example, 0.5 at N = 2048 reads 512, checked to within 0.1%.
            EXPECT_NEAR (input.getSample (ch, c.inputBin), 0.5 * c.fftSize / 2, 0.5 * c.fftSize / 2 * 0.001);
            EXPECT_NEAR (output.getSample (ch, c.outputBin), 0.25 * c.fftSize / 2, 0.25 * c.fftSize / 2 * 0.001);
            // The peak is searched below N/2 only, because the upper half mirrors the lower.
            EXPECT_EQ (peakBin (input, ch, c.fftSize / 2), c.inputBin);
            EXPECT_EQ (peakBin (output, ch, c.fftSize / 2), c.outputBin);
        }
    }
}

TEST (SpectrumEngine, MagnitudesMirrorAboveHalfTheSizeAndAreZeroAboveTheSize)
{
    Engine e;
    e.engine.isActive = true;
    Sine in{ 1.0, 100, 2048 }, out{ 1.0, 300, 2048 };
    feed (e.engine, in, out, 4096);
    e.drain();

    const auto& magnitudes = e.engine.currentProcessor.load()->getMagnitudes (0);

    // Real input gives a conjugate-symmetric spectrum, so bin N−k equals bin k; for example, bin
    // 1948 mirrors bin 100. The tolerance grows with the magnitude.
    for (int k = 1; k < 1024; ++k)
        ASSERT_NEAR (magnitudes.getSample (0, 2048 - k), magnitudes.getSample (0, k), 1.0e-3f * (1.0f + magnitudes.getSample (0, k))) << k;

    // The magnitude buffer holds 2N values, the layout JUCE's frequency-only transform uses, and
    // its half past N must be zero.
    for (int i = 2048; i < 4096; ++i)
        ASSERT_EQ (magnitudes.getSample (0, i), 0.0f) << i;
}

TEST (SpectrumEngine, FrameReaderTakesEachFrameOnceWithTheLargestChannelPerBin)
{
    Engine e;
    e.engine.isActive = true;

    juce::AudioBuffer<float> block (numChannels, blockSize);
    // Same bin, different levels per channel: channel 0 at 0.1, channel 1 at 0.4.
    Sine quiet{ 0.1, 64, 2048 }, loud{ 0.4, 64, 2048 };

    for (int done = 0; done < 4096; done += blockSize)
    {
        quiet.fill (block, 0);
        loud.fill (block, 1);
        // The same two-channel block goes to both streams, so both frames must show the louder
        // channel.
        e.engine.addBuffer (block);
        e.engine.addBuffer (block);
        quiet.position += blockSize;
        loud.position += blockSize;
    }

    e.drain();

    std::vector<float> input (4096, -1.0f), output (4096, -1.0f);
    float* destinations[] = { input.data(), output.data() };

    // N/2 bins come back, 1024 at 2048 points, each the largest over the channels: 0.4 × 2048 / 2
    // = 409.6 at bin 64.
    ASSERT_EQ (e.engine.takeNewFrame (destinations, 2, 4096), 1024);
    EXPECT_NEAR (input[64], 0.4 * 1024, 0.4);
    EXPECT_NEAR (output[64], 0.4 * 1024, 0.4);
    EXPECT_EQ (input[1024], -1.0f) << "nothing is written past N/2";

    EXPECT_EQ (e.engine.takeNewFrame (destinations, 2, 4096), 0) << "a frame is taken only once";
    // With no new frame, even a small destination gets 0 bins.
    EXPECT_EQ (e.engine.takeNewFrame (destinations, 2, 100), 0);

    // 1024 samples is one hop (N/2) at 2048 points, which makes one new frame.
    feed (e.engine, quiet, loud, 1024);
    e.drain();
    EXPECT_EQ (e.engine.takeNewFrame (destinations, 2, 100), 100) << "a reader never gets more than it has room for";
}

TEST (SpectrumEngine, TakingAFrameNeverWaitsForAPass)
{
    Engine e;
    e.engine.isActive = true;
    Sine in{ 0.5, 64, 2048 }, out{ 0.25, 128, 2048 };
    feed (e.engine, in, out, 4096);
    e.drain();
    ASSERT_TRUE (e.engine.hasNewFrame());

    // Another thread sits inside a pass (it holds the pass lock) until the frame has been taken.
    std::atomic<bool> heldThroughout{ false };
    // holding tells the test that the other thread has the lock; taken releases that thread.
    juce::WaitableEvent holding, taken;
    std::thread pass ([&]
                      {
        const juce::ScopedLock inPass (e.engine.getPassLock());
        holding.signal();
        // wait returns false on timeout, so heldThroughout is true only if the frame was taken
        // while the lock was still held.
        heldThroughout = taken.wait (60000); });

    // Release and join the thread before failing, so the test does not hang on join.
    if (!holding.wait (60000))
    {
        taken.signal();
        pass.join();
        FAIL() << "the pass never took its lock";
    }

    std::vector<float> input (4096), output (4096);
    float* destinations[] = { input.data(), output.data() };
    // The other thread holds the pass lock here, so this call must not need it.
    const auto bins = e.engine.takeNewFrame (destinations, 2, 4096);
    taken.signal();
    pass.join();

    EXPECT_EQ (bins, 1024);
    EXPECT_TRUE (heldThroughout) << "the frame was only taken after 60 s, when the pass let go of its lock";
    EXPECT_NEAR (input[64], 0.5 * 1024, 0.5);
    EXPECT_NEAR (output[128], 0.25 * 1024, 0.25);
    EXPECT_FALSE (e.engine.hasNewFrame());
}

TEST (SpectrumEngine, OnlyTheSizeInUseHoldsBuffersOnceTheWorkerUsesIt)
{
    Engine e;
    auto* defaultSize = e.engine.currentProcessor.load();
    EXPECT_FALSE (defaultSize->holdsBuffers()) << "a preparation makes nothing for an analysis that never runs";

    e.engine.isActive = true;
    Sine in{ 0.5, 40, 2048 }, out{ 0.5, 80, 2048 };
    feed (e.engine, in, out, 2048);
    e.drain();
    // The default size made its buffers for the two prepared channels when the worker's job first
    // used it.
    EXPECT_TRUE (defaultSize->isPreparedFor (numChannels));

    e.engine.requestedResolution = juce::fft8192;
    // 8192 samples give the largest size one whole window.
    feed (e.engine, in, out, 8192);
    e.drain();
    auto* largest = e.engine.currentProcessor.load();
    ASSERT_EQ (largest->getFftSize(), 8192);
    EXPECT_TRUE (largest->isPreparedFor (numChannels));
    EXPECT_FALSE (defaultSize->holdsBuffers()) << "the size switched away from lets go of its buffers";

    // A one-channel preparation while the 8192-point size is in use.
    e.engine.prepareToPlay (sampleRate, blockSize, 1);
    EXPECT_TRUE (largest->isPreparedFor (1)) << "a preparation reshapes the size in use";
    EXPECT_FALSE (defaultSize->holdsBuffers());

    // Back to a size used before: made again, from zeros.
    e.engine.requestedResolution = juce::fft2048;
    feed (e.engine, in, out, 2048);
    e.drain();
    // Remade for the one channel of the last preparation, not the two it held before.
    EXPECT_TRUE (defaultSize->isPreparedFor (1));
    EXPECT_FALSE (largest->holdsBuffers());
    // Bin 40 peaks in channel 0 from only the samples fed since the switch back.
    EXPECT_EQ (peakBin (defaultSize->getMagnitudes (0), 0, 1024), 40);
}

TEST (SpectrumEngine, EachStreamGetsOneFramePerHalfSize)
{
    for (const auto& [resolution, fftSize] : { std::pair{ 6, 512 }, std::pair{ 8, 2048 }, std::pair{ 10, 8192 } })
    {
        SCOPED_TRACE (fftSize);
        Engine e;
        e.engine.isActive = true;
        e.engine.requestedResolution = resolution;
        Sine in{ 0.5, 3, fftSize }, out{ 0.5, 5, fftSize };

        const auto hops = 5;
        // Blocks of N/4. Five hops of N/2 plus a quarter: at N = 2048 that is 5·1024 + 512 = 5632
        // samples in 11 blocks of 512.
        feed (e.engine, in, out, hops * fftSize / 2 + fftSize / 4, fftSize / 4);

        // One pass per N/2 samples, five in all; the N/4 left over stays ready for the next hop.
        EXPECT_EQ (e.drain(), hops);
        EXPECT_EQ (e.engine.getNumReady(), fftSize / 4);
    }
}

TEST (SpectrumEngine, FifoTakesWholeCyclesWhileTheyFitAndDropsTheRest)
{
    const struct
    {
        // The cases put the limit at 69999 samples per stream, fifoSize − 1, the bound the next
        // test fills to.
        int blockLength, cycles, expectedReady;
    } cases[] = {
        { 512, 200, 136 * 512 }, // 137 blocks of 512 would need 70144 frames
        { 69999, 3, 69999 },     // the largest cycle that fits, once
        { 70000, 3, 0 },         // never fits
        { 1000, 100, 69000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockLength);
        // Prepared with the cycle length, so the prepared block matches what is fed.
        Engine e (numChannels, c.blockLength);
        e.engine.isActive = true;
        juce::AudioBuffer<float> block (numChannels, c.blockLength);
        block.clear();

        for (int i = 0; i < c.cycles; ++i)
        {
            e.engine.addBuffer (block);
            e.engine.addBuffer (block);
        }

        // Whole cycles only: 1000-sample cycles fill 69000, a 70th would reach 70000, over the
        // 69999 limit, so it and every later cycle are dropped.
        EXPECT_EQ (e.engine.getNumReady(), c.expectedReady);
    }
}

TEST (SpectrumEngine, StreamsKeepTheirOrderAfterADroppedCycleAndAResolutionRequestMidCycle)
{
    Engine e;
    e.engine.isActive = true;
    e.drain(); // settles on the requested 2048 points

    Sine in{ 0.5, 40, 2048 }, out{ 0.5, 200, 2048 };
    juce::AudioBuffer<float> input (numChannels, blockSize), output (numChannels, blockSize);

    // betweenStreams runs after the input block and before the output block, inside one cycle.
    auto cycle = [&] (std::function<void()> betweenStreams = {})
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            in.fill (input, ch);
            out.fill (output, ch);
        }

        e.engine.addBuffer (input);

        if (betweenStreams)
            betweenStreams();

        e.engine.addBuffer (output);
        in.position += blockSize;
        out.position += blockSize;
    };

    // Fill until one more block would pass fifoSize − 1, the most the FIFO takes.
    while (e.engine.getNumReady() + blockSize <= juce::QK_FFT_Processor::fifoSize - 1)
        cycle();

    const auto full = e.engine.getNumReady();
    // This cycle does not fit and must leave both streams as they were, not just one of them.
    cycle();
    ASSERT_EQ (e.engine.getNumReady(), full) << "the cycle was dropped";

    e.drain();

    // The fourth cycle changes the request between its input and output blocks, which must not
    // shift which samples belong to which stream.
    for (int i = 0; i < 8; ++i)
        cycle (i == 3 ? std::function<void()> ([&]
                                               { e.engine.requestedResolution = 9; })
                      : std::function<void()>());

    // The drain applies resolution 9, which is 4096 points.
    e.drain();
    cycle();
    ASSERT_EQ (e.engine.getCurrentFftSize(), 4096);

    in = { 0.5, 80, 4096, in.position };
    out = { 0.5, 400, 4096, out.position };

    for (int i = 0; i < 16; ++i)
        cycle();

    e.drain();
    const auto* object = e.engine.currentProcessor.load();
    // Stream 0 peaks at 80 and stream 1 at 400, so the streams were not swapped.
    EXPECT_EQ (peakBin (object->getMagnitudes (0), 0, 2048), 80);
    EXPECT_EQ (peakBin (object->getMagnitudes (1), 0, 2048), 400);
}

TEST (SpectrumEngine, WhileOffEachCycleCarriesThePreparedBlockOfSilence)
{
    Engine e;
    // 100-sample blocks, fed while isActive is still false.
    juce::AudioBuffer<float> shortBlock (numChannels, 100);
    shortBlock.clear();

    for (int i = 0; i < 3; ++i)
    {
        e.engine.addBuffer (shortBlock);
        e.engine.addBuffer (shortBlock);
    }

    // Each cycle counts the prepared 512 samples, not the 100 given: 3 × 512 = 1536.
    EXPECT_EQ (e.engine.getNumReady(), 3 * blockSize);
}

TEST (SpectrumEngine, BlocksBeforePreparationOrWithMoreChannelsThanPreparedAreSafe)
{
    // Streams created but never prepared.
    juce::QK_FFT_Processor unprepared;
    unprepared.createStream();
    unprepared.createStream();
    unprepared.isActive = true;

    juce::AudioBuffer<float> wide (6, blockSize);
    wide.clear();
    unprepared.addBuffer (wide);
    unprepared.addBuffer (wide);
    // Nothing is taken before preparation, and no pass can run.
    EXPECT_EQ (unprepared.getNumReady(), 0);
    EXPECT_FALSE (unprepared.processPendingHop());

    // Prepared for one channel but fed six-channel blocks.
    Engine mono (1);
    mono.engine.isActive = true;
    Sine in{ 0.5, 30, 2048 };

    for (int i = 0; i < 8; ++i)
    {
        for (int ch = 0; ch < 6; ++ch)
            in.fill (wide, ch);

        mono.engine.addBuffer (wide);
        mono.engine.addBuffer (wide);
        in.position += blockSize;
    }

    mono.drain();
    // Magnitudes keep the prepared channel count, and channel 0 still shows its sine.
    EXPECT_EQ (mono.engine.currentProcessor.load()->getMagnitudes (0).getNumChannels(), 1);
    EXPECT_EQ (peakBin (mono.engine.currentProcessor.load()->getMagnitudes (0), 0, 1024), 30);
}

TEST (SpectrumEngine, ResolutionsWithoutAnFftObjectNeverChangeOrBreakTheSizeInUse)
{
    const struct
    {
        int requested, expectedSize;
    } cases[] = {
        { 6, 512 },
        { 10, 8192 },
        { 0, 8192 },
        { 5, 8192 },
        { 11, 8192 },
        { 13, 8192 },
        { 14, 2048 },
        { 100, 2048 },
        { -1, 2048 },
        { INT_MIN, 2048 },
        { INT_MAX, 2048 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        Engine e;
        // Settle on 8192 first, so a kept size can be told apart from the 2048 default.
        e.engine.requestedResolution = 10;
        e.drain();

        e.engine.requestedResolution = c.requested;
        e.drain();
        // A second drain shows that a request refused once is not applied on a later pass.
        e.drain();
        EXPECT_EQ (e.engine.getCurrentFftSize(), c.expectedSize);
    }
}

// Bounds are loose upwards (a busy machine delays the message loop) and tighter downwards: JUCE's timer
// thread ticks at least every 100 ms and counts a new timer from its last tick, so a one-second timer
// fires after 900 to 1000 ms.
// The one-shot timer is driven here: nothing in this test runs the message loop, so its real callback never
// comes in between.
TEST (SpectrumEngine, TheOneSecondTimerStartsAndStopsTheWorkerWithTheLastSwitch)
{
    Engine e;
    // timerCallback is public in juce::Timer, so calling through the base reaches the engine's
    // callback directly.
    auto& timer = static_cast<juce::Timer&> (e.engine);

    // Switching on only starts the timer; the worker waits for the callback.
    e.engine.setActive (true);
    EXPECT_TRUE (e.engine.isTimerRunning());
    EXPECT_EQ (e.engine.getTimerInterval(), 1000);
    EXPECT_FALSE (e.engine.isThreadRunning());
    timer.timerCallback();
    EXPECT_TRUE (e.engine.isThreadRunning());
    EXPECT_FALSE (e.engine.isTimerRunning()) << "one-shot";

    // Off and on again before the timer: its one callback sees only the last value.
    e.engine.setActive (false);
    // Switching off also waits for the 1000 ms timer instead of acting at once.
    EXPECT_EQ (e.engine.getTimerInterval(), 1000);
    e.engine.setActive (true);
    timer.timerCallback();
    EXPECT_TRUE (e.engine.isThreadRunning());
    EXPECT_FALSE (e.engine.isTimerRunning());

    e.engine.setActive (false);
    EXPECT_TRUE (e.engine.isThreadRunning()) << "the worker runs on until the timer";
    timer.timerCallback();
    EXPECT_FALSE (e.engine.isThreadRunning());
    EXPECT_FALSE (e.engine.isTimerRunning());
}

TEST (SpectrumEngine, TheRealTimerStartsAndStopsTheWorker)
{
    Engine e;

    e.engine.setActive (true);
    // The real callback arrives only on the message loop, which pumpUntil runs; the worker must be
    // up and the one-shot timer stopped.
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return e.engine.isThreadRunning() && !e.engine.isTimerRunning(); },
                                    20000));

    e.engine.setActive (false);
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return !e.engine.isThreadRunning() && !e.engine.isTimerRunning(); },
                                    20000));
}

TEST (SpectrumEngine, ProcessBlockAllocatesNothingWithTheAnalyserOnAndTheWorkerRunning)
{
    ZVEqPluginInstance processor;
    // The plug-in's own prepareToPlay prepares the engine inside it.
    processor.prepareToPlay (sampleRate, blockSize);
    auto& engine = processor.fftProcessor;
    engine.isActive = true;
    engine.startThread();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Sine sine{ 0.5, 10, 512 };

    for (int i = 0; i < 200; ++i)
    {
        sine.fill (buffer, 0);
        sine.fill (buffer, 1);
        sine.position += blockSize;

        // Every 40 blocks the request moves on through resolutions 6 to 10, so switches happen
        // during the counted blocks.
        if (i % 40 == 0)
            engine.requestedResolution = 6 + (i / 40) % 5;

        // Counts only the allocations made during this processBlock call.
        qktest::ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.getCount(), 0u) << "block " << i;

        // A short sleep every 8 blocks lets the worker take hops between blocks.
        if (i % 8 == 0)
            juce::Thread::sleep (1);
    }

    // Stopped before the processor is destroyed, waiting up to 500 ms.
    engine.stopThread (500);
}

//==============================================================================
// The audio thread feeds blocks, the worker transforms, the message thread switches the resolution every
// 50 ms and takes frames, and a preparation comes every 2 s between two blocks, as hosts do.
TEST (SpectrumEngineThreads, SwitchesAndPreparationsWhileTheWorkerRuns)
{
    Engine e;
    auto& engine = e.engine;
    engine.isActive = true;
    engine.startThread();

    std::atomic<bool> done{ false };
    std::atomic<int> blocksFed{ 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> block (numChannels, blockSize);
        Sine sine { 0.5, 17, 512 };
        auto lastPreparation = juce::Time::getMillisecondCounter();

        while (! done)
        {
            if (juce::Time::getMillisecondCounter() - lastPreparation >= 2000)
            {
                // Alternates between one and two channels by the parity of blocks fed, so
                // preparations reshape the buffers while the worker runs.
                engine.prepareToPlay (sampleRate, blockSize, blocksFed % 2 == 0 ? 1 : 2);
                lastPreparation = juce::Time::getMillisecondCounter();
            }

            sine.fill (block, 0);
            sine.fill (block, 1);
            sine.position += blockSize;
            engine.addBuffer (block);
            engine.addBuffer (block);
            ++blocksFed;
            // 2 ms between blocks, so the audio thread keeps feeding throughout the test.
            std::this_thread::sleep_for (std::chrono::microseconds (2000));
        } });

    std::vector<float> input (4096), output (4096);
    float* destinations[] = { input.data(), output.data() };
    int frames = 0;

    // At least long enough for two preparations, and on until the worker has made frames and the audio
    // thread fed blocks however slowly a busy machine runs them (with a cap, so that a stuck worker fails).
    const auto start = juce::Time::getMillisecondCounter();
    const auto enoughDone = [&]
    {
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        // At least 4.5 s, past two 2 s preparations, and on until more than 10 frames and 100
        // blocks; 120 s ends a stuck run.
        return (elapsed >= 4500 && frames > 10 && blocksFed.load() > 100) || elapsed >= 120000;
    };

    for (int i = 0; !enoughDone(); ++i)
    {
        // Every fifth iteration the request moves on through resolutions 6 to 10.
        if (i % 5 == 0)
            engine.requestedResolution = 6 + (i / 5) % 5;

        if (engine.takeNewFrame (destinations, 2, 4096) > 0)
            ++frames;

        juce::Thread::sleep (10);
    }

    // The audio thread stops feeding before the worker is stopped.
    done = true;
    audio.join();
    engine.stopThread (500);

    EXPECT_GT (frames, 10);
    EXPECT_GT (blocksFed.load(), 100);
}
