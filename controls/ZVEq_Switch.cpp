/*
 * Runs a stepping selector. Button clicks and toggle flips move currentIndex, and so do flips from
 * the repeat timer. The lit diode is then centred on that position's diode, and the position's
 * value is written through the binding in one gesture. Clicking a diode or a label selects its
 * position directly. A change from the model moves the lit diode only and writes nothing back.
 * buttonStates keeps each button's last recorded toggle state, indexed like the buttons.
 */
#include "ZVEq_Switch.h"

#include "GuiTheme.h"

ZVEq_Switch::ZVEq_Switch (const unsigned long& numberOfButtons, const unsigned long& numberOfPositions)
{
    currentIndex.exchange (0);
    pressMode = steppingPress;

    // Records the button's index before stepping, so toggleStateChanged and timerCallback know
    // which button acts.
    auto setUpButton = [this] (ZVEq_ToggleButton& button, int index)
    {
        button.setToggleState (false, juce::dontSendNotification);
        button.onClick = [this, index]
        {
            pressedButtonIndex.exchange (index);
            toggleStateChanged (*toggleButtons[index]);
        };
        buttonStates.add (new std::atomic<bool> (false));
    };

    // toggleButtons[0] and diodes[0] are used as they stand; only the second button and diodes
    // from 1 on are added here.
    setUpButton (*toggleButtons[0], 0);

    if (numberOfButtons == 2)
    {
        auto* second = toggleButtons.add (new ZVEq_ToggleButton (*this));
        setUpButton (*second, 1);
        addAndMakeVisible (second);
    }

    diodes[0]->onClick = [this]
    { selectPosition (0); };

    for (int i = 1; i < (int) numberOfPositions; ++i)
    {
        auto* diode = diodes.add (new ButtonDarkDiode());
        positionValues.push_back (0.0f);
        diode->onClick = [this, i]
        { selectPosition (i); };
        addAndMakeVisible (diode);
    }

    for (int i = 0; i < (int) numberOfPositions; ++i)
    {
        auto* label = diodeLabels.add (new DiodeLabel());
        label->setColour (juce::Label::textColourId, GuiTheme::labelColour);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false);
        label->onClick = [this, i]
        { selectPosition (i); };
    }

    lightDiode->setVisible (true);
}

ZVEq_Switch::~ZVEq_Switch()
{
    // Stopped before the states go, because a tick flips a toggle and so reads buttonStates.
    stopTimer();
    buttonStates.clear();
}

void ZVEq_Switch::selectPosition (int index)
{
    updateCurrentState (index);
    writeCurrentPosition();
}

void ZVEq_Switch::writeCurrentPosition()
{
    const auto index = (size_t) currentIndex.load();
    // An index past positionValues writes 0.
    const float value = index < positionValues.size() ? positionValues[index] : 0.0f;

    // Even a step clamped at an end writes, so no echo check here.
    binding.setValueInGesture (value);
}

void ZVEq_Switch::updateCurrentState (const int& index)
{
    const int n = diodes.size();
    const int current = currentIndex.load();

    // Example with 4 diodes: index 7 selects 3. One button steps 3 to 0 (wraps). With two buttons,
    // button 0 steps 2 to 1 and holds 0; button 1 holds 3.
    if (index >= 0)
        currentIndex.exchange (juce::jmin (index, n - 1));
    else if (toggleButtons.size() != 2)
        currentIndex.exchange ((current + 1) % n);
    else if (pressedButtonIndex.load() == 0)
        currentIndex.exchange (current > 0 ? juce::jmin (current, n) - 1 : 0);
    else
        currentIndex.exchange (current >= -1 ? juce::jmin (current + 1, n - 1) : 0);

    const auto& diode = *diodes[currentIndex.load()];
    lightDiode->setCentrePosition ((int) ((float) diode.getX() + (float) diode.getWidth() * 0.5f),
                                   (int) ((float) diode.getY() + (float) diode.getHeight() * 0.5f));
}

void ZVEq_Switch::timerCallback()
{
    // The flip goes through toggleStateChanged, so a held button steps on every tick.
    if (auto* button = toggleButtons[pressedButtonIndex.load()])
        button->setToggleState (!button->getToggleState(), juce::sendNotification);
}

void ZVEq_Switch::toggleStateChanged (juce::Button& button)
{
    const bool state = button.getToggleState();
    auto* recorded = buttonStates[pressedButtonIndex.load()];

    // Only a change against the recorded state is a step: the base button's release click is not.
    if (recorded == nullptr || recorded->load() == state)
        return;

    recorded->exchange (state);
    updateCurrentState (-1);
    writeCurrentPosition();
}

void ZVEq_Switch::paramValueChanged (int id, float value)
{
    if (id != binding.getId() || binding.getModel() == nullptr)
        return;

    // A negative choice index lands on position 0; the diode moves without a write, so the value
    // is not echoed.
    const int index = juce::jmax (0, ZVEqParamsManager::getIdFromChoiceValue (id, value));

    if (index != currentIndex.load())
        updateCurrentState (index);
}
