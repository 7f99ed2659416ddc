/*
 * Exercises ZVEq_RealButton, a latching button group bound to one parameter of the plugin's params
 * manager, by calling its mouse handlers and those of its parts directly. The fixture owns a
 * plugin instance, the manager taken from it, a visible 400 x 200 panel and the group. Each test
 * sets the starting value, binds the group with bind, and only then creates a GestureLog, so that
 * the value arriving at binding is not logged. It then checks the logged gestures, the cap and
 * lit-diode state, the hint and chart-band values, and the layout.
 */
#include <gtest/gtest.h>

#include "controls/ZVEq_Button.h"
#include "controls/ZVEq_LAF.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"

using namespace ParamData;
using qktest::mouseAt;
using qktest::mouseAtCentre;
using qktest::oneGesture;

namespace
{
class ButtonGroupTest : public ::testing::Test
{
protected:
    // The group gets its bounds here but is not placed in the panel; bind does that, and one test
    // instead binds a fresh group per case.
    ButtonGroupTest()
    {
        panel.setBounds (0, 0, 400, 200);
        // The panel must be visible for panel.getComponentAt in the diode test: JUCE returns no
        // component from a hidden one.
        panel.setVisible (true);
        // The layout test sets these same bounds again, and its expected rectangles follow from
        // this 85 x 75 size.
        button.setBounds (100, 20, 85, 75);
    }

    void bind (int id)
    {
        button.defineButtonParam (manager, id);
        // This must come after the binding; it puts the group, and also its name label, into the
        // panel, where the label is found by the layout test.
        button.addButtonToParent (&panel);
    }

    // The value comes back as a var and is cast to int; hint ids, band masks and the -1 of an
    // empty hint all compare as ints.
    int nonAutomatable (int id) const { return (int) manager.getNonAutomatableParamValue (id); }

    ZVEqPluginInstance processor;
    // Members are initialised in declaration order, so the processor exists before this reference
    // into it is taken.
    ZVEqParamsManager& manager{ *processor.paramsManager };
    juce::Component panel;
    // Declared last, so it is destroyed first, before the panel and the manager it was bound to.
    ZVEq_RealButton button;
};
} // namespace

TEST_F (ButtonGroupTest, LatchingPressIsOneGestureAndDraggingOffUndoesIt)
{
    // Starting from 0 makes the first press latch on.
    manager.setParamValue (nullptr, ENGAGE_CH1, 0.0f);
    bind (ENGAGE_CH1);
    qktest::GestureLog recorder (manager, ENGAGE_CH1);

    // The first toggle cap inside the group; its handlers are called directly, in cap-local
    // coordinates.
    auto& cap = *button.toggleButtons[0];
    const auto inside = cap.getLocalBounds().getCentre().toFloat();
    // Negative coordinates lie outside the cap's local bounds.
    const juce::Point<float> outside (-50.0f, -50.0f);

    cap.mouseDown (mouseAt (cap, inside));
    // The whole gesture arrives on mouseDown, so the value is written at the press, not at the
    // release.
    EXPECT_EQ (recorder.take(), oneGesture ("1"));
    EXPECT_TRUE (cap.getToggleState());
    EXPECT_TRUE (button.lightDiode->isVisible());

    // Dragging within the button changes nothing; off it undoes the press, back on redoes it.
    cap.mouseDrag (mouseAt (cap, inside + juce::Point<float> (1.0f, 1.0f)));
    EXPECT_TRUE (recorder.take().empty());
    cap.mouseDrag (mouseAt (cap, outside));
    EXPECT_EQ (recorder.take(), oneGesture ("0"));
    EXPECT_FALSE (button.lightDiode->isVisible());
    // Moving further outside writes nothing, because the press is already undone.
    cap.mouseDrag (mouseAt (cap, outside + juce::Point<float> (-5.0f, 0.0f)));
    EXPECT_TRUE (recorder.take().empty());
    cap.mouseDrag (mouseAt (cap, inside));
    EXPECT_EQ (recorder.take(), oneGesture ("1"));

    // The release (and its click notification) writes nothing.
    cap.mouseUp (mouseAt (cap, inside));
    EXPECT_TRUE (recorder.take().empty());
    // After the drag back in and the release, the value written at the press is still in place.
    EXPECT_FLOAT_EQ (manager.getParamValue (ENGAGE_CH1), 1.0f);

    // A second press latches it off.
    cap.mouseDown (mouseAt (cap, inside));
    cap.mouseUp (mouseAt (cap, inside));
    // The press and release together give one gesture; the test does not check which of the two
    // wrote it.
    EXPECT_EQ (recorder.take(), oneGesture ("0"));
}

