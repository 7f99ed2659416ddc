/*
 * Tests ZVEq_EncoderLabel's one-line-per-word layout and painting, and how it passes mouse
 * handling to an owner component. A RecordingKnob stands in as the owner. It logs each handler it
 * receives, in order, together with the event's address. This lets the tests check that calls
 * arrive unchanged and in sequence, and that the first exit after a double click is dropped.
 */
#include <gtest/gtest.h>

#include "controls/GuiTheme.h"
#include "controls/ZVEq_EncoderLabel.h"
#include "support/MouseEvents.h"

namespace
{
/** Stands in for the knob: records which handler was called with which event object. */
struct RecordingKnob : public juce::Component
{
    // Keeps the event's address rather than a copy, so a test can compare it with the event it
    // passed to the label; the pointer stays valid only while that event object lives.
    void record (const char* what, const juce::MouseEvent& e)
    {
        calls.add (what);
        lastEvent = &e;
    }

    void mouseEnter (const juce::MouseEvent& e) override { record ("enter", e); }
    void mouseExit (const juce::MouseEvent& e) override { record ("exit", e); }
    void mouseDown (const juce::MouseEvent& e) override { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { record ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { record ("double", e); }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        record ("wheel", e);
        lastWheel = w;
    }

    juce::StringArray calls;
    const juce::MouseEvent* lastEvent = nullptr;
    juce::MouseWheelDetails lastWheel{};
};

TEST (EncoderLabel, LaysOutOneLinePerWordFromTheTop)
{
    // The expected line height is the label height divided by the word count, rounded down: 31 / 3
    // gives 10, and 3 / 4 gives 0, so four words in 3 px all get empty lines at y 0.
    const struct
    {
        const char* name;
        int height, lineHeight;
    } layouts[] = { { "LO BOOST", 30, 15 }, { "HI CUT KHZ", 31, 10 }, { "GAIN", 12, 12 }, { "A B C D", 3, 0 } };

    for (const auto& l : layouts)
    {
        ZVEq_EncoderLabel label;
        label.setWords (juce::StringArray::fromTokens (l.name, " ", ""));
        label.setSize (60, l.height);

        for (int i = 0; i < label.getWords().size(); ++i)
            EXPECT_EQ (label.getLineArea (i), juce::Rectangle<int> (0, i * l.lineHeight, 60, l.lineHeight)) << l.name;
    }
}

// True if any pixel in the rows from top up to, but not including, bottom has non-zero alpha.
bool hasInkInRows (const juce::Image& image, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}

TEST (EncoderLabel, PaintsEachWordInItsOwnLineAndLeavesTheRemainderEmpty)
{
    ZVEq_EncoderLabel label;
    EXPECT_EQ (label.getTextColour(), GuiTheme::labelColour);

    label.setFont (juce::Font (9.0f, juce::Font::bold));
    label.setWords ({ "HI", "CUT", "KHZ" });
    label.setSize (40, 31);

    const auto image = label.createComponentSnapshot (label.getLocalBounds(), false);

    // Three words in 31 px give 10 px lines, so each 10-row band must hold ink and the one
    // leftover row at the bottom must hold none.
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE (hasInkInRows (image, line * 10, line * 10 + 10)) << "line " << line;

    EXPECT_FALSE (hasInkInRows (image, 30, 31));

    ZVEq_EncoderLabel empty;
    empty.setSize (40, 31);
    // A label with no words must paint nothing at all.
    EXPECT_FALSE (hasInkInRows (empty.createComponentSnapshot (empty.getLocalBounds(), false), 0, 31));
}

TEST (EncoderLabel, HandsEveryMouseActionToTheKnobWithTheSameEvent)
{
    RecordingKnob knob;
    ZVEq_EncoderLabel label;
    label.setOwner (&knob);
    label.setSize (60, 30);

    const auto e = qktest::mouseEventOn (label, { 12.0f, 20.0f }, { 10.0f, 5.0f });
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.25f;

    label.mouseEnter (e);
    // Pointer equality shows that the knob got the label's own event object, not a copy.
    EXPECT_EQ (knob.lastEvent, &e);
    label.mouseDown (e);
    label.mouseDrag (e);
    label.mouseUp (e);
    label.mouseWheelMove (e, wheel);
    EXPECT_EQ (knob.lastEvent, &e);
    EXPECT_FLOAT_EQ (knob.lastWheel.deltaY, 0.25f);
    EXPECT_EQ (knob.lastEvent->position, juce::Point<float> (12.0f, 20.0f));
    label.mouseExit (e);

    EXPECT_EQ (knob.calls, juce::StringArray ({ "enter", "down", "drag", "up", "wheel", "exit" }));
}

TEST (EncoderLabel, SkipsOnlyTheFirstExitAfterADoubleClick)
{
    RecordingKnob knob;
    ZVEq_EncoderLabel label;
    label.setOwner (&knob);

    const auto e = qktest::mouseEventOn (label, { 5.0f, 5.0f }, { 5.0f, 5.0f }, {}, 2);
    // Only the exit straight after the double click is swallowed; the enter and exit that follow
    // both reach the knob.
    label.mouseDoubleClick (e);
    label.mouseExit (e);
    label.mouseEnter (e);
    label.mouseExit (e);

    EXPECT_EQ (knob.calls, juce::StringArray ({ "double", "enter", "exit" }));

    ZVEq_EncoderLabel orphan; // a label without a knob ignores the mouse
    orphan.mouseDown (e);
    orphan.mouseDoubleClick (e);
    orphan.mouseExit (e);
}
} // namespace
