/*
 * Implements a rotary knob tied to one automatable parameter, with a floating value box that can
 * be typed into. defineSliderParam wires the knob up: it binds the knob to the model through its
 * ZVEq_ParamBinding, picks the audition band and reset value, and registers for MOUSE_OVER_PARAM.
 * Presses, drags, the wheel and typed text all change the slider value. The onValueChange callback
 * writes that value through the binding, between the gesture calls made by onDragStart and
 * onDragEnd. Hovering publishes a bit mask of ids, and each knob shows its box while its own bit
 * is set.
 */
#include "ZVEq_Slider.h"

#include "GuiTheme.h"
#include "ZVEq_Button.h"
#include "ZVEq_LAF.h"

#include <cmath>

using namespace ParamData;

//==============================================================================
juce::TextEditor* SliderValueTextBox::createEditorComponent()
{
    // The editor takes the box's look and feel, font and explicit colours, then gets a transparent
    // frame.
    auto* textEditor = new juce::TextEditor (getName());
    textEditor->setLookAndFeel (&getLookAndFeel());
    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*textEditor);

    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFA9CCDB));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    textEditor->setJustification (juce::Justification::centred);
    return textEditor;
}

//==============================================================================
namespace
{
bool isAutomatableId (int id) noexcept
{
    // Only ids in [0, numAutomatableParams) get a hover bit, a default and a model value.
    return juce::isPositiveAndBelow (id, numAutomatableParams);
}

struct Band
{
    int audition;
    juce::Colour colour;
};

/** The band a knob auditions and outlines its value box with; audition -1 for none. */
Band bandOf (int id) noexcept
{
    // Both channels' ids of a band map to the same audition code and colour; the hi boost curve
    // shares the hi boost band.
    switch (id)
    {
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
            return { AUDITION_LO_BOOST, GuiTheme::filterLoBColour };
        case LO_CUT_CH1:
        case LO_CUT_CH2:
            return { AUDITION_LO_CUT, GuiTheme::filterLoCColour };
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return { AUDITION_HI_BOOST, GuiTheme::filterHiBColour };
        case HI_CUT_CH1:
        case HI_CUT_CH2:
            return { AUDITION_HI_CUT, GuiTheme::filterHicColour };
        case DSP_HPF_FREQUENCY_CH1:
        case DSP_HPF_FREQUENCY_CH2:
            return { AUDITION_HPF, GuiTheme::filterHpfColour };
        case DSP_LPF_FREQUENCY_CH1:
        case DSP_LPF_FREQUENCY_CH2:
            return { AUDITION_LPF, GuiTheme::filterLpfColour };
        default:
            return { -1, {} };
    }
}

/** 0 for channel 1's ids, 1 for channel 2's, -1 for the unpaired ones and ids outside the table. */
int channelOf (int id) noexcept
{
    // Ids up to GAIN_CH2 alternate channels, with channel 0 on even ids: id 6 is channel 0 and id
    // 7 is channel 1. The filter ids pair the same way, counted from DSP_HPF_FREQUENCY_CH1.
    if (juce::isPositiveAndBelow (id, GAIN_CH2 + 1))
        return id % 2;

    if (id >= DSP_HPF_FREQUENCY_CH1 && id <= DSP_LPF_SLOPE_CH2)
        return (id - DSP_HPF_FREQUENCY_CH1) % 2;

    return -1;
}
} // namespace

int ZVEq_Slider::twinOf (int id) noexcept
{
    const auto c = channelOf (id);

    if (c < 0)
        return id;

    // The twin is the other id of the pair: channel-0 id n gives n + 1, channel-1 id n gives n -
    // 1, and an unpaired id returns itself.
    return c == 0 ? id + 1 : id - 1;
}

