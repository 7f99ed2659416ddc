#include "support/HidRegistryFixture.h"

#include <algorithm>
#include <thread>

using namespace ParamData;
using namespace qktest;

namespace
{
struct BridgeFixture : HidRegistryFixture
{
    /** An instance whose own connection timer stays out of the way. */
    std::unique_ptr<ZVEqPluginInstance> makeInstance (int busCount = 2)
    {
        auto p = std::make_unique<ZVEqPluginInstance>();
        p->paramsManager->setNonAutomatableParamValue (nullptr, SHOULD_BE_CONNECTED, false);
        withBusCount (*p, busCount);
        return p;
    }
};

bool isKeepAlive (const std::vector<juce::uint8>& frame)
{
    return std::all_of (frame.begin(), frame.end(), [] (juce::uint8 b)
                        { return b == 0; });
}

/** Waits until the last frame the unit received is a keep-alive: the bridge has sent what it had to send
    and heard the echo, so nothing built before this point is still on its way. */
::testing::AssertionResult untilIdle (const ZVEqSimulatedUnit& unit)
{
    return pumpUntil ([&]
                      {
                          const auto received = unit.getReceived();
                          return !received.empty() && isKeepAlive (received.back().data); },
                      "a keep-alive after the last settings frame");
}

/** Counts what its unit tells it. */
struct CountingStereoBridge : ZVEqHidBridgeStereo
{
    using ZVEqHidBridgeStereo::ZVEqHidBridgeStereo;

    void hidConnectionCallback (bool connected) override
    {
        ++(connected ? opened : lost);
        ZVEqHidBridgeStereo::hidConnectionCallback (connected);
    }

    std::atomic<int> opened{ 0 }, lost{ 0 };
};
} // namespace

TEST_F (BridgeFixture, StereoBindCapturesPushesAndThenOnlyKeepsAlive)
{
    auto unit = attachUnit (7);
    ASSERT_TRUE (waitForFreeUnits (1));

    auto p = makeInstance();
    auto& m = *p->paramsManager;
    m.setParamValue (nullptr, LO_BOOST_CH1, 3.5f);
    m.setParamValue (nullptr, GAIN_CH2, -2.0f);
    m.setParamValue (nullptr, VALVE_ENGAGE, 1.0f);
    m.setParamValue (nullptr, HI_BOOST_KHZ_CH2, 16000.0f);
    m.setNonAutomatableParamValue (nullptr, QUANTIZE_KNOBS, true);
    unit->clearReceived();

    auto bridge = makeBridge (*p);
    ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));
    EXPECT_TRUE (value (*p, CONNECTED_DEV_SN).equals (juce::var ((juce::int64) 7)));
    EXPECT_TRUE (value (*p, CONNECTED_DEV_CHANNEL).equals (juce::var (2)));

    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p) && unit->getNumReceived() >= 2; }));
    const auto received = unit->getReceived();

    // Report 1 is captured and answered by the keep-alive only; report 2 carries every model value.
    EXPECT_TRUE (isKeepAlive (received[0].data));
    ASSERT_EQ (received[1].data[0], 8);
    const auto* push = reinterpret_cast<const char*> (received[1].data.data());

    for (int id = 0; id < numAutomatableParams; ++id)
        if (HidFrame::getField (id).offset >= 0)
        {
            EXPECT_EQ (HidFrame::readField (push, id), HidBridgeShared::getLambdaHidFloatToInt (id) (m.getParamValue (id))) << paramName[id];
        }

    EXPECT_EQ (push[0x28] & 0x04, 0x04);
    EXPECT_FLOAT_EQ (unit->getModelValue (LO_BOOST_CH1), 3.5f);
    EXPECT_FLOAT_EQ (unit->getModelValue (GAIN_CH2), -2.0f);
    EXPECT_FLOAT_EQ (unit->getModelValue (HI_BOOST_KHZ_CH2), 16000.0f);

    // Nothing changes: only keep-alives, at most one per 100 ms.
    ASSERT_TRUE (untilIdle (*unit));
    unit->clearReceived();
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getReceived().size() >= 5; },
                            "five keep-alives"));
    const auto idle = unit->getReceived();

    // The unit stamps a frame when it is written, a moment after the bridge decided to send it on its own
    // clock; on a busy machine that moment varies, so the stamps of two frames may lie a little closer than
    // the bridge's pace. A keep-alive with every report would come every 10 ms.
    for (size_t i = 0; i < idle.size(); ++i)
    {
        EXPECT_TRUE (isKeepAlive (idle[i].data));

        if (i > 0)
        {
            EXPECT_GE (idle[i].timeMs - idle[i - 1].timeMs, 50) << "frame " << i;
        }
    }

    const auto span = idle.back().timeMs - idle.front().timeMs;
    EXPECT_GE (span, (juce::int64) (idle.size() - 1) * 100 - 50) << idle.size() << " keep-alives";

    registry->disconnect (bridge.get());
}

