/*
 * Unit tests that drive the analyser settings knob (ZVE_FFT_RotarySlider) and the two button types
 * by calling their mouse, wheel, modifier-key and resize handlers directly with built events. They
 * then read back values, label bounds, cached geometry and rendered pixels. The SlopeKnob helper
 * wraps a fully set-up knob, and its press must come before dragTo or release because both reuse
 * the stored press point as the event's mouse-down position. Most cases build a fresh knob or
 * button so that no drag anchor, hover state or cached image carries over between them.
 */
#include <gtest/gtest.h>

#include "analyser/ZVE_FFT_Buttons.h"
#include "analyser/ZVE_FFT_Slider.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"

#include <cmath>

namespace
{
using juce::ModifierKeys;

/** A SLOPE knob as the settings panel defines it, placed at 75 x 75. */
struct SlopeKnob
{
    SlopeKnob()
    {
        // The arguments give a -6…6 range with a 0.1 interval and five labels, so the step dots
        // sit at -6, -3, 0, 3 and 6. With 250 px for the full sweep, one pixel of drag is 12 / 250
        // = 0.048.
        knob.defineSliderParams ("SLOPE", { "-6dB", "-3dB", "0dB", "3dB", "6dB" }, -6.0f, 6.0f, 0.1f, 0.0f, 0.1f, true);
        // Bounds must be set before the look's images, hit areas and label positions exist;
        // several tests rely on the 75 px side and its centre at 37.
        knob.setSliderBounds (0, 0, 75, 75);
        knob.setValue (0.0, juce::dontSendNotification);
    }

    // Presses at x = 37, the knob's centre column, so only the vertical position matters. The
    // left-button flag is always added, as a real press would carry it.
    void press (float y, int mods = 0)
    {
        down = { 37.0f, y };
        knob.mouseDown (qktest::mouseEventOn (knob, down, down, ModifierKeys (mods | ModifierKeys::leftButtonModifier)));
    }

    // Passes the stored press point as the mouse-down position, so the knob can measure the drag
    // from the anchor rather than from the previous event.
    void dragTo (float y, int mods = 0) { knob.mouseDrag (qktest::mouseEventOn (knob, { 37.0f, y }, down, ModifierKeys (mods | ModifierKeys::leftButtonModifier))); }

    // The release carries no modifier flags, so no held button or key lingers into the next
    // gesture.
    void release() { knob.mouseUp (qktest::mouseEventOn (knob, down, down)); }

    ZVE_FFT_RotarySlider knob;
    // Remembers the press position; dragTo and release reuse it and are only meaningful after
    // press.
    juce::Point<float> down;
};

// Builds a wheel-carrying mouse event at the knob's centre. The same time is used for the event
// and its mouse-down time, which lets tests repeat a time stamp exactly or space events 20 ms
// apart.
juce::MouseEvent wheelEvent (juce::Component& c, juce::Time time, int mods = 0)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 37.0f, 37.0f }, ModifierKeys (mods), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, { 37.0f, 37.0f }, time, 0, false);
}

// Value-initialises every field, so only the vertical delta is non-zero and no flags such as
// reversed or inertial are set.
juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w{};
    w.deltaY = deltaY;
    return w;
}
} // namespace