juce::uint32 ZVEq_Slider::hoverMaskFor (int id, bool linked) noexcept
{
    if (!isAutomatableId (id))
        return noHoverBit;

    auto mask = 1u << id;

    // Linked, hovering id 6 gives bits 6 and 7, so both channels' knobs show their boxes. An
    // unpaired id's twin is itself, so its mask stays one bit.
    if (linked)
        mask |= 1u << twinOf (id);

    return mask;
}

//==============================================================================
ZVEq_Slider::ZVEq_Slider()
{
    setName ({});
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The arc runs from 1.2π to 2.8π, a sweep of 1.6π, and stops at its ends.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);

    valueBox.setJustificationType (juce::Justification::centred);
    valueBox.setAlwaysOnTop (true);
    // Edits and closing of the box come back through labelTextChanged and editorHidden.
    valueBox.addListener (this);
}

ZVEq_Slider::~ZVEq_Slider()
{
    // A knob that goes while held (the window closed under the pointer) ends its audition as a release
    // would: nothing else would ever take the band off solo.
    auditionDelay.stop();

    // The delay is stopped just before, so a pending audition start cannot fire after this end.
    if (held && auditionBand >= 0)
        onAuditionChanged (false);

    // Closes any gesture the press left open and leaves the parameter's listener list.
    binding.unbind();

    if (manager != nullptr && registeredForHover)
        manager->removeNonAutomatableParamListener (this, MOUSE_OVER_PARAM);

    valueBox.removeListener (this);
}

//==============================================================================
void ZVEq_Slider::defineSliderParam (ZVEqParamsManager& m, const int& id)
{
    manager = &m;
    paramId = id;

    // An id outside the automatable table gets noHoverBit and never reacts to hover masks.
    hoverBit = isAutomatableId (id) ? 1u << id : noHoverBit;
    channel = channelOf (id);

    // No initial value is sent; the model value is loaded further down through paramValueChanged.
    binding.bind (m, id, juce::QkParamsManager::noInitialValue);
    binding.publishHint (*this);

    const auto band = bandOf (id);
    auditionBand = band.audition;

    if (auditionBand >= 0)
        valueBox.setColour (juce::Label::outlineColourId, band.colour.withAlpha ((juce::uint8) 0xD9));

    resetValue = isAutomatableId (id) ? automatableDefault[id] : 0.0f;

    // A drag thus becomes one gesture begin, a write per change, and one end.
    onValueChange = [this]
    { binding.setValue ((float) getValue()); };
    onDragStart = [this]
    { binding.beginGesture(); };
    onDragEnd = [this]
    { binding.endGesture(); };

    // The flag keeps a second call from registering twice; sendInitialValue sets the box's
    // visibility at once.
    if (hoverBit != noHoverBit && !registeredForHover)
    {
        registeredForHover = true;
        m.addNonAutomatableParamListener (this, MOUSE_OVER_PARAM, juce::QkParamsManager::sendInitialValue);
    }

    if (auditionBand >= 0)
        onAuditionChanged = [this] (bool start)
        { audition (start); };

    // The id's range goes in before the model value, so the loaded value is constrained by the
    // right range.
    paramRange = ZVEqParamsManager::getRangeForId (id);
    setNormalisableRange (paramRange);
    valueChanged();

    // Its model-change scope keeps this load from being written back to the model.
    paramValueChanged (id, isAutomatableId (id) ? m.getParamValue (id) : 0.0f);

    buildPictograms();
    valueChanged();
}

void ZVEq_Slider::addSliderToParent (juce::Component* parent, const bool& visible)
{
    if (parent == nullptr)
        return;

    if (visible)
        setVisible (true);

    parent->addChildComponent (this);
    addMouseListener (parent, true);

    // The box is the knob's sibling, so it can be drawn over the knob while clicks pass through
    // it.
    parent->addChildComponent (valueBox);
    valueBox.setInterceptsMouseClicks (false, false);
}

