/*
 * Drives the channel encoders with made-up mouse, wheel and typed input, then checks what reaches
 * the parameter manager: values, gesture begin and end pairs, hover and drag settings, and
 * audition settings. Every test uses the KnobTest fixture. It owns a plugin processor, that
 * processor's manager, the look-and-feel and a parent panel. It unlinks the channels in SetUp, and
 * in TearDown it pumps messages until no automatable parameter is left inside a gesture. Drag
 * sends a press at the component centre, then drag steps of 1 px, then a release, so every step
 * boundary is crossed. Recorders attached to the manager collect events, which each test compares
 * against worked values; the last test compares a rendered snapshot with a stored golden image.
 */
#include <gtest/gtest.h>

#include "controls/XZVE_FilterSlider.h"
#include "controls/ZVEq_Encoder.h"
#include "controls/ZVEq_LAF.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"
#include "support/GoldenImage.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ParamRecorder.h"

#include <cmath>
#include <vector>

using namespace ParamData;
using Event = qktest::ParamRecorder::Event;

namespace
{
// Modifier sets that the tests pass to presses and drags; Drag::withButton adds the left-button
// flag to whichever set is used.
const juce::ModifierKeys noKeys;
const juce::ModifierKeys shift{ juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl{ juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys ctrlAlt{ juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier };

using SettingsRecorder = qktest::NonAutomatableLog;

/** A press, drags and a release on one component, as the mouse source sends them: positions relative to
    the pressed component, the left button held while dragging. */
class Drag
{
public:
    Drag (juce::Component& target, juce::ModifierKeys keys = {})
        : component (target)
    {
        // The press point and the running position both start at the centre, so each later drag
        // event reports a distance from the press equal to the total dy so far.
        start = current = component.getLocalBounds().getCentre().toFloat();
        component.mouseDown (qktest::mouseEventOn (component, start, start, withButton (keys)));
    }

    /** Moves up (negative dy) or down in 1 px events, so every end and every step is crossed. */
    void by (float dy, juce::ModifierKeys keys = {})
    {
        // The fractional part of dy is dropped: a dy of -2.5 gives two 1 px steps up, and a dy
        // smaller than 1 in size sends nothing.
        const auto steps = (int) std::abs (dy);

        for (int i = 0; i < steps; ++i)
        {
            // The sign only picks the direction; each event moves exactly 1 px, so a 500 px leg
            // sends 500 drag events.
            current.y += dy > 0 ? 1.0f : -1.0f;
            component.mouseDrag (qktest::mouseEventOn (component, current, start, withButton (keys)));
        }
    }

    // The release carries no button flag, because the button is up by then.
    void release() { component.mouseUp (qktest::mouseEventOn (component, current, start)); }

    // Adds the left-button flag on top of the given keys and keeps the keys themselves.
    static juce::ModifierKeys withButton (juce::ModifierKeys keys)
    {
        return keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

private:
    juce::Component& component;
    juce::Point<float> start, current;
};

// Builds a wheel event at the component centre, with both the event time and the press time set to
// when, so each test controls the timestamps the knob sees.
juce::MouseEvent wheelEventOn (juce::Component& c, juce::Time when, juce::ModifierKeys mods = {})
{
    const auto p = c.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when, p, when, 0, false);
}

// Only the vertical delta is set; every other field stays zero-initialised, so isReversed is false
// unless a test sets it.
juce::MouseWheelDetails wheelUp (float delta)
{
    juce::MouseWheelDetails w{};
    w.deltaY = delta;
    return w;
}

/** The value the parameter's range makes of v: what the model stores for a value the knob sets. */
float throughRange (int id, double v)
{
    // Uses the same range the manager uses, so tests can compare with EXPECT_EQ against the stored
    // value after snapping, for example one interval from 0.1.
    return (float) ZVEqParamsManager::getRangeForId (id).snapToLegalValue (v);
}

class KnobTest : public ::testing::Test
{
protected:
    // Gives the panel room for a knob placed at (300, 100) at the editor size of 234, and for a
    // second one at (300, 400).
    KnobTest() { panel.setBounds (0, 0, 900, 700); }

    // Every test starts with the channels unlinked; the linked cases switch linking on themselves.
    void SetUp() override { manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f); }

    // While linked, the stereo linker mirrors a gesture's end to the other channel through the message
    // queue: it must arrive before the channels are unlinked (the linker drops it then) or the processor
    // goes, or the host would be left inside a gesture.
    bool allGesturesEnd()
    {
        // Polls through the message queue until every automatable parameter reports a gesture
        // depth of zero, and gives false if pumpUntil gives up first.
        return qktest::pumpUntil ([this]
                                  {
                                      for (int id = 0; id < numAutomatableParams; ++id)
                                          if (manager.getGestureDepth (id) != 0)
                                              return false;

                                      return true; });
    }

    // Runs after every test body, so a knob that leaves a gesture open fails the test that created
    // it.
    void TearDown() override { EXPECT_TRUE (allGesturesEnd()); }

    /** An encoder as the channel panel builds it: look-and-feel, binding, parent, editor size. */
    std::unique_ptr<ZVEq_Encoder> makeEncoder (int id, int size = 234)
    {
        // The name label and value box end up on the panel, at positions derived from these
        // bounds; the layout test below checks those positions.
        auto knob = std::make_unique<ZVEq_Encoder>();
        knob->setLookAndFeel (&lookAndFeel);
        knob->defineSliderParam (manager, id);
        knob->addSliderToParent (&panel, true);
        knob->setBounds (300, 100, size, size);
        return knob;
    }

    // Automatable values come back as floats; settings are truncated to int, which is how the
    // audition and mouse-over settings are compared.
    float value (int id) const { return manager.getParamValue (id); }
    int setting (int id) const { return (int) manager.getNonAutomatableParamValue (id); }

    // processor must stay declared before manager, because the reference is bound to the
    // processor's manager during construction, in declaration order.
    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
    ZVEq_LAF lookAndFeel;
    juce::Component panel;
};
} // namespace

//==============================================================================
TEST_F (KnobTest, VerticalDragCoversTheRangeIn500PxAFineDragIn2000AndReversesWithoutDeadTravel)
{
    // One continuous stretch of a drag: its pixel travel, the keys held during it, and the value
    // expected at its end.
    struct Leg
    {
        float dy;
        juce::ModifierKeys keys;
        float expected;
    };

    struct Case
    {
        const char* what;
        std::vector<Leg> legs;
    };

    // Gain spans -8 to 8, so 500 px covers 16 units, 0.032 per px; Shift needs 2000 px, 0.008 per
    // px. Fine case: -500 px is 4 units, -8 to -4, then 1500 px more reach 8. Past the end: 600 px
    // stop at 8, and 100 px back give 8 - 3.2 = 4.8, with no travel lost to the overshoot.
    // Mid-drag case: 250 px reach 0, then 200 fine px add 1.6.
    const Case cases[] = {
        { "500 px up", { { -500, noKeys, 8.0f } } },
        { "fine", { { -500, shift, -4.0f }, { -1500, shift, 8.0f } } },
        { "past the end and back", { { -600, noKeys, 8.0f }, { 100, noKeys, 4.8f } } },
        { "fine mode switched on mid-drag", { { -250, noKeys, 0.0f }, { -200, shift, 1.6f } } },
    };

    for (const auto& c : cases)
    {
        // Each case restarts at the bottom of the range with a new knob and recorder, so events
        // from an earlier case don't count.
        manager.setParamValue (nullptr, GAIN_CH1, -8.0f);
        auto knob = makeEncoder (GAIN_CH1);
        qktest::ParamRecorder recorder (manager, { GAIN_CH1 });

        Drag drag (*knob);

        for (const auto& leg : c.legs)
        {
            // before and firstNew mark where this leg starts, so the jump check covers only this
            // leg's events, starting from the value the previous leg left.
            const auto before = value (GAIN_CH1);
            const auto firstNew = recorder.events.size();
            drag.by (leg.dy, leg.keys);
            EXPECT_NEAR (value (GAIN_CH1), leg.expected, 1.0e-4f) << c.what;

            // No jump: every step of the leg moves at most one interval from the last value.
            auto last = before;

            for (auto i = firstNew; i < recorder.events.size(); ++i)
            {
                // 0.1 is one interval; the extra 0.0001 absorbs float rounding in the stored
                // values.
                EXPECT_LE (std::abs (recorder.events[i].newValue - last), 0.1001f) << c.what;
                last = recorder.events[i].newValue;
            }
        }

        drag.release();

        // The whole drag is a single gesture, however many legs it has and however the keys
        // change.
        EXPECT_EQ (recorder.count (GAIN_CH1, Event::begin), 1) << c.what;
        EXPECT_EQ (recorder.count (GAIN_CH1, Event::end), 1) << c.what;
        EXPECT_TRUE (recorder.eachValueInsideGesture (GAIN_CH1)) << c.what;

        // Every recorded event, begin and end included, must name this knob as its source.
        for (auto& e : recorder.events)
            EXPECT_EQ (e.source, knob.get()) << c.what;
    }
}

TEST_F (KnobTest, AResetPressSetsTheDefaultInsideItsGestureAndIgnoresTheDrag)
{
    struct Case
    {
        const char* what;
        int id;
        float start;
        juce::ModifierKeys keys;
        float afterPress, afterDrag;
    };

    // Ctrl alone resets on the press: gain's default is 0 and the frequency's is 20000, and the
    // 300 px drag that follows changes nothing. Ctrl+Alt drags normally: 300 px at 0.032 is 9.6,
    // and 5 + 9.6 = 14.6 clamps to 8. Shift alone drags finely: 300 px at 0.008 adds 2.4 to 5,
    // giving 7.4.
    const Case cases[] = {
        { "GAIN, Ctrl alone", GAIN_CH1, 5.0f, ctrl, 0.0f, 0.0f },
        { "DSP LPF FREQUENCY, Ctrl alone", DSP_LPF_FREQUENCY_CH1, 5000.0f, ctrl, 20000.0f, 20000.0f },
        { "Ctrl+Alt is an ordinary drag", GAIN_CH1, 5.0f, ctrlAlt, 5.0f, 8.0f },
        { "Shift alone is a fine drag", GAIN_CH1, 5.0f, shift, 5.0f, 7.4f },
    };

    for (const auto& c : cases)
    {
        manager.setParamValue (nullptr, c.id, c.start);

        std::unique_ptr<ZVEq_Slider> knob;

        // Gain uses the encoder; the frequency uses the filter slider, which is built without the
        // test look-and-feel and at its own smaller bounds.
        if (c.id == GAIN_CH1)
        {
            knob = makeEncoder (c.id);
        }
        else
        {
            auto filterKnob = std::make_unique<ZVEq_FilterSlider>();
            filterKnob->defineSliderParam (manager, c.id);
            filterKnob->addSliderToParent (&panel, true);
            filterKnob->setBounds (10, 10, 160, 160);
            knob = std::move (filterKnob);
        }

        qktest::GestureLog log (manager, c.id);
        Drag drag (*knob, c.keys);
        // Checked right after the press and before any drag, which shows the reset happens on the
        // press itself; with the other keys the value is still the start value.
        EXPECT_EQ (value (c.id), throughRange (c.id, c.afterPress)) << c.what;

        drag.by (-300, c.keys);
        EXPECT_NEAR (value (c.id), c.afterDrag, 1.0e-3f) << c.what;

        drag.release();
        const auto events = log.take();
        ASSERT_GE (events.size(), 2u) << c.what;
        EXPECT_EQ (events.front(), "begin") << c.what;
        EXPECT_EQ (events.back(), "end") << c.what;

        // When the press reset the value, the log holds exactly begin, the default and end, so the
        // drag added no value events. Cases whose press left the value alone only check the
        // gesture bracket.
        if (c.afterPress != c.start)
        {
            EXPECT_EQ (events.size(), 3u) << c.what;
        }
    }
}

TEST_F (KnobTest, WheelMovesAtLeastOneIntervalInAGestureAndSkipsRepeatsAndHeldButtons)
{
    auto knob = makeEncoder (LO_BOOST_CH1);
    qktest::GestureLog log (manager, LO_BOOST_CH1);
    // A fixed base time. Later events add a few milliseconds, so each one counts as a new wheel
    // move, while an event that reuses t0 is a repeat.
    const auto t0 = juce::Time (1'000'000);
    const auto oneInterval = throughRange (LO_BOOST_CH1, 0.1);

    // Even a tiny delta moves one whole interval, to 0.1, inside a gesture of its own.
    knob->mouseWheelMove (wheelEventOn (*knob, t0), wheelUp (0.001f));
    EXPECT_EQ (value (LO_BOOST_CH1), oneInterval);
    EXPECT_EQ (log.take(), qktest::oneGesture (juce::String (oneInterval).toRawUTF8()));

    // This event has the same timestamp as the last move, so it is skipped as a repeat. The next
    // one carries a held left button and is skipped too. Neither changes the value or opens a
    // gesture.
    knob->mouseWheelMove (wheelEventOn (*knob, t0), wheelUp (0.5f));
    knob->mouseWheelMove (wheelEventOn (*knob, t0 + juce::RelativeTime::milliseconds (5), Drag::withButton ({})), wheelUp (0.5f));
    EXPECT_EQ (value (LO_BOOST_CH1), oneInterval);
    EXPECT_TRUE (log.take().empty());

    // A full unit of wheel travel is 0.15 of the range; reversed wheels turn the other way.
    knob->mouseWheelMove (wheelEventOn (*knob, t0 + juce::RelativeTime::milliseconds (10)), wheelUp (1.0f));
    // From 0.1, one unit adds 0.15 of the 0-to-10 range, which is 1.5, giving 1.6; the reversed
    // unit below takes the same 1.5 back off, to 0.1.
    EXPECT_NEAR (value (LO_BOOST_CH1), 1.6f, 1.0e-5f);

    auto reversed = wheelUp (1.0f);
    reversed.isReversed = true;
    knob->mouseWheelMove (wheelEventOn (*knob, t0 + juce::RelativeTime::milliseconds (15)), reversed);
    EXPECT_NEAR (value (LO_BOOST_CH1), 0.1f, 1.0e-5f);
}

TEST_F (KnobTest, TheBodyTurnsOneTurnPer200PxInHundredthsAndKeepsTurningPastTheEnd)
{
    // Starting at 6, the value reaches 8 after 62.5 px of the 200, so most of this drag happens
    // with the value pinned at the end while the body keeps turning.
    manager.setParamValue (nullptr, GAIN_CH1, 6.0f);
    auto knob = makeEncoder (GAIN_CH1);
    // knobIndex picks this knob's slot in the look-and-feel's knobTurn and knobAngle arrays.
    const auto index = (size_t) knob->knobIndex;
    ASSERT_GE (knob->knobIndex, 0);

    Drag drag (*knob);
    std::vector<float> turns;

    // One 1 px step per iteration, sampling the body's turn after each step.
    for (int px = 0; px < 200; ++px)
    {
        drag.by (-1);
        turns.push_back (lookAndFeel.knobTurn[index]);
    }

    for (size_t i = 0; i < turns.size(); ++i)
    {
        // At 200 px per turn one pixel is 0.005 of a turn, but every sample must sit on a whole
        // hundredth, so the turn moves in steps of 0.01.
        const auto hundredths = turns[i] * 100.0f;
        EXPECT_NEAR (hundredths, std::round (hundredths), 1.0e-3f) << "after " << i + 1 << " px";
        EXPECT_LE (turns[i], 1.0f);
    }

    // After 100 px the body is half a turn round: 100 / 200 = 0.5.
    EXPECT_NEAR (turns[99], 0.5f, 1.0e-4f);
    EXPECT_NEAR (lookAndFeel.knobAngle[index], turns.back() * juce::MathConstants<float>::twoPi, 1.0e-5f);
    EXPECT_NEAR (std::fmod (turns.back(), 1.0f), 0.0f, 1.0e-4f); // one full turn
    EXPECT_FLOAT_EQ (value (GAIN_CH1), 8.0f);                    // the value stopped at the end long ago

    drag.release();

    // The next press starts from where the body rests.
    Drag again (*knob);
    again.by (-50);
    // 50 px is a quarter turn. It is added to the resting turn and wrapped into one turn, so with
    // the body resting at a whole turn the expected value is 0.25.
    EXPECT_NEAR (lookAndFeel.knobTurn[index], std::fmod (turns.back() + 0.25f, 1.0f), 1.0e-4f);
    again.release();
}

TEST_F (KnobTest, ChangesFromElsewhereMoveTheKnobWithoutAnEcho)
{
    auto knob = makeEncoder (GAIN_CH1);
    qktest::ParamRecorder recorder (manager, { GAIN_CH1 });
    qktest::FakeWidget host (manager);

    // Sets the value through the manager as another widget, not through the knob.
    host.turn (GAIN_CH1, 3.5f);

    // The knob and its value box follow the new value, and the box text is formatted by the knob's
    // own text function.
    EXPECT_FLOAT_EQ ((float) knob->getValue(), 3.5f);
    EXPECT_EQ (knob->valueBox.getText(), knob->getTextFromValue (3.5));

    // No echo: every recorded event comes from the other widget, and the total stays at three.
    for (auto& e : recorder.events)
        EXPECT_EQ (e.source, &host);

    EXPECT_EQ (recorder.events.size(), 3u);
}

//==============================================================================
TEST_F (KnobTest, HoverPublishesTheHintTheValueBoxesAndTheBandsAndAPressTheDraggedBand)
{
    auto hiBoost = makeEncoder (HI_BOOST_CH1);
    auto hiBoostRight = makeEncoder (HI_BOOST_CH2);
    // Records changes to the hovered parameter id, the hover bit mask, and the hovered and dragged
    // band masks; each take returns the changes made since the previous take.
    SettingsRecorder settings (manager, { AUTOMATABLE_PARAM_ID, MOUSE_OVER_PARAM, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER });

    using W = std::vector<std::pair<int, int>>;
    const auto centre = hiBoost->getLocalBounds().getCentre().toFloat();

    hiBoost->mouseEnter (qktest::mouseEventOn (*hiBoost, centre, centre));
    // Entering publishes the id 10, a hover mask of 1 << 10 (0x400) and the band mask 16, and
    // shows only this knob's value box.
    EXPECT_EQ (settings.take(), (W{ { AUTOMATABLE_PARAM_ID, 10 }, { MOUSE_OVER_PARAM, 0x400 }, { MOUSE_OVER_FILTER, 16 } }));
    EXPECT_TRUE (hiBoost->valueBox.isVisible());
    EXPECT_FALSE (hiBoostRight->valueBox.isVisible());

    Drag press (*hiBoost);
    press.release();
    // A press and release publishes only the dragged band mask, which equals the hover band mask;
    // the hover values are not written again.
    EXPECT_EQ (settings.take(), (W{ { MOUSE_DRAG_FILTER, 16 } }));

    hiBoost->mouseExit (qktest::mouseEventOn (*hiBoost, centre, centre));
    // Leaving writes -1 for the id, the top bit alone for the hover mask and a different band
    // value, and hides the box.
    EXPECT_EQ (settings.take(), (W{ { AUTOMATABLE_PARAM_ID, -1 }, { MOUSE_OVER_PARAM, (int) 0x80000000 }, { MOUSE_OVER_FILTER, 16384 } }));
    EXPECT_FALSE (hiBoost->valueBox.isVisible());

    // Linked: both channels' boxes and bands.
    manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    hiBoost->mouseEnter (qktest::mouseEventOn (*hiBoost, centre, centre));
    // With the channels linked, the hover mask gains 0x800 beside 0x400, the band mask grows from
    // 16 to 1040, and the right channel's box shows too.
    EXPECT_EQ (settings.take(), (W{ { AUTOMATABLE_PARAM_ID, 10 }, { MOUSE_OVER_PARAM, 0xC00 }, { MOUSE_OVER_FILTER, 1040 } }));
    EXPECT_TRUE (hiBoost->valueBox.isVisible());
    EXPECT_TRUE (hiBoostRight->valueBox.isVisible());

    Drag linkedPress (*hiBoost);
    linkedPress.release();
    EXPECT_EQ (settings.take(), (W{ { MOUSE_DRAG_FILTER, 1040 } }));

    // A chart handle hovering another band hides this one's box.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_PARAM, 1 << LO_CUT_CH1);
    // The box follows the shared hover mask, not the pointer: replacing the mask hides it even
    // though no exit was sent.
    EXPECT_FALSE (hiBoost->valueBox.isVisible());
}

TEST_F (KnobTest, BandMasksAndValueBoxOutlinesFollowTheBound)
{
    struct Case
    {
        int id;
        bool linked;
        int mask;
        juce::uint32 outline; // 0: none set
    };

    // Each id is hovered in its own linking state. Linked cases put bands from both channels into
    // one mask, for example 4 | 8 | 256 | 512 for LO_HZ_CH1. An outline of 0 means the value box
    // must have no outline colour set at all.
    const Case cases[] = {
        { LO_HZ_CH2, false, 768, 0 },
        { LO_HZ_CH1, true, 4 | 8 | 256 | 512, 0 },
        { LO_BOOST_CH1, false, 4, 0xD9FFCA3A },
        { LO_CUT_CH2, false, 512, 0xD98AC926 },
        { HI_BOOST_CURVE_CH2, false, 1024, 0xD91982C4 },
        { HI_CUT_CH1, false, 32, 0xD96A4C93 },
        { GAIN_CH1, true, 16384, 0 },
        { DSP_HPF_FREQUENCY_CH2, false, 64, 0xD9FF595E },
        { DSP_LPF_FREQUENCY_CH1, true, 2 | 128, 0xD9FF595E },
    };

    for (const auto& c : cases)
    {
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);
        // A new knob for each case; it is destroyed at the end of the loop body, after its exit
        // has been sent.
        auto knob = makeEncoder (c.id);
        SettingsRecorder settings (manager, { MOUSE_OVER_FILTER });
        // Only the band mask is recorded here, so the hover id and hover mask written by the same
        // entry are ignored.
        knob->mouseEnter (qktest::mouseEventOn (*knob, {}, {}));

        EXPECT_EQ (settings.take(), (std::vector<std::pair<int, int>>{ { MOUSE_OVER_FILTER, c.mask } })) << "id " << c.id;

        if (c.outline != 0)
            EXPECT_EQ (knob->valueBox.findColour (juce::Label::outlineColourId).getARGB(), c.outline) << "id " << c.id;
        else
            EXPECT_FALSE (knob->valueBox.isColourSpecified (juce::Label::outlineColourId)) << "id " << c.id;

        knob->mouseExit (qktest::mouseEventOn (*knob, {}, {}));
    }
}

