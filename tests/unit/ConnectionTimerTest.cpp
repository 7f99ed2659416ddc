/*
 * Tests how a plugin instance finds and binds a simulated hardware unit through its connection
 * timer. The fixture supplies a registry and bus, attachUnit, waitForFreeUnits and the isConnected
 * and value queries. makeInstance creates an instance with a chosen bus count, where 2 is stereo,
 * and set writes its non-automatable parameters. The tests cover automatic binding to a single
 * free unit, the selector offered when several are free, waiting for a recorded serial, rebinding
 * after an unplug, shared mono binding and bus-count changes. The last fixture holds no registry
 * user and checks that the registry goes away with the last instance.
 */
#include "support/HidRegistryFixture.h"

#include "editor/PluginEditor.h"
#include "support/ScreenGrab.h"

using namespace ParamData;
using namespace qktest;

namespace
{
struct ConnectionTimerFixture : HidRegistryFixture
{
    static std::unique_ptr<ZVEqPluginInstance> makeInstance (int busCount = 2)
    {
        auto p = std::make_unique<ZVEqPluginInstance>();
        withBusCount (*p, busCount);
        return p;
    }

    // Writes a non-automatable parameter with no source, as the host or the tests would.
    static void set (ZVEqPluginInstance& p, int naId, juce::var v) { p.paramsManager->setNonAutomatableParamValue (nullptr, naId, v); }
};
} // namespace

TEST_F (ConnectionTimerFixture, AStereoInstanceBindsTheOnlyUnitAndItsTimerStops)
{
    // A single free unit lets a stereo instance bind it with no choice to make.
    attachUnit (4242);
    ASSERT_TRUE (waitForFreeUnits (1));

    auto p = makeInstance();
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));

    EXPECT_NE (p->hidBridgeStereo, nullptr);
    // The serial and channel 2 of the bound unit are recorded in the instance's parameters.
    EXPECT_TRUE (value (*p, CONNECTED_DEV_SN).equals (juce::var ((juce::int64) 4242)));
    EXPECT_TRUE (value (*p, CONNECTED_DEV_CHANNEL).equals (juce::var (2)));
    EXPECT_FALSE (p->isTimerRunning());
}

TEST_F (ConnectionTimerFixture, SeveralFreeUnitsAskForTheSelectorAndTheFirstEditorGetsItOnce)
{
    ignoreXErrors(); // the selector is a popup window
    attachUnit (1);
    attachUnit (2);
    ASSERT_TRUE (waitForFreeUnits (2));

    auto p = makeInstance();
    // Two ticks with two free units: the tests expect the selector request to be held on the
    // instance, not queued as a command.
    p->timerCallback();
    ASSERT_TRUE (deliverPostedMessages());
    p->timerCallback();
    ASSERT_TRUE (deliverPostedMessages());

    EXPECT_NE (p->heldCommand, nullptr);
    EXPECT_EQ (p->getNumQueuedCommands(), 0);
    EXPECT_EQ (p->hidBridgeStereo, nullptr);
    EXPECT_TRUE (p->isTimerRunning());

    // Stopped so that no further tick adds to what the editor picks up.
    p->stopTimer();
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    auto& menuBar = static_cast<ZVEqAudioProcessorEditor&> (*editor).getMenuBar();
    ASSERT_TRUE (pumpUntil ([&]
                            { return menuBar.getDeviceMenu() != nullptr; },
                            "the editor to build the selector"));
    // Building the menu with both units uses up the held request.
    EXPECT_EQ (menuBar.getDeviceMenu()->getNumItems(), 2);
    EXPECT_EQ (p->heldCommand, nullptr);

    // The selector's CONNECT binds exactly the chosen unit.
    p->connectToUnit (2, 2);
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));
    auto list = registry->getConnectionList();
    // Only the second registry entry, serial 2, has this instance's bridge as its listener.
    EXPECT_EQ ((*list)[0]->listener0, nullptr);
    EXPECT_EQ ((*list)[1]->listener0, p->hidBridgeStereo.get());

    editor.reset();
    std::unique_ptr<juce::AudioProcessorEditor> second (p->createEditor());
    // A second editor gets no selector because the request was used up.
    ASSERT_TRUE (deliverPostedMessages()); // a held request would come as a posted command
    EXPECT_EQ (static_cast<ZVEqAudioProcessorEditor&> (*second).getMenuBar().getDeviceMenu(), nullptr);
}

