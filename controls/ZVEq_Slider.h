#pragma once

#include "AuditionDelay.h"
#include "ZVEq_ParamBinding.h"
#include "model/ParamsManager.h"

#include <functional>

class ZVEq_LAF;

namespace juce
{
/** A hinted slider whose double-click does nothing (the knobs give double-click a meaning of their own). */
class QkSlider : public Qk_ComponentWithHint<Slider>
{
public:
    QkSlider() = default;

    void mouseDoubleClick (const MouseEvent&) override {}
};
} // namespace juce

/** The value text under a knob. It ignores clicks itself: the knob opens its editor on a double-click. */
class SliderValueTextBox : public juce::Label
{
public:
    SliderValueTextBox() = default;

protected:
    /** Black text on the box's own background, with the light blue selection of the hardware's manual. */
    juce::TextEditor* createEditorComponent() override;
};

/** The base of the editor's rotary knobs: a rotary slider bound to one automatable parameter.

    A press begins the parameter's gesture and a release ends it; between them a vertical drag moves the value
    over the whole range in 500 px (2000 px with the fine modifiers), re-anchored at either end so a reversal
    acts at once. A press with exactly the reset modifiers sets the default and ignores the drag. The wheel,
    a typed value and the reset each land inside one gesture of their own, with the knob as the source, so the
    model never echoes them back. Hovering publishes the hint id, the value boxes to show and the chart bands
    to highlight; holding a band knob for 200 ms auditions its band when AUDITING OPTION is on.

    The look-and-feel reads two fields: the knob's index in its rotation registry and the bound id.
    Subclasses (encoder, filter knob) pick the look-and-feel they register with, snap dragged values and lay
    out the value box. Message thread only: mouse events, the timer, slider callbacks and model listeners. */
class ZVEq_Slider : public juce::QkSlider,
                    public juce::Label::Listener,
                    public juce::QkParamsManager::AutomatableParamListener,
                    public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    ZVEq_Slider();
    ~ZVEq_Slider() override;

    /** Binds the knob once, after its look-and-feel is set; subclasses call this first. */
    virtual void defineSliderParam (ZVEqParamsManager& manager, const int& id);

    /** Adds the knob (made visible when asked) and its hidden value box to the parent; the parent hears the
        knob's mouse events. */
    virtual void addSliderToParent (juce::Component* parent, const bool& visible);

    /** The value change of one wheel step: 0.15 of the travel per unit of wheel delta, held to the range. */
    virtual float getMouseWheelDelta (float value, float wheelDelta);

    virtual void buildPictograms() {}

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    /** Rewrites the value box from the current value. */
    void valueChanged() override;

    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** Sets a value the user chose in one step (typed, clicked): one gesture around one synchronous write,
        none when the value would not change. */
    void setValueInOneGesture (double newValue);

    //==============================================================================
    /** The bound automatable id, -1 while unbound. */
    int paramId = -1;

    /** The knob's index in its look-and-feel's rotation registry (ZVEq_LAF::addSliderId), -1 until registered. */
    int knobIndex = -1;

    /** Keyboard modifiers (juce::ModifierKeys flags, mouse buttons excluded) that make a press a reset and a
        drag fine; the editor sets them per plug-in format. */
    int resetModifiers = juce::ModifierKeys::commandModifier;
    int fineModifiers = juce::ModifierKeys::shiftModifier;

    /** Starts (true) or stops (false) the audition of the knob's band; set by binding for band knobs. */
    std::function<void (bool)> onAuditionChanged = [] (bool) {};

    /** The wait between a press on a band knob and its audition. */
    AuditionDelay auditionDelay{ [this]
                                 { onAuditionChanged (true); } };

    SliderValueTextBox valueBox;

    ZVEqParamsManager* getManager() const noexcept { return manager; }
    int getAuditionBand() const noexcept { return auditionBand; }
    int getChannel() const noexcept { return channel; }
    juce::uint32 getHoverBit() const noexcept { return hoverBit; }
    float getResetValue() const noexcept { return resetValue; }

    /** The bound parameter's range as the slider took it at binding (its ends, interval and stops). */
    const juce::NormalisableRange<double>& getParamRange() const noexcept { return paramRange; }

    /** MOUSE OVER PARAM's value for an id: its bit, with its other channel's twin while linked. */
    static juce::uint32 hoverMaskFor (int id, bool linked) noexcept;

    /** The same control of the other channel; the id itself for the unpaired ones. */
    static int twinOf (int id) noexcept;

    static constexpr juce::uint32 noHoverBit = 0x80000000u;
    static constexpr int auditionDelayMs = AuditionDelay::delayMs;

protected:
    /** The look-and-feel whose rotation slots the knob turns while dragged, or nullptr. */
    virtual ZVEq_LAF* getRotationSlots() const { return nullptr; }

    /** The dragged value before it reaches the slider; the encoder quantises here. */
    virtual double snapDraggedValue (double value) { return value; }

    bool isChannelLinked() const;
    void reanchor();

    ZVEqParamsManager* manager = nullptr;
    int auditionBand = -1;
    int channel = -1;
    juce::uint32 hoverBit = noHoverBit;

    juce::NormalisableRange<double> paramRange;
    juce::Time lastWheelTime{ 0 };
    float valueAtAnchor = 0.0f;
    float anchorY = 0.0f;
    float currentY = 0.0f;
    float pressY = 0.0f;
    float resetValue = 100.0f;
    float fineFactor = 0.25f;
    bool fineFlag = false;
    bool optionFlag = false;
    bool resetFlag = false;
    bool textUpdated = false;

    /** Between a press the knob took and its release: a knob destroyed meanwhile releases itself. */
    bool held = false;

private:
    void audition (bool start);
    void writeNonAutomatable (int id, juce::var value);
    bool isFineDrag (const juce::ModifierKeys&) const noexcept;

    // Every automatable write and gesture of the knob, with the knob as the source.
    ZVEq_ParamBinding binding{ *this };
    bool registeredForHover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_Slider)
};