float ZVEq_Slider::getMouseWheelDelta (float value, float wheelDelta)
{
    // Each wheel unit moves 0.15 of the length, clamped to the ends: at proportion 0.5 a delta of
    // 1 goes to 0.65, and at 0.95 it stops at 1.0.
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (value) + 0.15 * wheelDelta);
    return (float) (proportionOfLengthToValue (p) - value);
}

//==============================================================================
void ZVEq_Slider::writeNonAutomatable (int id, juce::var value)
{
    // No source: every listener hears hover and audition writes, the knob's own value box among them.
    if (manager != nullptr)
        manager->setNonAutomatableParamValue (nullptr, id, std::move (value));
}

void ZVEq_Slider::setValueInOneGesture (double newValue)
{
    // A value that snaps to the current one opens no gesture, so no empty begin and end reach the
    // model.
    if (paramRange.snapToLegalValue (newValue) == getValue())
        return;

    if (onDragStart != nullptr)
        onDragStart();

    setValue (newValue, juce::sendNotificationSync);

    if (onDragEnd != nullptr)
        onDragEnd();
}

//==============================================================================
bool ZVEq_Slider::isChannelLinked() const
{
    // CHANNEL_LINKED is read only if the model has that many automatable parameters, and is taken
    // as a flag when rounded.
    return manager != nullptr && manager->getNumAutomatableParams() > CHANNEL_LINKED
           && juce::roundToInt (manager->getParamValue (CHANNEL_LINKED)) != 0;
}

void ZVEq_Slider::mouseEnter (const juce::MouseEvent& e)
{
    juce::QkSlider::mouseEnter (e);

    if (manager == nullptr)
        return;

    const auto linked = isChannelLinked();
    // Both masks go out with no source, so every listener hears them, this knob included.
    writeNonAutomatable (MOUSE_OVER_PARAM, (int) hoverMaskFor (paramId, linked));
    writeNonAutomatable (MOUSE_OVER_FILTER, ZVEq_Button::getFilterMask (paramId, linked));
}

void ZVEq_Slider::mouseExit (const juce::MouseEvent& e)
{
    juce::QkSlider::mouseExit (e);

    if (manager == nullptr)
        return;

    writeNonAutomatable (MOUSE_OVER_PARAM, (int) noHoverBit);
    writeNonAutomatable (MOUSE_OVER_FILTER, (int) NO_HANDLE);
}

//==============================================================================
bool ZVEq_Slider::isFineDrag (const juce::ModifierKeys& mods) const noexcept
{
    // Fine mode needs exactly fineModifiers; any extra modifier key makes it a normal drag.
    return mods.withoutMouseButtons().getRawFlags() == fineModifiers;
}

void ZVEq_Slider::mouseDown (const juce::MouseEvent& e)
{
    // JUCE hands a disabled component its mouse events; the knob of a switched-off filter takes none.
    if (!isEnabled())
        return;

    if (manager != nullptr)
        writeNonAutomatable (MOUSE_DRAG_FILTER, ZVEq_Button::getFilterMask (paramId, isChannelLinked()));

    held = true;

    // The gesture opens before a reset, so the reset value is written inside it; mouseUp closes
    // it.
    if (onDragStart != nullptr)
        onDragStart();

    const auto keys = e.mods.withoutMouseButtons().getRawFlags();

    // No reset modifiers at all would turn every press into a reset.
    if (resetModifiers != 0 && keys == resetModifiers)
    {
        // resetFlag makes mouseDrag ignore the rest of this press.
        resetFlag = true;
        setValue (resetValue, juce::sendNotificationSync);
    }
    else
    {
        if (auto* slots = getRotationSlots(); slots != nullptr && juce::isPositiveAndBelow (knobIndex, (int) slots->knobTurn.size()))
            slots->knobTurnAtDragStart[(size_t) knobIndex]->store (slots->knobTurn[(size_t) knobIndex]);

        // The value at the anchor is the base for every proportion the drag adds.
        anchorY = currentY = pressY = e.position.y;
        valueAtAnchor = (float) getValue();

        // The audition begins only if the delay runs out before release or double click.
        if (auditionBand >= 0)
            auditionDelay.start();
    }

    if (!valueBox.isVisible())
        valueBox.setVisible (true);

    // These flags are what modifierKeysChanged compares against during the drag.
    fineFlag = isFineDrag (e.mods);
    optionFlag = e.mods.isAltDown();
}

