#pragma once

#include "ZVEq_FilterSlider_LAF.h"
#include "ZVEq_Slider.h"
#include "ZVEq_Switch.h"

/** The cutoff knob of a digital filter: the base knob with its frequency shown in Hz or kHz and typed
    frequencies understood; its body turns through its panel's look-and-feel. Message thread only. */
class ZVEq_FilterSlider : public ZVEq_Slider
{
public:
    ZVEq_FilterSlider() = default;
    ~ZVEq_FilterSlider() override;

    void defineSliderParam (ZVEqParamsManager& manager, const int& id) override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** The value box is the parent's child: it follows the knob when it moves. */
    void moved() override { resized(); }

    /** "20.0 Hz" below 1000, "1.0 kHz" from there, one decimal. */
    static juce::String frequencyText (double value);

protected:
    ZVEq_LAF* getRotationSlots() const override { return lookAndFeel; }

private:
    double valueFromTypedText (const juce::String& text);

    ZVEq_FilterSlider_LAF* lookAndFeel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_FilterSlider)
};

/** The digital filter section of a channel panel: the high-pass and low-pass cutoff knobs, their slope
    switches ("off", "12", "24") and the drawn background with its title. A knob is disabled while its
    filter's slope is off. The background is rendered once at twice the panel's size and shared through the
    image cache by every panel of that size. Message thread only. */
class ZVEq_DspPanel : public juce::Component,
                      public juce::QkParamsManager::AutomatableParamListener
{
public:
    ZVEq_DspPanel (ZVEqParamsManager& manager, int channel);
    ~ZVEq_DspPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    static constexpr juce::int64 panelImageKey = 1;

    ZVEqParamsManager* manager;
    const int hpfFrequencyId, hpfSlopeId, lpfFrequencyId, lpfSlopeId;

    ZVEq_FilterSlider_LAF lookAndFeel;
    ZVEq_FilterSlider hpfKnob;
    ZVEq_Switch hpfSwitch{ 1, 3 };
    ZVEq_FilterSlider lpfKnob;
    ZVEq_Switch lpfSwitch{ 1, 3 };

    juce::Image panelImage;

private:
    juce::Image renderPanelImage (float s) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_DspPanel)
};