TEST_F (KnobTest, PressAndHoldAuditionsTheBandOfItsChannelAndTheLinkedOne)
{
    // Auditioning is an opt-in setting; it stays on for every case in this test.
    manager.setNonAutomatableParamValue (nullptr, AUDITING_OPTION, true);

    struct Case
    {
        const char* what;
        int id;
        bool linked;
        int left, right; // while held
    };

    // Unlinked, only the knob's own channel auditions; linked, a ch1 knob auditions the same band
    // on both channels.
    const Case cases[] = {
        { "HI BOOST ch1", HI_BOOST_CH1, false, AUDITION_HI_BOOST, AUDITION_OFF },
        { "HI BOOST ch1 linked", HI_BOOST_CH1, true, AUDITION_HI_BOOST, AUDITION_HI_BOOST },
        { "LO CUT ch2", LO_CUT_CH2, false, AUDITION_OFF, AUDITION_LO_CUT },
    };

    for (const auto& c : cases)
    {
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);
        auto knob = makeEncoder (c.id);

        Drag hold (*knob);
        // The channel that auditions for certain: the left one, unless the case expects the left
        // to stay off.
        const auto own = c.left != AUDITION_OFF ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT;
        // The audition starts only after the press has been held for its delay, so the test pumps
        // messages until it appears.
        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return setting (own) != AUDITION_OFF; }))
            << c.what;
        // Pumping more messages lets a mirrored audition reach the other channel before both
        // channels are checked, and shows that an unlinked right channel stays off.
        qktest::pumpMessages (20);
        EXPECT_EQ (setting (FILTER_AUDITION_LEFT), c.left) << c.what;
        EXPECT_EQ (setting (FILTER_AUDITION_RIGHT), c.right) << c.what;

        // The release turns both channels off at once, with no pumping needed.
        hold.release();
        EXPECT_EQ (setting (FILTER_AUDITION_LEFT), AUDITION_OFF) << c.what;
        EXPECT_EQ (setting (FILTER_AUDITION_RIGHT), AUDITION_OFF) << c.what;
        EXPECT_TRUE (allGesturesEnd()) << c.what;
    }
}

