#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The look of one analyser settings knob: its geometry, four images rendered at run time (scale dots,
    drop shadow, metal body, rim shading) and the pointer bar. The knob rebuilds them whenever it gets a new
    area (render()); drawRotarySlider only composites them and fills the rotated pointer.

    An area whose smaller edge is under 3 px has no room for a body: nothing is rendered and nothing is
    drawn. Message thread only. */
class ZVE_FFT_Slider_LAF : public juce::LookAndFeel_V4
{
public:
    ZVE_FFT_Slider_LAF() = default;
    ~ZVE_FFT_Slider_LAF() override;

    /** Rebuilds geometry, images, pointer and the step hit areas for a square knob of the given edge.
        numSteps named positions are spread over the rotary range; small dots mark every 1/40 of it when the
        interval is below 1. */
    void render (int newSide, double interval, float rotaryStart, float rotaryEnd, int numSteps);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The point at an angle (clockwise from twelve o'clock) and a distance from the knob centre. */
    juce::Point<float> pointAt (float angle, float distance) const noexcept;

    /** Distance of the scale dots from the centre. */
    float getDotRadius() const noexcept { return 6.0f * scale + knobRadius; }

    float scale = 1.0f;
    int side = 75;
    float centre = 37.5f;
    float knobDiameter = 55.0f;
    float knobRadius = 27.5f;
    float scaleMargin = 10.0f;
    float rimWidth = 2.0f;
    std::vector<juce::Path> stepHitAreas;
    juce::Image scaleImage;
    juce::Image shadowImage;
    juce::Image knobShadingImage;
    juce::Image knobBodyImage;
    juce::Path pointerPath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_Slider_LAF)
};
