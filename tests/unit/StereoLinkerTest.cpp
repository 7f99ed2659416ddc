/*
 * Tests the stereo linker, which mirrors a change to one channel's parameter onto its partner
 * channel while the channels are linked. The fixture owns a plugin processor and its params
 * manager, plus a fake widget that turns knobs. It also has helpers that automate a parameter as
 * the host would and that find a parameter's linker. Mirrors are posted, so each test pumps the
 * message loop with deliverPostedMessages before it checks partner values or the events a
 * ParamRecorder logged, including each event's source.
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
struct LinkerFixture : ::testing::Test
{
    ZVEqPluginInstance processor;
    // Binds into processor, so it must stay declared after processor and before knob, which is
    // built on it.
    ZVEqParamsManager& manager = *processor.paramsManager;
    qktest::FakeWidget knob{ manager };

    // Converts the real value to 0..1 through the adapter's range and dispatches the host writes
    // at once, so the value is in the manager on return.
    void automate (int id, float realValue)
    {
        auto* adapter = manager.getHostParameter (id);
        adapter->setValue ((float) adapter->getRange().convertTo0to1 (realValue));
        processor.dispatchHostParameterWrites();
    }

    // Linear search that returns the linker holding id as either member, or nullptr for an
    // unpaired parameter; tests compare event sources against it.
    juce::QkStereoParameterLinker* linkerOf (int id)
    {
        for (int i = 0; i < manager.getNumStereoLinkers(); ++i)
            if (auto* l = manager.getStereoLinker (i); l->getFirstId() == id || l->getSecondId() == id)
                return l;

        return nullptr;
    }
};
} // namespace

TEST_F (LinkerFixture, FourteenPairsLinkedByDefault)
{
    ASSERT_EQ (manager.getNumStereoLinkers(), 14);
    EXPECT_EQ (linkerOf (VALVE_ENGAGE), nullptr);
    EXPECT_EQ (linkerOf (SNAPSHOT), nullptr);
    EXPECT_EQ (linkerOf (DSP_HPF_FREQUENCY_CH1)->getSecondId(), DSP_HPF_FREQUENCY_CH2);

    // Every one of the fourteen pairs starts linked.
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE (manager.getStereoLinker (i)->isLinked());
}

// A one-channel instance has no second channel: its CH2 ids are nameless in the host and never processed, so
// a linked pair copies nothing onto them (and switching the link on copies no channel); back in two channels
// the link works again.
TEST_F (LinkerFixture, AOneChannelLayoutMirrorsNothingWhateverTheLinkHolds)
{
    ASSERT_EQ ((float) manager.getParamValue (CHANNEL_LINKED), 1.0f);
    ASSERT_TRUE (qktest::deliverPostedMessages()); // the processor's own layout arrives first
    // Set only after the pump, so a pending layout message cannot overwrite the one-channel layout
    // later.
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1);

    // Only the CH2 ids are watched, so an empty log means no begin, value or end reached them, not
    // even on the relink at the next turns.
    ParamRecorder recorder (manager, { HI_BOOST_CH2, LO_BOOST_CH2 });
    knob.turn (HI_BOOST_CH1, 4.5f);
    knob.turn (CHANNEL_LINKED, 0.0f);
    knob.turn (LO_BOOST_CH1, 3.0f);
    knob.turn (CHANNEL_LINKED, 1.0f);
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_TRUE (recorder.events.empty()) << recorder.events.size() << " changes reached the second channel";

    // Back to two channels, a CH1 turn is mirrored again.
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 2);
    knob.turn (HI_BOOST_CH1, 6.0f);
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (manager.getParamValue (HI_BOOST_CH2), 6.0f);
}

TEST_F (LinkerFixture, AKnobGestureIsMirroredInsideAGestureOfThePartner)
{
    ParamRecorder recorder (manager, { HI_BOOST_CH2 });
    knob.turn (HI_BOOST_CH1, 4.5f);

    EXPECT_TRUE (recorder.events.empty()) << "the mirror arrives in a later turn of the message loop";
    EXPECT_TRUE (qktest::deliverPostedMessages());

    // The mirrored value is wrapped in its own begin and end on the partner.
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, Event::begin);
    EXPECT_EQ (recorder.events[1].kind, Event::value);
    EXPECT_EQ (recorder.events[1].newValue, 4.5f);
    EXPECT_EQ (recorder.events[2].kind, Event::end);

    // The linker as source is what marks these writes as mirrors rather than user changes.
    for (auto& e : recorder.events)
        EXPECT_EQ (e.source, linkerOf (HI_BOOST_CH1));

    EXPECT_EQ (manager.getParamValue (HI_BOOST_CH2), 4.5f);
    // A second pump proves no ping-pong: the partner's mirrored change does not come back to CH1.
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (recorder.events.size(), 3u) << "the mirrored change is not mirrored back";
}

TEST_F (LinkerFixture, CarriesTheExactFloat)
{
    // Tiny, negative and many-digit values must arrive bit-equal, and this loop runs CH2 to CH1,
    // the reverse direction.
    for (float v : { 12345.67f, 19999.99f, 1.0e-7f, -7.9f })
    {
        knob.turn (DSP_LPF_FREQUENCY_CH2, v);
        EXPECT_TRUE (qktest::deliverPostedMessages());
        EXPECT_EQ (manager.getParamValue (DSP_LPF_FREQUENCY_CH1), v);
    }
}

TEST_F (LinkerFixture, HostAutomationValveSnapshotAndUnlinkedChangesAreNotMirrored)
{
    // Host automation stays on its own channel, so GAIN_CH2 keeps 0.
    automate (GAIN_CH1, 4.0f);
    // VALVE_ENGAGE and SNAPSHOT have no linker, so these turns have no partner.
    knob.turn (VALVE_ENGAGE, 1.0f);
    knob.turn (SNAPSHOT, 0.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());

    EXPECT_EQ (manager.getParamValue (GAIN_CH1), 4.0f);
    EXPECT_EQ (manager.getParamValue (GAIN_CH2), 0.0f);

    // Unlinked between the change and its delivery: dropped.
    knob.turn (LO_CUT_CH1, 3.0f);
    // The posted mirror checks the link at delivery, so unlinking before the pump drops it.
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (manager.getParamValue (LO_CUT_CH2), 0.0f);

    // While unlinked, a fresh change is not mirrored either.
    knob.turn (LO_CUT_CH1, 5.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (manager.getParamValue (LO_CUT_CH2), 0.0f);
}

TEST_F (LinkerFixture, OutsideValuesAreNotMirroredButTheirGesturesAre)
{
    // A value the unit changed by itself reaches the model from its hardware adapter, inside a gesture.
    juce::HidAutomatableParameter unit (manager, LO_BOOST_CH1);

    ParamRecorder recorder (manager, { LO_BOOST_CH2 });
    // The hardware adapter as source stops the value from being mirrored, yet the partner still
    // gets one begin and one end.
    manager.beginParamGesture (&unit, LO_BOOST_CH1);
    manager.setParamValue (&unit, LO_BOOST_CH1, 6.0f);
    manager.endParamGesture (&unit, LO_BOOST_CH1);
    EXPECT_TRUE (qktest::deliverPostedMessages());

    EXPECT_EQ (manager.getParamValue (LO_BOOST_CH2), 0.0f);
    EXPECT_EQ (recorder.count (LO_BOOST_CH2, Event::begin), 1);
    EXPECT_EQ (recorder.count (LO_BOOST_CH2, Event::end), 1);
}

TEST_F (LinkerFixture, EveryMirroredGestureBeginGetsItsEndWhateverTheLinkDoesMeanwhile)
{
    enum Step
    {
        begin,
        end,
        link,
        unlink,
        pump,
        endUnmirrored
    };

    struct Case
    {
        const char* what;
        bool linkedFirst;
        std::vector<Step> steps;
        int mirroredGestures; // begin and end pairs the partner sees
    };

    // A begin is mirrored only if delivered while linked. Once mirrored, its end follows even
    // after an unlink. A begin delivered unlinked gets no mirrored end after a relink, so "linked
    // in the middle" counts 0.
    const Case cases[] = {
        { "linked throughout", true, { begin, pump, end }, 1 },
        { "unlinked after the begin arrived", true, { begin, pump, unlink, end }, 1 },
        { "unlinked before the begin arrived", true, { begin, unlink, pump, end }, 0 },
        { "relinked before the end", true, { begin, pump, unlink, link, end }, 1 },
        { "linked in the middle of the gesture", false, { begin, pump, link, end }, 0 },
        { "ended inside a writer that sets both channels", true, { begin, pump, endUnmirrored }, 1 },
        { "two gestures, unlinked between them", true, { begin, pump, end, pump, unlink, begin, pump, end }, 1 },
    };

    for (const auto& c : cases)
    {
        // Each case sets its link state and pumps first; the recorder is made afterwards, so
        // earlier events stay out of its log.
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linkedFirst ? 1.0f : 0.0f);
        EXPECT_TRUE (qktest::deliverPostedMessages());
        ParamRecorder recorder (manager, { HI_CUT_CH2 });

        for (auto step : c.steps)
        {
            switch (step)
            {
                case begin:
                    manager.beginParamGesture (nullptr, HI_CUT_CH1);
                    break;
                case end:
                    manager.endParamGesture (nullptr, HI_CUT_CH1);
                    break;
                case link:
                    manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
                    break;
                case unlink:
                    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
                    break;
                case pump:
                    EXPECT_TRUE (qktest::deliverPostedMessages());
                    break;
                case endUnmirrored:
                {
                    // Even inside an unmirrored write, the end of a gesture that was mirrored
                    // still reaches the partner, so that case counts 1.
                    juce::QkParamsManager::ScopedUnmirroredWrite writer (manager);
                    manager.endParamGesture (nullptr, HI_CUT_CH1);
                    break;
                }
            }
        }

        // Delivers any pending mirrored end; zero depth on both channels then shows no gesture was
        // left open.
        EXPECT_TRUE (qktest::deliverPostedMessages());
        EXPECT_EQ (manager.getGestureDepth (HI_CUT_CH1), 0) << c.what;
        EXPECT_EQ (manager.getGestureDepth (HI_CUT_CH2), 0) << c.what;

        // Linking also copies the shown channel inside a gesture of its own: only the linker's count.
        const auto mirrored = [&] (Event::Kind kind)
        {
            // Counts only events whose source is the pair's linker.
            return std::count_if (recorder.events.begin(), recorder.events.end(), [&] (const Event& e)
                                  { return e.kind == kind && e.source == linkerOf (HI_CUT_CH1); });
        };

        EXPECT_EQ (mirrored (Event::begin), c.mirroredGestures) << c.what;
        EXPECT_EQ (mirrored (Event::end), c.mirroredGestures) << c.what;
    }
}
