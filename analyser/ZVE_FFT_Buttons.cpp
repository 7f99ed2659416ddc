/*
 * Two toggle buttons for the analyser settings panel. ZVE_FFT_Button asks an owner-supplied
 * painter in resized() to render its face into an image twice its size. paintButton then draws
 * that image at half scale with an opacity from getFaceAlpha; with no painter it falls back to a
 * filled rounded rectangle with its text. ZVE_FFT_MainButton turns its height into a Geometry and
 * renders base, lamp and shade images from it on every resize. paintButton composites them, adding
 * lamp and shade only while the button is pressed or on. Neither button takes keyboard focus, and
 * neither shows an image until it has been sized.
 */
#include "ZVE_FFT_Buttons.h"

#include "ZVE_FFT_Gradients.h"
#include "controls/ConicalGradient.h"
#include "controls/GuiTheme.h"

#include <cmath>

ZVE_FFT_Button::ZVE_FFT_Button()
    : juce::Button ("button")
{
    // The toggle state flips before onClick runs, so click handlers read the new state.
    setClickingTogglesState (true);

    // Only an edit box ever holds the keyboard focus: a window that gets the focus back from the window
    // manager hands it to the component that held it last, which must never be a button rather than the
    // knob's value display being typed into.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

ZVE_FFT_Button::~ZVE_FFT_Button()
{
    buttonImage = {};
    imagePainter = nullptr;
}

void ZVE_FFT_Button::resized()
{
    // Without a painter, imageReady stays false and paintButton draws the text form instead.
    if (!imagePainter)
        return;

    imagePainter (buttonImage, getWidth(), getHeight(), textColour);
    // Once set, imageReady stays true, so later paints use the image path even if a later painter
    // call leaves the image invalid; then nothing is drawn.
    imageReady = true;
}

float ZVE_FFT_Button::getFaceAlpha (bool highlighted, bool down) const noexcept
{
    if (getToggleState())
        return 1.0f;

    // Pressed takes precedence over hovered when both flags are set.
    return down ? 0.5f : (highlighted ? 0.7f : 0.4f);
}

juce::Colour ZVE_FFT_Button::getTextFormFill (bool highlighted, bool down) const noexcept
{
    // The checks run in order, so a pressed button shows downColour even while hovered and on.
    if (down)
        return downColour;

    if (highlighted)
        return highlightColour;

    return getToggleState() ? onColour : offColour;
}

void ZVE_FFT_Button::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto alpha = getFaceAlpha (highlighted, down);

    if (imageReady)
    {
        if (buttonImage.isValid())
        {
            g.setOpacity (alpha);
            // The image holds twice the component's pixels, so a half-scale transform maps it back
            // onto the component's bounds.
            g.drawImageTransformed (buttonImage, juce::AffineTransform::scale (0.5f, 0.5f));
        }

        return;
    }

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (getTextFormFill (highlighted, down));
    // The corner radius is 15% of the height, e.g. 3 px for a 20 px button.
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.15f * h);

    g.setColour (textColour.withAlpha (alpha));
    g.setFont (GuiTheme::calibriFont.withHeight (0.6f * h));
    g.drawFittedText (getButtonText(), 0, 0, getWidth(), getHeight(), juce::Justification::centred, 1);
}

//==============================================================================
namespace
{
using zve_fft::roundHalfAway;

/** rnd (D k), made even-distanced from the previous disc so nested discs share the pixel grid. */
int nestedDiameter (int previous, float target)
{
    // A target of 47.31 rounds to 47; against a previous diameter of 58 the difference 11 is odd,
    // so 46 is returned.
    auto d = roundHalfAway (target);

    // The low bit of the difference decides parity and works for negative differences too. An even
    // difference keeps (previous - d) / 2 whole, so both discs' offsets from a shared centre stay
    // on whole pixels.
    if (((previous - d) & 1) != 0)
        --d;

    return d;
}
} // namespace

