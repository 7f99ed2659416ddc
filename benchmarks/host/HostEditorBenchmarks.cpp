#include <benchmark/benchmark.h>

#include "host/PluginHost.h"
#include "support/ExposeProbe.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

namespace
{
/** The bundle to load: this build's, or the one QK_HOST_BENCH_BUNDLE names (to compare two builds). */
juce::String bundlePath()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("QK_HOST_BENCH_BUNDLE", {});
    return chosen.isNotEmpty() ? chosen : juce::String (QK_VST3_BUNDLE);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

void runHostLoop (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Plays white noise through the plug-in in real time on a thread of its own, as a host's audio thread
    does, until destroyed. */
class NoisePlayer
{
public:
    explicit NoisePlayer (juce::AudioPluginInstance& p)
        : plugin (p), thread ([this]
                              { play(); })
    {
    }

    ~NoisePlayer()
    {
        stop = true;
        thread.join();
    }

private:
    void play()
    {
        constexpr int blockSize = qkhost::PluginHost::blockSize;
        const auto blockMs = 1000.0 * blockSize / qkhost::PluginHost::sampleRate;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (!stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

            plugin.processBlock (buffer, midi);
            next += blockMs;

            if (const auto wait = next - juce::Time::getMillisecondCounterHiRes(); wait > 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds ((long long) (wait * 1000.0)));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop{ false };
    std::thread thread;
};

/** The host's GUI thread while the built bundle's editor is open in a window for 10 s with noise playing:
    everything shown at scale 1.5 (double view, snapshot bar, large analyser, hints), the analyser on for
    the first 10 s, then off for the next 10 s. Counters: the GUI thread's CPU time in percent of the wall
    time of each phase. Run it on an X screen of its own (xvfb-run -a). */
void BM_HostEditorGuiThreadShare (benchmark::State& state)
{
    qkhost::ignoreXErrorsAsAHostDoes();
    qkhost::PluginHost host (bundlePath());

    if (!host || !qkhost::applySettings (*host.operator->(), { { "SCALE FACTOR", 1.5 }, { "DOUBLE WINDOW", true }, { "SNAPSHOT VISIBLE", true }, { "ANALYSER HEIGHT", 2 }, { "HINTS VISIBLE", true }, { "ANALYSER ON/OFF", true } }))
    {
        state.SkipWithError ("the bundle does not load or its settings are not as named");
        return;
    }

    runHostLoop (100);
    std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditorIfNeeded());

    if (editor == nullptr)
    {
        state.SkipWithError ("no editor");
        return;
    }

    editor->addToDesktop (0);
    editor->setVisible (true);
    double onShare = 0.0, offShare = 0.0;

    for (auto _ : state)
    {
        NoisePlayer noise (*host.operator->());

        const auto measure = [] (double& share)
        {
            runHostLoop (1000.0); // settles after the change
            const auto cpu = threadCpuMs();
            const auto wall = juce::Time::getMillisecondCounterHiRes();
            runHostLoop (10000.0);
            share = 100.0 * (threadCpuMs() - cpu) / (juce::Time::getMillisecondCounterHiRes() - wall);
        };

        measure (onShare);
        qkhost::applySettings (*host.operator->(), { { "ANALYSER ON/OFF", false } });
        measure (offShare);
    }

    state.counters["gui_cpu_pct_analyser_on"] = onShare;
    state.counters["gui_cpu_pct_analyser_off"] = offShare;
    state.SetLabel (std::to_string (editor->getWidth()) + " x " + std::to_string (editor->getHeight()) + " (analyser on)");
    editor.reset();
    runHostLoop (50);
}
BENCHMARK (BM_HostEditorGuiThreadShare)->Iterations (1)->Unit (benchmark::kSecond);

/** 1000 times: another window covers the built bundle's editor (scale 1.5, single view, analyser off, the
    transport stopped) and goes away; the time until the screen shows the editor painted again, with the
    host's message loop running and the pointer still. Counters: requests painted within 20 ms, within 2 s,
    the slowest and the 99th percentile in ms. Run it on an X screen of its own (xvfb-run -a). */
void BM_HostEditorExposeRepaint (benchmark::State& state)
{
    qkhost::ignoreXErrorsAsAHostDoes();
    qkhost::PluginHost host (bundlePath());

    // The blank reference plug-in has no settings: its window is always 1998 x 333.
    const auto isBlankReference = host && host->getName() == "QK Blank";

    if (!host || !(isBlankReference || qkhost::applySettings (*host.operator->(), { { "SCALE FACTOR", 1.5 }, { "ANALYSER ON/OFF", false } })))
    {
        state.SkipWithError ("the bundle does not load or its settings are not as named");
        return;
    }

    runHostLoop (100);
    std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditorIfNeeded());

    if (editor == nullptr)
    {
        state.SkipWithError ("no editor");
        return;
    }

    editor->addToDesktop (0);
    editor->setVisible (true);
    runHostLoop (500);

    qktest::ExposeProbe probe ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());

    if (!probe.isValid())
    {
        state.SkipWithError ("no window to probe");
        return;
    }

    std::vector<double> times;

    for (auto _ : state)
    {
        for (int request = 0; request < 1000; ++request)
        {
            if (!probe.cover())
            {
                state.SkipWithError ("the covering window never showed");
                return;
            }

            const auto ms = probe.uncoverAndTimeRepaint ([]
                                                         { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); },
                                                         2000.0);
            times.push_back (ms < 0.0 ? 1.0e9 : ms);
        }
    }

    std::sort (times.begin(), times.end());
    const auto within = [&times] (double limit)
    { return (double) std::count_if (times.begin(), times.end(), [limit] (double t)
                                     { return t <= limit; }); };

    state.counters["requests"] = (double) times.size();
    state.counters["within_20ms"] = within (20.0);
    state.counters["within_2s"] = within (2000.0);
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["max_ms"] = times.back() >= 1.0e9 ? -1.0 : times.back();
    state.SetLabel (std::to_string (editor->getWidth()) + " x " + std::to_string (editor->getHeight()));
    editor.reset();
    runHostLoop (50);
}
BENCHMARK (BM_HostEditorExposeRepaint)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace

int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/qk-host-bench-home-XXXXXX";

    if (auto* home = ::mkdtemp (homeTemplate))
        ::setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    juce::File (homeTemplate).deleteRecursively();
    return 0;
}
