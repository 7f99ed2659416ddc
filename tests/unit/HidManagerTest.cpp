/*
 * Tests a HID manager that runs on its own thread over a simulated bus of units, and also covers
 * the report-descriptor parser, the platform backend's start and stop, and a stress run of attach,
 * open and detach cycles. Each fixture test attaches units to a shared bus and builds a
 * SimulatedHidManager over it. It waits for the manager's thread to list the devices, then drives
 * one device by changing its state under the manager's lock. Outcomes are read from a
 * RecordingHidListener and from the unit's own counters. Waits poll with pumpUntil or waitFor, and
 * short sleeps then give late or duplicate notices time to arrive before counts are checked.
 */
#include <gtest/gtest.h>

#include "support/HidTestSupport.h"
#include "support/MessagePump.h"

using namespace qktest;

namespace
{
struct HidFixture : ::testing::Test
{
    // Outlives every manager of a test: a manager tells the listeners of its open devices when it stops.
    RecordingHidListener listener;
    // Held by a shared pointer so the test and every manager built over it see the same units,
    // whether they are attached before or after the manager starts.
    std::shared_ptr<juce::SimulatedHidBus> bus = std::make_shared<juce::SimulatedHidBus>();

    // Returns the unit so the test can detach it or change how it answers. The serial defaults to
    // 12345 when none is given.
    std::shared_ptr<ZVEqSimulatedUnit> attachUnit (juce::uint32 serial = 12345)
    {
        auto unit = std::make_shared<ZVEqSimulatedUnit> (serial);
        bus->attach (unit);
        return unit;
    }

    /** Adds the listener and requests the open, as a registry does. */
    static void openWith (SimulatedHidManager& manager, juce::HidDevice& device, RecordingHidListener& listener)
    {
        // The listener is added and the request set under the manager's lock, so a manager pass
        // that takes this lock sees both together and never sees the request without the listener.
        const juce::ScopedLock sl (manager.getLock());
        device.addListener (&listener);
        // This only records the request: the manager's thread does the open later, which is why
        // each caller then waits for the opened notice.
        device.state = juce::HidDevice::openRequested;
    }
};
} // namespace

TEST_F (HidFixture, TwoUnitsAttachedTogetherGiveOneNoticeAndTwoDevices)
{
    // Both are on the bus when the manager starts: its first pass finds them together, whatever the load.
    attachUnit (1);
    attachUnit (2);
    SimulatedHidManager manager (bus);

    ASSERT_TRUE (pumpUntil ([&]
                            { return manager.notices.load() > 0; }));
    // Extra pumping after the first notice gives a second notice time to show up, so the count of
    // 1 is meaningful.
    pumpMessages (250);

    EXPECT_EQ (manager.notices.load(), 1);
    ASSERT_EQ (manager.getDevices().size(), 2);

    for (auto* device : manager.getDevices())
    {
        // A listed device that was never opened stays closed and reads serialNumber -1, but its
        // input report size of 64 is already known.
        EXPECT_EQ (device->getState(), juce::HidDevice::closed);
        EXPECT_EQ (device->serialNumber.load(), -1);
        EXPECT_EQ (device->maxInputReportSize, 64);
    }
}

TEST_F (HidFixture, OpenDeviceDeliversReportsAndRemovalTellsFalseOnce)
{
    SimulatedHidManager manager (bus);
    auto unit = attachUnit();
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().size() == 1; }));

    auto device = manager.getDevice (0);
    openWith (manager, *device, listener);

    // Waiting for three reports rather than one shows that reports keep flowing after the open.
    ASSERT_TRUE (waitFor ([&]
                          { return listener.reports.load() >= 3; }));
    EXPECT_EQ (device->getState(), juce::HidDevice::open);
    EXPECT_EQ (listener.opened.load(), 1);
    EXPECT_EQ (listener.lastLength.load(), 64);

    bus->detach (unit);
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().isEmpty(); }));
    // The pause lets a duplicate closed notice arrive if one were coming, so the check below
    // really means once.
    juce::Thread::sleep (50);

    EXPECT_EQ (listener.closed.load(), 1);
    // The test's shared pointer keeps the removed device object alive, so it can still be asked
    // whether it is attached.
    EXPECT_FALSE (device->isAttached());
    EXPECT_FALSE (unit->isOpen());
}

TEST_F (HidFixture, CloseRequestTellsListenersBeforeTheDeviceCloses)
{
    SimulatedHidManager manager (bus);
    auto unit = attachUnit();
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().size() == 1; }));

    auto device = manager.getDevice (0);
    bool wasStillListenerAndOpen = false;
    // This runs inside the disconnect notice and records, at that moment, whether the listener is
    // still registered and the unit still open.
    listener.onConnection = [&] (bool connected)
    {
        if (!connected)
            wasStillListenerAndOpen = device->listeners.contains (&listener) && unit->isOpen();
    };

    openWith (manager, *device, listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.opened.load() == 1; }));

    {
        const juce::ScopedLock sl (manager.getLock());
        // The close request goes under the same lock as the open request.
        device->state = juce::HidDevice::closeRequested;
    }

    ASSERT_TRUE (waitFor ([&]
                          { return device->getState() == juce::HidDevice::closed; }));
    EXPECT_EQ (listener.closed.load(), 1);
    EXPECT_TRUE (wasStillListenerAndOpen);
    EXPECT_FALSE (unit->isOpen());
}