// Worked for height 40: imageSize 80, centre 40, body 72, unit about 1.03, shadow 73 rounded up to
// 74. Outer 70, middle 58, inner 46, cap 22, capOffset 29.
ZVE_FFT_MainButton::Geometry ZVE_FFT_MainButton::Geometry::forHeight (int height)
{
    Geometry m;
    m.imageSize = 2 * height;
    const auto s = (float) m.imageSize;
    m.centre = s / 2.0f;
    // Clearing the low bit makes the body diameter even; with imageSize also even, (imageSize -
    // body) / 2 is a whole pixel.
    m.bodyDiameter = roundHalfAway (s * 0.8974359f) & ~1;

    const auto d = (float) m.bodyDiameter;
    m.unit = d / 70.0f;
    m.shadowDiameter = roundHalfAway (d + m.unit);
    // Adds one to an odd shadow diameter, so it is always even.
    m.shadowDiameter += m.shadowDiameter & 1;
    // The shadow sits one unit right of and three units below the body's centre.
    m.shadowCentre = { m.centre + m.unit, m.centre + 3.0f * m.unit };

    m.outerDiameter = roundHalfAway (0.9714286f * d);
    m.middleDiameter = nestedDiameter (m.outerDiameter, d * 0.8f);
    m.innerDiameter = nestedDiameter (m.middleDiameter, d * 0.6571429f);
    m.capDiameter = nestedDiameter (m.innerDiameter, d * 0.3142857f);
    m.capOffset = (s - (float) m.capDiameter) / 2.0f;
    m.lampInset = 0.0035714286f * d;
    return m;
}

