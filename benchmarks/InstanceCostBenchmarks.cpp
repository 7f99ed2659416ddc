#include <benchmark/benchmark.h>

#include "plugin/Main.h"

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own dispatcher: the product is built without modal loops, so runDispatchLoopUntil is not there.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Bytes the heap hands out now, over every arena, large mapped blocks included. */
double heapInUse()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** What creating and preparing one more instance costs the heap, with one instance already made (so that
    process-wide parts, the device registry and its thread, the FFT planner, are in place already). The
    analyser counters add the spectrum worker: switched on and run at 2048 points, then switched to 8192. */
void BM_InstanceHeap (benchmark::State& state)
{
    double instanceBytes = 0.0, analyserBytes = 0.0, largestSizeBytes = 0.0;

    for (auto _ : state)
    {
        auto first = std::make_unique<ZVEqPluginInstance>();
        first->prepareToPlay (sampleRate, blockSize);

        const auto before = heapInUse();
        auto second = std::make_unique<ZVEqPluginInstance>();
        second->prepareToPlay (sampleRate, blockSize);
        instanceBytes = heapInUse() - before;

        // The analyser switched on without an editor: the worker's buffers at the default size, then at the
        // largest one, each once the worker has taken the request.
        auto& engine = second->fftProcessor;
        engine.isActive = true;
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::MidiBuffer midi;

        const auto runAt = [&] (int resolution)
        {
            engine.requestedResolution = resolution;

            for (int i = 0; i < 40 || engine.getCurrentFftSize() != (1 << (resolution + 3)); ++i)
            {
                second->processBlock (block, midi);

                while (engine.processPendingHop())
                {
                }
            }
        };

        runAt (juce::fft2048);
        analyserBytes = heapInUse() - before;
        runAt (juce::fft8192);
        largestSizeBytes = heapInUse() - before;

        second.reset();
        first.reset();
    }

    state.counters["instance_bytes"] = instanceBytes;
    state.counters["with_analyser_2048_bytes"] = analyserBytes;
    state.counters["with_analyser_8192_bytes"] = largestSizeBytes;
}
BENCHMARK (BM_InstanceHeap)->Iterations (1)->Unit (benchmark::kMillisecond);

//==============================================================================
double cpuSeconds (clockid_t clock)
{
    timespec t{};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** What each kind of thread of this process has done so far, summed by thread name: how often it woke up
    (context switches, voluntary and forced) and how long it ran (nanoseconds, from the scheduler). */
struct ThreadActivity
{
    long wakeUps = 0;
    double cpuNanoseconds = 0.0;
};

std::map<std::string, ThreadActivity> activityByThreadName()
{
    std::map<std::string, ThreadActivity> result;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        auto& activity = result[task.getChildFile ("comm").loadFileAsString().trim().toStdString()];

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches") || line.startsWith ("nonvoluntary_ctxt_switches"))
                activity.wakeUps += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        activity.cpuNanoseconds += task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    }

    return result;
}

/** Runs this (the message) thread's loop as a host's message thread does: it sleeps until a message or
    an event arrives. A timer wakes it at the end. */