TEST_F (KnobTest, NoAuditionForGainADoubleClickOrWithTheOptionOff)
{
    manager.setNonAutomatableParamValue (nullptr, AUDITING_OPTION, true);
    manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);

    // Linking is on so that any audition would show on both channel settings.
    auto gain = makeEncoder (GAIN_CH1);
    auto hiBoost = makeEncoder (HI_BOOST_CH1);
    SettingsRecorder settings (manager, { FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT });

    {
        // Gain has no band: even when held through 300 pumped messages, neither audition setting
        // is written.
        Drag hold (*gain);
        qktest::pumpMessages (300);
        hold.release();
    }
    EXPECT_TRUE (settings.take().empty());

    // JUCE's double-click: down, up, down, double-click, up.
    const auto c = hiBoost->getLocalBounds().getCentre().toFloat();
    const auto button = Drag::withButton ({});
    hiBoost->mouseDown (qktest::mouseEventOn (*hiBoost, c, c, button));
    hiBoost->mouseUp (qktest::mouseEventOn (*hiBoost, c, c));
    // The second press carries a click count of 2; the double-click then opens the value editor
    // instead of starting an audition.
    hiBoost->mouseDown (qktest::mouseEventOn (*hiBoost, c, c, button, 2));
    hiBoost->mouseDoubleClick (qktest::mouseEventOn (*hiBoost, c, c, button, 2));
    qktest::pumpMessages (300);
    EXPECT_TRUE (hiBoost->valueBox.isBeingEdited());
    EXPECT_EQ (setting (FILTER_AUDITION_LEFT), AUDITION_OFF);
    hiBoost->mouseUp (qktest::mouseEventOn (*hiBoost, c, c));
    // Closes the editor and discards its text before the option-off check.
    hiBoost->valueBox.hideEditor (true);

    // With the option off, a long hold on a band knob auditions nothing.
    manager.setNonAutomatableParamValue (nullptr, AUDITING_OPTION, false);
    {
        Drag hold (*hiBoost);
        qktest::pumpMessages (300);
        EXPECT_EQ (setting (FILTER_AUDITION_LEFT), AUDITION_OFF);
        hold.release();
    }
}