TEST_F (BridgeFixture, ModelChangesReachTheUnitAndRefusedValuesAreResent)
{
    auto unit = attachUnit (8);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    auto& m = *p->paramsManager;
    // Unlinked: a linked instance would rightly mirror GAIN (CH1) and resend GAIN (CH2) on its own timer.
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    auto bridge = makeBridge (*p);
    ASSERT_TRUE (registry->connect (bridge.get(), 8, 2));
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p) && settingsReplies (*unit).size() == 1; }));
    ASSERT_TRUE (untilIdle (*unit));

    unit->clearReceived();
    m.setParamValue (nullptr, LO_BOOST_CH1, 7.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getFieldValue (LO_BOOST_CH1) == 70; }));
    pumpMessages (300);
    EXPECT_EQ (settingsReplies (*unit).size(), 1u);

    // The unit refuses: the value goes out again at each echo timeout (a second) until the unit shows it.
    unit->setRefusingReplies (true);
    unit->clearReceived();
    const auto changedAt = juce::Time::getMillisecondCounter();
    m.setParamValue (nullptr, GAIN_CH1, 4.0f);

    auto sendsOfTheNewValue = [&]
    {
        const auto replies = settingsReplies (*unit);
        return std::count_if (replies.begin(), replies.end(), [] (auto& r)
                              { return r[0x16] == 40; });
    };

    ASSERT_TRUE (pumpUntil ([&]
                            { return sendsOfTheNewValue() >= 3; },
                            "the new value sent, then resent twice (about two seconds)",
                            30000));

    // Paced by the timeout, not sent with every report (one every 10 ms). JUCE's timer may run a tick early
    // by the time its thread last looked at the clock, so the bound allows a tick every half second.
    const auto sends = sendsOfTheNewValue();
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - changedAt);
    EXPECT_LE (sends, 2 + elapsed / 500) << elapsed << " ms";

    // A frame the HID thread had built before the change may still arrive after the list was cleared; from
    // the first frame that carries the new value on, every frame carries it.
    auto resent = settingsReplies (*unit);
    const auto first = std::find_if (resent.begin(), resent.end(), [] (auto& r)
                                     { return r[0x16] == 40; });
    ASSERT_NE (first, resent.end());
    EXPECT_LE (std::distance (resent.begin(), first), 1);

    for (auto r = first; r != resent.end(); ++r)
        EXPECT_EQ ((*r)[0x16], 40);

    // Once the unit takes it, the echo confirms it and nothing more is sent.
    unit->setRefusingReplies (false);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getFieldValue (GAIN_CH1) == 40; },
                            "the unit to take the value"));
    ASSERT_TRUE (untilIdle (*unit));
    unit->clearReceived();
    pumpMessages (1300);
    EXPECT_TRUE (settingsReplies (*unit).empty());

    registry->disconnect (bridge.get());
}

