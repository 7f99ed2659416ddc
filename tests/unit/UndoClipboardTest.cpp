/*
 * Tests the undo history and the copy and paste commands of the params manager. UndoFixture
 * replaces the history's clock with the member now, so the tests set the pause between gestures
 * exactly. turnAfter advances that clock and runs a begin, set and end gesture from a FakeWidget.
 * post queues a command the way the menu bar does and drains the queue so it dispatches. automate
 * writes through the host parameter adapter, as host automation would. Flags such as CAN_UNDO,
 * CAN_REDO and CAN_PASTE are read back as non-automatable parameters.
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
struct UndoFixture : ::testing::Test
{
    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager = *processor.paramsManager;
    ZVEqUndoManager& history = manager.getUndoManager();
    qktest::FakeWidget knob{ manager };
    // Fake time in milliseconds, read by the history instead of a real clock; it starts at 0.
    juce::int64 now = 0;

    UndoFixture()
    {
        // The lambda captures this, so the history sees every later change to now.
        history.setClock ([this]
                          { return now; });
    }

    /** A knob gesture that starts after a pause of pauseMs. */
    void turnAfter (int pauseMs, int id, float value)
    {
        now += pauseMs;
        manager.beginParamGesture (&knob, id);
        manager.setParamValue (&knob, id, value);
        // The clock moves 100 ms inside the gesture, so the starts of two turnAfter calls lie
        // pauseMs + 100 apart.
        now += 100;
        manager.endParamGesture (&knob, id);
    }

    /** Posts a command the way the menu bar does and lets the queue dispatch it. */
    void post (const juce::Identifier& command)
    {
        processor.addCommand (new juce::QkCommand (command));
        // The command is only queued; deliverPostedMessages lets the queue run it.
        EXPECT_TRUE (qktest::deliverPostedMessages()); // the queue dispatches on a posted update
    }

    bool flag (int id) { return (bool) manager.getNonAutomatableParamValue (id); }

    void automate (int id, float realValue)
    {
        auto* adapter = manager.getHostParameter (id);
        // convertTo0to1 maps the real value into the adapter's normalised range before the
        // host-style write.
        adapter->setValue ((float) adapter->getRange().convertTo0to1 (realValue));
        // Pushes the pending host write into the manager, where it then shows up.
        processor.dispatchHostParameterWrites();
    }
};
} // namespace

TEST_F (UndoFixture, PausesSplitStepsAndShortGapsJoinThem)
{
    turnAfter (300, GAIN_CH1, 1.0f); // within the window after construction: joins the first entry
    EXPECT_EQ (history.getNumEntries(), 1);
    // With one entry there is nothing older to return to, so CAN_UNDO stays false.
    EXPECT_FALSE (flag (CAN_UNDO));

    turnAfter (2000, GAIN_CH1, 2.0f);
    turnAfter (2000, GAIN_CH1, 3.0f);
    turnAfter (300, GAIN_CH1, 4.0f);
    // The two 2000 ms pauses open entries 2 and 3, and the 300 ms gap joins the write of 4 into
    // entry 3. Undo therefore goes from 4 straight to 2, not to 3.
    EXPECT_EQ (history.getNumEntries(), 3);
    EXPECT_TRUE (flag (CAN_UNDO));
    EXPECT_FALSE (flag (CAN_REDO));

    post (Ids::qkZVEq::undo);
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 2.0f);
    EXPECT_TRUE (flag (CAN_REDO));

    post (Ids::qkZVEq::undo);
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 1.0f);
    EXPECT_FALSE (flag (CAN_UNDO));

    post (Ids::qkZVEq::undo); // at the oldest entry: nothing
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 1.0f);

    // Two redos step from 1 back through 2 to 4.
    post (Ids::qkZVEq::redo);
    post (Ids::qkZVEq::redo);
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 4.0f);
    EXPECT_FALSE (flag (CAN_REDO));
}

