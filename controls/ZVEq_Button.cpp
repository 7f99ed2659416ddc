/*
 * Drives a group of toggle buttons and diodes bound to one parameter and reports which chart bands
 * the group touches. ZVEq_ToggleButton flips its state on press, so its notification reaches the
 * owner at once. In latching mode dragging off undoes the flip; in stepping mode the drag starts
 * and stops the owner's 350 ms timer. The owner turns each toggle change into a one-write gesture
 * unless the binding reports an echo, and paramValueChanged carries model changes back into the
 * first toggle and the lamp. Hovering or pressing any part writes a band mask from two id-indexed
 * tables into MOUSE_OVER_FILTER or MOUSE_DRAG_FILTER, and resized() places every part from the
 * height alone.
 */
#include "ZVEq_Button.h"

#include "GuiTheme.h"
#include "ZVEq_LAF.h"

#include <cmath>

using namespace ParamData;

namespace
{
// Ids outside 2..28 have no band; a table index is id - 2.
constexpr int firstMaskedId = 2;
constexpr int lastMaskedId = 28;

// Chart bands by automatable id, ids 2 .. 28.
// clang-format off
constexpr int unlinkedMasks[] = {
    LO_BOOST_LEFT, LO_BOOST_RIGHT,                               // LO BOOST
    LO_CUT_LEFT, LO_CUT_RIGHT,                                   // LO CUT
    LO_BOOST_LEFT | LO_CUT_LEFT, LO_BOOST_RIGHT | LO_CUT_RIGHT,  // LO Hz
    HI_BOOST_LEFT, HI_BOOST_RIGHT,                               // HI BOOST CURVE
    HI_BOOST_LEFT, HI_BOOST_RIGHT,                               // HI BOOST
    HI_BOOST_LEFT, HI_BOOST_RIGHT,                               // HI BOOST KHz
    HI_CUT_LEFT, HI_CUT_RIGHT,                                   // HI CUT
    HI_CUT_LEFT, HI_CUT_RIGHT,                                   // HI CUT KHz
    NO_HANDLE, NO_HANDLE, NO_HANDLE,                             // GAIN, VALVE ENGAGE
    HPF_LEFT, HPF_RIGHT,                                         // DSP HPF FREQUENCY
    HPF_LEFT, HPF_RIGHT,                                         // DSP HPF SLOPE
    LPF_LEFT, LPF_RIGHT,                                         // DSP LPF FREQUENCY
    LPF_LEFT, LPF_RIGHT                                          // DSP LPF SLOPE
};

// Each entry names both channels' bands, so hovering one side marks both.
constexpr int linkedMasks[] = {
    LO_BOOST_LEFT | LO_BOOST_RIGHT, LO_BOOST_LEFT | LO_BOOST_RIGHT,
    LO_CUT_LEFT | LO_CUT_RIGHT, LO_CUT_LEFT | LO_CUT_RIGHT,
    0x30C, 0x30C,
    HI_BOOST_LEFT | HI_BOOST_RIGHT, HI_BOOST_LEFT | HI_BOOST_RIGHT,
    HI_BOOST_LEFT | HI_BOOST_RIGHT, HI_BOOST_LEFT | HI_BOOST_RIGHT,
    HI_BOOST_LEFT | HI_BOOST_RIGHT, HI_BOOST_LEFT | HI_BOOST_RIGHT,
    HI_CUT_LEFT | HI_CUT_RIGHT, HI_CUT_LEFT | HI_CUT_RIGHT,
    HI_CUT_LEFT | HI_CUT_RIGHT, HI_CUT_LEFT | HI_CUT_RIGHT,
    NO_HANDLE, NO_HANDLE, NO_HANDLE,
    HPF_LEFT | HPF_RIGHT, HPF_LEFT | HPF_RIGHT,
    HPF_LEFT | HPF_RIGHT, HPF_LEFT | HPF_RIGHT,
    LPF_LEFT | LPF_RIGHT, LPF_LEFT | LPF_RIGHT,
    LPF_LEFT | LPF_RIGHT, LPF_LEFT | LPF_RIGHT
};

// clang-format on

static_assert (std::size (unlinkedMasks) == lastMaskedId - firstMaskedId + 1);
// Both tables must hold one entry per id in range, 27 each.
static_assert (std::size (linkedMasks) == lastMaskedId - firstMaskedId + 1);

// Rounds up, so 7.5 gives 8 and 7.0 stays 7.
int ceilToInt (float x)
{
    return (int) std::ceil (x);
}
} // namespace

