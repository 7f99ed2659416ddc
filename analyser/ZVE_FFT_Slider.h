#pragma once

#include "ZVE_FFT_Slider_LAF.h"

#include <atomic>
#include <cstdint>

class ZVE_FFT_Slider;

/** The name label above a settings knob. */
class SliderDescLabel : public juce::Label
{
public:
    SliderDescLabel() = default;
};

/** A scale-position label around a settings knob ("min", "slow", "-6dB", ...): a press sets its knob to the
    label's value. Does nothing before the knob has placed it. */
class ZVE_FFT_SliderValueLabel : public juce::Label
{
public:
    ZVE_FFT_SliderValueLabel() = default;
    ~ZVE_FFT_SliderValueLabel() override = default;

    void mouseDown (const juce::MouseEvent&) override;

    bool clickable = false;
    double stepValue = 0.0;
    ZVE_FFT_Slider* knob = nullptr;
};

//==============================================================================
/** The base of the analyser settings knobs: a slider that replaces the slider's own mouse handling, with a
    hover value display that a double-click turns into a text field, a name label, one label per scale
    position, a wheel step of at least one interval and a fine mode on its fine modifiers. The labels are
    owned here but live as siblings of the knob in its parent.

    Modifier comparisons take the event's keys without the mouse buttons and compare them for equality:
    shift with another key is not the fine mode. Message thread only. */
class ZVE_FFT_Slider : public juce::Slider,
                       public juce::Label::Listener
{
public:
    ZVE_FFT_Slider();
    ~ZVE_FFT_Slider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Switches the slider's own press handling off. */
    void mouseDown (const juce::MouseEvent&) override {}

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    /** Shows the formatted value in the value display. */
    void valueChanged() override;

    /** A text committed in the value display becomes the value; a text that does not move it restores the
        formatted current value. */
    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    virtual void setLabel (const juce::String&) {}

    /** Places the knob in its parent's area (a square of the smaller edge), its labels around it, and
        renders its images. */
    virtual void setSliderBounds (const int& x, const int& y, const int& width, const int& height) = 0;
    virtual void setSliderAffineTransform (const juce::AffineTransform&) = 0;

    /** Name, scale positions (at least two names; spread evenly from min to max), range, reset value, fine
        factor and whether the knob shows its value. Called once, right after construction. */
    void defineSliderParams (const juce::String& name,
                             const juce::StringArray& stepNames,
                             const float& min,
                             const float& max,
                             const float& step,
                             const float& defaultValueToUse,
                             const float& fineFactorToUse,
                             const bool& showValueDisplayToUse);

    /** The keys of an event or a modifier state, without the mouse buttons. */
    static int keyFlags (const juce::ModifierKeys& mods) noexcept { return mods.withoutMouseButtons().getRawFlags(); }

    juce::Label valueDisplay;
    bool showValueDisplay = true;
    SliderDescLabel nameLabel;
    juce::OwnedArray<ZVE_FFT_SliderValueLabel> stepLabels;
    juce::Colour stepLabelColour{ 0xFFB3B6BD };
    juce::Time lastWheelTime;
    juce::Colour valueTextColour{ 0xFF181419 };
    std::atomic<float> anchorValue{ 0.0f };
    std::atomic<float> anchorY{ 0.0f };
    std::atomic<float> currentY{ 0.0f };
    float defaultValue = 0.0f;
    float fineFactor = 1.0f;
    bool fineActive = false;
    bool altActive = false;
    bool noDrag = false;
    int resetModifiers = juce::ModifierKeys::commandModifier;
    int fineModifiers = juce::ModifierKeys::shiftModifier;
    bool valueChangedCalled = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_Slider)
};

//==============================================================================
/** A settings knob: a vertical drag sweeps the range in 250 px (2500 px in the fine mode, re-anchored when
    the fine or alt key changes mid-drag), a press with the reset modifiers (command alone) sets the reset
    value and a press on a scale dot its value, both ignoring the drag that follows; only its round face
    takes the mouse. Message thread only. */
class ZVE_FFT_RotarySlider : public ZVE_FFT_Slider
{
public:
    ZVE_FFT_RotarySlider();
    ~ZVE_FFT_RotarySlider() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;

    void setSliderBounds (const int& x, const int& y, const int& width, const int& height) override;
    void setSliderAffineTransform (const juce::AffineTransform&) override;

    ZVE_FFT_Slider_LAF& getKnobLookAndFeel() noexcept { return lookAndFeel; }
    int getHoveredStep() const noexcept { return hoveredStep; }

    /** Sweep of one pixel of vertical drag, as a proportion of the range. */
    static constexpr double dragSensitivity = 0.004;

private:
    ZVE_FFT_Slider_LAF lookAndFeel;
    std::int16_t hoveredStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_RotarySlider)
};