// Each row presses at y = 300 and drags up by `up` pixels. 25 px gives 25 × 0.048 = 1.2, while in
// fine mode 25 × 0.0048 = 0.12 snaps to 0.1. Dragging 125 px reaches 6.0, 200 px clamps at 6.0,
// and 400 px down gives -19.2, which clamps at -6.0.
TEST (AnalyserSettingsKnob, DragFineModeAndClamp)
{
    struct Case
    {
        int pressMods, dragMods;
        float up;
        double value;
    };

    // 250 px sweep the range; shift alone is the fine mode (0.1), shift with another key is not.
    const Case cases[] = {
        { 0, 0, 25.0f, 1.2 },
        { ModifierKeys::shiftModifier, ModifierKeys::shiftModifier, 25.0f, 0.1 },
        { ModifierKeys::shiftModifier | ModifierKeys::altModifier, ModifierKeys::shiftModifier | ModifierKeys::altModifier, 25.0f, 1.2 },
        { ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier, ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier, 25.0f, 1.2 },
        { 0, 0, 125.0f, 6.0 },
        { 0, 0, 200.0f, 6.0 },
        { 0, 0, -400.0f, -6.0 },
    };

    for (const auto& c : cases)
    {
        // A new knob per row keeps each drag starting from 0 with no leftover anchor.
        SlopeKnob k;
        k.press (300.0f, c.pressMods);
        k.dragTo (300.0f - c.up, c.dragMods);
        EXPECT_NEAR (k.knob.getValue(), c.value, 1e-5) << c.up << " px, mods " << c.dragMods;
    }

    // The anchor stays: after 200 px up the pointer must come back below the 125 px point to move down.
    SlopeKnob k;
    k.press (300.0f);
    // 200 px up would be 9.6, which clamps to 6.0.
    k.dragTo (100.0f);
    k.dragTo (150.0f);
    // At 150 px up the unclamped value is still 7.2, so it stays pinned at 6.0. The excess beyond
    // the range is kept rather than discarded.
    EXPECT_NEAR (k.knob.getValue(), 6.0, 1e-5);
    k.dragTo (200.0f);
    // 100 px above the anchor gives 100 × 0.048 = 4.8, which shows the value is measured from the
    // original press point.
    EXPECT_NEAR (k.knob.getValue(), 4.8, 1e-5);
}

TEST (AnalyserSettingsKnob, ShiftMidDragChangesTheRateWithoutAJump)
{
    SlopeKnob k;
    // 10 px up gives 0.48, which snaps to 0.5.
    k.press (300.0f);
    k.dragTo (290.0f);
    EXPECT_NEAR (k.knob.getValue(), 0.5, 1e-5);

    // The shift change arrives through modifierKeysChanged, not through a drag event, as when a
    // key is pressed mid-drag.
    k.knob.modifierKeysChanged (ModifierKeys (ModifierKeys::shiftModifier | ModifierKeys::leftButtonModifier));
    k.dragTo (290.0f, ModifierKeys::shiftModifier);
    // Repeating the same position right after the switch must not move the value, so the new rate
    // starts from where the pointer is.
    EXPECT_NEAR (k.knob.getValue(), 0.5, 1e-5);
    k.dragTo (240.0f, ModifierKeys::shiftModifier);
    // 50 more pixels at the fine rate add about 0.24, and the sum snaps to 0.7.
    EXPECT_NEAR (k.knob.getValue(), 0.7, 1e-5);

    // Released again: the normal rate from here.
    k.knob.modifierKeysChanged (ModifierKeys (ModifierKeys::leftButtonModifier));
    k.dragTo (215.0f);
    // 25 px at the normal 0.048 rate add 1.2, which lands on 1.9.
    EXPECT_NEAR (k.knob.getValue(), 1.9, 1e-5);
}

TEST (AnalyserSettingsKnob, ResetAndStepPicksIgnoreTheFollowingDrag)
{
    SlopeKnob k;
    // Starts at 4.0 so that both a reset and a step pick are visible as changes.
    k.knob.setValue (4.0);

    // Ctrl (the command key here) alone resets, even over a scale dot; the drag that follows does nothing.
    const auto dot = k.knob.getKnobLookAndFeel().stepHitAreas[3].getBounds().getCentre();
    // Hovering first sets the hovered step; the press then acts on that stored index rather than
    // on the press position.
    k.knob.mouseMove (qktest::mouseEventOn (k.knob, dot, dot));
    EXPECT_EQ (k.knob.getHoveredStep(), 3);
    // The press carries command, so the knob resets to 0 instead of taking dot 3's value.
    k.press (dot.y, ModifierKeys::commandModifier);
    EXPECT_NEAR (k.knob.getValue(), 0.0, 1e-5);
    k.dragTo (dot.y - 100.0f);
    // A 100 px drag after the reset would add 4.8, yet the value stays at 0.
    EXPECT_NEAR (k.knob.getValue(), 0.0, 1e-5);
    k.release();

    // Over the dot without the key: its value.
    k.press (dot.y);
    // Dot index 3 of the five evenly spaced dots over -6…6 is 3.0.
    EXPECT_NEAR (k.knob.getValue(), 3.0, 1e-5);
    k.dragTo (dot.y - 100.0f);
    EXPECT_NEAR (k.knob.getValue(), 3.0, 1e-5);
    k.release();

    // Off the dots a drag works again.
    const juce::Point<float> face (37.0f, 37.0f);
    // Moving onto the centre clears the hovered step to -1, which re-enables dragging.
    k.knob.mouseMove (qktest::mouseEventOn (k.knob, face, face));
    EXPECT_EQ (k.knob.getHoveredStep(), -1);
    k.press (300.0f);
    k.dragTo (275.0f);
    // Starting from 3.0, a 25 px drag adds 1.2 to make 4.2.
    EXPECT_NEAR (k.knob.getValue(), 4.2, 1e-5);

    // Only the round face takes the mouse.
    EXPECT_TRUE (k.knob.hitTest (37, 37));
    // (37, 1) is just inside the round face at the top edge, while the corner (2, 2) lies outside
    // the circle though inside the box.
    EXPECT_TRUE (k.knob.hitTest (37, 1));
    EXPECT_FALSE (k.knob.hitTest (2, 2));
}