ZVE_FFT_MainButton::ZVE_FFT_MainButton()
    : juce::Button ("button")
{
    setClickingTogglesState (true);

    // Only an edit box ever holds the keyboard focus (see ZVE_FFT_Button).
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

ZVE_FFT_MainButton::~ZVE_FFT_MainButton()
{
    baseImage = {};
    lightImage = {};
    shadeImage = {};
}

void ZVE_FFT_MainButton::resized()
{
    const auto m = Geometry::forHeight (getHeight());

    // Nothing to render for a button without height (an image cannot be empty).
    if (m.imageSize < 1 || m.bodyDiameter < 2)
    {
        baseImage = lightImage = shadeImage = {};
        return;
    }

    const auto s = (float) m.imageSize;
    const auto d = (float) m.bodyDiameter;
    const auto c = m.centre;

    // The true argument clears each new image to transparent before drawing.
    baseImage = juce::Image (juce::Image::ARGB, m.imageSize, m.imageSize, true);
    lightImage = juce::Image (juce::Image::ARGB, m.imageSize, m.imageSize, true);
    shadeImage = juce::Image (juce::Image::ARGB, m.imageSize, m.imageSize, true);

    {
        juce::Graphics g (baseImage);

        // Drop shadow, a little right of and below the body.
        const auto r = (float) m.shadowDiameter / 2.0f;
        // A radial gradient from the shadow centre to radius r; the stop at 0.7 keeps it fully
        // black to 70% of the radius, then fades to transparent at the edge.
        juce::ColourGradient shadow (juce::Colours::black, m.shadowCentre, juce::Colours::transparentBlack, m.shadowCentre.translated (r, 0.0f), true);
        shadow.addColour (0.7, juce::Colours::black);
        g.setGradientFill (shadow);
        g.fillEllipse (m.shadowCentre.x - r, m.shadowCentre.y - r, 2.0f * r, 2.0f * r);

        // The saved state is restored after each disc, whatever fillConicalGradient changes on the
        // context. Discs are drawn outer to inner so each smaller one covers the centre of the
        // larger.
        const auto metal = [&] (int diameter, const juce::ColourGradient& gradient)
        {
            juce::Graphics::ScopedSaveState state (g);
            fillConicalGradient (&g, gradient, (float) diameter, s, 0.0f, 0.0f, 0.0f);
        };

        // Each gradient passes its stops through angularStops, so only colours and positions
        // matter here.
        metal (m.outerDiameter, zve_fft::angularStops ({ { 0.0, 0xFF6E6464 }, { 0.18, 0xFFD8D2CD }, { 0.32, 0xFFD7CECC }, { 0.5, 0xFF64645F }, { 0.68, 0xFF8F8C87 }, { 0.82, 0xFF928B85 }, { 1.0, 0xFF6E6464 } }));
        metal (m.middleDiameter, zve_fft::angularStops ({ { 0.0, 0xFF6E6464 }, { 0.13, 0xFFBBB4B0 }, { 0.37, 0xFFB4B4B4 }, { 0.5, 0xFF6A6464 }, { 0.63, 0xFFBBB4B0 }, { 0.87, 0xFFB4B4B4 }, { 1.0, 0xFF6E6464 } }));
        metal (m.innerDiameter, zve_fft::angularStops ({ { 0.0, 0xFF6D6364 }, { 0.15, 0xFFBAB4B0 }, { 0.35, 0xFFB4B4B4 }, { 0.5, 0xFF696364 }, { 0.65, 0xFFBBB4AF }, { 0.85, 0xFFB3B4B4 }, { 1.0, 0xFF6E6464 } }));

        // The inner disc's rim.
        const auto innerCorner = (float) roundHalfAway ((s - (float) m.innerDiameter) / 2.0f);
        const auto rimSize = (float) m.innerDiameter + 0.1f * s / 78.0f;
        g.setColour (juce::Colour (0xBF161616));
        g.drawEllipse (innerCorner, innerCorner, rimSize, rimSize, 0.0071428572f * d);

        // The cap, lit from above.
        const auto o4 = m.capOffset;
        const auto d4 = (float) m.capDiameter;
        // A vertical gradient across the cap's own height, lighter at its top edge.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3C3C3C), 0.0f, o4, juce::Colour (0xFF2D2D2D), 0.0f, o4 + d4, false));
        g.fillEllipse (o4, o4, d4, d4);
        g.setColour (juce::Colour (0x99505050));
        g.drawEllipse (o4, o4, d4, d4, 0.0028571428f * d);
    }

    {
        juce::Graphics g (shadeImage);
        const auto d3 = (float) m.innerDiameter;
        const juce::Point<float> centre (c, c + 3.0f * m.unit);
        juce::ColourGradient shade (juce::Colours::transparentBlack, centre, juce::Colours::black, centre.translated (d / 2.0f, 0.0f), true);
        // The gradient runs to half the body diameter and stays transparent to half that radius.
        // For body 72 it is clear within 18 px of its centre and black at 36, but it is clipped to
        // the inner disc's 23 px radius.
        shade.addColour (0.5, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillEllipse ((s - d3) / 2.0f, (s - d3) / 2.0f, d3, d3);
    }

    {
        juce::Graphics g (lightImage);
        // The lamp sits inside the cap, inset on every side by lampInset.
        const auto e = m.lampInset;
        const auto top = m.capOffset + e;
        const auto size = (float) m.capDiameter - 2.0f * e;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFC463C), 0.0f, top, juce::Colour (0xFFFC1E20), 0.0f, top + size, false));
        g.fillEllipse (top, top, size, size);
    }
}

void ZVE_FFT_MainButton::paintButton (juce::Graphics& g, bool, bool down)
{
    if (!baseImage.isValid())
        return;

    // Every image is twice the component's size, so all three are drawn at half scale.
    const auto half = juce::AffineTransform::scale (0.5f, 0.5f);
    g.drawImageTransformed (baseImage, half);

    if (down || getToggleState())
    {
        // The lamp uses the context's current opacity; the opacity set next applies only to the
        // shade.
        g.drawImageTransformed (lightImage, half);
        // The shade is fully opaque while pressed and three-quarters while merely on, so a press
        // darkens the lamp's rim.
        g.setOpacity (down ? 1.0f : 0.75f);
        g.drawImageTransformed (shadeImage, half);
    }
}