TEST_F (UndoFixture, HistoryKeepsThirtyThreeEntries)
{
    // Each gesture follows a 1000 ms pause, so all 40 are separate steps, setting 0.1 up to 4.0.
    for (int i = 1; i <= 40; ++i)
        turnAfter (1000, LO_BOOST_CH1, (float) i / 10.0f);

    EXPECT_EQ (history.getNumEntries(), ZVEqUndoManager::maximumEntries);

    // 32 undos reach the oldest of the 33 kept entries. That entry is the state after gesture 40 −
    // 32 = 8, which is 0.8.
    for (int i = 0; i < 32; ++i)
        history.undo();

    EXPECT_FALSE (history.canUndo());
    EXPECT_FLOAT_EQ (manager.getParamValue (LO_BOOST_CH1), 0.8f); // before the 9th of 40 gestures
}

TEST_F (UndoFixture, UndoWritesOnlyDifferingIdsAsGesturesAndOpensNoStep)
{
    turnAfter (1000, GAIN_CH1, 2.0f);
    turnAfter (1000, HI_CUT_CH2, 5.0f);

    // The empty id list plus watchAll records writes to every id.
    ParamRecorder recorder (manager, {});
    recorder.watchAll();
    now += 1000;
    history.undo();

    // Only HI_CUT_CH2 differs from the target state. Undo writes it as one source-less gesture,
    // while GAIN_CH1 is left untouched.
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[1].id, HI_CUT_CH2);
    EXPECT_EQ (recorder.events[1].source, nullptr);
    EXPECT_TRUE (recorder.eachValueInsideGesture (HI_CUT_CH2));
    // The count stays at 3 because undo opens no new step.
    EXPECT_EQ (history.getNumEntries(), 3);

    // A new gesture after an undo drops the redo tail.
    turnAfter (1000, LO_CUT_CH1, 1.0f);
    EXPECT_FALSE (history.canRedo());
    history.redo();
    // The redo was refused, so HI_CUT_CH2 keeps its undone value of 0.
    EXPECT_EQ (manager.getParamValue (HI_CUT_CH2), 0.0f);
    EXPECT_EQ (manager.getParamValue (LO_CUT_CH1), 1.0f);
}

TEST_F (UndoFixture, CopyThenPasteRestoresAllButSnapshotThroughTheQueue)
{
    EXPECT_FALSE (flag (CAN_PASTE));
    post (Ids::qkZVEq::paste); // empty clipboard: nothing changes
    // Pasting with an empty clipboard adds no entry.
    EXPECT_EQ (history.getNumEntries(), 1);

    manager.setParamValue (nullptr, GAIN_CH1, 3.0f);
    manager.setParamValue (nullptr, GAIN_CH2, -3.0f);
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    post (Ids::qkZVEq::copy);
    EXPECT_TRUE (flag (CAN_PASTE));

    manager.setParamValue (nullptr, GAIN_CH1, 0.0f);
    manager.setParamValue (nullptr, GAIN_CH2, 0.0f);
    manager.setParamValue (nullptr, SNAPSHOT, 7.0f);
    // Drains the snapshot change first, so the recorder sees only the paste.
    EXPECT_TRUE (qktest::deliverPostedMessages());

    ParamRecorder recorder (manager, {});
    recorder.watchAll();
    post (Ids::qkZVEq::paste);

    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 3.0f);
    EXPECT_EQ (manager.getParamValue (GAIN_CH2), -3.0f);
    EXPECT_EQ (manager.getParamValue (SNAPSHOT), 7.0f);
    // Paste leaves SNAPSHOT at 7 and writes no value to it at all.
    EXPECT_EQ (recorder.count (SNAPSHOT, Event::value), 0);

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != SNAPSHOT)
        {
            EXPECT_TRUE (recorder.eachValueInsideGesture (id)) << id;
        }

    // CHANNEL_LINKED is written after every other pasted id.
    EXPECT_EQ (recorder.events.back().id, CHANNEL_LINKED);
}