TEST (AnalyserSettingsKnob, StepLabelsSetTheirValue)
{
    ZVE_FFT_RotarySlider knob;
    // Five labels across 6…10 are spaced (10 - 6) / 4 = 1 apart, which gives the values checked at
    // the end.
    knob.defineSliderParams ("RESOLUTION", { "min", "low", "med", "high", "max" }, 6.0f, 10.0f, 1.0f, 8.0f, 0.1f, false);
    knob.setValue (6.0);
    ASSERT_EQ (knob.stepLabels.size(), 5);
    auto& med = *knob.stepLabels[2];
    EXPECT_EQ (med.getText(), "med");

    // Not yet placed: the label knows no knob.
    med.mouseDown (qktest::mouseEventOn (med, {}, {}));
    // Before setSliderBounds the label has no knob to set, so the value stays at 6.
    EXPECT_EQ (knob.getValue(), 6.0);

    knob.setSliderBounds (0, 0, 75, 75);
    med.mouseDown (qktest::mouseEventOn (med, {}, {}));
    // After placement, clicking "med" (index 2) sets 6 + 2 × 1 = 8.
    EXPECT_EQ (knob.getValue(), 8.0);

    std::vector<double> values;

    for (auto* label : knob.stepLabels)
        values.push_back (label->stepValue);

    EXPECT_EQ (values, (std::vector<double>{ 6, 7, 8, 9, 10 }));
}

TEST (AnalyserSettingsKnob, WheelSteps)
{
    // A repeated time stamp moves once; a held button blocks; a small step still moves one interval.
    ZVE_FFT_RotarySlider resolution;
    // With an interval of 1 over 6…10, a 0.1 wheel delta is smaller than one interval but must
    // still move by one.
    resolution.defineSliderParams ("RESOLUTION", { "min", "low", "med", "high", "max" }, 6.0f, 10.0f, 1.0f, 8.0f, 0.1f, false);
    resolution.setSliderBounds (0, 0, 75, 75);
    resolution.setValue (8.0);

    const auto t0 = juce::Time (1000000);
    const auto e = wheelEvent (resolution, t0);
    resolution.mouseWheelMove (e, wheel (0.1f));
    // The second event carries the same time stamp as the first and is ignored, so the value rises
    // only from 8 to 9.
    resolution.mouseWheelMove (e, wheel (0.1f));
    EXPECT_EQ (resolution.getValue(), 9.0);

    // The left-button flag marks a held button, so this wheel move is ignored.
    resolution.mouseWheelMove (wheelEvent (resolution, t0 + juce::RelativeTime::milliseconds (20), ModifierKeys::leftButtonModifier), wheel (0.1f));
    EXPECT_EQ (resolution.getValue(), 9.0);

    resolution.mouseWheelMove (wheelEvent (resolution, t0 + juce::RelativeTime::milliseconds (40)), wheel (-0.1f));
    // A new time stamp with a negative delta moves down one interval.
    EXPECT_EQ (resolution.getValue(), 8.0);

    // SLOPE: 0.15 of the travel per unit, a tenth of that in the fine mode.
    SlopeKnob k;
    k.knob.mouseWheelMove (wheelEvent (k.knob, t0), wheel (1.0f));
    // One wheel unit moves 0.15 of the 12-unit range, which is 1.8.
    EXPECT_NEAR (k.knob.getValue(), 1.8, 1e-5);
    k.knob.mouseWheelMove (wheelEvent (k.knob, t0 + juce::RelativeTime::milliseconds (20), ModifierKeys::shiftModifier), wheel (1.0f));
    // Fine mode adds a tenth of that, 0.18, so 1.98 snaps to 2.0.
    EXPECT_NEAR (k.knob.getValue(), 2.0, 1e-5);
}