//==============================================================================
ZVEq_ToggleButton::ZVEq_ToggleButton (ZVEq_Button& ownerGroup)
    : juce::Button ({}), owner (ownerGroup)
{
    // Only an edit box ever holds the keyboard focus: when the window gets the focus back from the window
    // manager, the framework hands it to the component that held it last, which must never be a button
    // clicked earlier rather than the value box the user is typing into.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

ZVEq_ToggleButton::~ZVEq_ToggleButton() = default;

void ZVEq_ToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Passes a transparent colour; the look comes from the LookAndFeel the owner sets.
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);
}

bool ZVEq_ToggleButton::isOverButton (const juce::MouseEvent& e) const
{
    // hitTest is not const. The point must lie in the bounds and also pass hitTest, so a
    // non-rectangular hit shape is respected.
    auto* self = const_cast<ZVEq_ToggleButton*> (this);
    const auto p = e.getEventRelativeTo (self).getPosition();
    return getLocalBounds().contains (p) && self->hitTest (p.x, p.y);
}

void ZVEq_ToggleButton::invert()
{
    // Sent with notification, so the button's click handlers, such as ZVEq_RealButton's onClick,
    // run on every flip.
    setToggleState (!getToggleState(), juce::sendNotification);
}

void ZVEq_ToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    // The state flips at the press, not at the release; latching mode marks the flip as applied,
    // and stepping mode starts the owner's repeat timer.
    invert();

    if (owner.pressMode == ZVEq_Button::steppingPress)
        owner.startTimer (350);
    else if (owner.pressMode == ZVEq_Button::latchingPress)
        draggedBack = true;
}

void ZVEq_ToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);
    const bool over = isOverButton (e);

    // draggedBack records whether the press's flip is currently applied. Starting from off, the
    // button turns on at press, off when dragged away and on again when dragged back.
    if (owner.pressMode == ZVEq_Button::latchingPress)
    {
        // Dragging off undoes the press, dragging back on redoes it.
        if (over != draggedBack)
        {
            draggedBack = over;
            invert();
        }
    }
    else if (owner.pressMode == ZVEq_Button::steppingPress)
    {
        // In stepping mode, a running timer marks the pointer as over: returning flips the state
        // and restarts the timer, and leaving flips it back and stops the timer.
        if (over && !owner.isTimerRunning())
        {
            invert();
            owner.startTimer (350);
        }
        else if (!over && owner.isTimerRunning())
        {
            invert();
            owner.stopTimer();
        }
    }
}

void ZVEq_ToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // The base sends one more click when the button was down and over; the groups find nothing changed.
    juce::Button::mouseUp (e);

    // Ends the repeat or the drag tracking wherever the release happens.
    if (owner.pressMode == ZVEq_Button::steppingPress)
        owner.stopTimer();
    else if (owner.pressMode == ZVEq_Button::latchingPress)
        draggedBack = false;
}

void ZVEq_ToggleButton::mouseEnter (const juce::MouseEvent&)
{
    setState (juce::Button::buttonOver);
}

void ZVEq_ToggleButton::mouseExit (const juce::MouseEvent&)
{
    // Leaving also stops the repeat timer and the drag tracking.
    setState (juce::Button::buttonNormal);

    if (owner.pressMode == ZVEq_Button::steppingPress)
        owner.stopTimer();
    else if (owner.pressMode == ZVEq_Button::latchingPress)
        draggedBack = false;
}

//==============================================================================
void DiodeLabel::mouseDown (const juce::MouseEvent&)
{
    // Only a set handler runs.
    if (onClick)
        onClick();
}

//==============================================================================
ZVEq_Button::ZVEq_Button()
    : labelFont (GuiTheme::calibriFontBold) {}

ZVEq_Button::~ZVEq_Button()
{
    // Clears the pointer that lookAndFeelChanged handed the toggles, then unbinds before the
    // members are destroyed.
    for (auto* button : toggleButtons)
        button->setLookAndFeel (nullptr);

    binding.unbind();
}

int ZVEq_Button::getFilterMask (int id, bool channelsLinked) noexcept
{
    // For example, id 8 gives HI_BOOST_LEFT when unlinked and HI_BOOST_LEFT | HI_BOOST_RIGHT when
    // linked, while id 1 or 29 gives NO_HANDLE.
    if (id < firstMaskedId || id > lastMaskedId)
        return NO_HANDLE;

    return channelsLinked ? linkedMasks[id - firstMaskedId] : unlinkedMasks[id - firstMaskedId];
}

int ZVEq_Button::getCurrentMask() const
{
    // The link state is read fresh and rounded, so a bound model is required; both callers check
    // for one first.
    const bool linked = juce::roundToInt (binding.getModel()->getParamValue (CHANNEL_LINKED)) != 0;
    return getFilterMask (binding.getId(), linked);
}

