#pragma once

#include "ZVEq_Diodes.h"
#include "ZVEq_ParamBinding.h"
#include "model/ParamsManager.h"

#include <atomic>
#include <memory>
#include <vector>

class ZVEq_Button;

/** A transparent push button of a button group, drawn by the look-and-feel as a hardware cap. A press
    inverts its toggle state at once (its onClick then lets the group write the parameter); what a drag and
    the release do depends on the group's press mode. Message thread only. */
class ZVEq_ToggleButton : public juce::Button
{
public:
    explicit ZVEq_ToggleButton (ZVEq_Button& ownerGroup);
    ~ZVEq_ToggleButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override {}

    /** Latching mode: set while the press is in effect, cleared when a drag off the button undid it. */
    bool draggedBack = false;

private:
    bool isOverButton (const juce::MouseEvent&) const;
    void invert();

    ZVEq_Button& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_ToggleButton)
};

/** A position label above a stepped switch's diode; a click selects that position. */
class DiodeLabel : public juce::Label
{
public:
    DiodeLabel() = default;

    /** Replaces the label's own press handling. */
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick = [] {};
};

/** A hardware switch replica bound to one automatable parameter: one or two push buttons, one dark diode per
    position, optional position labels, a lit diode and a name label under the group.

    A press writes the parameter inside its own begin/end gesture with the group as source; changes from
    anywhere else (host, unit, undo, snapshots) move the display without writing back. Hovering publishes
    the hint id and the chart bands the parameter affects, pressing publishes the band being worked on.

    Subclasses build the parts (ZVEq_RealButton, ZVEq_Switch); the owner then calls defineButtonParam and
    addButtonToParent and sets the bounds. Everything runs on the message thread, the 350 ms hold timer too. */
class ZVEq_Button : public juce::Qk_ComponentWithHint<juce::Component>,
                    public juce::Timer,
                    public juce::QkParamsManager::AutomatableParamListener
{
public:
    enum PressMode
    {
        latchingPress = 0,
        steppingPress = 1
    };

    ZVEq_Button();
    ~ZVEq_Button() override;

    void timerCallback() override {}

    /** Called from the toggle buttons' onClick: the push-button behaviour (ZVEq_Switch steps instead). */
    virtual void toggleStateChanged (juce::Button& button);

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    /** Binds the group: hint id, position values and the listener registration, which reports the current
        value at once. */
    void defineButtonParam (ZVEqParamsManager& manager, const int& id);

    /** Adds the group, its name label and its position labels to the parent and wires the mouse listeners,
        so the group sees the events of all its parts and the parent those of the group and its labels. */
    void addButtonToParent (juce::Component* parent);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** The chart bands (a ParamData::FilterHandleId mask) of an automatable id; NO_HANDLE outside 2 .. 28. */
    static int getFilterMask (int paramId, bool channelsLinked) noexcept;

    juce::OwnedArray<ZVEq_ToggleButton> toggleButtons;
    juce::OwnedArray<ButtonDiode> diodes;
    juce::OwnedArray<DiodeLabel> diodeLabels;
    std::vector<float> positionValues;
    std::unique_ptr<ButtonDiode> lightDiode;
    juce::Label nameLabel;
    std::atomic<int> pressedButtonIndex{ 0 };
    int pressMode = latchingPress;
    bool lookAndFeelIsProduct = false;
    juce::Font labelFont;

    /** Declared last, so it leaves the listener list before the parts it updates go. */
    ZVEq_ParamBinding binding{ *this };

protected:
    int getCurrentMask() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_Button)
};

/** The latching push button of the hardware (the channel ENGAGE button): one cap, one dark diode and a red
    lit diode that covers it while the parameter is on. A click on the dark diode acts as a press. */
class ZVEq_RealButton : public ZVEq_Button
{
public:
    ZVEq_RealButton();
};