TEST_F (ButtonGroupTest, HostChangesMoveTheDisplayWithoutWritingBack)
{
    // Set before binding: the toggle and diode checks below show the group reads the current value
    // when it is bound.
    manager.setParamValue (nullptr, ENGAGE_CH1, 1.0f);
    bind (ENGAGE_CH1);

    // The current value arrives with the registration.
    EXPECT_TRUE (button.toggleButtons[0]->getToggleState());
    EXPECT_TRUE (button.lightDiode->isVisible());

    qktest::GestureLog recorder (manager, ENGAGE_CH1);

    // Writing the value it already holds is still logged as "set 1".
    manager.setParamValue (nullptr, ENGAGE_CH1, 1.0f);
    EXPECT_EQ (recorder.take(), std::vector<std::string>{ "set 1" });
    EXPECT_TRUE (button.toggleButtons[0]->getToggleState());

    manager.setParamValue (nullptr, ENGAGE_CH1, 0.0f);
    EXPECT_EQ (recorder.take(), std::vector<std::string>{ "set 0" });
    EXPECT_FALSE (button.toggleButtons[0]->getToggleState());
    EXPECT_FALSE (button.lightDiode->isVisible());
    // Host writes are logged only as sets, and a gesture depth of 0 shows the group opened no
    // gesture in reply.
    EXPECT_EQ (manager.getGestureDepth (ENGAGE_CH1), 0);
}

TEST_F (ButtonGroupTest, ClickingTheDarkDiodeActsAsAPress)
{
    manager.setParamValue (nullptr, ENGAGE_CH1, 0.0f);
    bind (ENGAGE_CH1);
    qktest::GestureLog recorder (manager, ENGAGE_CH1);

    auto& diode = *button.diodes[0];
    diode.mouseDown (mouseAtCentre (diode));
    EXPECT_EQ (recorder.take(), oneGesture ("1"));

    // The lit diode lets clicks through to the dark one below it.
    bool self = true, children = true;
    // Both flags are false: the lit diode takes no clicks, for itself or its children.
    button.lightDiode->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // The diode bounds are local to the group, so the group's position is added to reach panel
    // coordinates; the hit there must be the dark diode, not the lit one above it.
    EXPECT_EQ (panel.getComponentAt (button.getX() + button.diodes[0]->getBounds().getCentreX(),
                                     button.getY() + button.diodes[0]->getBounds().getCentreY()),
               button.diodes[0]);
}

TEST_F (ButtonGroupTest, HoverPublishesTheHintIdAndTheChartBands)
{
    struct Case
    {
        int id;
        bool linked;
        int mask;
    };
    // Each case pairs a bound id and a link state with the hint value expected on hover. The same
    // id can give another value when linked, as with LO_HZ_CH1, and ids with no chart band give
    // NO_HANDLE.
    const Case cases[] = {
        { LO_HZ_CH1, false, 0xC },
        { LO_HZ_CH1, true, 0x30C },
        { LO_HZ_CH2, false, 0x300 },
        { HI_CUT_KHZ_CH2, false, 0x800 },
        { HI_BOOST_KHZ_CH1, true, 0x410 },
        { DSP_LPF_SLOPE_CH2, false, 0x80 },
        { DSP_HPF_SLOPE_CH1, true, 0x41 },
        { GAIN_CH1, false, NO_HANDLE },
        { VALVE_ENGAGE, true, NO_HANDLE },
        { ENGAGE_CH1, false, NO_HANDLE },
    };

    for (const auto& c : cases)
    {
        // A fresh group for each case, added to the panel directly and destroyed at the end of the
        // iteration.
        ZVEq_RealButton group;
        panel.addAndMakeVisible (group);
        group.setBounds (100, 20, 85, 75);
        group.defineButtonParam (manager, c.id);
        // The link state is set after binding, so the mask must follow the state at hover time,
        // not the state when the group was bound.
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);

        group.mouseEnter (mouseAtCentre (group));
        EXPECT_EQ (nonAutomatable (AUTOMATABLE_PARAM_ID), c.id);
        EXPECT_EQ (nonAutomatable (MOUSE_OVER_FILTER), c.mask) << "id " << c.id;

        // -7 is a value no case expects, so the check below shows that the press itself wrote the
        // mask.
        manager.setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, -7);
        group.mouseDown (mouseAtCentre (group));
        EXPECT_EQ (nonAutomatable (MOUSE_DRAG_FILTER), c.mask) << "id " << c.id;

        // x = -1 is outside the group, so the exit clears both the hint (-1) and the over mask.
        group.mouseExit (mouseAt (group, { -1.0f, 10.0f }));
        EXPECT_EQ (nonAutomatable (AUTOMATABLE_PARAM_ID), -1);
        EXPECT_EQ (nonAutomatable (MOUSE_OVER_FILTER), (int) NO_HANDLE);
    }
}