void ZVEq_Button::toggleStateChanged (juce::Button& button)
{
    const bool on = button.getToggleState();

    // The lamp follows the toggle even when nothing is written.
    if (lightDiode != nullptr)
        lightDiode->setVisible (on);

    // A notification that finds the parameter already there (the release click, or a change that came from
    // the parameter itself) writes nothing and opens no gesture.
    if (binding.getModel() == nullptr || binding.isEcho (on ? 1.0f : 0.0f))
        return;

    binding.setValueInGesture (on ? 1.0f : 0.0f);
}

void ZVEq_Button::paramValueChanged (int id, float value)
{
    // Only the first toggle mirrors the parameter; a group without toggles ignores it.
    if (id != binding.getId() || toggleButtons.isEmpty())
        return;

    auto* button = toggleButtons.getFirst();
    const int rounded = juce::roundToInt (value);

    // Acts only on a difference, so the setToggleState below, whose notification reaches
    // toggleStateChanged, cannot loop.
    if (rounded != (button->getToggleState() ? 1 : 0))
    {
        // The returned object is held to the end of the block, spanning the notification that
        // setToggleState sends.
        const auto fromModel = binding.applyModelChange();
        button->setToggleState (rounded != 0, juce::sendNotification);

        if (lightDiode != nullptr)
            lightDiode->setVisible (button->getToggleState());
    }
}

void ZVEq_Button::defineButtonParam (ZVEqParamsManager& manager, const int& id)
{
    // One value per diode, so the diodes must exist before this call; index i holds the value of
    // choice i.
    positionValues.resize ((size_t) diodes.size(), 0.0f);

    for (int i = 0; i < diodes.size(); ++i)
        positionValues[(size_t) i] = ZVEqParamsManager::getValueFromChoiceId (id, i);

    binding.bind (manager, id, juce::QkParamsManager::sendInitialValue);
    binding.publishHint (*this);
}

void ZVEq_Button::addButtonToParent (juce::Component* parent)
{
    if (parent == nullptr)
        return;

    // The name and diode labels become siblings in the parent, which is why resized() offsets them
    // by getX() and getY().
    parent->addAndMakeVisible (this);
    parent->addAndMakeVisible (nameLabel);
    // The parent hears mouse events from the group and every label, nested children included. The
    // group hears the labels and, without nesting, each diode, toggle and the lamp, which is how
    // its mouseEnter, mouseExit and mouseDown see its parts.
    addMouseListener (parent, true);
    nameLabel.addMouseListener (parent, true);

    for (auto* label : diodeLabels)
    {
        parent->addAndMakeVisible (label);
        label->addMouseListener (parent, true);
        label->addMouseListener (this, true);
    }

    for (auto* diode : diodes)
        diode->addMouseListener (this, false);

    for (auto* button : toggleButtons)
        button->addMouseListener (this, false);

    if (lightDiode != nullptr)
        lightDiode->addMouseListener (this, false);
}

void ZVEq_Button::mouseEnter (const juce::MouseEvent& e)
{
    juce::Qk_ComponentWithHint<juce::Component>::mouseEnter (e);

    if (auto* model = binding.getModel())
        model->setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, juce::var (getCurrentMask()));
}

void ZVEq_Button::mouseExit (const juce::MouseEvent& e)
{
    juce::Qk_ComponentWithHint<juce::Component>::mouseExit (e);

    // Leaving into one of the group's own parts keeps the highlight: their enter events reach the group.
    const auto p = e.getEventRelativeTo (this).position;
    // With width 80, a point at x = 80 counts as outside and x = 79.5 as inside.
    const bool outside = p.x < 0.0f || p.y < 0.0f || p.x >= (float) getWidth() || p.y >= (float) getHeight();

    if (auto* model = binding.getModel(); outside && model != nullptr)
        model->setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, juce::var ((int) NO_HANDLE));
}

void ZVEq_Button::mouseDown (const juce::MouseEvent&)
{
    // Any press on the group or on a part it listens to publishes the drag mask.
    if (auto* model = binding.getModel())
        model->setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, juce::var (getCurrentMask()));
}

void ZVEq_Button::lookAndFeelChanged()
{
    auto& lf = getLookAndFeel();

    // Only the first two toggles take the group's LookAndFeel; the product check is cached for
    // resized().
    for (int i = 0; i < juce::jmin (2, toggleButtons.size()); ++i)
        toggleButtons[i]->setLookAndFeel (&lf);

    lookAndFeelIsProduct = dynamic_cast<ZVEq_LAF*> (&lf) != nullptr;
}

