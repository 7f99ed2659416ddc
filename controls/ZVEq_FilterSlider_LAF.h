#pragma once

#include "ZVEq_LAF.h"

/** The look of the digital filter knobs: the encoder's shadow, rim, face and sheen at the filter knobs'
    smaller size (under their own cache keys), no scale and no LED; instead a dark track arc over the rotary
    range and a red arc from the start of the range to the value. Each digital filter panel owns one.
    Message thread only. */
class ZVEq_FilterSlider_LAF : public ZVEq_LAF
{
public:
    ZVEq_FilterSlider_LAF();
    ~ZVEq_FilterSlider_LAF() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle, float endAngle, juce::Slider&) override;

    /** Geometry for a knob of this width (design width 80) and the images; a repeated width does nothing. */
    void sliderSizeUpdated (const int& size) override;

    /** Prepares the track arc in place of the ruler and LED images. */
    void prepareKnobRuller() override;

    juce::Path trackArc;
    float arcRadius = 1.0f;
    float arcThickness = 8.0f;
};