TEST (AnalyserSettingsKnob, ValueDisplayFollowsHoverAndEditing)
{
    juce::Component parent;
    SlopeKnob k;
    parent.addAndMakeVisible (k.knob);
    // The display must be a child of the same parent, or setVisible would have nothing to show it
    // in.
    parent.addChildComponent (k.knob.valueDisplay);

    k.knob.mouseEnter (qktest::mouseEventOn (k.knob, {}, {}));
    EXPECT_TRUE (k.knob.valueDisplay.isVisible());
    k.knob.mouseExit (qktest::mouseEventOn (k.knob, {}, {}));
    EXPECT_FALSE (k.knob.valueDisplay.isVisible());

    // A typed value that snaps to the current one still restores the formatted text.
    k.knob.textFromValueFunction = [] (double v)
    { return juce::String (v, 1) + " dB/oct."; };
    k.knob.setValue (2.0);
    // "2.01" snaps to 2.0 at the 0.1 interval, the current value, so no value change happens. The
    // text must still be rewritten through textFromValueFunction.
    k.knob.valueDisplay.setText ("2.01", juce::sendNotificationSync);
    EXPECT_EQ (k.knob.valueDisplay.getText(), "2.0 dB/oct.");
    k.knob.valueDisplay.setText ("-3", juce::sendNotificationSync);
    EXPECT_NEAR (k.knob.getValue(), -3.0, 1e-5);
}

//==============================================================================
TEST (AnalyserSettingsKnob, LookGeometryAtTwoSizes)
{
    // Expected look geometry for one bounds size; the body is the side minus twice the margin, for
    // example 75 - 2 × 10 = 55.
    struct Case
    {
        int width, height;
        float margin, body, rim, dotRadius;
    };

    // A knob uses the smaller edge of its area.
    for (const auto& c : { Case{ 75, 75, 10.0f, 55.0f, 2.0f, 33.5f }, Case{ 150, 150, 20.0f, 110.0f, 4.0f, 67.0f }, Case{ 200, 150, 20.0f, 110.0f, 4.0f, 67.0f } })
    {
        SlopeKnob k;
        k.knob.setSliderBounds (0, 0, c.width, c.height);
        const auto& look = k.knob.getKnobLookAndFeel();
        // Widths 75 and 150 map to themselves, and 200 × 150 maps to 150, the smaller edge.
        EXPECT_EQ (k.knob.getWidth(), 150 * (c.width / 150) + (c.width == 75 ? 75 : 0)) << c.width;
        EXPECT_EQ (look.scaleMargin, c.margin);
        EXPECT_EQ (look.knobDiameter, c.body);
        EXPECT_EQ (look.rimWidth, c.rim);
        EXPECT_EQ (look.getDotRadius(), c.dotRadius);
        // The scale image spans the whole square side, and the body image spans only the body
        // diameter.
        EXPECT_EQ (look.scaleImage.getWidth(), look.side);
        EXPECT_EQ (look.knobBodyImage.getWidth(), (int) c.body);
        EXPECT_EQ (look.stepHitAreas.size(), 5u);
    }

    // At 75: the pointer bar from the rim inwards, and the shadow 57 px wide about (38.5, 40.5).
    SlopeKnob k;
    const auto& look = k.knob.getKnobLookAndFeel();
    // Pointer bounds are relative to the knob centre, with y negative upward. The bar is centred
    // on x = 0 and runs from near the rim toward the middle.
    const auto bar = look.pointerPath.getBounds();
    EXPECT_NEAR (bar.getX(), -1.6225f, 1e-4f);
    EXPECT_NEAR (bar.getRight(), 1.6225f, 1e-4f);
    EXPECT_NEAR (bar.getY(), -24.9f, 1e-4f);
    EXPECT_NEAR (bar.getBottom(), -8.724f, 1e-3f);
    // The shadow's centre pixel is opaque. 29 px to the right is past its 28.5 px radius and is
    // clear, while 22 px in is still partly covered.
    EXPECT_EQ (look.shadowImage.getPixelAt (38, 40).getAlpha(), 255);
    EXPECT_EQ (look.shadowImage.getPixelAt (38 + 29, 40).getAlpha(), 0);
    EXPECT_GT (look.shadowImage.getPixelAt (38 + 22, 40).getAlpha(), 0);

    // Under 3 px there is no knob to draw, at any later paint either.
    for (int side : { 2, 0, -4 })
    {
        // Sides of 2, 0 and -4 all lie below the 3 px minimum, including zero and negative values.
        k.knob.setSliderBounds (0, 0, side, side);
        EXPECT_FALSE (look.scaleImage.isValid()) << side;
        EXPECT_FALSE (look.knobBodyImage.isValid()) << side;
        EXPECT_TRUE (look.pointerPath.isEmpty()) << side;
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        // Paints with no images and an empty path; the test expects this to run without any
        // drawing.
        k.knob.paintEntireComponent (g, true);
    }
}