TEST_F (HidFixture, OnlyPositiveReplyLengthsAreSent)
{
    struct Case
    {
        int replyLength;
        bool sent;
    };

    // A reply length of -1 or 0 sends nothing and 64 sends a reply. Each case builds its own
    // listener, manager and unit.
    for (auto c : { Case{ -1, false }, Case{ 0, false }, Case{ 64, true } })
    {
        // Declared before the manager, so it is destroyed after it, as the fixture's listener is.
        RecordingHidListener answering;
        SimulatedHidManager manager (bus);
        auto unit = attachUnit();
        ASSERT_TRUE (waitFor ([&]
                              { return manager.getDevices().size() == 1; }));

        // Set before the open so the replies to the very first reports already use this length.
        answering.answerLength = c.replyLength;
        openWith (manager, *manager.getDevice (0), answering);

        ASSERT_TRUE (waitFor ([&]
                              { return answering.reports.load() >= 3; }));
        EXPECT_EQ (unit->getNumReceived() > 0, c.sent) << "reply length " << c.replyLength;

        if (c.sent)
        {
            EXPECT_EQ (unit->getReceived().front().data.size(), 64u);
        }

        // The bus belongs to the fixture and is reused by the next case's manager, so without
        // clearing it that manager would list two units.
        bus->detachAll();
    }
}

TEST_F (HidFixture, DevicesAndReportsOfAnotherSizeNeverReachAListener)
{
    SimulatedHidManager manager (bus);

    // Same ids, other report sizes: another product of the vendor.
    auto foreign = std::make_shared<ZVEqSimulatedUnit>();
    foreign->setReportSizes (32, 64);
    bus->attach (foreign);

    auto wrongLength = attachUnit();
    // Same kind of unit as the default, but it sends 63-byte reports. It is listed and opens, yet
    // its reports must be dropped.
    wrongLength->setSentReportLength (63);

    ASSERT_TRUE (pumpUntil ([&]
                            { return manager.notices.load() > 0; }));
    // Only one device is listed: the unit with the other report sizes is left out when devices are
    // listed, not just when they are opened.
    ASSERT_EQ (manager.getDevices().size(), 1);

    openWith (manager, *manager.getDevice (0), listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.opened.load() == 1; }));
    // Five reports sent with none delivered shows that they were dropped, not merely late.
    ASSERT_TRUE (waitFor ([&]
                          { return wrongLength->getNumReportsSent() >= 5; }));

    EXPECT_EQ (listener.reports.load(), 0);
    EXPECT_EQ (foreign->getNumOpenAttempts(), 0);

    // Once the unit sends full-length reports, they reach the same listener, so the earlier zero
    // count came from the length alone.
    wrongLength->setSentReportLength (64);
    EXPECT_TRUE (waitFor ([&]
                          { return listener.reports.load() > 0; }));
}

TEST_F (HidFixture, ADeviceWithoutPermissionIsRetriedAboutOnceASecond)
{
    SimulatedHidManager manager (bus);
    auto unit = attachUnit();
    unit->setOpenResult (juce::HidBackend::OpenResult::accessDenied);
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().size() == 1; }));

    auto device = manager.getDevice (0);
    // Taken before the request, so the elapsed time covers every attempt. For example, 1600 ms
    // elapsed allows at most 1 + 1 = 2 attempts.
    const auto requested = juce::Time::getMillisecondCounter();
    openWith (manager, *device, listener);

    // Counted against the time that really passed, which a busy machine may stretch well past the sleep.
    ASSERT_TRUE (waitFor ([&]
                          { return unit->getNumOpenAttempts() >= 1; }));
    juce::Thread::sleep (1500);
    const auto attempts = unit->getNumOpenAttempts();
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - requested);
    EXPECT_LE (attempts, 1 + elapsed / 1000) << elapsed << " ms";
    // A denied open leaves the request standing instead of closing the device, which is what lets
    // the later open succeed without a new request.
    EXPECT_EQ (device->getState(), juce::HidDevice::openRequested);
    EXPECT_EQ (listener.opened.load(), 0);

    // The request stands: once the user may open it, it opens.
    unit->setOpenResult (juce::HidBackend::OpenResult::opened);
    EXPECT_TRUE (waitFor ([&]
                          { return listener.opened.load() == 1; }));
}