TEST_F (KnobTest, ATimerThatFiresEarlyDoesNotShortenTheAuditionDelay)
{
    // JUCE's timer thread can fire a newly started 200 ms timer after 100 ms: the knob's clock, not the
    // timer, says when the press has been held long enough. The clock here stands still between steps.
    manager.setNonAutomatableParamValue (nullptr, AUDITING_OPTION, true);
    auto knob = makeEncoder (HI_BOOST_CH1);
    // now is in milliseconds, as the knob's clock reports it; clockReads counts how often the
    // clock is read.
    double now = 1000.0;
    int clockReads = 0;
    // The clock is replaced before the press, so the press time and every later check both read
    // now.
    knob->auditionDelay.clock = [&]
    {
        ++clockReads;
        return now;
    };

    Drag hold (*knob);
    // Reads made during the press itself don't count as the timer firing.
    const auto readsAtPress = clockReads;

    // The timer fires (whenever JUCE fires it) with the press held 150 ms by the clock: no audition yet.
    now += 150.0;
    // Waits until the clock has been read at least once after the press, or an audition has
    // already appeared. Either way, the audition must still be off at 150 ms and the delay must
    // still be running.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return clockReads > readsAtPress || setting (FILTER_AUDITION_LEFT) != AUDITION_OFF; }))
        << "the audition timer never fired";
    EXPECT_EQ (setting (FILTER_AUDITION_LEFT), AUDITION_OFF) << "auditioned after 150 ms";
    EXPECT_TRUE (knob->auditionDelay.isRunning());

    // At 200 ms it auditions.
    now += 50.0;
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return setting (FILTER_AUDITION_LEFT) == AUDITION_HI_BOOST; }))
        << "no audition once the press was held 200 ms";

    hold.release();
    EXPECT_EQ (setting (FILTER_AUDITION_LEFT), AUDITION_OFF);
}