TEST_F (UndoFixture, PastingLinkOnIsFollowedByTheChannelCopy)
{
    automate (GAIN_CH1, 3.0f);
    automate (GAIN_CH2, -3.0f);
    post (Ids::qkZVEq::copy); // linked (the default) with unequal channels

    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    post (Ids::qkZVEq::paste);

    EXPECT_EQ (manager.getParamValue (CHANNEL_LINKED), 1.0f);
    // Pasting link-on copies channel 1 over channel 2, so GAIN_CH2 ends at 3 rather than the
    // copied -3.
    EXPECT_EQ (manager.getParamValue (GAIN_CH2), 3.0f) << "channel 1 is selected and copied over channel 2";
}

TEST_F (UndoFixture, LinkedUnequalPairsSurviveRecallUndoAndRedo)
{
    // Host automation sets the pair apart; the linkers do not mirror it.
    automate (LO_BOOST_CH1, 2.0f);
    automate (LO_BOOST_CH2, 7.0f);
    // Automation set the pair apart, yet the link stays on.
    ASSERT_EQ (manager.getParamValue (CHANNEL_LINKED), 1.0f);

    auto expectPair = [this] (float ch1, float ch2, const char* what)
    {
        // Recall, undo and redo are applied on later messages, so the queue is drained before
        // checking.
        EXPECT_TRUE (qktest::deliverPostedMessages());
        EXPECT_EQ (manager.getParamValue (LO_BOOST_CH1), ch1) << what;
        EXPECT_EQ (manager.getParamValue (LO_BOOST_CH2), ch2) << what;
    };

    // Writing the current snapshot index recalls that snapshot; the unequal pair must survive.
    manager.setParamValue (nullptr, SNAPSHOT, 0.0f); // recall of the current snapshot
    expectPair (2.0f, 7.0f, "recall");

    // The gesture opens a step, so the following automation of 3 and 8 belongs to it, and undo
    // returns to 2 and 7.
    turnAfter (1000, GAIN_CH1, 1.0f);
    automate (LO_BOOST_CH1, 3.0f);
    automate (LO_BOOST_CH2, 8.0f);

    post (Ids::qkZVEq::undo);
    expectPair (2.0f, 7.0f, "undo");

    post (Ids::qkZVEq::redo);
    expectPair (3.0f, 8.0f, "redo");
}

TEST_F (UndoFixture, UndoingASnapshotSelectionKeepsBothRowsAndTheRedo)
{
    turnAfter (1000, GAIN_CH1, 2.0f); // snapshot 1 (index 0) holds GAIN 2
    now += 1000;
    // Select snapshot 2 (still holding the defaults) the way the snapshot bar does, as one gesture.
    manager.beginParamGesture (&knob, SNAPSHOT);
    manager.setParamValue (&knob, SNAPSHOT, 1.0f);
    manager.endParamGesture (&knob, SNAPSHOT);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    // Snapshot 2 still holds the defaults, so selecting it resets GAIN_CH1 to 0.
    ASSERT_EQ (manager.getParamValue (GAIN_CH1), 0.0f);
    now += 1000;

    post (Ids::qkZVEq::undo);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (manager.getParamValue (SNAPSHOT), 0.0f);
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 2.0f);

    const auto rows = manager.getPresetManager().getAllSnapshots();
    EXPECT_EQ (rows[1][(size_t) GAIN_CH1], 0.0f) << "the row left behind keeps its own values";
    // Undoing the selection must not overwrite either stored snapshot row.
    EXPECT_EQ (rows[0][(size_t) GAIN_CH1], 2.0f);
    EXPECT_TRUE (flag (CAN_REDO)) << "no late recall opens a new step";

    post (Ids::qkZVEq::redo);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    // Redo selects snapshot 2 again, and row 0 keeps its 2.
    EXPECT_EQ (manager.getParamValue (SNAPSHOT), 1.0f);
    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 0.0f);
    EXPECT_EQ (manager.getPresetManager().getAllSnapshots()[0][(size_t) GAIN_CH1], 2.0f);
}
