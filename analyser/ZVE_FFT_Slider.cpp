/*
 * Gives the analyser settings knobs their behaviour. The base slider sets itself up as a rotary
 * with no built-in text box, styles its hover value display and labels, and replaces the slider's
 * own mouse handling with its own press, drag, wheel and typed-value paths. defineSliderParams
 * creates the scale-position labels. The rotary subclass's setSliderBounds then places those
 * labels around the knob and has its look-and-feel render images and dot hit areas, which
 * mouseMove tests and mouseDown reads. A press records a drag anchor (pointer y and value);
 * modifierKeysChanged moves that anchor mid-drag. Drags send changes synchronously; presses, wheel
 * steps and typed values send them asynchronously.
 */
#include "ZVE_FFT_Slider.h"

#include "ZVE_FFT_Gradients.h"
#include "controls/GuiTheme.h"

#include <cmath>

using zve_fft::roundHalfAway;

void ZVE_FFT_SliderValueLabel::mouseDown (const juce::MouseEvent&)
{
    // knob is null until setSliderBounds has placed this label, so an early press does nothing.
    if (knob != nullptr && clickable)
        knob->setValue (stepValue, juce::sendNotificationSync);
}

//==============================================================================
ZVE_FFT_Slider::ZVE_FFT_Slider()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    const juce::Colour beige (0xFFF5F5DC);
    valueDisplay.setFont (GuiTheme::calibriFont.withHeight (12.0f));
    valueDisplay.setColour (juce::Label::backgroundColourId, beige);
    valueDisplay.setColour (juce::Label::outlineColourId, juce::Colours::black);
    valueDisplay.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::black);
    valueDisplay.setColour (juce::Label::textColourId, valueTextColour);
    valueDisplay.setColour (juce::Label::textWhenEditingColourId, valueTextColour);
    valueDisplay.setColour (juce::TextEditor::backgroundColourId, beige);
    valueDisplay.setColour (juce::TextEditor::highlightColourId, juce::Colours::black);
    valueDisplay.setColour (juce::TextEditor::highlightedTextColourId, beige);
    valueDisplay.setJustificationType (juce::Justification::centredBottom);
    valueDisplay.setAlwaysOnTop (true);
    valueDisplay.setOpaque (true);
    valueDisplay.addListener (this);

    nameLabel.setFont (GuiTheme::calibriFont.withHeight (17.0f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFB3B6BD));
    nameLabel.setJustificationType (juce::Justification::centred);

    // Angles run clockwise from 12 o'clock. The arc goes from 5π/4 to 11π/4, a 270° sweep that
    // leaves a 90° gap at the bottom. The final true stops a drag at the ends instead of wrapping.
    setRotaryParameters (5.0f * juce::MathConstants<float>::pi / 4.0f, 11.0f * juce::MathConstants<float>::pi / 4.0f, true);
}

ZVE_FFT_Slider::~ZVE_FFT_Slider()
{
    valueDisplay.removeListener (this);
    stepLabels.clear();
}

void ZVE_FFT_Slider::defineSliderParams (const juce::String& name,
                                         const juce::StringArray& stepNames,
                                         const float& min,
                                         const float& max,
                                         const float& step,
                                         const float& defaultValueToUse,
                                         const float& fineFactorToUse,
                                         const bool& showValueDisplayToUse)
{
    nameLabel.setText (name, juce::dontSendNotification);
    showValueDisplay = showValueDisplayToUse;
    fineFactor = fineFactorToUse;
    setRange ((double) min, (double) max, (double) step);
    defaultValue = defaultValueToUse;

    const auto n = stepNames.size();

    for (int i = 0; i < n; ++i)
    {
        auto* label = stepLabels.add (new ZVE_FFT_SliderValueLabel());
        // The labels are spread evenly. For example, min -6, max 6 and three names give -6, 0 and
        // 6. A single name gets min.
        label->stepValue = n > 1 ? (double) (min + (float) i * (max - min) / (float) (n - 1)) : (double) min;
        label->clickable = true;
        label->setText (stepNames[i], juce::dontSendNotification);
    }
}