TEST_F (BridgeFixture, AKnobTurnedOnTheUnitMovesTheParameterInOneGesture)
{
    auto unit = attachUnit (9);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    auto& m = *p->paramsManager;
    // Unlinked: a linked instance would rightly mirror the turn onto the other channel and send that.
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    auto bridge = makeBridge (*p);
    ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p) && settingsReplies (*unit).size() == 1; }));
    ASSERT_TRUE (untilIdle (*unit));

    struct Recorder : juce::QkParamsManager::AutomatableParamListener
    {
        using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
        using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

        void paramGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
        int begins = 0, ends = 0;
    } recorder;

    m.addParamListener (&recorder, LO_CUT_CH2, juce::QkParamsManager::noInitialValue);
    unit->clearReceived();

    unit->turnControl (LO_CUT_CH2, 2.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return m.getParamValue (LO_CUT_CH2) == 2.0f; },
                            "the first turn to reach the model"));
    unit->turnControl (LO_CUT_CH2, 2.5f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return recorder.ends == 1; },
                            "the end of the gesture"));
    pumpMessages (200);

    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 1);
    EXPECT_FLOAT_EQ (m.getParamValue (LO_CUT_CH2), 2.5f);
    EXPECT_TRUE (settingsReplies (*unit).empty());

    m.removeParamListener (&recorder, LO_CUT_CH2);
    registry->disconnect (bridge.get());
}

TEST_F (BridgeFixture, InformationTextAndLevelsReachTheModel)
{
    auto unit = attachUnit (12345);
    unit->setPowerCounter (12);
    unit->setUptimeHours (345);
    unit->setFirmware (1, 2);
    unit->setHardwareRevision (3);
    unit->setLevel (0, -10.0f);
    unit->setLevel (1, -3.5f);
    unit->setLevel (2, 1.0f);
    unit->setLevel (3, 0.0f);
    ASSERT_TRUE (waitForFreeUnits (1));

    auto p = makeInstance();
    auto bridge = makeBridge (*p);
    ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));

    ASSERT_TRUE (pumpUntil ([&]
                            { return value (*p, HARDWARE_OUT_LEVEL_L).equals (juce::var ((double) 1.0f)); }));
    EXPECT_EQ (value (*p, CONNECTED_DEVICE_INFO).toString(),
               juce::String ("Unit ID: 12345\nPower Counter: 12\nUpTime: 345h\nFirmware Version: 1.2\nHardware Revision: 3\n"));
    EXPECT_EQ ((double) value (*p, HARDWARE_IN_LEVEL_L), (double) -10.0f);
    EXPECT_EQ ((double) value (*p, HARDWARE_IN_LEVEL_R), (double) (-35 * 0.1f));
    EXPECT_EQ ((double) value (*p, HARDWARE_OUT_LEVEL_R), 0.0);

    registry->disconnect (bridge.get());
    ASSERT_TRUE (pumpUntil ([&]
                            { return value (*p, CONNECTED_DEVICE_INFO).toString().isEmpty(); }));
    EXPECT_EQ ((double) value (*p, HARDWARE_IN_LEVEL_L), -100.0);
}

TEST_F (BridgeFixture, ARevertBeforeTheFirstCaptureSendsNothingOfItsOwn)
{
    auto unit = attachUnit (10);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    p->paramsManager->setParamValue (nullptr, HI_BOOST_CH1, 6.0f);
    unit->clearReceived();

    auto bridge = makeBridge (*p);
    bridge->state = BridgeState::revertRequested;
    ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getFieldValue (HI_BOOST_CH1) == 60; }));

    for (auto& r : settingsReplies (*unit))
        EXPECT_FALSE (std::all_of (r.begin() + 1, r.end(), [] (juce::uint8 b)
                                   { return b == 0; }));

    registry->disconnect (bridge.get());
}