TEST_F (KnobTest, AKnobDestroyedWhileHeldPastItsDelayEndsItsAuditionAndGesture)
{
    manager.setNonAutomatableParamValue (nullptr, AUDITING_OPTION, true);

    struct Case
    {
        const char* what;
        bool linked;
    };

    const Case cases[] = {
        { "unlinked", false },
        { "linked", true },
    };

    for (const auto& c : cases)
    {
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);
        // LO_CUT_CH2 is a ch2 knob, so the right setting auditions in both cases and the left one
        // only when linked.
        auto knob = makeEncoder (LO_CUT_CH2);
        auto& knobRef = *knob;
        // Pressed at the centre of the 234 px knob and never released.
        knobRef.mouseDown (qktest::mouseEventOn (knobRef, { 117.0f, 117.0f }, { 117.0f, 117.0f }, Drag::withButton ({})));

        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return setting (FILTER_AUDITION_RIGHT) == AUDITION_LO_CUT; }))
            << c.what;
        EXPECT_EQ (setting (FILTER_AUDITION_LEFT), c.linked ? AUDITION_LO_CUT : AUDITION_OFF) << c.what;

        // Destroying the knob mid-press must turn off both audition settings at once and must also
        // end the gesture; allGesturesEnd pumps the queue for the mirrored end in the linked case.
        knob.reset();
        EXPECT_EQ (setting (FILTER_AUDITION_LEFT), AUDITION_OFF) << c.what;
        EXPECT_EQ (setting (FILTER_AUDITION_RIGHT), AUDITION_OFF) << c.what;
        EXPECT_TRUE (allGesturesEnd()) << c.what;
    }
}