void ZVEq_Slider::reanchor()
{
    anchorY = currentY;
    valueAtAnchor = (float) getValue();
}

void ZVEq_Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (resetFlag || !isEnabled())
        return;

    // Modifier changes reach the component under the pointer, which is not the knob while the drag runs
    // over its name label: follow them here too, so the value never jumps when fine mode starts or ends.
    modifierKeysChanged (e.mods);

    currentY = e.position.y;

    // Movement below JUCE's drag threshold changes nothing.
    if (!e.mouseWasDraggedSinceMouseDown())
        return;

    auto pressDelta = (pressY - currentY) * 0.5f;
    auto anchorDelta = (anchorY - currentY) * 0.5f;

    if (isFineDrag (e.mods))
    {
        pressDelta *= fineFactor;
        anchorDelta *= fineFactor;
    }

    if (auto* slots = getRotationSlots(); slots != nullptr && juce::isPositiveAndBelow (knobIndex, (int) slots->knobTurn.size()))
    {
        // One turn per 200 px (800 fine), without end, in steps of 1/100 turn.
        const auto pressTurn = slots->knobTurnAtDragStart[(size_t) knobIndex]->load();
        // pressDelta / 100 gives one turn per 200 px; the turn is truncated to hundredths, so
        // 0.257 becomes 0.25.
        const auto turn = std::trunc (std::fmod (pressTurn + pressDelta / 100.0f, 1.0f) * 100.0f) / 100.0f;
        slots->knobTurn[(size_t) knobIndex] = turn;
        slots->knobAngle[(size_t) knobIndex] = turn * juce::MathConstants<float>::twoPi;
    }

    // The full range takes 500 px: dragging 100 px up adds 50 / 250 = 0.2 of the length to the
    // value at the anchor.
    auto p = valueToProportionOfLength (valueAtAnchor) + anchorDelta / 250.0;

    // Re-anchoring at an end makes a reversal act at once, with no dead travel.
    if (p > 1.0)
    {
        anchorY = currentY;
        valueAtAnchor = (float) getMaximum();
        p = 1.0;
    }
    else if (p < 0.0)
    {
        anchorY = currentY;
        valueAtAnchor = (float) getMinimum();
        p = 0.0;
    }

    repaint();
    // The synchronous notification lets onValueChange write the snapped value to the model at
    // once.
    setValue (snapDraggedValue (proportionOfLengthToValue (p)), juce::sendNotificationSync);
}

void ZVEq_Slider::mouseUp (const juce::MouseEvent&)
{
    // Not refused while disabled: a knob switched off in mid-press still ends the gesture its press began.
    resetFlag = false;
    held = false;

    if (onDragEnd != nullptr)
        onDragEnd();

    // The audition ends on release whether or not the delay fired.
    if (auditionBand >= 0)
    {
        auditionDelay.stop();
        onAuditionChanged (false);
    }
}

void ZVEq_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;

    // Stopping the delay keeps a double click from soloing the band while the user types.
    if (auditionBand >= 0)
        auditionDelay.stop();

    if (!valueBox.isVisible())
        valueBox.setVisible (true);

    valueBox.showEditor();
}

void ZVEq_Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Some systems deliver one wheel event to several listeners of a component tree.
    if (e.eventTime == lastWheelTime)
        return;

    lastWheelTime = e.eventTime;

    if (e.mods.isAnyMouseButtonDown() || !isEnabled())
        return;

    // The larger axis wins, so horizontal scrolling also turns the knob.
    auto d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        d = -d;

    if (d == 0.0f)
        return;

    const auto delta = getMouseWheelDelta ((float) getValue(), d);
    // The step is at least one interval, with the wheel's sign. At an end the clamped, snapped
    // value equals the current one, so nothing is written.
    const auto step = std::copysign (juce::jmax ((double) std::abs (delta), getInterval()), (double) d);

    setValueInOneGesture (getValue() + step);
}

