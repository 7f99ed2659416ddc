/*
 * Checks the snapshot side of the params manager. The SNAPSHOT value selects a row index;
 * parameter values land in the current row; and selecting a row recalls it later on the message
 * loop, one gesture per id. It also checks the copy between channels that turning channel linking
 * on performs, and the cases where that copy must not happen. The fixture owns a plugin instance
 * and its manager. select writes a value as a user gesture, and automate goes through the host
 * adapter the way automation does.
 */
#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/MessagePump.h"
#include "support/ParamRecorder.h"

using namespace ParamData;
using qktest::ParamRecorder;
using Event = qktest::ParamRecorder::Event;

namespace
{
struct SnapshotFixture : ::testing::Test
{
    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager = *processor.paramsManager;

    void select (float snapshot)
    {
        // The selection is wrapped in a begin/end gesture, the way an edit from the user interface
        // would be.
        manager.beginParamGesture (nullptr, SNAPSHOT);
        manager.setParamValue (nullptr, SNAPSHOT, snapshot);
        manager.endParamGesture (nullptr, SNAPSHOT);
    }

    /** Host automation: the adapter's write, then the poll that hands it to the model. */
    void automate (int id, float realValue)
    {
        auto* adapter = manager.getHostParameter (id);
        // The real value is converted into the adapter's 0..1 range; the dispatch call then hands
        // that write on to the model.
        adapter->setValue ((float) adapter->getRange().convertTo0to1 (realValue));
        processor.dispatchHostParameterWrites();
    }
};
} // namespace

TEST_F (SnapshotFixture, SnapshotValueSelectsTruncatedClampedIndex)
{
    const struct
    {
        float value;
        int expected;
    } cases[] = {
        { 3.7f, 3 },
        { -1.0f, 0 },
        { 40.0f, 31 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 0 },
        { 31.0f, 31 },
        { -0.5f, 0 },
    };

    for (auto& c : cases)
    {
        manager.setParamValue (nullptr, SNAPSHOT, c.value);
        EXPECT_EQ (manager.getCurrentSnapshot(), c.expected) << c.value;

        // Every row holds the selection at SNAPSHOT.
        const auto rows = manager.getPresetManager().getAllSnapshots();

        // Each row stores the raw selection value. Comparing as strings lets even NaN match
        // itself.
        for (auto& row : rows)
            EXPECT_EQ (juce::String (row[SNAPSHOT]), juce::String (c.value));
    }
}

TEST_F (SnapshotFixture, ValuesLandInTheCurrentRowAndARecallRestoresTheSelectedRow)
{
    select (5.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    manager.setParamValue (nullptr, GAIN_CH1, 3.0f);
    // GAIN_CH2 also reaches row 5 through a mirror posted to the message loop, so the loop must
    // run first.
    EXPECT_TRUE (qktest::deliverPostedMessages()); // the linked mirror lands in row 5 too

    EXPECT_EQ (manager.getPresetManager().getSnapshotValue (5, GAIN_CH1), 3.0f);
    EXPECT_EQ (manager.getPresetManager().getSnapshotValue (5, GAIN_CH2), 3.0f);
    // Row 2 was never current, so it keeps 0.
    EXPECT_EQ (manager.getPresetManager().getSnapshotValue (2, GAIN_CH1), 0.0f);

    ParamRecorder recorder (manager, {});
    recorder.watchAll();
    select (2.0f);
    // Until the message loop runs, the value from row 5 is still live.
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 3.0f) << "the recall runs later, on the message loop";
    EXPECT_TRUE (qktest::deliverPostedMessages());

    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 0.0f);

    // Each recalled id is its own gesture with no source; the host follows.
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        // SNAPSHOT is skipped because its events come from the test's own select gesture.
        if (id == SNAPSHOT)
            continue;

        EXPECT_TRUE (recorder.eachValueInsideGesture (id)) << id;

        for (auto& e : recorder.events)
            if (e.id == id)
            {
                EXPECT_EQ (e.source, nullptr);
            }
    }

    // The host adapter follows the recall: a gain of 0 sits at 0.5 of its range.
    EXPECT_FLOAT_EQ (manager.getHostParameter (GAIN_CH1)->getValue(), 0.5f);

    select (5.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 3.0f);
}

TEST_F (SnapshotFixture, TwoSelectionsBeforeTheLoopRecallOnlyTheSecond)
{
    manager.getPresetManager().setSnapshotValue (3, LO_BOOST_CH1, 4.0f);
    manager.getPresetManager().setSnapshotValue (4, LO_BOOST_CH1, 6.0f);

    ParamRecorder recorder (manager, { LO_BOOST_CH1 });
    select (3.0f);
    select (4.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());

    // Only the second selection is recalled, as a single value event.
    EXPECT_EQ (recorder.count (LO_BOOST_CH1, Event::value), 1);
    EXPECT_EQ (manager.getParamValue (LO_BOOST_CH1), 6.0f);
}