TEST_F (ConnectionTimerFixture, WithoutAUnitTheTimerRetriesAndAChosenSerialBindsOnceItArrives)
{
    auto p = makeInstance();
    set (*p, CONNECTED_DEV_SN, (juce::int64) 77);
    set (*p, CONNECTED_DEV_CHANNEL, 2);

    // A tick without any unit leaves the timer running and holds no selector request.
    p->timerCallback();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (p->isTimerRunning());
    EXPECT_EQ (p->heldCommand, nullptr);

    // With a recorded serial no selector is needed: the instance waits for 77 and ignores 76.
    attachUnit (76);
    attachUnit (77);
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));
    EXPECT_EQ (registry->getConnectionList()->getUnchecked (1)->listener0, p->hidBridgeStereo.get());
}

TEST_F (ConnectionTimerFixture, UnpluggingAndReattachingRebindsAndPushesTheModel)
{
    auto unit = attachUnit (55);
    unit->setLevel (0, -6.0f);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p) && value (*p, HARDWARE_IN_LEVEL_L) != juce::var (-100.0); }));

    // Unplugging clears the connection info and puts both hardware levels back to −100.
    bus->detach (unit);
    ASSERT_TRUE (pumpUntil ([&]
                            { return !isConnected (*p); }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return value (*p, CONNECTED_DEVICE_INFO).toString().isEmpty(); }));
    EXPECT_EQ ((double) value (*p, HARDWARE_IN_LEVEL_L), -100.0);
    EXPECT_EQ ((double) value (*p, HARDWARE_OUT_LEVEL_R), -100.0);

    // A parameter changed while unbound must reach the unit once it is attached again.
    p->paramsManager->setParamValue (nullptr, HI_CUT_CH2, 5.5f);
    // A new unit object with the same serial stands for the same unit plugged back in.
    auto again = std::make_shared<ZVEqSimulatedUnit> (55);
    bus->attach (again);
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return again->getModelValue (HI_CUT_CH2) == 5.5f; }));
    EXPECT_FALSE (p->isTimerRunning()) << "a bound instance stops looking";

    // A row whose serial is not known yet, or a channel no unit has, is never recorded.
    p->connectToUnit (-1, 2);
    p->connectToUnit (55, 7);
    EXPECT_EQ ((juce::int64) value (*p, CONNECTED_DEV_SN), (juce::int64) 55);
    EXPECT_TRUE (isConnected (*p));
}

TEST_F (ConnectionTimerFixture, TwoMonoInstancesShareAUnitAndDisconnectKeepsItForTheOther)
{
    auto unit = attachUnit (66);
    ASSERT_TRUE (waitForFreeUnits (1));

    // A bus count of 1 makes each instance use a channel bridge, not a stereo one.
    auto a = makeInstance (1);
    auto b = makeInstance (1);
    a->connectToUnit (66, 1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*a); }));

    // b binds the same unit by itself and records channel 0.
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*b); }));
    EXPECT_TRUE (value (*b, CONNECTED_DEV_CHANNEL).equals (juce::var (0)));
    EXPECT_TRUE (value (*b, CONNECTED_DEV_SN).equals (juce::var ((juce::int64) 66)));

    a->disconnectFromUnit();
    EXPECT_EQ (a->hidBridgeChannel, nullptr);
    // After 1200 ms the unit must still be open, because b still uses it.
    pumpMessages (1200);
    EXPECT_TRUE (unit->isOpen());
    EXPECT_TRUE (isConnected (*b));
    EXPECT_FALSE (isConnected (*a));
}

