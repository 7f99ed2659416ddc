#include "ZVEq_LAF.h"

#include "ConicalGradient.h"
#include "GuiTheme.h"
#include "ZVEq_Diodes.h"
#include "ZVEq_Slider.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float knobStartAngle = 1.2f * pi;

/** Multiplies a colour's alpha, rounding halves to even and capping at 255. */
juce::Colour multipliedAlpha (juce::Colour c, float factor)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c.getAlpha() * factor)));
}

juce::Colour blackWithAlpha (int alpha)
{
    return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) alpha);
}

/** A cleared ARGB image, or a null image when a side is below 1. */
juce::Image makeImage (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    return juce::Image (juce::Image::ARGB, width, height, true);
}

/** Opaque grey noise, one value per pixel from a seeded generator, so an image renders the same every time
    whatever else uses the C library's generator. */
juce::Image makeNoiseImage (int size, juce::int64 seed, int base, int spread, float gradientLevels, bool topHalfOnly)
{
    auto image = makeImage (size, size);

    if (image.isNull())
        return image;

    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < size; ++y)
    {
        const float fall = 1.0f - (float) y / (float) size;
        const int shade = topHalfOnly ? juce::roundToInt (fall) : juce::roundToInt (fall * gradientLevels);

        for (int x = 0; x < size; ++x)
        {
            const auto v = (juce::uint8) ((base + random.nextInt (spread) + shade) & 0xFF);
            pixels.setPixelColour (x, y, juce::Colour (v, v, v));
        }
    }

    return image;
}
} // namespace

//==============================================================================
ZVEq_LAF::ZVEq_LAF()
    : labelFillColour (GuiTheme::labelColour),
      labelOutlineColour (GuiTheme::backgroundColour),
      labelTextColour (GuiTheme::backgroundColour)
{
}

ZVEq_LAF::~ZVEq_LAF() = default;

juce::Image ZVEq_LAF::getCachedImage (juce::int64 key, int width, int height)
{
    auto image = juce::ImageCache::getFromHashCode (key);

    // The keys do not carry the size: an image cached for another size is not taken.
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        return image;

    return {};
}

int ZVEq_LAF::addSliderId()
{
    knobTurnAtDragStart.push_back (std::make_unique<std::atomic<float>> (0.0f));
    knobTurn.push_back (0.0f);
    knobAngle.push_back (knobStartAngle);
    return knobCount++;
}

float ZVEq_LAF::getKnobAngle (int knobIndex) const noexcept
{
    if (juce::isPositiveAndBelow (knobIndex, (int) knobAngle.size()))
        return knobAngle[(size_t) knobIndex];

    return knobStartAngle;
}

//==============================================================================
void ZVEq_LAF::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) {}
void ZVEq_LAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}
void ZVEq_LAF::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
void ZVEq_LAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF373737), 0.0f, 0.0f,
                                             juce::Colour (0xFF282828), 0.0f, (float) height, false));
    g.fillAll();

    g.setColour (blackWithAlpha (0x99));
    g.drawRect (juce::Rectangle<int> (0, 0, width, height), 1);
}

