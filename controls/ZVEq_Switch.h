#pragma once

#include "ZVEq_Button.h"

/** A multi-position selector of the hardware: a row of diodes with a label above each, a lit diode on the
    current position, and one or two push buttons. One button steps forward and wraps; two buttons step down
    and up and stop at the ends. Holding a button steps again every 350 ms; clicking a diode or its label
    selects that position. Every step writes the position's value in its own gesture, even a step clamped
    at an end. Message thread only. */
class ZVEq_Switch : public ZVEq_RealButton
{
public:
    ZVEq_Switch (const unsigned long& numberOfButtons, const unsigned long& numberOfPositions);
    ~ZVEq_Switch() override;

    /** Selects a position (clamped to the last one), or steps when index is below 0; moves the lit diode. */
    void updateCurrentState (const int& index);

    void timerCallback() override;
    void toggleStateChanged (juce::Button& button) override;

    using ZVEq_Button::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    std::atomic<int> currentIndex{ 0 };
    juce::OwnedArray<std::atomic<bool>> buttonStates;

private:
    void selectPosition (int index);
    void writeCurrentPosition();
};