bool ZVEq_Slider::hitTest (int x, int y)
{
    const auto dx = (float) (x - getWidth() / 2);
    const auto dy = (float) (y - getHeight() / 2);
    // Only the inscribed circle responds, so the square's corners let clicks through.
    return std::sqrt (dx * dx + dy * dy) < (float) (getWidth() / 2);
}

void ZVEq_Slider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    const auto fine = isFineDrag (mods);

    if (fine != fineFlag)
    {
        // Re-anchoring at the current point keeps the value continuous when the fine factor
        // changes. Otherwise the whole offset from the old anchor would be rescaled at once.
        reanchor();
        fineFlag = fine;
    }

    const auto option = mods.isAltDown();

    if (option != optionFlag)
    {
        reanchor();
        optionFlag = option;
    }
}

//==============================================================================
void ZVEq_Slider::valueChanged()
{
    // Lets labelTextChanged know whether the change it caused already rewrote the box.
    textUpdated = true;
    valueBox.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void ZVEq_Slider::labelTextChanged (juce::Label*)
{
    textUpdated = false;

    const auto text = valueBox.getText();
    const auto typed = valueFromTextFunction != nullptr ? getValueFromText (text) : (double) text.getFloatValue();

    setValueInOneGesture (typed);

    // When the typed value snaps to the current one, nothing changes and the box would keep the
    // raw text. With 3 shown, typing 3.0001 that snaps to 3 puts the formatted 3 back.
    if (!textUpdated)
        valueChanged();
}

void ZVEq_Slider::editorHidden (juce::Label*, juce::TextEditor&)
{
    // The box stays if the pointer is still over the knob or its children.
    if (!isMouseOver (true))
        valueBox.setVisible (false);
}

void ZVEq_Slider::paramValueChanged (int id, float value)
{
    if (id != paramId || (float) getValue() == value)
        return;

    const auto fromModel = binding.applyModelChange();
    // dontSendNotification skips the box update, so valueChanged refreshes it by hand.
    setValue (value, juce::dontSendNotification);
    valueChanged();
}

void ZVEq_Slider::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (id != MOUSE_OVER_PARAM)
        return;

    // The box being typed into stays: opening its editor sends the knob a mouse exit (the editor's label
    // turns modal), and the pointer may go elsewhere while the user types; its editor closing hides it.
    const auto hovered = (((juce::uint32) (int) value) & hoverBit) != 0;

    // A set bit shows the box; a cleared bit hides it unless it is being edited.
    if (hovered || !valueBox.isBeingEdited())
        valueBox.setVisible (hovered);
}

//==============================================================================
void ZVEq_Slider::audition (bool start)
{
    if (manager == nullptr)
        return;

    if (!start)
    {
        // Stopping clears both sides, whichever side started.
        writeNonAutomatable (FILTER_AUDITION_LEFT, (int) AUDITION_OFF);
        writeNonAutomatable (FILTER_AUDITION_RIGHT, (int) AUDITION_OFF);
        return;
    }

    // While AUDITING_OPTION is false the start is skipped, though a later stop still writes
    // AUDITION_OFF.
    if (!(bool) manager->getNonAutomatableParamValue (AUDITING_OPTION))
        return;

    // Channel 0 writes the left side; any other channel writes the right.
    const auto own = channel == 0 ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT;
    writeNonAutomatable (own, auditionBand);

    // Linked channels solo the same band on the other side as well.
    if (isChannelLinked())
        writeNonAutomatable (own == FILTER_AUDITION_LEFT ? FILTER_AUDITION_RIGHT : FILTER_AUDITION_LEFT, auditionBand);
}