TEST_F (HidFixture, ReattachedUnitIsANewDevice)
{
    SimulatedHidManager manager (bus);
    auto unit = attachUnit();
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().size() == 1; }));
    auto first = manager.getDevice (0);

    bus->detach (unit);
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().isEmpty(); }));
    bus->attach (unit);
    ASSERT_TRUE (waitFor ([&]
                          { return manager.getDevices().size() == 1; }));

    // The test still holds the first device, so its address cannot be reused, and comparing raw
    // pointers is enough to prove a new object.
    EXPECT_NE (manager.getDevice (0).get(), first.get());
}

// In the numbered table, each expected size is one byte more than its largest report, giving 9 for
// input and 3 for output. The truncated table yields -1 for both sizes.
TEST (HidReportDescriptor, SizesOfTheLargestReports)
{
    // Vendor page, 64-byte input and output reports without numbers.
    const juce::uint8 unitLike[] = { 0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xc0 };
    // Two numbered input reports (3 and 8 bytes), one output report of 2 bytes; a push/pop pair.
    const juce::uint8 numbered[] = { 0x85, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xa4, 0x85, 0x02, 0x95, 0x08, 0x81, 0x02, 0xb4, 0x95, 0x02, 0x91, 0x02 };
    const juce::uint8 truncated[] = { 0x75, 0x08, 0x96, 0x40 };

    struct Case
    {
        const juce::uint8* data;
        size_t size;
        int input, output;
    };

    for (auto c : { Case{ unitLike, sizeof (unitLike), 64, 64 },
                    Case{ numbered, sizeof (numbered), 9, 3 },
                    Case{ truncated, sizeof (truncated), -1, -1 } })
    {
        const auto sizes = juce::HidReportDescriptor::parseReportSizes (c.data, c.size);
        EXPECT_EQ (sizes.input, c.input);
        EXPECT_EQ (sizes.output, c.output);
    }
}

TEST (HidrawBackend, StartsFindsNoUnitAndStops)
{
    struct PlatformManager : juce::HidManager
    {
        PlatformManager()
            : juce::HidManager ("hidraw test")
        {
            // The io object is set up before startThread so the thread finds it in place.
            io = std::make_unique<juce::HidIO> (*this, (juce::uint16) 0x04d8, (juce::uint16) 0xf080);
            startThread();
        }

        // The thread is stopped in the derived destructor, before this object's members are torn
        // down beneath a thread that is still running.
        ~PlatformManager() override { stopHidThread(); }
    };

    auto manager = std::make_unique<PlatformManager>();
    ASSERT_TRUE (waitFor ([&]
                          { return manager->io->running.load(); }));
    juce::Thread::sleep (100);

    EXPECT_TRUE (manager->getDevices().isEmpty());
    EXPECT_TRUE (manager->isThreadRunning());

    // The destructor calls stopHidThread again, so a second call on a stopped manager has to be
    // harmless.
    manager->stopHidThread();
    EXPECT_FALSE (manager->isThreadRunning());
    EXPECT_FALSE (manager->io->running.load());
}

TEST (HidManagerThreads, AttachOpenDetachCyclesRunClean)
{
    RecordingHidListener listener;
    auto bus = std::make_shared<juce::SimulatedHidBus>();
    auto manager = std::make_unique<SimulatedHidManager> (bus);
    // Every opened unit gets 64-byte replies, which are what the even cycles wait for.
    listener.answerLength = 64;

    for (int cycle = 0; cycle < 200; ++cycle)
    {
        auto unit = std::make_shared<ZVEqSimulatedUnit> ((juce::uint32) cycle);
        // A 2 ms report period keeps reports arriving while the unit is opened and detached.
        unit->setReportPeriodMs (2);
        bus->attach (unit);

        ASSERT_TRUE (waitFor ([&]
                              { return manager->getDevices().size() == 1; }));
        auto device = manager->getDevice (0);

        {
            const juce::ScopedLock sl (manager->getLock());
            device->addListener (&listener);
            device->state = juce::HidDevice::openRequested;
        }

        // Even cycles wait up to 500 ms for a reply to reach the unit. Odd cycles detach at once,
        // often before the open has happened. The wait's result is ignored because a slow open is
        // not a failure here.
        if (cycle % 2 == 0)
            waitFor ([&]
                     { return unit->getNumReceived() > 0; },
                     500);

        bus->detach (unit);
        ASSERT_TRUE (waitFor ([&]
                              { return manager->getDevices().isEmpty(); }));
    }

    // Every opening is closed again; a unit pulled out before it opened is reported gone as well.
    EXPECT_GE (listener.closed.load(), listener.opened.load());
    // At most one closed notice per cycle, 200 in all.
    EXPECT_LE (listener.closed.load(), 200);

    auto* thread = static_cast<juce::Thread*> (manager.get());
    EXPECT_TRUE (thread->isThreadRunning());
    // Stopped explicitly so the thread state can be checked before reset destroys the manager.
    manager->stopHidThread();
    EXPECT_FALSE (thread->isThreadRunning());
    manager.reset();
}