TEST_F (BridgeFixture, TwoMonoInstancesShareOneUnit)
{
    auto unit = attachUnit (20);
    ASSERT_TRUE (waitForFreeUnits (1));

    auto a = makeInstance (1);
    auto b = makeInstance (1);
    a->paramsManager->setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    b->paramsManager->setParamValue (nullptr, CHANNEL_LINKED, 1.0f);

    auto bridgeA = makeBridge<ZVEqHidBridgeChannel> (*a);
    auto bridgeB = makeBridge<ZVEqHidBridgeChannel> (*b);

    // A closed unit counts two free channels: no automatic binding until one is taken by choice.
    EXPECT_FALSE (registry->connect (bridgeB.get(), 0, 0));
    ASSERT_TRUE (registry->connect (bridgeA.get(), 20, 0));
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*a); }));
    ASSERT_TRUE (registry->connect (bridgeB.get(), 0, 0));
    EXPECT_TRUE (value (*b, CONNECTED_DEV_CHANNEL).equals (juce::var (1)));
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*b); }));

    // Each drives its own block; replies answering both at once keep both. (Once idle, nothing but a
    // keep-alive can still be on its way when the unit falls silent.)
    ASSERT_TRUE (untilIdle (*unit));
    unit->setSilent (true);
    a->paramsManager->setParamValue (nullptr, LO_BOOST_CH1, 2.0f);
    b->paramsManager->setParamValue (nullptr, LO_BOOST_CH1, 6.0f);
    unit->clearReceived();
    unit->setSilent (false);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getFieldValue (LO_BOOST_CH1) == 20 && unit->getFieldValue (LO_BOOST_CH2) == 60; }));
    const auto first = settingsReplies (*unit);
    ASSERT_FALSE (first.empty());
    EXPECT_EQ (first.front()[0x0c], 20);
    EXPECT_EQ (first.front()[0x1a], 60);

    // A turn of the unit's second channel moves the second instance's own control (once the values sent
    // above are echoed: a reading that differs from a value in flight is not taken).
    ASSERT_TRUE (untilIdle (*unit));
    unit->turnControl (LO_BOOST_CH2, 4.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return b->paramsManager->getParamValue (LO_BOOST_CH1) == 4.0f; }));

    EXPECT_FLOAT_EQ (a->paramsManager->getParamValue (LO_BOOST_CH1), 2.0f);

    // One instance loading a preset pauses both channels until it asks for the push.
    bridgeA->beginLoadingPreset();
    pumpMessages (50);
    b->paramsManager->setParamValue (nullptr, GAIN_CH1, 3.0f);
    pumpMessages (300);
    EXPECT_NE (unit->getFieldValue (GAIN_CH2), 50);
    bridgeA->setHeaderState (BridgeState::pushAllRequested);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getFieldValue (GAIN_CH2) == 50; }));

    for (auto& r : unit->getReceived())
        EXPECT_EQ (r.data[0x28] & 0x02, 0);

    // The unit stays open until the last one leaves.
    registry->disconnect (bridgeA.get());
    pumpMessages (100);
    EXPECT_TRUE (unit->isOpen());
    EXPECT_TRUE (isConnected (*b));
    registry->disconnect (bridgeB.get());
    EXPECT_TRUE (pumpUntil ([&]
                            { return !unit->isOpen(); }));
}

TEST_F (BridgeFixture, UnitsAreProbedOneAfterTheOtherAndASilentOneDoesNotBlock)
{
    attachUnit (111);
    attachUnit (222);
    ASSERT_TRUE (waitForFreeUnits (2));

    auto list = registry->getConnectionList();
    ASSERT_EQ (list->size(), 2);
    EXPECT_EQ ((*list)[0]->serialNumber, 111);
    EXPECT_EQ ((*list)[1]->serialNumber, 222);
    EXPECT_EQ ((*list)[0]->status, 2);

    bus->detachAll();
    ASSERT_TRUE (pumpUntil ([&]
                            { return registry->getConnectionList()->isEmpty(); }));

    auto silent = attachUnit (333);
    silent->setSilent (true);
    attachUnit (444);
    ASSERT_TRUE (waitForFreeUnits (1));

    list = registry->getConnectionList();
    ASSERT_EQ (list->size(), 2);
    EXPECT_EQ ((*list)[0]->serialNumber, -1);
    EXPECT_EQ ((*list)[1]->serialNumber, 444);
    EXPECT_TRUE (pumpUntil ([&]
                            { return !silent->isOpen(); }));
    EXPECT_EQ (registry->freeChannelCount(), 2);

    // An unidentified unit is never bound, not even when chosen by a serial it could have.
    auto p = makeInstance();
    auto bridge = makeBridge (*p);
    EXPECT_FALSE (registry->connect (bridge.get(), -1, 2));
}

