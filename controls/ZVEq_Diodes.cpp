/*
 * Renders diode lenses into cached images that the diode components only blit in paint(). Each
 * ButtonDiode subclass calls its renderer from resized() with its own width, so the image always
 * matches the component's size. The lit lens is kept while its width is unchanged, so
 * setDiodeColour drops it to force a new render. The dark lens is rendered anew on every resize.
 */
#include "ZVEq_Diodes.h"

#include "ConicalGradient.h"

void prepareLightDiodeImage (juce::Image& image, const float& radius, const juce::Colour& colour)
{
    // The image is square and as wide as the diameter: a 15 px lit diode gives radius 7.5 and n =
    // 15.
    const int n = (int) std::round (2.0f * radius);

    // Only the width is compared, not the colour.
    if ((image.isValid() && image.getWidth() == n) || (image.isNull() && n <= 0))
        return;

    // Cleared before the size test below, so a diode shrinking to zero ends with a null image
    // rather than a stale one.
    image = {};

    if (n <= 0)
        return;

    image = juce::Image (juce::Image::ARGB, n, n, true);
    juce::Graphics g (image);

    const float size = (float) n;
    const float centre = size / 2.0f;

    // Radial gradient from the centre out to a radius of centre: solid colour up to 0.45 of the
    // way, then fading to fully transparent at the edge.
    juce::ColourGradient glow (colour, centre, centre, colour.withAlpha ((juce::uint8) 0), 0.0f, centre, true);
    glow.addColour (0.45, colour);
    g.setGradientFill (glow);
    g.fillEllipse (0.0f, 0.0f, size, size);

    // The same red with green and blue lifted and capped at 255, so a green of 100 becomes 255
    // rather than overflowing to 271.
    const auto highlight = juce::Colour ((juce::uint8) colour.getRed(),
                                         (juce::uint8) juce::jmin (255, colour.getGreen() + 171),
                                         (juce::uint8) juce::jmin (255, colour.getBlue() + 129),
                                         (juce::uint8) 255);

    // The core disc is half the image wide, centred, shading from the highlight at its middle to
    // the base colour at its rim.
    g.setGradientFill (juce::ColourGradient (highlight, centre, centre, colour, size / 4.0f, centre, true));
    g.fillEllipse (size / 4.0f, size / 4.0f, size / 2.0f, size / 2.0f);

    g.setColour (highlight);
    g.drawEllipse (size / 4.0f, size / 4.0f, size / 2.0f, size / 2.0f, size / 20.0f);
}

void prepareDarkDiodeImage (juce::Image& image, const float& size, const float& border)
{
    // With a 16 px dark diode the border is 4, so inner = 8 and k ≈ 1.07. The lens is inset by k
    // on each side of inner, leaving k for the metal ring.
    const float inner = std::round (size - 2.0f * border);
    const float k = inner / 7.5f;

    image = {};

    if ((int) size <= 0)
        return;

    image = juce::Image (juce::Image::ARGB, (int) size, (int) size, true);
    juce::Graphics g (image);

    juce::ColourGradient metal (juce::Colour (0xFF8E7472), inner + border, border, juce::Colour (0xFF8E7472), border, border, false);
    metal.addColour (0.12, juce::Colour (0xFF615E5E));
    metal.addColour (0.25, juce::Colour (0xFFF5F5F5));
    metal.addColour (0.38, juce::Colour (0xFF484242));
    metal.addColour (0.5, juce::Colour (0xFF716A6A));
    metal.addColour (0.75, juce::Colour (0xFF746967));

    fillConicalGradient (&g, metal, inner, size, 0.0f, 0.0f, k);

    const float lensSize = inner - 2.0f * k;

    // lensSize is inner * 11/15, so this is reached only when inner has rounded to 0 or less. The
    // image then holds the ring alone.
    if (lensSize <= 0.0f)
        return;

    juce::Path lens;
    lens.addEllipse (border + k, border + k, lensSize, lensSize);

    g.setColour (juce::Colour (0xFF646464));
    g.fillPath (lens);

    // A second pass over the grey lens: the same dark colour, less opaque at a radius of size / 2
    // - border, so some grey shows toward the rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF371C18), size / 2.0f, size / 2.0f, juce::Colour (0xD9371C18), size / 2.0f, border, true));
    g.fillPath (lens);
}

//==============================================================================
void ButtonDiode::paint (juce::Graphics& g)
{
    if (diodeImage.isValid())
        g.drawImageAt (diodeImage, 0, 0);
}

void ButtonDiode::setDiodeColour (juce::Colour newColour)
{
    diodeColour = newColour;

    // With empty bounds the colour is only stored; the first resized() with a real size renders
    // it.
    if (!getLocalBounds().isEmpty())
    {
        // Dropping the image defeats the size check, so the lens is rendered again in the new colour.
        diodeImage = {};
        resized();
    }
}

void ButtonLightDiode::resized()
{
    prepareLightDiodeImage (diodeImage, (float) getWidth() * 0.5f, diodeColour);
}

void ButtonDarkDiode::resized()
{
    // A border of a quarter of the width leaves a ring whose outer diameter is half the component.
    prepareDarkDiodeImage (diodeImage, (float) getWidth(), (float) getWidth() * 0.25f);
}

void ButtonDarkDiode::mouseDown (const juce::MouseEvent&)
{
    // onClick starts as a no-op, but it can be reassigned to an empty function.
    if (onClick)
        onClick();
}