TEST_F (KnobTest, OnlyTheInscribedCircleTakesThePointer)
{
    // At size 117 the centre is (58, 58) in integer coordinates, and the hit circle's radius is
    // 58.
    auto knob = makeEncoder (GAIN_CH1, 117);
    // Made visible because getComponentAt finds nothing on a hidden component.
    panel.setVisible (true);

    // Only points strictly inside the circle hit: (58, 1) is 57 from the centre, (58, 0) is 58 and
    // misses, and the corners (5, 5) and (112, 112) lie outside.
    EXPECT_TRUE (knob->hitTest (58, 58));
    EXPECT_TRUE (knob->hitTest (58, 1));
    EXPECT_FALSE (knob->hitTest (58, 0)); // exactly the radius away
    EXPECT_FALSE (knob->hitTest (5, 5));
    EXPECT_FALSE (knob->hitTest (112, 112));
    // Outside the circle the panel itself is found, so the knob's square corners don't block what
    // lies beneath.
    EXPECT_EQ (panel.getComponentAt (300 + 3, 100 + 3), &panel);
    EXPECT_EQ (panel.getComponentAt (300 + 58, 100 + 58), knob.get());
}

//==============================================================================
TEST_F (KnobTest, TypedValuesLandInOneGestureAndAnUnchangedValueRestoresTheBox)
{
    manager.setParamValue (nullptr, GAIN_CH1, 1.0f);
    auto knob = makeEncoder (GAIN_CH1);
    qktest::ParamRecorder recorder (manager, { GAIN_CH1 });

    // Types into the value box's editor, then closes the editor and keeps the text.
    auto type = [&] (const juce::String& text)
    {
        knob->valueBox.showEditor();
        auto* editor = knob->valueBox.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);

        if (editor != nullptr)
        {
            editor->setText (text, false);
            knob->valueBox.hideEditor (false);
        }
    };

    // The stored value is 3.3 as the range snaps it, inside one gesture; the event after begin
    // names the knob as its source.
    type ("3.3");
    EXPECT_FLOAT_EQ (value (GAIN_CH1), throughRange (GAIN_CH1, 3.3));
    EXPECT_EQ (recorder.count (GAIN_CH1, Event::begin), 1);
    EXPECT_TRUE (recorder.eachValueInsideGesture (GAIN_CH1));
    EXPECT_EQ (recorder.events[1].source, knob.get());
    // The box is rewritten from the stored value rather than left showing the typed text.
    EXPECT_EQ (knob->valueBox.getText(), knob->getTextFromValue (knob->getValue()));

    recorder.events.clear();
    // "3.30" gives the value already stored, so nothing is sent and the box goes back to the
    // formatted value.
    type ("3.30");
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (knob->valueBox.getText(), knob->getTextFromValue (knob->getValue()));

    // The value editor: black text, the light blue selection, no frame of its own.
    knob->valueBox.showEditor();
    auto* editor = knob->valueBox.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::black);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId).getARGB(), 0xFFA9CCDBu);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::black);
    EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId).getAlpha(), 0);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    knob->valueBox.hideEditor (true);
}