void ZVEq_LAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                  bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                  const juce::String& text, const juce::String& shortcutKeyText,
                                  const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (GuiTheme::menuBarFontColour.withAlpha ((juce::uint8) 0x4C));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    auto textColour = GuiTheme::menuBarFontColour;

    if (isHighlighted && isActive)
    {
        juce::ColourGradient highlight (juce::Colour (0xFF414141), 0.0f, 0.0f,
                                        juce::Colour (0xFF1E1E1E), 0.0f, (float) r.getHeight(), false);
        highlight.addColour (0.5, juce::Colour (0xFF282828));
        g.setGradientFill (highlight);
        g.fillRect (r);
    }
    else if (! isActive)
    {
        textColour = multipliedAlpha (textColour, 0.5f);
    }

    g.setColour (textColour);

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void ZVEq_LAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           const juce::String& sectionName)
{
    g.setFont (GuiTheme::calibriFontBold.withHeight (15.0f * knobScale));
    g.setColour (GuiTheme::menuBarFontColour);
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font ZVEq_LAF::getPopupMenuFont()
{
    return GuiTheme::calibriFont.withHeight (15.0f * knobScale);
}

//==============================================================================
void ZVEq_LAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float s = knobScale;
    const auto w = (float) label.getWidth();
    const auto h = (float) label.getHeight();
    const auto ownOutline = label.findColour (juce::Label::outlineColourId);

    g.setColour (labelFillColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s);

    g.setColour (multipliedAlpha (ownOutline, 0.1f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s);

    g.setColour (ownOutline);
    g.drawRoundedRectangle (0.75f * s, 0.75f * s, juce::jmax (0.0f, w - 1.5f * s), juce::jmax (0.0f, h - 1.5f * s),
                            4.25f * s, 1.5f * s);

    const bool enabled = label.isEnabled();
    auto outline = ownOutline;

    if (! label.isBeingEdited())
    {
        g.setColour (enabled ? labelTextColour : multipliedAlpha (labelTextColour, 0.5f));
        g.setFont (knobFont);

        const auto border = getLabelBorderSize (label);
        const juce::Rectangle<int> textArea (border.getLeft(),
                                             border.getTop() + juce::roundToInt (s),
                                             label.getWidth() - border.getLeftAndRight(),
                                             label.getHeight() - border.getTopAndBottom());

        const int maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / knobFont.getHeight()));
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines,
                          label.getMinimumHorizontalScale());

        outline = enabled ? labelOutlineColour : multipliedAlpha (labelOutlineColour, 0.5f);
    }
    else if (enabled)
    {
        outline = labelOutlineColour;
    }

    g.setColour (outline);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s, 1.0f);
}

juce::Font ZVEq_LAF::getLabelFont (juce::Label&)
{
    return knobFont;
}