//==============================================================================
void ZVE_FFT_Slider::mouseEnter (const juce::MouseEvent&)
{
    if (showValueDisplay)
        valueDisplay.setVisible (true);
}

void ZVE_FFT_Slider::mouseExit (const juce::MouseEvent&)
{
    // The display being typed into stays: opening its editor sends the knob a mouse exit (the display turns
    // modal), and hiding it, even for a moment, moves the keyboard focus off its editor. Its editor closing
    // hides it once the pointer is away.
    if (showValueDisplay && !valueDisplay.isBeingEdited())
        valueDisplay.setVisible (false);
}

void ZVE_FFT_Slider::valueChanged()
{
    // labelTextChanged clears this flag before setValue so it can tell whether valueChanged ran.
    valueChangedCalled = true;

    if (showValueDisplay)
        valueDisplay.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void ZVE_FFT_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!showValueDisplay)
        return;

    valueDisplay.setVisible (true);
    valueDisplay.showEditor();

    if (auto* editor = valueDisplay.getCurrentTextEditor())
        editor->setJustification (juce::Justification::centred);
}

void ZVE_FFT_Slider::labelTextChanged (juce::Label* label)
{
    if (label == nullptr)
        return;

    const auto text = label->getText();
    // Slider::setValue calls valueChanged only when the constrained value differs from the current
    // one, so an unchanged flag means the typed text left the value where it was.
    valueChangedCalled = false;
    // Uses the installed text reader if there is one; otherwise the text's leading number, so a
    // non-numeric entry reads as 0 before the range clamps it.
    const auto value = valueFromTextFunction != nullptr ? valueFromTextFunction (text) : (double) text.getFloatValue();
    setValue (value, juce::sendNotificationAsync);

    // Clamped or snapped to the value it had: the display would otherwise keep the typed text.
    if (!valueChangedCalled)
        valueChanged();
}

void ZVE_FFT_Slider::editorHidden (juce::Label*, juce::TextEditor&)
{
    // The display is hidden only when the pointer has left the knob; otherwise it stays as the
    // ordinary hover display.
    if (showValueDisplay && !isMouseOver())
        valueDisplay.setVisible (false);
}

void ZVE_FFT_Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Some hosts deliver one wheel event twice.
    if (e.eventTime == lastWheelTime)
        return;

    // The time is stored before the button check, so a duplicate of an event that was ignored for
    // a held button is dropped as well.
    lastWheelTime = e.eventTime;

    if (e.mods.isAnyMouseButtonDown())
        return;

    // The larger wheel axis wins, and the horizontal one is negated.
    auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        amount = -amount;

    // The wheel amount is taken as a proportion of the range. For example, on SLOPE (-6 to 6, step
    // 0.1) a deltaY of 0.05 gives 0.0075 of 12, which is 0.09. That is below one interval, so the
    // step below grows it to 0.1.
    amount *= 0.15f;

    const auto v = getValue();
    // At either end the clamped proportion gives a zero delta, so the early return below sends
    // nothing.
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (v) + (double) amount);
    auto delta = proportionOfLengthToValue (p) - v;

    // The fine factor scales the delta after the range clamp, so fine steps near an end are also
    // shorter.
    if (keyFlags (e.mods) == fineModifiers)
        delta *= (double) fineFactor;

    if (delta == 0.0)
        return;

    // At least one interval: a step smaller than that would be snapped away.
    const auto size = std::max (std::abs (delta), getInterval());
    // The one-interval minimum is applied in the delta's direction. The result goes through
    // snapValue, and setValue then constrains it to the range and interval.
    setValue (snapValue (v + (delta < 0.0 ? -size : size), notDragging), juce::sendNotificationAsync);
}

