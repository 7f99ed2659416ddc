#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <pthread.h>

#include <qk_meters/qk_meters.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1234);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

struct PreparedEngine
{
    explicit PreparedEngine (int resolution)
    {
        engine.createStream();
        engine.createStream();
        engine.prepareToPlay (sampleRate, blockSize, numChannels);
        engine.isActive = true;
        engine.requestedResolution = resolution;
        engine.processPendingHop();
        fillNoise (block);
    }

    void feedCycle()
    {
        engine.addBuffer (block);
        engine.addBuffer (block);
    }

    void drain()
    {
        while (engine.processPendingHop())
        {
        }
    }

    juce::QK_FFT_Processor engine;
    juce::AudioBuffer<float> block{ numChannels, blockSize };
};

/** One worker pass (both streams, both channels) per iteration, at every analyser size. Also reports the
    worker's share of one core at 48 kHz, where a pass comes every N/2 samples. */
void BM_SpectrumWorkerPass (benchmark::State& state)
{
    PreparedEngine e ((int) state.range (0));
    const auto fftSize = e.engine.getCurrentFftSize();
    const auto hop = fftSize / 2;

    for (auto _ : state)
    {
        state.PauseTiming();

        while (e.engine.getNumReady() < hop)
            e.feedCycle();

        state.ResumeTiming();
        benchmark::DoNotOptimize (e.engine.processPendingHop());
    }

    state.counters["fft_size"] = fftSize;
    state.counters["us_per_transform_frame"] = benchmark::Counter ((double) state.iterations() * numChannels * 2 * 1.0e-6,
                                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct_at_48k"] = benchmark::Counter ((double) state.iterations() / (100.0 * sampleRate / hop),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SpectrumWorkerPass)->DenseRange (6, 10)->Unit (benchmark::kMicrosecond);

/** The audio thread's part: one cycle (both streams) of a 512-sample stereo block per iteration, timed per
    sample frame of the block. The FIFO is emptied outside the timing so that no cycle is dropped. */
void BM_SpectrumAddBufferCycle (benchmark::State& state)
{
    PreparedEngine e (10);

    for (auto _ : state)
    {
        if (e.engine.getNumReady() > juce::QK_FFT_Processor::fifoSize - 2 * blockSize)
        {
            state.PauseTiming();
            e.drain();
            state.ResumeTiming();
        }

        e.feedCycle();
    }

    state.counters["ns_per_sample_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SpectrumAddBufferCycle);

double threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

/** The longest time one cycle spends in the engine while the worker runs and the resolution changes every
    20 blocks, with blocks paced at about real time (argument 0: the same with the worker stopped, as a
    reference for what the machine adds): as wall time and as CPU time of the calling thread. The calling
    thread runs at real-time priority where the system allows it, as a host's audio thread does, so that
    the worker's passes do not preempt it (counter "realtime"). */
void BM_SpectrumCycleDuringResolutionSwitches (benchmark::State& state)
{
    PreparedEngine e (6);

    if (state.range (0) != 0)
        e.engine.startThread();

    sched_param realtime{};
    realtime.sched_priority = 50;
    const auto isRealtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &realtime) == 0;

    double longestUs = 0.0, longestCpuUs = 0.0;
    int blocks = 0;

    for (auto _ : state)
    {
        if (++blocks % 20 == 0)
            e.engine.requestedResolution = 6 + (blocks / 20) % 5;

        const auto startCpu = threadCpuMicroseconds();
        const auto start = std::chrono::steady_clock::now();
        e.feedCycle();
        const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        longestCpuUs = std::max (longestCpuUs, threadCpuMicroseconds() - startCpu);
        longestUs = std::max (longestUs, us);

        state.PauseTiming();
        juce::Thread::sleep (1);
        state.ResumeTiming();
    }

    sched_param normal{};
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &normal);

    e.engine.stopThread (500);
    state.counters["realtime"] = isRealtime ? 1 : 0;
    state.counters["longest_cycle_us"] = longestUs;
    state.counters["longest_cycle_cpu_us"] = longestCpuUs;
}
BENCHMARK (BM_SpectrumCycleDuringResolutionSwitches)->Arg (1)->Arg (0)->Iterations (2000);

void BM_RmsAddBuffer (benchmark::State& state)
{
    juce::QK_RmsProcessor rms;
    rms.prepareToPlay (sampleRate, blockSize, numChannels);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    fillNoise (block);

    for (auto _ : state)
    {
        if (rms.getNumReady() + blockSize >= rms.getRingSize())
        {
            state.PauseTiming();

            while (rms.readBuffer())
            {
            }

            state.ResumeTiming();
        }

        rms.addBuffer (block);
    }

    state.counters["ns_per_sample_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_RmsAddBuffer);
} // namespace
