#include "HostParameterIndex.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The wrapper gives each host parameter its own VST3 id.
using hostParameterIndex::snapshot;

enum TeardownOrder
{
    controllerFirst,
    disconnectedByTheController,
    componentFirst
};

/** The host's side of the edits the plug-in reports (begin, value, end), counted as they come, and those that
    begin after the host closed the count by terminating the controller. Called on the plug-in's message thread,
    whose id it notes; it tells a host that waits for a number of edits when that many have come. */
class EditTally : public qkhost::RawComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return count(); }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return count(); }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return count(); }

    /** Blocks until `wanted` edits have come, for at most timeoutMs; returns whether they have. Once per tally. */
    bool waitForEdits (int wanted, int timeoutMs)
    {
        editsWanted = wanted;
        return edits.load() >= wanted || enoughEdits.wait (timeoutMs);
    }

    std::atomic<int> edits{ 0 }, lateEdits{ 0 };
    std::atomic<bool> closed{ false };
    std::atomic<pid_t> reportingThread{ 0 };

private:
    Steinberg::tresult count()
    {
        reportingThread = (pid_t)::syscall (SYS_gettid);

        if (closed.load())
            ++lateEdits;
        else if (++edits == editsWanted.load())
            enoughEdits.signal();

        return Steinberg::kResultOk;
    }

    std::atomic<int> editsWanted{ std::numeric_limits<int>::max() };
    juce::WaitableEvent enoughEdits;
};

/** Stops one thread of the process wherever it happens to be, as a loaded machine's scheduler does, until the
    host says go on or a short while has passed: a signal whose handler sleeps in short naps, looking at a
    lock-free flag between them, and posts a semaphore once it holds the thread (both safe in a handler). The
    plug-in may hold a lock the host then waits for, hence the limit. */
class ThreadHold
{
public:
    ThreadHold()
    {
        struct sigaction action
        {
        };
        action.sa_handler = hold;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sem_init (&held, 0, 0);
        ::sigaction (SIGUSR1, &action, &previous);
    }

    ~ThreadHold()
    {
        ::sigaction (SIGUSR1, &previous, nullptr);
        ::sem_destroy (&held);
    }

    /** Stops the thread and returns once it is held (false if it was not within 5 s). */
    bool stop (pid_t thread)
    {
        while (::sem_trywait (&held) == 0)
        {
        }

        goOn = false;
        ::syscall (SYS_tgkill, ::getpid(), thread, SIGUSR1);

        timespec deadline{};
        ::clock_gettime (CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += 5;
        int result = 0;

        while ((result = ::sem_clockwait (&held, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR)
        {
        }

        return result == 0;
    }

    void release() { goOn = true; }

private:
    static double seconds()
    {
        timespec now{};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    static void hold (int)
    {
        const auto savedErrno = errno;
        const auto until = seconds() + 0.02;
        ::sem_post (&held);

        while (!goOn.load() && seconds() < until)
        {
            const timespec nap{ 0, 50000 };
            ::nanosleep (&nap, nullptr);
        }

        errno = savedErrno;
    }

    static inline sem_t held{};
    static inline std::atomic<bool> goOn{ false };
    struct sigaction previous
    {
    };
};

int roundsToRun()
{
    if (const auto* rounds = std::getenv ("QK_TEARDOWN_ROUNDS"))
        return juce::jmax (1, juce::String (rounds).getIntValue());

    return 1000;
}
/** Rounds of a conformance suite's teardown. Each creates a fresh instance, writes every parameter through
    process (SNAPSHOT among them) and tears the instance down at once, on the host's thread, in the orders given
    in turn. The plug-in's message thread then hands the values over and recalls the snapshot the host chose,
    reporting every value it changes to the host, value and gesture. On a loaded machine that thread can stop
    anywhere in a report while the host terminates and releases the controller; here the host stops it itself,
    at a different point of the recall each round, and tears down meanwhile. Nothing may reach the controller
    once its terminate has returned, and nothing may run on a terminated or released one: the second is a
    crash, or what AddressSanitizer reports. */
void tearDownWhileReporting (std::initializer_list<TeardownOrder> orders, int rounds)
{
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);

    qkhost::RawHostContext host;
    auto* hostContext = &host;
    juce::Random random (2);
    ThreadHold threadHold;
    const std::vector<TeardownOrder> turns (orders);

    for (int round = 0; round < rounds; ++round)
    {
        EditTally tally;
        qkhost::RawVst3Instance instance (module, hostContext);
        ASSERT_TRUE (instance.ready) << "round " << round;
        instance.controller->setComponentHandler (&tally);
        ASSERT_TRUE (instance.startProcessing (48000.0, 64)) << "round " << round;

        // Values away from the defaults for the first snapshot, and the second snapshot chosen, in one block:
        // the second holds the defaults, so its recall changes (and reports) nearly every value.
        qkhost::RawParameterChanges changes;

        for (int index = 0; index < snapshot; ++index)
            changes.add (instance.parameterId (index), 0.05 + 0.9 * random.nextDouble());

        changes.add (instance.parameterId (snapshot), 1.0 / 31.0);
        ASSERT_EQ (instance.processSilence (64, &changes), Steinberg::kResultOk);
        instance.stopProcessing();

        const auto order = turns[(size_t) round % turns.size()];

        if (order != disconnectedByTheController)
            instance.disconnect();

        // The recall reports dozens of edits: the message thread is stopped once a number of them between
        // one and 40 has arrived, with the rest still to come.
        const auto stopAfter = 1 + random.nextInt (40);
        ASSERT_TRUE (tally.waitForEdits (stopAfter, 10000)) << "round " << round << ": the recall never reported its values";
        ASSERT_TRUE (threadHold.stop (tally.reportingThread.load())) << "round " << round;

        if (order == componentFirst)
        {
            // The processor then goes with the controller's terminate, on the host's thread.
            instance.releaseComponent();
            instance.terminateController (false);
            tally.closed = true;
            threadHold.release();
        }
        else
        {
            instance.terminateController (false);
            tally.closed = true;
            threadHold.release();
            instance.releaseComponent();
        }

        EXPECT_EQ (tally.lateEdits.load(), 0) << "round " << round << ": edits reached a terminated controller";
    }
}
} // namespace

// Controller first, as a conformance suite and most hosts tear down: taking turns at disconnecting first
// (the message thread then waits for nothing of the host's) and leaving the disconnect to the controller's
// terminate (which then waits for the message thread once the controller has let go of the processor).
TEST (HostTeardown, InstancesTornDownWhileTheirMessageThreadReportsStayClean)
{
    tearDownWhileReporting ({ controllerFirst, disconnectedByTheController }, roundsToRun());
}

// Component first: releasing it waits for the message thread, so by the controller's terminate the recall is
// over, but the processor then goes with that terminate, on the host's thread.
TEST (HostTeardown, AProcessorThatGoesWithItsControllerLeavesNothingBehind)
{
    tearDownWhileReporting ({ componentFirst }, juce::jmax (1, roundsToRun() / 10));
}