TEST_F (SnapshotFixture, RecallFlagOffKeepsItsBand)
{
    manager.getPresetManager().setSnapshotValue (1, GAIN_CH1, 5.0f);
    manager.getPresetManager().setSnapshotValue (1, LO_CUT_CH2, 5.0f);
    manager.setNonAutomatableParamValue (nullptr, SNAPSHOT_GAIN, false);

    select (1.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());

    // With the SNAPSHOT_GAIN flag off, gain keeps its live 0 while the other band still recalls 5.
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 0.0f);
    EXPECT_EQ (manager.getParamValue (LO_CUT_CH2), 5.0f);
}

TEST_F (SnapshotFixture, LinkingOnCopiesTheSelectedChannelFirst)
{
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);

    for (int selected : { 0, 1 })
    {
        manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, selected);
        const auto from = selected == 0 ? 0 : 1;

        // Distinct values on every channel control; ENGAGE differs and must stay.
        for (int id = LO_BOOST_CH1; id <= DSP_LPF_SLOPE_CH2; ++id)
            if (id != VALVE_ENGAGE)
                manager.setParamValue (nullptr, id, (float) (id % 2 == from ? 1 + id : 100 + id));

        manager.setParamValue (nullptr, ENGAGE_CH1, 0.0f);
        manager.setParamValue (nullptr, ENGAGE_CH2, 1.0f);
        manager.setParamValue (nullptr, VALVE_ENGAGE, 1.0f);

        ParamRecorder recorder (manager, {});
        recorder.watchAll();
        manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);

        for (int first = LO_BOOST_CH1; first < SNAPSHOT; first += 2)
        {
            // VALVE_ENGAGE sits between the channel pairs and has no partner, so it is stepped
            // over.
            if (first == VALVE_ENGAGE)
                ++first;

            const auto source = first + from;
            const auto target = first + 1 - from;
            EXPECT_EQ (manager.getParamValue (target), manager.getParamValue (source)) << "selected " << selected << " id " << target;
            EXPECT_TRUE (recorder.eachValueInsideGesture (target)) << target;
            // Each copy must land before CHANNEL_LINKED's own value event.
            EXPECT_LT (recorder.firstIndexOf (target, Event::value), recorder.firstIndexOf (CHANNEL_LINKED, Event::value));
            // The source side is only read, never written.
            EXPECT_EQ (recorder.count (source, Event::value), 0);
        }

        EXPECT_EQ (manager.getParamValue (ENGAGE_CH1), 0.0f);
        EXPECT_EQ (manager.getParamValue (ENGAGE_CH2), 1.0f);
        // The engage flags and VALVE_ENGAGE are not copied.
        EXPECT_EQ (manager.getParamValue (VALVE_ENGAGE), 1.0f);

        // Nothing mirrored afterwards either.
        EXPECT_TRUE (qktest::deliverPostedMessages());
        EXPECT_EQ (manager.getParamValue (ENGAGE_CH1), 0.0f);
    }
}

// Five ways of setting the link that must copy nothing: host automation, a state restore, a value
// of 0.4, a link that is already on, and selected channel 2. In every case GAIN_CH2 keeps its -4.
TEST_F (SnapshotFixture, LinkingOnCopiesNothingFromHostRestoreOrWithoutARisingEdge)
{
    enum Way
    {
        host,
        restoring,
        roundsToZero,
        alreadyOn,
        unknownChannel
    };

    for (auto way : { host, restoring, roundsToZero, alreadyOn, unknownChannel })
    {
        manager.setParamValue (nullptr, CHANNEL_LINKED, way == alreadyOn ? 1.0f : 0.0f);
        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, way == unknownChannel ? 2 : 0);
        manager.setParamValue (nullptr, GAIN_CH1, 4.0f);
        manager.setParamValue (nullptr, GAIN_CH2, -4.0f);

        switch (way)
        {
            case host:
                automate (CHANNEL_LINKED, 1.0f);
                break;
            case restoring:
                manager.restoringState = true;
                manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
                manager.restoringState = false;
                break;
            case roundsToZero:
                manager.setParamValue (nullptr, CHANNEL_LINKED, 0.4f);
                break;
            case alreadyOn:
                manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
                break;
            case unknownChannel:
                manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
                break;
        }

        EXPECT_EQ (manager.getParamValue (GAIN_CH2), -4.0f) << way;
    }

    // The last case leaves the link on, since every way ends with it set.
    EXPECT_EQ (manager.getParamValue (CHANNEL_LINKED), 1.0f);
}