void ZVEq_Button::resized()
{
    // Sizes scale from a 37.5-unit design height; height 75 gives s = 2.
    const float s = (float) getHeight() / 37.5f;
    const int width = getWidth();
    const int height = getHeight();

    const int d = juce::roundToInt (19.5f * s);

    if (lookAndFeelIsProduct)
        if (auto* lf = dynamic_cast<ZVEq_LAF*> (&getLookAndFeel()))
            lf->buttonSizeUpdated (d);

    if (toggleButtons.size() >= 2)
    {
        // Two toggles sit b apart about mid-width on the bottom edge: width 100, height 75 and s =
        // 2 give b = 66 and centres at x = 17 and 83, y = 75 - 19 = 56.
        const int b = juce::roundToInt (33.0f * s);
        toggleButtons[0]->setSize (d, d);
        toggleButtons[0]->setCentrePosition ((width - b) / 2, height - d / 2);
        toggleButtons[1]->setSize (d, d);
        toggleButtons[1]->setCentrePosition ((width + b) / 2, height - d / 2);
    }
    else if (toggleButtons.size() == 1)
    {
        toggleButtons[0]->setBounds ((width - d) / 2, height - d, d, d);
    }

    const int q = juce::roundToInt (15.0f * s);
    // Diode centres sit half a diode below the top, rounded up: s = 1 gives q = 15 and cy = 8.
    const int cy = ceilToInt ((float) q / 2.0f);

    if (lightDiode != nullptr)
        lightDiode->setSize (q, q);

    if (diodes.size() == 1)
    {
        diodes[0]->setSize (q, q);
        diodes[0]->setCentrePosition (width / 2, cy);

        if (lightDiode != nullptr)
            lightDiode->setCentrePosition (width / 2, cy);
    }
    else if (diodes.size() >= 2)
    {
        const int n = diodes.size();
        // The first diode's offset depends on the count: 6.6 for three, 8.5 for four and 14 for
        // any other count from two up.
        const float lead = n == 3 ? 6.6f : n == 4 ? 8.5f
                                                  : 14.0f;
        // For n = 3 and s = 2, x0 = 14 + 8 = 22 and step = 41, so the centres fall at 22, 63 and
        // 104.
        const int x0 = ceilToInt (lead * s) + ceilToInt (3.75f * s);
        const int step = ceilToInt (20.4f * s);

        // The lamp goes over the diode of the current choice, or over the first diode when no
        // model is bound.
        const int selected = binding.getModel() != nullptr
                                 ? ZVEqParamsManager::getIdFromChoiceValue (binding.getId(), binding.getValue())
                                 : 0;

        // The width truncates and the height rounds.
        const int labelWidth = (int) (30.0f * s);
        const int labelHeight = (int) std::round (12.75f * s);

        for (int i = 0; i < n; ++i)
        {
            const int x = x0 + i * step;
            diodes[i]->setSize (q, q);
            diodes[i]->setCentrePosition (x, cy);

            if (i == selected && lightDiode != nullptr)
                lightDiode->setCentrePosition (x, cy);

            // Positions without a label are skipped.
            if (auto* label = diodeLabels[i])
            {
                label->setSize (labelWidth, labelHeight);
                label->setFont (labelFont.withHeight (10.38f * s));
                // In parent coordinates, centred one label height above the diode centre.
                label->setCentrePosition (getX() + x, getY() + cy - labelHeight);
            }
        }
    }

    const int nameHeight = juce::roundToInt (10.75f * s);
    nameLabel.setSize (juce::roundToInt (43.25f * s), nameHeight);
    nameLabel.setFont (labelFont.withHeight (10.38f * s));
    // The name sits below the group, its top about 1.5·s under the bottom edge.
    nameLabel.setCentrePosition (getX() + width / 2, getY() + height + juce::roundToInt (1.5f * s) + nameHeight / 2);
}

//==============================================================================
ZVEq_RealButton::ZVEq_RealButton()
{
    pressMode = latchingPress;

    addAndMakeVisible (diodes.add (new ButtonDarkDiode()));
    // A single position value of 0, matching the one diode.
    positionValues.assign (1, 0.0f);

    auto* button = toggleButtons.add (new ZVEq_ToggleButton (*this));
    // Fires for each flip from invert() and for the base class's release click; either way,
    // toggleStateChanged decides whether anything is written.
    button->onClick = [this]
    {
        pressedButtonIndex.exchange (0);
        toggleStateChanged (*toggleButtons[0]);
    };
    addAndMakeVisible (button);

    // A click on the diode flips the toggle with notification, taking the same path as a press on
    // the toggle.
    diodes[0]->onClick = [this]
    {
        auto* first = toggleButtons[0];
        first->setToggleState (!first->getToggleState(), juce::sendNotification);
    };

    nameLabel.setColour (juce::Label::textColourId, GuiTheme::labelColour);
    nameLabel.setJustificationType (juce::Justification::centred);

    lightDiode = std::make_unique<ButtonLightDiode> (GuiTheme::realDiodeLightColour);
    // Hidden until the toggle turns on, it ignores the mouse so it never takes a press, and it
    // stays above the dark diode.
    lightDiode->setInterceptsMouseClicks (false, false);
    addChildComponent (lightDiode.get());
    lightDiode->setAlwaysOnTop (true);
}
