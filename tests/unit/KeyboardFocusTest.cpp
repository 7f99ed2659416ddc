#include <gtest/gtest.h>

#include "analyser/ZVE_FFT_SettingsWindow.h"
#include "chart/ChartHandle.h"
#include "chart/ChartPanel.h"
#include "chart/ChartTextBox.h"
#include "editor/PluginEditor.h"
#include "plugin/Main.h"
#include "support/FocusTakers.h"
#include "support/MessagePump.h"
#include "support/PeerMouse.h"

#include <functional>
#include <utility>
#include <vector>

using namespace ParamData;

namespace
{
using Editor = ZVEqAudioProcessorEditor;

/** Where a value is typed: what the double-click lands on, the box it opens, the parameter it sets. */
struct Target
{
    std::function<juce::Point<float>()> prepare; // moves the pointer into place; returns where to double-click
    std::function<juce::Label&()> box;
    int id;
    const char* typed;
    float expected;
};

/** The editor in a window of its own, the window holding the X input focus, driven through its peer as the
    platform layer drives it: mouse, keys and the focus reports of the window manager. */
class KeyboardFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set (ANALYSER_ON_OFF, true);
        set (DOUBLE_WINDOW, false);
        manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);

        editor.reset (static_cast<Editor*> (processor.createEditor()));
        mouse = std::make_unique<qktest::PeerMouse> (*editor);
        peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (qktest::pumpUntil ([this]
                                        {
                                            if (editor->isShowing() && ! peer->isFocused())
                                                peer->grabFocus();
                                            return editor->isShowing() && peer->isFocused(); },
                                        "the window to show and hold the X input focus"));
    }

    void TearDown() override
    {
        mouse.reset();
        editor.reset();
    }

    void set (int id, juce::var value) { manager.setNonAutomatableParamValue (nullptr, id, value); }

    juce::Point<float> centreOf (juce::Component& c) const { return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); }

    void typeAndReturn (const juce::String& text) { qktest::typeAndReturn (*peer, text); }

    /** A knob's value box and the gain line of a chart handle's value box. */
    std::vector<std::pair<const char*, Target>> targets()
    {
        auto& panel = *dynamic_cast<ChartPanel*> (editor->getChartView().getChartPanel());
        auto& knob = editor->getPanel (0).loBoostKnob;

        return {
            { "a knob",
              { [this, &knob]
                { return centreOf (knob); },
                [&knob]() -> juce::Label&
                { return knob.valueBox; },
                LO_BOOST_CH1,
                "6.5",
                6.5f } },
            { "a chart handle's value box",
              { [this, &panel]
                {
                    auto* handle = panel.shownHandle (LO_BOOST_LEFT);
                    auto* line = handle->valueBox->getLine (1);
                    mouse->moveTo (editor->getLocalPoint (&panel, handle->bounds.getCentre()));
                    return centreOf (*line);
                },
                [&panel]() -> juce::Label&
                { return *panel.shownHandle (LO_BOOST_LEFT)->valueBox->getLine (1); },
                LO_BOOST_CH1,
                "3.2",
                3.2f } },
        };
    }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
    std::unique_ptr<Editor> editor;
    std::unique_ptr<qktest::PeerMouse> mouse;
    juce::ComponentPeer* peer = nullptr;
};

/** How a window manager moves the X input focus around a double-click that opens a value editor. The platform
    layer handles every X event that is waiting in one go, so a focus loss and gain that arrive together reach
    the window with nothing run in between; messages the framework posted meanwhile run after both. */
struct FocusDance
{
    const char* name;
    bool leavesAsTheClickArrives; // the manager focuses the host's window before it passes the press on
};

const FocusDance dances[] = {
    { "focus leaves as the click arrives and comes back once the editor is open", true },
    { "focus leaves and comes back in one batch of events between the double-click and the typing", false },
};

} // namespace

//==============================================================================
TEST_F (KeyboardFocus, NothingInTheWindowButAnEditBoxTakesTheFocus)
{
    // Every part the window can show: both panels, the snapshot bar, the hints, the analyser and its chart.
    set (DOUBLE_WINDOW, true);
    set (SNAPSHOT_VISIBLE, true);
    set (HINTS_VISIBLE, true);
    ASSERT_TRUE (qktest::pumpUntil ([this]
                                    { return editor->getPanel (1).isShowing(); },
                                    "the second panel to show"));

    juce::Array<juce::Component*> takers;
    qktest::collectFocusTakers (*editor, takers);

    for (auto* c : takers)
        ADD_FAILURE() << qktest::describeComponentPath (*c) << " takes the keyboard focus";

    // A click on a button of the menu bar leaves the focus where it was, with no component.
    mouse->click (centreOf (editor->getMenuBar().auditionButton));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // The edit boxes themselves do take it: a knob's and a chart line's.
    auto& knob = editor->getPanel (0).loBoostKnob;
    mouse->doubleClick (centreOf (knob));
    ASSERT_NE (knob.valueBox.getCurrentTextEditor(), nullptr);
    EXPECT_TRUE (knob.valueBox.getCurrentTextEditor()->hasKeyboardFocus (false));
    knob.valueBox.hideEditor (true);
}