TEST_F (ButtonGroupTest, LeavingIntoOwnPartKeepsTheHighlight)
{
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    bind (LO_HZ_CH1);

    button.mouseEnter (mouseAtCentre (button));
    ASSERT_EQ (nonAutomatable (MOUSE_OVER_FILTER), 0xC);

    // Exit towards the diode, a point inside the group: the hint goes, the band highlight stays.
    const auto diodeCentre = button.diodes[0]->getBounds().getCentre().toFloat();
    // Diode bounds are in group coordinates, so this exit point lies inside the group.
    button.mouseExit (mouseAt (button, diodeCentre));
    EXPECT_EQ (nonAutomatable (AUTOMATABLE_PARAM_ID), -1);
    EXPECT_EQ (nonAutomatable (MOUSE_OVER_FILTER), 0xC);

    // The diode's enter reaches the group as its listener and publishes the hint again.
    button.mouseEnter (mouseAtCentre (*button.diodes[0]));
    EXPECT_EQ (nonAutomatable (AUTOMATABLE_PARAM_ID), LO_HZ_CH1);

    // y = 80 is below the group's 75-pixel height, so this exit counts as leaving and clears the
    // band mask.
    button.mouseExit (mouseAt (button, { 40.0f, 80.0f }));
    EXPECT_EQ (nonAutomatable (MOUSE_OVER_FILTER), (int) NO_HANDLE);
}

TEST_F (ButtonGroupTest, UnboundGroupWritesAndPublishesNothing)
{
    button.addButtonToParent (&panel);
    // 5 is a marker: if it survives, the unbound group wrote nothing.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, 5);

    auto& cap = *button.toggleButtons[0];
    cap.mouseDown (mouseAtCentre (cap));
    // Without a parameter the cap still toggles and lights the diode locally.
    EXPECT_TRUE (button.lightDiode->isVisible());
    button.mouseEnter (mouseAtCentre (button));
    button.mouseDown (mouseAtCentre (button));
    EXPECT_EQ (nonAutomatable (MOUSE_OVER_FILTER), 5);
    EXPECT_EQ (nonAutomatable (AUTOMATABLE_PARAM_ID), -1);

    button.addButtonToParent (nullptr);
}

TEST_F (ButtonGroupTest, LayoutAtTwiceTheDesignHeight)
{
    // Kept on the stack; it is detached at the end because JUCE expects a LookAndFeel to outlive
    // every component using it.
    ZVEq_LAF lf;
    button.setLookAndFeel (&lf);
    bind (ENGAGE_CH1);
    button.setBounds (100, 20, 85, 75);
    // The bounds equal the constructor's, so setBounds triggers no resized call; calling it
    // directly lays the group out with the new look-and-feel.
    button.resized();

    EXPECT_FLOAT_EQ (lf.lastButtonSize, 39.0f);
    EXPECT_EQ (&button.toggleButtons[0]->getLookAndFeel(), &lf);
    // The 39-pixel cap is centred near x = 42 (23 + 19.5) and ends at the group's bottom edge (36
    // + 39 = 75).
    EXPECT_EQ (button.toggleButtons[0]->getBounds(), juce::Rectangle<int> (23, 36, 39, 39));
    // A 30-pixel diode centred on the cap's column: 42 - 15 = 27, at the top of the group.
    EXPECT_EQ (button.diodes[0]->getBounds(), juce::Rectangle<int> (42 - 15, 0, 30, 30));
    EXPECT_EQ (button.lightDiode->getBounds(), button.diodes[0]->getBounds());
    // The label is in panel coordinates: 86 wide and centred on x = 100 + 42 = 142 (left edge 99);
    // 22 high and centred at y = 20 + 89 = 109 (top 98), below the group's 75-pixel height.
    EXPECT_EQ (button.nameLabel.getBounds(), juce::Rectangle<int> (100 + 42 - 43, 20 + 89 - 11, 86, 22));
    EXPECT_FLOAT_EQ (button.nameLabel.getFont().getHeight(), 20.76f);
    EXPECT_EQ (button.nameLabel.getParentComponent(), &panel);

    button.setLookAndFeel (nullptr);
}
