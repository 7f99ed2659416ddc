#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A toggle button of the analyser settings panel. With a painter it shows the face the painter renders
    (at twice its size, drawn at half scale) once its next resized() has run it; without one it draws a
    translucent rounded rectangle with its text. Knows no parameter: the panel sets its state, tooltip,
    click handler and bounds. Message thread only. */
class ZVE_FFT_Button : public juce::Button
{
public:
    using Painter = std::function<void (juce::Image& image, const int& width, const int& height, const juce::Colour& colour)>;

    ZVE_FFT_Button();
    ~ZVE_FFT_Button() override;

    /** Renders the face for the new size when a painter is set. */
    void resized() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Opacity of the face: 1 while on, else 0.5 pressed, 0.7 hovered, 0.4 idle. */
    float getFaceAlpha (bool highlighted, bool down) const noexcept;

    /** Fill of the text form: pressed, then hovered, then on, then off. */
    juce::Colour getTextFormFill (bool highlighted, bool down) const noexcept;

    bool isImageReady() const noexcept { return imageReady; }
    const juce::Image& getButtonImage() const noexcept { return buttonImage; }

    /** Renders the face into the image it is given; set by the owner before the button is first sized. */
    Painter imagePainter;

    const juce::Colour highlightColour = juce::Colours::white.withAlpha ((juce::uint8) 0x1A);
    const juce::Colour downColour = juce::Colours::white.withAlpha ((juce::uint8) 0x26);
    const juce::Colour onColour = juce::Colours::white.withAlpha ((juce::uint8) 0x26);
    const juce::Colour offColour = juce::Colours::white.withAlpha ((juce::uint8) 0);
    const juce::Colour textColour{ 0xFFB3B6BD };

private:
    bool imageReady = false;
    juce::Image buttonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_Button)
};

//==============================================================================
/** The analyser's power button: a round metal push-button with a red lamp in its centre. Its three images
    are rendered from its height at every resize (at twice the size) and only composited when painted; the
    width is ignored, so the owner gives it a square. Hovering changes nothing. Message thread only. */
class ZVE_FFT_MainButton : public juce::Button
{
public:
    /** The sizes the images are rendered with, in image pixels, for a component height. */
    struct Geometry
    {
        int imageSize = 0; // S = 2 h
        float centre = 0.0f;
        int bodyDiameter = 0; // D, even
        float unit = 0.0f;    // D / 70
        int shadowDiameter = 0;
        juce::Point<float> shadowCentre;
        int outerDiameter = 0, middleDiameter = 0, innerDiameter = 0, capDiameter = 0;
        float capOffset = 0.0f;
        float lampInset = 0.0f;

        static Geometry forHeight (int height);
    };

    ZVE_FFT_MainButton();
    ~ZVE_FFT_MainButton() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::Image& getBaseImage() const noexcept { return baseImage; }
    const juce::Image& getLightImage() const noexcept { return lightImage; }
    const juce::Image& getShadeImage() const noexcept { return shadeImage; }

private:
    juce::Image baseImage, lightImage, shadeImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_MainButton)
};
