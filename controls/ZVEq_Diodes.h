#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Renders the lit diode lens into image: a glow disc 2 * radius wide in colour, fading out from 45 % of
    the radius, with a bright core and rim. An image that already has this width is kept as it is; a width of
    0 or less leaves a null image. Message thread. */
void prepareLightDiodeImage (juce::Image& image, const float& radius, const juce::Colour& colour);

/** Renders the unlit diode: a brushed-metal ring of outer diameter size - 2 * border and a dark lens, centred
    in a size x size image. Always renders anew; a size below 1 leaves a null image. Message thread. */
void prepareDarkDiodeImage (juce::Image& image, const float& size, const float& border);

/** A small component showing a diode image rendered for its size in resized(); paint() only draws it. */
class ButtonDiode : public juce::Component
{
public:
    ButtonDiode() = default;

    void paint (juce::Graphics& g) override;
    void resized() override = 0;

    /** Renders the image again in the new colour when the diode already has a size. */
    void setDiodeColour (juce::Colour newColour);
    juce::Colour getDiodeColour() const noexcept { return diodeColour; }

    const juce::Image& getDiodeImage() const noexcept { return diodeImage; }

    /** Called by a click on a dark diode; never empty. */
    std::function<void()> onClick = [] {};

protected:
    juce::Colour diodeColour{ 0xFFFF3B5E };
    juce::Image diodeImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonDiode)
};

/** The lit lens; rendered again only when its size or colour changes. */
class ButtonLightDiode : public ButtonDiode
{
public:
    ButtonLightDiode() = default;
    explicit ButtonLightDiode (juce::Colour colour) { diodeColour = colour; }

    void resized() override;
};

/** The unlit lens; a click on it calls onClick. */
class ButtonDarkDiode : public ButtonDiode
{
public:
    ButtonDarkDiode() = default;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
};
