#include <gtest/gtest.h>

#include "support/MessagePump.h"
#include "support/PeerMouse.h"
#include "support/SharedScreen.h"

// The simulated mouse beside the real pointer of the shared screen: the X server sends a window the crossing
// events of the real pointer whatever a test simulates, and a press the test holds must outlast them, as a
// user's press does.

namespace
{
struct PressRecorder : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseMove (const juce::MouseEvent& e) override { lastMotion = e.getPosition(); }
    void mouseDrag (const juce::MouseEvent& e) override { lastMotion = lastDrag = e.getPosition(); }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int downs = 0, ups = 0;
    juce::Point<int> lastMotion, lastDrag;
};
} // namespace

TEST (PeerMouse, APressHoldsWhileTheRealPointerEntersAndLeavesTheWindow)
{
    qktest::ignoreXErrors();

    // Made before the window, so it goes after it: the pointer is put back once nothing of the test is under it.
    qktest::RealPointer pointer;
    ASSERT_TRUE (pointer.isValid());

    PressRecorder target;
    target.setSize (300, 200);
    qktest::PeerMouse mouse (target);
    const auto origin = target.getScreenPosition();

    // The real pointer comes in first. An earlier test of the process may have asked the server for the
    // buttons (a popup menu does), and the framework then takes the server's word on the next real motion,
    // which knows of no simulated press: that motion, before the press, settles it.
    pointer.moveTo (origin.x + 30, origin.y + 30);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return target.lastMotion == juce::Point<int> (30, 30); },
                                    "the real pointer's motion in the window before the press"));

    mouse.press ({ 50.0f, 50.0f });
    ASSERT_EQ (target.downs, 1);

    // Out and in again: the server sends a motion, a leave, and an enter and motion. The last motion is there
    // once the leave and the enter before it were taken. With the button held, the motion is a drag, and
    // nothing ends the press.
    pointer.moveTo (origin.x + 100, origin.y + 100);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return target.lastMotion == juce::Point<int> (100, 100); },
                                    "the real pointer's motion in the window"));
    pointer.moveTo (origin.x + 1000, origin.y + 1000);
    pointer.moveTo (origin.x + 120, origin.y + 80);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return target.lastMotion == juce::Point<int> (120, 80); },
                                    "the real pointer's motion in the window, after it left and came back"));

    EXPECT_EQ (target.ups, 0) << "the server's crossing events ended the press";
    EXPECT_EQ (target.lastDrag, juce::Point<int> (120, 80)) << "the motion was not a drag: last drag at " << target.lastDrag.toString();
    EXPECT_TRUE (target.isMouseButtonDown());

    mouse.release ({ 50.0f, 50.0f });
    EXPECT_EQ (target.ups, 1);
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

// A user's click makes the window the active one, and a popup menu that the click opens stays open until it
// is dismissed. A menu of an inactive process closes itself at its first check (20 times a second), so a test
// that clicked without making the window active saw its menu only if it looked before that check.
TEST (PeerMouse, AMenuAClickOpensStaysOpenUntilDismissed)
{
    qktest::ignoreXErrors();

    // As the plug-in's own buttons, it takes no keyboard focus: the click alone makes the window active.
    juce::TextButton button ("open");
    button.setWantsKeyboardFocus (false);
    button.setSize (120, 40);
    button.onClick = [&button]
    {
        juce::PopupMenu menu;
        menu.addItem (1, "one");
        menu.addItem (2, "two");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button));
    };

    qktest::PeerMouse mouse (button);
    const auto shownMenu = []() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
                return c;

        return nullptr;
    };

    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return button.isShowing(); },
                                    "the button's window to show"));
    mouse.click ({ 60.0f, 20.0f });
    EXPECT_TRUE (juce::Process::isForegroundProcess());
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return shownMenu() != nullptr; },
                                    "the menu to show"));

    // Long enough for several of the menu's checks on a quiet machine; a slow one can only check fewer.
    qktest::pumpMessages (300);
    EXPECT_NE (shownMenu(), nullptr) << "the menu closed itself";

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return shownMenu() == nullptr; },
                                    "the menu to go"));
}
