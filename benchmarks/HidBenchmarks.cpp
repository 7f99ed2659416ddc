/*
 * Measures how much of one core the HID thread uses over 500 ms sleeps, first with no device and
 * then with one simulated unit reporting every 20 ms. The manager subclass opens a HID I/O object
 * on a simulated bus, starts its thread, and reads that thread's own CPU clock. The benchmark
 * samples this clock before and after each sleep and divides by wall time. With argument 1 it
 * attaches the unit, waits until the unit shows up as a device, and then adds a listener and
 * requests the open under the manager's lock.
 */
#include <benchmark/benchmark.h>

#include "doubles/SimulatedUnit.h"

#include <pthread.h>
#include <time.h>

namespace
{
class BenchHidManager : public juce::HidManager
{
public:
    explicit BenchHidManager (std::shared_ptr<juce::SimulatedHidBus> bus)
        : juce::HidManager ("bench HID thread")
    {
        io = std::make_unique<juce::HidIO> (*this, (juce::uint16) 0x04d8, (juce::uint16) 0xf080, bus->createBackend());
        startThread();
    }

    ~BenchHidManager() override { stopHidThread(); }

    /** CPU seconds the HID thread has used so far. */
    double threadCpuSeconds()
    {
        clockid_t clock{};

        // If the thread's clock cannot be had, this reads zero, so the share computed from it is
        // zero.
        if (pthread_getcpuclockid ((pthread_t) getThreadId(), &clock) != 0)
            return 0.0;

        timespec ts{};
        clock_gettime (clock, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }
};

/** Answers every report with a keep-alive, as an idle bridge does at most. */
struct KeepAliveListener : juce::HidDevice::Listener
{
    void hidDeviceReceiveCallback (char*, int, char*& reply, int& replyLength) override
    {
        // Every reply is 64 zero bytes, whatever the report held.
        std::memset (reply, 0, 64);
        replyLength = 64;
    }
};

/** The HID thread's share of one core over each 500 ms iteration: idle, then with one unit reporting
    every 20 ms and answered on every report. */
void BM_HidThreadCpuShare (benchmark::State& state)
{
    auto bus = std::make_shared<juce::SimulatedHidBus>();
    BenchHidManager manager (bus);
    KeepAliveListener listener;
    std::shared_ptr<ZVEqSimulatedUnit> unit;

    if (state.range (0) == 1)
    {
        unit = std::make_shared<ZVEqSimulatedUnit>();
        unit->setReportPeriodMs (20);
        bus->attach (unit);

        // Polls every 5 ms, because the device only appears once the HID thread has found the
        // unit, and getDevices()[0] below needs it.
        while (manager.getDevices().isEmpty())
            juce::Thread::sleep (5);

        auto device = manager.getDevices()[0];
        const juce::ScopedLock sl (manager.getLock());
        device->addListener (&listener);
        device->state = juce::HidDevice::openRequested;
    }

    // Gives the open and the first reports 100 ms to settle before anything is measured.
    juce::Thread::sleep (100);
    double share = 0.0;

    for (auto _ : state)
    {
        const auto cpuBefore = manager.threadCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (500);
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 0.001;
        // For example, 0.05 s of thread CPU over 0.5 s of wall time gives 0.1 of a core.
        share = (manager.threadCpuSeconds() - cpuBefore) / wall;
        state.SetIterationTime (wall);
    }

    state.counters["cpu_share_of_one_core"] = share;

    if (unit != nullptr)
        state.counters["reports_answered"] = unit->getNumReceived();

    // The listener is declared after the manager, so it is destroyed before the manager's
    // destructor runs; stopping the thread here keeps it from calling a destroyed listener.
    manager.stopHidThread();
}

BENCHMARK (BM_HidThreadCpuShare)->Arg (0)->Arg (1)->Iterations (2)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