//==============================================================================
TEST_F (KnobTest, QuantisedDragsVisitSeventeenStopsAndNothingElseIsSnapped)
{
    struct Case
    {
        int id;
        std::vector<double> stops;
    };

    // Gain runs from -8 to 8 in steps of 1, and LO_BOOST from 0 to 10 in steps of 0.625, giving 17
    // evenly spaced stops each; HI_CUT's 17 stops below are uneven.
    std::vector<double> gainStops, loBoostStops;

    for (int i = 0; i <= 16; ++i)
    {
        gainStops.push_back (-8.0 + i);
        loBoostStops.push_back (i * 0.625);
    }

    const Case cases[] = {
        { GAIN_CH1, gainStops },
        { LO_BOOST_CH1, loBoostStops },
        { HI_CUT_CH1, { 0, 0.7, 1.4, 2.2, 2.9, 3.7, 4.4, 5.1, 5.9, 6.6, 7.4, 7.9, 8.3, 8.7, 9.0, 9.4, 10 } },
    };

    for (const auto& c : cases)
    {
        const auto range = ZVEqParamsManager::getRangeForId (c.id);
        // Switched off first so that switching it on below can be checked for moving anything.
        manager.setNonAutomatableParamValue (nullptr, QUANTIZE_KNOBS, false);
        manager.setParamValue (nullptr, c.id, (float) range.start);
        auto knob = makeEncoder (c.id);
        qktest::ParamRecorder recorder (manager, { c.id });

        // Switching it on moves nothing.
        manager.setNonAutomatableParamValue (nullptr, QUANTIZE_KNOBS, true);
        EXPECT_FLOAT_EQ (value (c.id), (float) range.start);
        EXPECT_TRUE (recorder.events.empty());

        Drag drag (*knob);
        // 520 px is a little over the 500 px that cover gain's whole range.
        drag.by (-520);
        drag.release();

        // The start value counts as the first stop, followed by each value event in order; any
        // value between two stops would lengthen the list and fail the size check.
        std::vector<float> visited{ (float) range.start };

        for (auto& e : recorder.events)
            if (e.kind == Event::value)
                visited.push_back (e.newValue);

        std::vector<float> expected;

        for (auto s : c.stops)
            expected.push_back (throughRange (c.id, s));

        ASSERT_EQ (visited.size(), expected.size()) << "id " << c.id;

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (visited[i], expected[i], 1.0e-5f) << "id " << c.id << " stop " << i;
    }

    // The wheel and typed values are not quantised.
    manager.setParamValue (nullptr, GAIN_CH1, 0.0f);
    auto gain = makeEncoder (GAIN_CH1);
    // Quantising is still on from the loop, yet the wheel moves one plain interval, from 0 to 0.1,
    // and does not jump to the stop at 1.
    gain->mouseWheelMove (wheelEventOn (*gain, juce::Time (5'000'000)), wheelUp (0.001f));
    EXPECT_NEAR (value (GAIN_CH1), 0.1f, 1.0e-5f);

    gain->valueBox.showEditor();
    // A typed 2.3 is kept as typed, between the stops 2 and 3.
    gain->valueBox.getCurrentTextEditor()->setText ("2.3", false);
    gain->valueBox.hideEditor (false);
    EXPECT_NEAR (value (GAIN_CH1), 2.3f, 1.0e-5f);
}