void runMessageLoopFor (int milliseconds)
{
    struct End : juce::Timer
    {
        void timerCallback() override
        {
            done = true;
            stopTimer();
        }

        bool done = false;
    } end;

    end.startTimer (milliseconds);

    while (!end.done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Instances made, prepared at 48 kHz/512 and left idle, without an editor, the transport stopped, while
    the message loop runs for 10 s (QK_IDLE_BENCH_MS in the environment sets another period: scripts/test,
    which only sees that the benchmarks work, runs it for one second). Argument 0: no instance, the same
    process otherwise. Argument 1: an audio thread calls processBlock with silence for every instance at the
    pace of real time, as hosts do with the transport stopped; its own CPU time is left out. Counters: the CPU
    share of one core of all other threads, and for each kind of thread its wake-ups per second and its CPU
    share of one core. */
void BM_IdleInstances (benchmark::State& state)
{
    const auto numInstances = (int) state.range (0);
    const auto withAudioThread = state.range (1) != 0;
    const auto measuredMs = juce::jmax (100, juce::SystemStats::getEnvironmentVariable ("QK_IDLE_BENCH_MS", "10000").getIntValue());

    std::vector<std::unique_ptr<ZVEqPluginInstance>> instances;

    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (std::make_unique<ZVEqPluginInstance>());
        instances.back()->prepareToPlay (sampleRate, blockSize);
    }

    std::atomic<bool> stopAudio{ false };
    std::atomic<double> audioCpu{ 0.0 };
    std::unique_ptr<std::thread> audio;

    if (withAudioThread)
        audio = std::make_unique<std::thread> ([&]
                                               {
            pthread_setname_np (pthread_self(), "audio");
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            const auto period = std::chrono::duration<double> (blockSize / sampleRate);
            auto next = std::chrono::steady_clock::now();

            while (! stopAudio)
            {
                for (auto& instance : instances)
                {
                    block.clear();
                    instance->processBlock (block, midi);
                }

                audioCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            } });

    // Let start-up work settle (the first connection ticks, factory presets) before measuring.
    runMessageLoopFor (1500);

    double cpuShare = 0.0;
    std::map<std::string, double> threadCounters;

    for (auto _ : state)
    {
        const auto before = activityByThreadName();
        const auto audioBefore = audioCpu.load();
        const auto cpuBefore = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const auto wallBefore = std::chrono::steady_clock::now();

        runMessageLoopFor (measuredMs);

        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
        const auto cpu = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - (audioCpu.load() - audioBefore);
        cpuShare = 100.0 * cpu / wall;

        for (const auto& [name, activity] : activityByThreadName())
        {
            const auto it = before.find (name);
            const auto earlier = it != before.end() ? it->second : ThreadActivity{};

            if (activity.wakeUps > earlier.wakeUps)
                threadCounters["wakes/s " + name] = (double) (activity.wakeUps - earlier.wakeUps) / wall;

            if (activity.cpuNanoseconds > earlier.cpuNanoseconds && name != "audio")
                threadCounters["cpu_pct " + name] = 1.0e-7 * (activity.cpuNanoseconds - earlier.cpuNanoseconds) / wall;
        }
    }

    stopAudio = true;

    if (audio != nullptr)
        audio->join();

    instances.clear();

    state.counters["cpu_pct_of_core"] = cpuShare;

    for (const auto& [name, value] : threadCounters)
        state.counters[name] = value;
}
BENCHMARK (BM_IdleInstances)->Args ({ 0, 0 })->Args ({ 64, 0 })->Args ({ 0, 1 })->Args ({ 64, 1 })->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
/** The message thread taking analyser frames while the worker transforms back-to-back at 8192 points:
    how long one take lasts at most, and on average (a take never waits for a pass to end). */
void BM_FrameHandOverWhileTheWorkerRuns (benchmark::State& state)
{
    juce::QK_FFT_Processor engine;
    engine.createStream();
    engine.createStream();
    engine.prepareToPlay (sampleRate, blockSize, 2);
    engine.isActive = true;
    engine.requestedResolution = juce::fft8192;

    std::atomic<bool> stop{ false };
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::Random random (7);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);

        // Four times real time keeps the worker busy most of the time.
        while (! stop)
        {
            engine.addBuffer (block);
            engine.addBuffer (block);
            std::this_thread::sleep_for (std::chrono::microseconds (2600));
        } });

    engine.startThread();

    std::vector<float> input (4096), output (4096);
    float* destinations[] = { input.data(), output.data() };
    double longestUs = 0.0;
    long frames = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frames += engine.takeNewFrame (destinations, 2, 4096) > 0 ? 1 : 0;
        longestUs = std::max (longestUs, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());

        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::microseconds (500));
        state.ResumeTiming();
    }

    stop = true;
    audio.join();
    engine.stopThread (500);

    state.counters["longest_take_us"] = longestUs;
    state.counters["frames"] = (double) frames;
}
BENCHMARK (BM_FrameHandOverWhileTheWorkerRuns)->Iterations (4000)->Unit (benchmark::kMicrosecond);
} // namespace