//==============================================================================
void ZVEq_LAF::buttonSizeUpdated (const int& size)
{
    const auto b = (float) size;

    if (b == lastButtonSize)
        return;

    lastButtonSize = b;
    const float d = std::round (0.7f * b);
    const float shadowSize = std::round (0.8f * b);
    capOffset = std::round ((b - d) * 0.5f);
    capShadowOffset = 1.2f * capOffset;

    const int capSide = (int) d;
    const int shadowSide = (int) shadowSize;

    // Too small to render: no images, so the buttons paint nothing.
    if (capSide <= 0 || shadowSide <= 0)
    {
        capImage = capShadowImage = pressedShadeImage = pressedGlowImage = {};
        return;
    }

    capImage = getCachedImage (capImageKey, capSide, capSide);
    capShadowImage = getCachedImage (capShadowImageKey, shadowSide, shadowSide);
    pressedShadeImage = getCachedImage (pressedShadeImageKey, capSide, capSide);
    pressedGlowImage = getCachedImage (pressedGlowImageKey, capSide, capSide);

    if (capImage.isValid() && capShadowImage.isValid() && pressedShadeImage.isValid() && pressedGlowImage.isValid())
        return;

    const juce::Colour transparentBlack (0x00000000);
    const juce::Colour transparentWhite (0x00FFFFFF);

    capShadowImage = makeImage (shadowSide, shadowSide);
    {
        juce::Graphics g (capShadowImage);
        juce::ColourGradient shadow (juce::Colours::black, shadowSize / 2.0f, shadowSize / 2.0f,
                                     transparentBlack, 0.0f, shadowSize / 2.0f, true);
        shadow.addColour (0.5, juce::Colours::black);
        g.setGradientFill (shadow);
        g.fillAll();
    }

    const juce::Rectangle<float> circle (0.0f, 0.0f, d, d);

    pressedShadeImage = makeImage (capSide, capSide);
    {
        juce::Graphics g (pressedShadeImage);
        g.setColour (blackWithAlpha (0x13));
        g.fillEllipse (circle);
    }

    capImage = makeImage (capSide, capSide);
    {
        juce::Graphics g (capImage);
        g.setColour (juce::Colour (0xFF969696));
        g.fillEllipse (circle);

        juce::ColourGradient rim (transparentBlack, d / 2.0f, d / 2.0f, blackWithAlpha (0x33), 0.0f, d / 2.0f, true);
        rim.addColour (0.87, transparentBlack);
        g.setGradientFill (rim);
        g.fillEllipse (circle);

        auto highlight = makeImage (capSide, capSide);
        {
            juce::Graphics hg (highlight);
            juce::ColourGradient shine (transparentWhite, d, 0.0f, transparentWhite, 0.0f, 0.0f, false);
            shine.addColour (0.25, juce::Colours::white);
            shine.addColour (0.3, juce::Colours::white);
            shine.addColour (0.35, juce::Colours::white);
            fillConicalGradient (&hg, shine, d, d, 0.0f, 0.0f, 0.1f * d);
        }

        auto clippedHighlight = makeImage (capSide, capSide);
        {
            juce::Graphics cg (clippedHighlight);
            juce::Path shifted;
            shifted.addEllipse (0.3f * d, -0.3f * d, d, d);
            cg.reduceClipRegion (shifted);
            cg.drawImageAt (highlight, 0, 0);
        }

        g.drawImageAt (clippedHighlight, 0, 0);

        juce::ColourGradient face (juce::Colour (0xFF969696), d / 2.0f, d / 2.0f,
                                   juce::Colour (0x00969696), 0.95f * d, d / 2.0f, true);
        face.addColour (0.86, juce::Colour (0xFF969696));
        g.setGradientFill (face);
        g.fillAll();

        g.setColour (juce::Colour (0xFF5A3232));
        juce::Path ring;
        ring.addEllipse (0.15f * d, 0.15f * d, 0.7f * d, 0.7f * d);
        g.strokePath (ring, juce::PathStrokeType (2.0f * d / 27.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    pressedGlowImage = makeImage (capSide, capSide);
    {
        juce::Graphics g (pressedGlowImage);
        const juce::Colour glowClear (0x00FF3B5E);
        juce::ColourGradient glow (glowClear, d / 2.0f, d / 2.0f, glowClear, 0.0f, d / 2.0f, true);
        glow.addColour (0.45, glowClear);
        glow.addColour (0.7, juce::Colour (0xFFFF3B5E));
        glow.addColour (0.95, glowClear);
        g.setGradientFill (glow);
        g.fillEllipse (circle);
    }

    juce::ImageCache::addImageToCache (capImage, capImageKey);
    juce::ImageCache::addImageToCache (capShadowImage, capShadowImageKey);
    juce::ImageCache::addImageToCache (pressedShadeImage, pressedShadeImageKey);
    juce::ImageCache::addImageToCache (pressedGlowImage, pressedGlowImageKey);
}

void ZVEq_LAF::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&, bool, bool down)
{
    if (! down)
    {
        const int k = (int) capShadowOffset;

        if (capShadowImage.isValid())
            g.drawImageAt (capShadowImage, k, k);

        if (capImage.isValid())
            g.drawImageAt (capImage, (int) capOffset, (int) capOffset);

        return;
    }

    const int k = (int) (capShadowOffset - std::round (capShadowOffset * 0.05f));

    if (capShadowImage.isValid())
        g.drawImageAt (capShadowImage, k, k);

    const auto m = 1.025f * capOffset;
    const auto at = juce::AffineTransform::translation (m, m);

    for (auto* image : { &capImage, &pressedShadeImage, &pressedGlowImage })
        if (image->isValid())
            g.drawImageTransformed (*image, at);
}

//==============================================================================
// Knob images.

void ZVEq_LAF::sliderSizeUpdated (const int& size)
{
    if (size == lastKnobSize)
        return;

    knobScale = (float) size / 117.0f;
    knobFont = GuiTheme::calibriFont.withHeight (15.6f * knobScale);
    lastKnobSize = size;
    knobCentre = (float) size * 0.5f;
    knobMargin = juce::jmax (1.0f, std::round (27.0f * knobScale));
    knobDiameter = std::round ((float) size - 2.0f * knobMargin);
    knobRadius = knobDiameter * 0.5f;
    edgeWidth = std::round (1.25f * knobScale);

    shadowImageKey = 4;
    edgeImageKey = 5;
    faceImageKey = 6;
    sheenImageKey = 7;

    prepareKnobConicalGrad();
    prepareKnobImage();
    prepareKnobRuller();
    prepareKnobShadow();
}

void ZVEq_LAF::prepareKnobConicalGrad() {}
void ZVEq_LAF::prepareKnobImage() {}
void ZVEq_LAF::prepareKnobRuller() {}
void ZVEq_LAF::prepareKnobShadow() {}

int ZVEq_LAF::getLedStep (int, float, float) noexcept
{
    return 0;
}

void ZVEq_LAF::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&)
{
}