TEST_F (KeyboardFocus, InTheAnalyserSettingsWindowOnlyTheWindowAndAnEditBoxTakeTheFocus)
{
    set (ANALYSER_SETTINGS_WINDOW_OPEN, true);
    auto* window = dynamic_cast<ZVE_FFT_SettingsWindow*> (editor->getMenuBar().getSettingsWindow());
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (qktest::pumpUntil ([window]
                                    { return window->isShowing(); },
                                    "the settings window to show"));

    // The window itself takes it, so that Escape reaches it; nothing inside it does.
    EXPECT_TRUE (window->getWantsKeyboardFocus());
    juce::Array<juce::Component*> takers;

    for (auto* child : window->getChildren())
        qktest::collectFocusTakers (*child, takers);

    for (auto* c : takers)
        ADD_FAILURE() << qktest::describeComponentPath (*c) << " takes the keyboard focus";

    // A click on FREEZE leaves the focus where it was, and Escape typed into the window closes it.
    auto& panel = window->getSettingsPanel();
    auto* settingsPeer = window->getPeer();
    ASSERT_NE (settingsPeer, nullptr);
    const auto* focusedBefore = juce::Component::getCurrentlyFocusedComponent();
    {
        qktest::PeerMouse settingsMouse (*window);
        settingsMouse.click (window->getLocalPoint (panel.freezeToggle, panel.freezeToggle->getLocalBounds().getCentre()).toFloat());
    }
    EXPECT_TRUE ((bool) manager.getNonAutomatableParamValue (ANALYSER_FREEZE));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusedBefore);

    EXPECT_TRUE (settingsPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_TRUE (qktest::pumpUntil ([this]
                                    { return editor->getMenuBar().getSettingsWindow() == nullptr; },
                                    "the settings window to go"));
}

TEST_F (KeyboardFocus, TypedValuesAreTakenWhenTheWindowManagerMovesTheFocusDuringTheDoubleClick)
{
    const auto typedInto = targets();

    for (const auto& dance : dances)
    {
        for (const auto& [name, target] : typedInto)
        {
            SCOPED_TRACE (std::string (name) + ", " + dance.name);
            manager.setParamValue (nullptr, target.id, 5.0f);

            // The user has used the menu bar before: a click on one of its buttons.
            mouse->click (centreOf (editor->getMenuBar().auditionButton));

            const auto at = target.prepare();
            mouse->moveTo (at);
            ASSERT_TRUE (target.box().isVisible());

            if (dance.leavesAsTheClickArrives)
            {
                peer->handleFocusLoss();
                mouse->doubleClick (at);
                // The focus comes back later, in events of its own.
                ASSERT_TRUE (qktest::deliverPostedMessages());
                ASSERT_TRUE (target.box().isBeingEdited());
                peer->handleFocusGain();
            }
            else
            {
                mouse->doubleClick (at);
                ASSERT_TRUE (target.box().isBeingEdited());
                peer->handleFocusLoss();
                peer->handleFocusGain();
            }

            // What the loss posted runs now, with the editor holding the focus again: the edit goes on.
            ASSERT_TRUE (qktest::deliverPostedMessages());
            ASSERT_TRUE (target.box().isBeingEdited());
            typeAndReturn (target.typed);

            EXPECT_TRUE (qktest::pumpUntil ([&]
                                            { return !target.box().isBeingEdited(); },
                                            "the edit to end"));
            EXPECT_FLOAT_EQ (manager.getParamValue (target.id), target.expected);

            target.box().hideEditor (true);
            mouse->leave();
        }
    }
}

TEST_F (KeyboardFocus, AnEditTheFocusLeavesWhileTheEventLoopRunsEndsWithWhatWasTyped)
{
    // The focus goes to another window and stays there while the event loop runs, as when the user clicks
    // into the host: the edit ends at once, taking what was typed so far, as a click elsewhere ends it. The
    // focus coming back later finds no edit to return to.
    for (const auto& [name, target] : targets())
    {
        SCOPED_TRACE (name);
        manager.setParamValue (nullptr, target.id, 5.0f);

        const auto at = target.prepare();
        mouse->moveTo (at);
        mouse->doubleClick (at);
        ASSERT_TRUE (target.box().isBeingEdited());
        qktest::type (*peer, target.typed);

        peer->handleFocusLoss();
        ASSERT_TRUE (qktest::deliverPostedMessages());
        EXPECT_FALSE (target.box().isBeingEdited());
        EXPECT_FLOAT_EQ (manager.getParamValue (target.id), target.expected);

        peer->handleFocusGain();
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        EXPECT_FALSE (target.box().isBeingEdited());

        mouse->leave();
    }
}

TEST_F (KeyboardFocus, AKnobsValueBoxStaysShownWhileItIsEdited)
{
    auto& knob = editor->getPanel (0).loBoostKnob;

    struct HideCounter : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && !label->isVisible() && label->isBeingEdited())
                ++hiddenWhileEdited;
        }

        int hiddenWhileEdited = 0;
    } counter;

    knob.valueBox.addComponentListener (&counter);
    mouse->doubleClick (centreOf (knob));
    ASSERT_TRUE (knob.valueBox.isBeingEdited());

    // The pointer over another knob or a chart handle says another value box is the one to show.
    set (MOUSE_OVER_PARAM, (int) (1u << GAIN_CH1));
    EXPECT_TRUE (knob.valueBox.isVisible());
    EXPECT_EQ (counter.hiddenWhileEdited, 0);

    knob.valueBox.hideEditor (true);
    knob.valueBox.removeComponentListener (&counter);
}