void ZVE_FFT_Slider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // Fine mode needs the fine modifiers alone: shift plus another key does not count.
    const auto fine = keyFlags (mods) == fineModifiers;
    const auto alt = mods.isAltDown();

    if (fine == fineActive && alt == altActive)
        return;

    fineActive = fine;
    altActive = alt;

    // From here on the drag goes at the new rate, without a jump.
    anchorY = currentY.load();
    // The anchor moves to the last drag position and the current value, so mouseDrag's dy restarts
    // at zero. Otherwise, turning fine mode on after dragging 100 px up (0.4 of the range) would
    // rescale those 100 px as well and pull the value back.
    anchorValue = (float) getValue();
}

//==============================================================================
ZVE_FFT_RotarySlider::ZVE_FFT_RotarySlider()
{
    // Each knob has its own look-and-feel instance, because render stores that knob's images and
    // geometry in it.
    setLookAndFeel (&lookAndFeel);
}

ZVE_FFT_RotarySlider::~ZVE_FFT_RotarySlider()
{
    // The look-and-feel member is destroyed after this body runs, so the slider must stop
    // referring to it first.
    setLookAndFeel (nullptr);
}

void ZVE_FFT_RotarySlider::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getPosition().toFloat();
    // The hit areas are in knob coordinates and come from the last render; the first dot that
    // contains the pointer wins.
    hoveredStep = -1;

    for (size_t i = 0; i < lookAndFeel.stepHitAreas.size(); ++i)
    {
        if (lookAndFeel.stepHitAreas[i].contains (position))
        {
            hoveredStep = (std::int16_t) i;
            break;
        }
    }
}

void ZVE_FFT_RotarySlider::mouseDown (const juce::MouseEvent& e)
{
    const auto keys = keyFlags (e.mods);

    if (keys == resetModifiers)
    {
        noDrag = true;
        setValue ((double) defaultValue, juce::sendNotificationAsync);
    }
    else if (hoveredStep >= 0 && hoveredStep < stepLabels.size())
    {
        noDrag = true;
        setValue (stepLabels[hoveredStep]->stepValue, juce::sendNotificationAsync);
    }
    else
    {
        // currentY is set as well, so a modifier change before the first drag re-anchors at the
        // press point.
        anchorY = (float) e.y;
        currentY = (float) e.y;
        anchorValue = (float) getValue();
    }

    if (showValueDisplay)
        valueDisplay.setVisible (true);

    // Recording the keys held at the press means modifierKeysChanged reacts only to later changes.
    fineActive = keys == fineModifiers;
    altActive = e.mods.isAltDown();
}

void ZVE_FFT_RotarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (noDrag)
        return;

    // currentY is tracked even below the drag threshold, so a re-anchor always uses the latest
    // position.
    currentY = e.position.y;

    if (!e.mouseWasDraggedSinceMouseDown())
        return;

    // dy is positive upward, at 0.004 of the range per pixel. For example, ZOOM (-120 to -30) at
    // -90 sits at proportion 1/3; dragging 50 px up adds 0.2, giving 0.533 and -72 on a linear
    // range.
    auto dy = (double) (anchorY.load() - e.position.y);

    if (keyFlags (e.mods) == fineModifiers)
        dy *= (double) fineFactor;

    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength ((double) anchorValue.load()) + dy * dragSensitivity);
    const auto value = juce::jlimit (getMinimum(), getMaximum(), proportionOfLengthToValue (p));
    setValue (snapValue (value, absoluteDrag), juce::sendNotificationSync);
}

void ZVE_FFT_RotarySlider::mouseUp (const juce::MouseEvent&)
{
    // Resets noDrag, so the next press can drag again after a reset or dot press.
    noDrag = false;
}

bool ZVE_FFT_RotarySlider::hitTest (int x, int y)
{
    // Only the round face: the square's corners do not react.
    const auto r = getWidth() / 2;
    // Example: on a 75 px knob r is 37, and the corner point (0, 0) lies about 52 px from the
    // centre, so it is rejected.
    return (float) r > juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ (float) (getWidth() / 2), (float) (getHeight() / 2) });
}