TEST (AnalyserSettingsKnob, ScaleDotsFollowTheInterval)
{
    // Small dots mark every 1/40 of the sweep when the interval is below 1: RESOLUTION shows its five step
    // dots only.
    const auto smallDotsShown = [] (float interval, int steps)
    {
        ZVE_FFT_RotarySlider knob;
        juce::StringArray names;

        for (int i = 0; i < steps; ++i)
            names.add (juce::String (i));

        knob.defineSliderParams ("K", names, 0.0f, 4.0f, interval, 0.0f, 0.1f, false);
        knob.setSliderBounds (0, 0, 150, 150);
        const auto& look = knob.getKnobLookAndFeel();
        // The sweep runs from 5π/4 to 11π/4, so i / 40 steps over 3π/2 of arc.
        const auto start = 5.0f * juce::MathConstants<float>::pi / 4.0f, end = 11.0f * juce::MathConstants<float>::pi / 4.0f;
        int shown = 0;

        for (int i = 1; i <= 39; ++i)
        {
            // With five step dots, i = 10, 20 and 30 coincide with them, so 39 - 3 = 36 positions
            // remain to check.
            if (i % 10 == 0)
                continue; // where a step dot of five positions lies

            // Samples on the dot radius, where both kinds of dot are drawn.
            const auto p = look.pointAt (start + (float) i / 40.0f * (end - start), look.getDotRadius());
            shown += look.scaleImage.getPixelAt ((int) p.x, (int) p.y).getAlpha() > 0 ? 1 : 0;
        }

        return shown;
    };

    // An interval of 1 shows no small dots; 0.01 and 0.1 show all 36, even with only two names.
    EXPECT_EQ (smallDotsShown (1.0f, 5), 0);
    EXPECT_EQ (smallDotsShown (0.01f, 2), 36);
    EXPECT_EQ (smallDotsShown (0.1f, 5), 36);
}

