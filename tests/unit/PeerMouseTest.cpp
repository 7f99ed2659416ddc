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

    mouse.press ({ 50.0f, 50.0f });
    ASSERT_EQ (target.downs, 1);

    // In, out and in again: the server sends an enter and motion, a leave, and again an enter and motion. The
    // second motion is there once the leave and the enter before it were taken. With the button held, the
    // motion is a drag, and nothing ends the press.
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
