/*
 * Tests juce::ThreadBarierNonAutomatableParameter, which takes values from any thread through
 * setValue and applies them to one non-automatable parameter of the params manager only when a
 * posted message is delivered. The Barrier fixture builds a plugin instance and drains the
 * messages its construction posts. It then attaches a Counter to SELECTED_CHANNEL, so each test
 * starts from an empty record. Each test writes through a barrier or the model, calls
 * deliverPostedMessages, and checks what arrived. The tests cover coalescing, equal values,
 * cancellation on destruction, connection loss, an unchanged bus count and concurrent writers.
 */
#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/MessagePump.h"

#include <thread>

using namespace ParamData;
using Manager = juce::QkParamsManager;

namespace
{
// Records every value it is told, in order, so the size of values is the number of notifications.
struct Counter : Manager::NonAutomatableParamListener
{
    void nonAutomatableParamValueChanged (int, juce::var v) override { values.add (v); }
    juce::Array<juce::var> values;
};

struct Barrier : ::testing::Test
{
    ZVEqPluginInstance processor;
    ZVEqParamsManager& model = *processor.paramsManager;
    Counter counter;

    void SetUp() override
    {
        // Draining before the listener is added keeps deliveries posted by the processor's
        // construction out of counter.
        ASSERT_TRUE (qktest::deliverPostedMessages()); // the construction's own deliveries
        model.addNonAutomatableParamListener (&counter, SELECTED_CHANNEL, Manager::noInitialValue);
    }

    // The listener is removed while counter still exists, since counter is a fixture member.
    void TearDown() override { model.removeNonAutomatableParamListener (&counter, SELECTED_CHANNEL); }
};
} // namespace

TEST_F (Barrier, OnlyTheLatestValueIsDeliveredAndOnlyOnALaterMessage)
{
    juce::ThreadBarierNonAutomatableParameter barrier (model, SELECTED_CHANNEL);

    barrier.setValue (1);
    barrier.setValue (2);
    barrier.setValue (3);
    // Three writes are held, not applied, so the model still reads its starting 0 right after the
    // calls.
    EXPECT_EQ ((int) model.getNonAutomatableParamValue (SELECTED_CHANNEL), 0) << "never applied inside setValue";

    ASSERT_TRUE (qktest::deliverPostedMessages());
    ASSERT_EQ (counter.values.size(), 1);
    // Only one delivery arrives, and it carries the last write, 3; the writes of 1 and 2 are never
    // reported.
    EXPECT_EQ ((int) counter.values[0], 3);

    // Equal under var equality (a double 3.0 equals the int 3): delivered, but nobody is told.
    barrier.setValue (3.0);
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (counter.values.size(), 1);
}

// The barrier goes out of scope with its write still pending, and the later drain must deliver
// nothing.
TEST_F (Barrier, DestroyingABarrierCancelsItsDelivery)
{
    {
        juce::ThreadBarierNonAutomatableParameter barrier (model, SELECTED_CHANNEL);
        barrier.setValue (1);
    }

    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_TRUE (counter.values.isEmpty());
}

TEST_F (Barrier, ConnectionLossResetsLevelsAndDeviceInfoThroughTheBarriers)
{
    // Non-default level and device info, so the reset on disconnection is visible.
    model.setNonAutomatableParamValue (nullptr, HARDWARE_IN_LEVEL_L, -3.0);
    model.setNonAutomatableParamValue (nullptr, CONNECTED_DEVICE_INFO, "unit 7");

    model.setNonAutomatableParamValue (nullptr, IS_CONNECTED, true);
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ ((double) model.getNonAutomatableParamValue (HARDWARE_IN_LEVEL_L), -3.0) << "turning true changes nothing else";

    // Turning the connection off posts the resets through barriers, so they land only on the next
    // drain.
    model.setNonAutomatableParamValue (nullptr, IS_CONNECTED, false);
    EXPECT_EQ ((double) model.getNonAutomatableParamValue (HARDWARE_IN_LEVEL_L), -3.0) << "applied later, not inside the call";
    ASSERT_TRUE (qktest::deliverPostedMessages());

    // Every id from HARDWARE_IN_LEVEL_L through HARDWARE_OUT_LEVEL_R inclusive is expected at
    // -100.
    for (int id = HARDWARE_IN_LEVEL_L; id <= HARDWARE_OUT_LEVEL_R; ++id)
        EXPECT_EQ ((double) model.getNonAutomatableParamValue (id), -100.0);

    // The device info resets to an empty string, not to a void var.
    EXPECT_TRUE (model.getNonAutomatableParamValue (CONNECTED_DEVICE_INFO).isString());
    EXPECT_EQ (model.getNonAutomatableParamValue (CONNECTED_DEVICE_INFO).toString(), "");
}

TEST_F (Barrier, BusCountPublishedTwiceForAnUnchangedLayoutChangesNothing)
{
    Counter busCount;
    model.addNonAutomatableParamListener (&busCount, PROCESSOR_BUS_COUNT, Manager::noInitialValue);

    // prepareToPlay and numChannelsChanged both publish the bus count for the same layout, so
    // busCount must hear nothing.
    processor.prepareToPlay (48000.0, 256);
    processor.numChannelsChanged();
    ASSERT_TRUE (qktest::deliverPostedMessages());

    EXPECT_TRUE (busCount.values.isEmpty());
    model.removeNonAutomatableParamListener (&busCount, PROCESSOR_BUS_COUNT);
}

TEST (BarrierThreads, WritersOnManyThreadsLeaveOneOfTheirValues)
{
    ZVEqPluginInstance processor;
    auto& model = *processor.paramsManager;
    juce::ThreadBarierNonAutomatableParameter barrier (model, HINT_DESCRIPTION);

    std::vector<std::thread> writers;

    // Four threads write 500 strings each, 2000 in all, with no ordering between threads.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back ([&barrier, t]
                              {
                                  for (int i = 0; i < 500; ++i)
                                      barrier.setValue (juce::String ("writer ") + juce::String (t) + " value " + juce::String (i)); });

    for (auto& w : writers)
        w.join();

    ASSERT_TRUE (qktest::deliverPostedMessages());
    // Each writer's final string ends in "value 499", so whichever thread wrote last, the
    // delivered value must be one complete final write.
    EXPECT_TRUE (model.getNonAutomatableParamValue (HINT_DESCRIPTION).toString().endsWith ("value 499"));
}