//==============================================================================
TEST_F (KnobTest, EncoderLaysOutItsNameValueBoxAndIconsAtItsEditorSize)
{
    auto curve = makeEncoder (HI_BOOST_CURVE_CH1);
    auto gain = makeEncoder (GAIN_CH2);
    gain->setBounds (300, 400, 234, 234);

    EXPECT_EQ (curve->nameLabel.getWords(), juce::StringArray ({ "HI", "BOOST", "CURVE" }));
    // Three words make a 60 px label, 20 px per line, centred on the knob's height and moved down
    // 5 px; it starts 79 px left of the knob.
    EXPECT_EQ (curve->nameLabel.getBounds(), juce::Rectangle<int> (300 - 79, 100 + (234 - 60) / 2 + 5, 95, 60));
    EXPECT_EQ (curve->nameLabel.getLineArea (2).getHeight(), 20);
    EXPECT_EQ (curve->nameLabel.getParentComponent(), &panel);

    EXPECT_EQ (gain->nameLabel.getWords(), juce::StringArray ({ "GAIN" }));
    // One word gives a 20 px label, centred the same way, starting 64 px left of the knob instead
    // of 79.
    EXPECT_EQ (gain->nameLabel.getBounds(), juce::Rectangle<int> (300 - 64, 400 + (234 - 20) / 2 + 5, 95, 20));

    // The value box sits in the lower part of the knob, 117 wide at x + 58 and 204 px down. It is
    // hidden until hover and ignores clicks, so presses reach the knob.
    EXPECT_EQ (curve->valueBox.getBounds(), juce::Rectangle<int> (300 + 58, 100 + 204, 117, 40));
    EXPECT_FALSE (curve->valueBox.isVisible());
    bool clicksOnBox = true, clicksOnChildren = true;
    curve->valueBox.getInterceptsMouseClicks (clicksOnBox, clicksOnChildren);
    EXPECT_FALSE (clicksOnBox || clicksOnChildren);

    // The pictograms flank the value box, both 60 by 34: the narrow one starts 10 px left of the
    // knob, the wide one 182 px right of its x; gain has none.
    ASSERT_NE (curve->narrowPictogram, nullptr);
    ASSERT_NE (curve->widePictogram, nullptr);
    EXPECT_EQ (curve->narrowPictogram->getBounds(), juce::Rectangle<int> (300 - 10, 100 + 205, 60, 34));
    EXPECT_EQ (curve->widePictogram->getBounds(), juce::Rectangle<int> (300 + 182, 100 + 205, 60, 34));
    EXPECT_TRUE (curve->widePictogram->isVisible());
    EXPECT_EQ (curve->widePictogram->image.getBounds(), juce::Rectangle<int> (0, 0, 60, 34));
    EXPECT_EQ (gain->widePictogram, nullptr);
}

TEST_F (KnobTest, BoostCurveIconsSetEitherEndInOneGestureEach)
{
    manager.setParamValue (nullptr, HI_BOOST_CURVE_CH1, 4.0f);
    auto curve = makeEncoder (HI_BOOST_CURVE_CH1);
    qktest::GestureLog log (manager, HI_BOOST_CURVE_CH1);

    // The wide icon sets the top of the range, 10, and the narrow one the bottom, 0, each as a
    // single gesture.
    curve->widePictogram->mouseDown (qktest::mouseAtCentre (*curve->widePictogram));
    EXPECT_EQ (log.take(), qktest::oneGesture ("10"));

    curve->narrowPictogram->mouseDown (qktest::mouseAtCentre (*curve->narrowPictogram));
    EXPECT_EQ (log.take(), qktest::oneGesture ("0"));

    // Pressing the narrow icon again with the value already at 0 records nothing, not even an
    // empty gesture.
    curve->narrowPictogram->mouseDown (qktest::mouseAtCentre (*curve->narrowPictogram));
    EXPECT_TRUE (log.take().empty());
}

TEST_F (KnobTest, TheNameLabelActsAsTheKnob)
{
    manager.setParamValue (nullptr, GAIN_CH1, -8.0f);
    auto knob = makeEncoder (GAIN_CH1);
    SettingsRecorder settings (manager, { AUTOMATABLE_PARAM_ID });
    qktest::GestureLog log (manager, GAIN_CH1);

    // Hovering the label publishes the knob's parameter id, the same as hovering the knob does.
    knob->nameLabel.mouseEnter (qktest::mouseAtCentre (knob->nameLabel));
    EXPECT_EQ (settings.take(), (std::vector<std::pair<int, int>>{ { AUTOMATABLE_PARAM_ID, GAIN_CH1 } }));

    Drag drag (knob->nameLabel);
    // Dragging from the label drives the knob: 250 px from -8 reach 0.
    drag.by (-250);
    EXPECT_EQ (value (GAIN_CH1), throughRange (GAIN_CH1, 0.0));

    // Fine mode taken up mid-drag while the pointer is on the label: no jump.
    drag.by (-200, shift);
    // 200 fine px at 0.008 per px add 1.6.
    EXPECT_NEAR (value (GAIN_CH1), 1.6f, 1.0e-4f);
    drag.release();

    const auto events = log.take();
    EXPECT_EQ (events.front(), "begin");
    EXPECT_EQ (events.back(), "end");
}

TEST_F (KnobTest, EncodersLookLikeTheHardware)
{
    // Fills the snapshot with one fixed colour behind the knobs.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2A2B2E)); }
    } backdrop;

    backdrop.setBounds (0, 0, 960, 330);
    manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
    manager.setParamValue (nullptr, HI_BOOST_CURVE_CH1, 3.0f);
    manager.setParamValue (nullptr, GAIN_CH1, -2.0f);

    std::vector<std::unique_ptr<ZVEq_Encoder>> knobs;
    int x = 110;

    // Three encoders at the editor size, 310 px apart, placed on the backdrop instead of the
    // fixture panel.
    for (auto id : { LO_BOOST_CH1, HI_BOOST_CURVE_CH1, GAIN_CH1 })
    {
        auto knob = std::make_unique<ZVEq_Encoder>();
        knob->setLookAndFeel (&lookAndFeel);
        knob->defineSliderParam (manager, id);
        knob->addSliderToParent (&backdrop, true);
        knob->setBounds (x, 20, 234, 234);
        knobs.push_back (std::move (knob));
        x += 310;
    }

    // Turned a little by hand, then hovered so the value boxes show.
    Drag drag (*knobs[2]);
    drag.by (-30);
    drag.release();
    // Hover is set through the shared mask, one bit per id, so all three value boxes show in the
    // snapshot at once.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_PARAM, (1 << LO_BOOST_CH1) | (1 << HI_BOOST_CURVE_CH1) | (1 << GAIN_CH1));

    // Renders the backdrop and its children at scale 1 and compares the result with the stored
    // image named encoders.
    qktest::expectMatchesGolden (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f), "encoders");
}