void ZVE_FFT_RotarySlider::setSliderBounds (const int& x, const int& y, const int& width, const int& height)
{
    const auto side = juce::jmin (width, height);
    // 75 px is the reference size: every measure below is multiplied by k, so a 150 px side
    // doubles them.
    const auto k = (float) side / 75.0f;
    setBounds (x, y, juce::jmax (0, side), juce::jmax (0, side));

    const auto rotary = getRotaryParameters();
    lookAndFeel.render (side, getInterval(), rotary.startAngleRadians, rotary.endAngleRadians, stepLabels.size());

    nameLabel.setFont (GuiTheme::calibriFont.withHeight (17.0f * k));

    // Names of six or more characters get a label widened by 20·k on each side, since they do not
    // fit over the knob.
    if (nameLabel.getText().length() >= 6)
        nameLabel.setBounds (roundHalfAway ((float) x - 20.0f * k), roundHalfAway ((float) y - 35.0f * k), roundHalfAway ((float) width + 40.0f * k), roundHalfAway (20.0f * k));
    else
        nameLabel.setBounds (x, roundHalfAway ((float) y - 35.0f * k), width, roundHalfAway (20.0f * k));

    const auto n = stepLabels.size();
    const juce::Point<float> centre ((float) (x + width / 2), (float) (y + width / 2));
    const auto lw = roundHalfAway (40.0f * k), lh = roundHalfAway (18.0f * k);

    for (int i = 0; i < n; ++i)
    {
        const auto fraction = n > 1 ? (float) i / (float) (n - 1) : 0.0f;
        const auto angle = rotary.startAngleRadians + fraction * (rotary.endAngleRadians - rotary.startAngleRadians);
        const auto outer = i == 0 || i == n - 1;
        const auto second = n >= 4 && (i == 1 || i == n - 2);
        // The end labels sit at 1.3 half-widths from the centre, the second ones in from each end
        // at 1.25 when there are at least four, and the rest at 1.15. On a 75 px knob the ends sit
        // 48.75 px out.
        const auto radius = (outer ? 1.3f : (second ? 1.25f : 1.15f)) * (float) width / 2.0f;
        const auto px = centre.x + radius * std::sin (angle);
        const auto py = centre.y - radius * std::cos (angle);

        auto* label = stepLabels[i];
        label->setFont (GuiTheme::calibriFont.withHeight (11.0f * k));
        label->setColour (juce::Label::textColourId, stepLabelColour);
        // The first label is right-aligned and the last left-aligned, so their text grows away
        // from the gap at the bottom of the arc.
        label->setJustificationType (i == 0 ? juce::Justification::centredRight : (i == n - 1 ? juce::Justification::centredLeft : juce::Justification::centred));
        label->setBounds ((int) px - lw / 2, (int) py - lh / 2, lw, lh);
        // Setting knob here is what makes a press on the label work.
        label->knob = this;
    }

    if (showValueDisplay)
    {
        valueDisplay.setFont (GuiTheme::calibriFont.withHeight (17.0f * k));
        // The value display sits under the area, 1.25 times its width and centred on it. A 75 px
        // width gives x - 9 and 93 px.
        valueDisplay.setBounds ((int) ((float) x - 0.125f * (float) width), y + height, (int) (1.25f * (float) width), roundHalfAway (24.0f * k));
    }
}

void ZVE_FFT_RotarySlider::setSliderAffineTransform (const juce::AffineTransform& t)
{
    // The labels are siblings of the knob, not children, so each one needs the transform set on it
    // directly.
    setTransform (t);
    nameLabel.setTransform (t);

    for (auto* label : stepLabels)
        label->setTransform (t);

    if (showValueDisplay)
        valueDisplay.setTransform (t);
}