TEST_F (BridgeFixture, UnpluggingABoundUnitTellsTheBridgeOnce)
{
    auto unit = attachUnit (30);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    auto bridge = makeBridge<CountingStereoBridge> (*p);
    ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));

    bus->detach (unit);
    ASSERT_TRUE (pumpUntil ([&]
                            { return registry->getConnectionList()->isEmpty() && bridge->lost.load() > 0 && !isConnected (*p); },
                            "the unit gone from the list and the bridge told"));
    pumpMessages (100); // room for a second notice, which must not come

    EXPECT_EQ (bridge->opened.load(), 1);
    EXPECT_EQ (bridge->lost.load(), 1);
    EXPECT_FALSE (isConnected (*p));

    registry->disconnect (bridge.get());
    EXPECT_EQ (bridge->lost.load(), 1);
}

// The HID thread writes a reply after it has let go of the registry's lock: while a unit stalls a write, the
// message thread still lists units (and binds and unbinds, under the same lock). A watchdog ends the stall
// after five seconds, so a registry that waits for the write shows as a failure, not a hang.
TEST_F (BridgeFixture, AStalledWriteDoesNotHoldTheMessageThread)
{
    auto unit = attachUnit (31);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    auto bridge = makeBridge (*p);
    ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));

    unit->setStallingWrites (true);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->isWriteStalled(); }))
        << "a keep-alive is written every 100 ms";

    std::atomic<bool> listed{ false };
    std::thread watchdog ([&]
                          {
        for (int i = 0; i < 500 && ! listed.load(); ++i)
            juce::Thread::sleep (10);

        unit->setStallingWrites (false); });

    const auto list = registry->getConnectionList();
    const bool writeStillStalled = unit->isWriteStalled();
    listed = true;
    watchdog.join();

    EXPECT_EQ (list->size(), 1);
    EXPECT_TRUE (writeStillStalled) << "listing the units waited for the stalled write";
}

namespace
{
struct HidRegistryThreads : BridgeFixture
{
    /** Binds, unplugs and destroys bridges cycle after cycle, a new unit arriving as the last one leaves.
        The cycle number picks the variant, so each run of cycles covers all of them. */
    void bindUnplugDestroy (int firstCycle, int numCycles)
    {
        auto p = makeInstance();
        std::shared_ptr<ZVEqSimulatedUnit> previous;

        for (int cycle = firstCycle; cycle < firstCycle + numCycles; ++cycle)
        {
            // The next unit arrives while the last one leaves: one device-list notice covers both.
            auto unit = attachUnit ((juce::uint32) (1000 + cycle), 2);

            if (previous != nullptr)
                bus->detach (previous);

            const auto serial = (juce::int64) (1000 + cycle);
            ASSERT_TRUE (pumpUntil ([&]
                                    {
                                        auto list = registry->getConnectionList();
                                        return list->size() == 1 && (*list)[0]->serialNumber == serial && (*list)[0]->status == 2; },
                                    "the new unit identified and free"))
                << cycle;

            auto bridge = makeBridge (*p);
            ASSERT_TRUE (registry->connect (bridge.get(), 0, 2));

            if (cycle % 4 == 0)
                pumpUntil ([&]
                           { return unit->getNumReceived() > 2; },
                           500);

            if (cycle % 2 == 0)
            {
                bus->detach (unit); // unplugged while bound
                pumpMessages (3);
            }

            bridge.reset(); // unbinds, then destroys
            previous = unit;
        }
    }
};
} // namespace

// Two hundred cycles in four tests, so that they run side by side rather than one long test.
TEST_F (HidRegistryThreads, BindUnplugDestroyCycles0To49)
{
    bindUnplugDestroy (0, 50);
}

TEST_F (HidRegistryThreads, BindUnplugDestroyCycles50To99)
{
    bindUnplugDestroy (50, 50);
}

TEST_F (HidRegistryThreads, BindUnplugDestroyCycles100To149)
{
    bindUnplugDestroy (100, 50);
}

TEST_F (HidRegistryThreads, BindUnplugDestroyCycles150To199)
{
    bindUnplugDestroy (150, 50);
}
