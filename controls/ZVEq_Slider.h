#pragma once

#include <qk_core/qk_core.h>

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

/** The base of the editor's rotary knobs. The look-and-feel reads two of its fields: the knob's index in the
    look-and-feel's registry and the automatable id the knob is bound to. The rotary range is never changed
    from 1.2 pi .. 2.8 pi, the range of the dial's scale marks. Message thread only. */
class ZVEq_Slider : public juce::QkSlider
{
public:
    ZVEq_Slider()
    {
        setSliderStyle (juce::Slider::RotaryVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    }

    /** The bound automatable id, -1 while unbound. */
    int paramId = -1;

    /** The knob's index in its look-and-feel's registry (ZVEq_LAF::addSliderId), -1 until registered. */
    int knobIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_Slider)
};