//==============================================================================
TEST (AnalyserSettingsButtons, FaceAlphaAndTextFormFill)
{
    struct Case
    {
        bool on, highlighted, down;
        float alpha;
        juce::uint8 fillAlpha;
    };

    // When on, the face is always at 1.0. When off, it is 0.5 pressed, 0.7 hovered and 0.4 idle.
    // The fill alpha is 0x1A when hovered but not pressed, 0 when off and idle, and 0x26
    // otherwise.
    const Case cases[] = {
        { true, false, false, 1.0f, 0x26 },
        { true, true, false, 1.0f, 0x1A },
        { true, true, true, 1.0f, 0x26 },
        { false, false, true, 0.5f, 0x26 },
        { false, true, false, 0.7f, 0x1A },
        { false, false, false, 0.4f, 0x00 },
    };

    ZVE_FFT_Button button;

    for (const auto& c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (button.getFaceAlpha (c.highlighted, c.down), c.alpha) << c.on << c.highlighted << c.down;
        EXPECT_EQ (button.getTextFormFill (c.highlighted, c.down).getAlpha(), c.fillAlpha) << c.on << c.highlighted << c.down;
    }

    EXPECT_EQ (button.getName(), "button");
    EXPECT_TRUE (button.getClickingTogglesState());
}

TEST (AnalyserSettingsButtons, PainterFaceShowsAfterTheNextResize)
{
    ZVE_FFT_Button button;
    button.setButtonText ("In");
    button.setSize (40, 20);

    int calls = 0;
    juce::Colour given;
    // The painter fills at twice the requested size, so the later checks show that the button
    // scales its image down to its own bounds.
    button.imagePainter = [&] (juce::Image& image, const int& w, const int& h, const juce::Colour& c)
    {
        ++calls;
        given = c;
        image = juce::Image (juce::Image::ARGB, 2 * w, 2 * h, true);
        juce::Graphics (image).fillAll (juce::Colours::red);
    };

    const auto render = [&button]
    {
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
        return image;
    };

    button.setToggleState (true, juce::dontSendNotification);
    // Setting the painter alone renders nothing; the text form is drawn until a resize builds the
    // image.
    EXPECT_FALSE (button.isImageReady());
    EXPECT_NE (render().getPixelAt (20, 10).getRed(), 255); // the text form

    // Each of the two resizes calls the painter, hence two calls.
    button.setSize (40, 21);
    button.setSize (40, 20);
    EXPECT_TRUE (button.isImageReady());
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (given, juce::Colour (0xFFB3B6BD));
    // The painter's 2 × 40 image is kept at its own size.
    EXPECT_EQ (button.getButtonImage().getWidth(), 80);
    EXPECT_EQ (render().getPixelAt (20, 10), juce::Colour (juce::Colours::red));

    // Off and idle: the face at 0.4.
    button.setToggleState (false, juce::dontSendNotification);
    // An idle off face is drawn at 0.4, and 0.4 × 255 = 102.
    EXPECT_NEAR (render().getPixelAt (20, 10).getAlpha(), 102, 1);
}

TEST (AnalyserSettingsButtons, PowerButtonGeometry)
{
    struct Case
    {
        int height, size, body, shadow;
        float shadowX, shadowY;
        int outer, middle, inner, cap;
        float capAt;
    };

    const Case cases[] = {
        { 39, 78, 70, 72, 40.0f, 42.0f, 68, 56, 46, 22, 28.0f },
        { 70, 140, 126, 128, 71.8f, 75.4f, 122, 100, 82, 40, 50.0f },
    };

    for (const auto& c : cases)
    {
        // Geometry depends on height alone; in both rows the image size is twice the height, for
        // example 39 → 78.
        const auto m = ZVE_FFT_MainButton::Geometry::forHeight (c.height);
        EXPECT_EQ (m.imageSize, c.size);
        EXPECT_EQ (m.bodyDiameter, c.body);
        EXPECT_EQ (m.shadowDiameter, c.shadow);
        EXPECT_NEAR (m.shadowCentre.x, c.shadowX, 1e-4f);
        EXPECT_NEAR (m.shadowCentre.y, c.shadowY, 1e-4f);
        EXPECT_EQ (m.outerDiameter, c.outer);
        EXPECT_EQ (m.middleDiameter, c.middle);
        EXPECT_EQ (m.innerDiameter, c.inner);
        EXPECT_EQ (m.capDiameter, c.cap);
        EXPECT_EQ (m.capOffset, c.capAt);
    }
}