TEST_F (ConnectionTimerFixture, ABusCountChangeUnbindsAndOnlyAChannelChoiceBindsAgain)
{
    auto unit = attachUnit (88);
    ASSERT_TRUE (waitForFreeUnits (1));
    auto p = makeInstance();
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));

    // The bus count change drops the stereo bridge at once and restarts the timer.
    set (*p, PROCESSOR_BUS_COUNT, 1);
    EXPECT_EQ (p->hidBridgeStereo, nullptr);
    EXPECT_TRUE (p->isTimerRunning());
    ASSERT_TRUE (pumpUntil ([&]
                            { return !isConnected (*p); }));

    // The recorded channel 2 means nothing to a one-channel instance: it halts until a choice is made.
    EXPECT_TRUE (pumpUntil ([&]
                            { return !p->isTimerRunning(); },
                            "the connection timer to tick and halt"));
    EXPECT_EQ (p->hidBridgeChannel, nullptr);

    // Choosing a channel binds at once: the bridge exists before any message is pumped.
    p->connectToUnit (88, 1);
    EXPECT_NE (p->hidBridgeChannel, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*p); }));

    // Bus counts 0 and 3 also unbind, and a tick then stops the timer without binding.
    for (int count : { 0, 3 })
    {
        set (*p, PROCESSOR_BUS_COUNT, count);
        EXPECT_EQ (p->hidBridgeChannel, nullptr);
        EXPECT_TRUE (pumpUntil ([&]
                                { return !isConnected (*p); },
                                "the instance to show itself unbound"));
        p->timerCallback();
        EXPECT_EQ (p->hidBridgeStereo, nullptr);
        EXPECT_EQ (p->hidBridgeChannel, nullptr);
        EXPECT_FALSE (p->isTimerRunning());
    }
}

namespace
{
/** Holds no user of the registry, so that the registry comes and goes with the instances. */
struct ConnectionTimerThreads : ::testing::Test
{
    // The bus outlives each test's instances, because the backend factory keeps its own copy of
    // the pointer.
    std::shared_ptr<juce::SimulatedHidBus> bus = std::make_shared<juce::SimulatedHidBus>();

    void SetUp() override
    {
        ZVEqHidManager::setBackendFactory ([b = bus]
                                           { return b->createBackend(); });
    }

    void TearDown() override
    {
        bus->detachAll();
        // Clearing the factory keeps the bus from reaching later tests.
        ZVEqHidManager::setBackendFactory ({});
    }
};
} // namespace

TEST_F (ConnectionTimerThreads, EightInstancesAndTwoUnitsComeAndGo)
{
    // 100 rounds of eight instances, split between serials 501 and 502, racing two units that
    // report every 3 ms.
    for (int round = 0; round < 100; ++round)
    {
        auto first = std::make_shared<ZVEqSimulatedUnit> (501);
        auto second = std::make_shared<ZVEqSimulatedUnit> (502);
        first->setReportPeriodMs (3);
        second->setReportPeriodMs (3);
        bus->attach (first);
        bus->attach (second);

        std::vector<std::unique_ptr<ZVEqPluginInstance>> instances;

        for (int i = 0; i < 8; ++i)
        {
            instances.push_back (std::make_unique<ZVEqPluginInstance>());
            instances.back()->paramsManager->setNonAutomatableParamValue (nullptr, CONNECTED_DEV_SN, (juce::int64) (501 + i % 2));
            instances.back()->paramsManager->setNonAutomatableParamValue (nullptr, CONNECTED_DEV_CHANNEL, 2);
        }

        // The registry exists only while instances are alive.
        auto* registry = ZVEqHidManager::getInstanceWithoutCreating();
        ASSERT_NE (registry, nullptr);
        // Both identified (an instance's own tick may already have bound one of them).
        ASSERT_TRUE (pumpUntil ([&]
                                {
                                    auto list = registry->getConnectionList();
                                    return list->size() == 2 && (*list)[0]->serialNumber > 0 && (*list)[1]->serialNumber > 0; },
                                "both units identified"))
            << round;

        for (auto& p : instances)
            p->timerCallback();

        // The result is not checked: this only gives the first instance up to 500 ms to bind.
        pumpUntil ([&]
                   { return (bool) instances[0]->paramsManager->getNonAutomatableParamValue (IS_CONNECTED); },
                   500);

        // On even rounds the units go before the instances, on odd rounds after them.
        if (round % 2 == 0)
        {
            bus->detachAll();
            pumpMessages (20);
        }

        instances.clear();
        bus->detachAll();
        // Once the last instance is gone, no registry may remain.
        EXPECT_EQ (ZVEqHidManager::getInstanceWithoutCreating(), nullptr);
    }
}