TEST (AnalyserSettingsButtons, PowerButtonComposition)
{
    ZVE_FFT_MainButton button;
    button.setSize (60, 39); // the width is ignored
    // The width of 60 is ignored: the base image is 2 × 39 = 78.
    ASSERT_EQ (button.getBaseImage().getWidth(), 78);

    const auto centreAfterPaint = [&button] (bool on, bool highlighted, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 39, 39, true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        // Samples the centre of the 39 px face, which lies on the cap or lamp.
        return image.getPixelAt (19, 19);
    };

    // Off, hovered or not: the dark cap only. On: the red lamp, under the shade at 0.75; pressed at 1.
    const auto off = centreAfterPaint (false, false, false);
    EXPECT_LT (off.getRed(), 80);
    EXPECT_EQ (centreAfterPaint (false, true, false), off);
    const auto on = centreAfterPaint (true, false, false);
    EXPECT_GT (on.getRed(), 200);
    EXPECT_LT (on.getGreen(), 100);
    const auto pressed = centreAfterPaint (true, false, true);
    EXPECT_GT (pressed.getRed(), 200);

    // The shade darkens the inner disc's upper rim: at 0.75 while on, fully while pressed.
    const auto rim = [&button] (bool lit, bool down)
    {
        button.setToggleState (lit, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 39, 39, true);
        juce::Graphics g (image);
        button.paintButton (g, false, down);
        // (19, 9) lies on the upper rim of the inner disc, where the shade darkens in steps: off,
        // then on, then pressed.
        return image.getPixelAt (19, 9).getBrightness();
    };
    EXPECT_GT (rim (false, false), rim (true, false));
    EXPECT_GT (rim (true, false), rim (true, true));

    // No height: nothing to render or paint.
    button.setSize (60, 0);
    // A zero height leaves the base image invalid.
    EXPECT_FALSE (button.getBaseImage().isValid());
}

TEST (AnalyserSettingsKnob, LabelsAroundTheKnob)
{
    struct Case
    {
        const char* name;
        juce::StringArray steps;
        juce::Rectangle<int> nameBox;
        std::vector<float> radii;
    };

    // Names of six letters or more are 40 px wider than the area; the outer step labels sit furthest out.
    const Case cases[] = {
        { "RESOLUTION", { "min", "low", "med", "high", "max" }, { 80, 15, 115, 20 }, { 48.75f, 46.875f, 43.125f, 46.875f, 48.75f } },
        { "ZOOM", { "120dB", "90dB", "60dB", "30dB" }, { 100, 15, 75, 20 }, { 48.75f, 46.875f, 46.875f, 48.75f } },
        { "SPEED", { "slow", "fast" }, { 100, 15, 75, 20 }, { 48.75f, 48.75f } },
    };

    for (const auto& c : cases)
    {
        ZVE_FFT_RotarySlider knob;
        knob.defineSliderParams (c.name, c.steps, 0.0f, 1.0f, 0.01f, 0.0f, 0.1f, true);
        // Placed at (100, 50) with side 75, the knob's centre is (137, 87), the point the label
        // radii are measured from.
        knob.setSliderBounds (100, 50, 75, 75);
        EXPECT_EQ (knob.nameLabel.getBounds(), c.nameBox) << c.name;
        // The value display box is the same for all three names.
        EXPECT_EQ (knob.valueDisplay.getBounds(), juce::Rectangle<int> (90, 125, 93, 24)) << c.name;

        for (int i = 0; i < knob.stepLabels.size(); ++i)
        {
            const auto box = knob.stepLabels[i]->getBounds();
            EXPECT_EQ (box.getWidth(), 40);
            EXPECT_EQ (box.getHeight(), 18);
            // Boxes are placed on whole pixels: their centres lie within a pixel of the radius.
            EXPECT_NEAR (box.getCentre().toFloat().getDistanceFrom ({ 137.0f, 87.0f }), c.radii[(size_t) i], 1.5f) << c.name << " " << i;
            EXPECT_EQ (knob.stepLabels[i]->knob, &knob);
        }

        // The first label is right-justified and the last left-justified.
        EXPECT_EQ (knob.stepLabels.getFirst()->getJustificationType(), juce::Justification::centredRight);
        EXPECT_EQ (knob.stepLabels.getLast()->getJustificationType(), juce::Justification::centredLeft);
    }
}
