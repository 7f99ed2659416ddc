/*
 * Gives the editor its look for popup menus, value labels, push buttons and rotary knobs, and
 * draws the knob and button artwork procedurally into ARGB images. sliderSizeUpdated and
 * buttonSizeUpdated derive the geometry from a size and then run the image preparers. Each
 * preparer first tries the process-wide ImageCache under its key and renders and stores a new
 * image only when the cached one is missing or has another size. The paint methods only compose
 * the prepared images at offsets taken from the same geometry, so before the first sizing the
 * images are null and nothing of them is drawn. Knobs register through addSliderId, and the index
 * it returns selects the face angle used in drawing.
 */
#include "ZVEq_LAF.h"

#include "ConicalGradient.h"
#include "GuiTheme.h"
#include "ZVEq_Diodes.h"
#include "ZVEq_Slider.h"
#include "model/ParamData.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The face angle of an unregistered or newly registered knob; 1.2π is also where the 17 scale
// marks start.
constexpr float knobStartAngle = 1.2f * pi;

/** Multiplies a colour's alpha, rounding halves to even and capping at 255. */
juce::Colour multipliedAlpha (juce::Colour c, float factor)
{
    // For example, alpha 0xFF times 0.5 is 127.5, which becomes 128; a factor above 1 is capped at
    // 255.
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

// Each noise texture has its own fixed seed, so an image renders the same every time whatever else in the
// process uses the C library's generator.
constexpr juce::int64 faceNoiseSeed = 0x51f0ace;
constexpr juce::int64 rulerNoiseSeed = 0x7a1e5;

/** Opaque grey noise: each pixel (base + a uniform value below spread + the row's shade), row by row. */
template <typename RowShade>
juce::Image makeNoiseImage (int size, juce::int64 seed, int base, int spread, RowShade rowShade)
{
    auto image = makeImage (size, size);

    if (image.isNull())
        return image;

    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // Pixels take values from the generator row by row, left to right, so the same seed at a
    // different size gives a different texture.
    for (int y = 0; y < size; ++y)
    {
        const int shade = rowShade (y);

        for (int x = 0; x < size; ++x)
        {
            // nextInt(spread) yields 0 to spread - 1, and the mask wraps sums above 255 back into
            // a byte. For the face, base 23, spread 15 and a row shade of 0 or 1 give levels 23 to
            // 38.
            const auto v = (juce::uint8) ((base + random.nextInt (spread) + shade) & 0xFF);
            pixels.setPixelColour (x, y, juce::Colour (v, v, v));
        }
    }

    return image;
}
} // namespace

//==============================================================================
ZVEq_LAF::ZVEq_LAF()
    : labelFillColour (GuiTheme::labelColour), labelOutlineColour (GuiTheme::backgroundColour), labelTextColour (GuiTheme::backgroundColour)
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
    // The drag-start cells are held through unique_ptr because std::atomic can be neither copied
    // nor moved, so it cannot sit directly in a vector that grows.
    knobTurnAtDragStart.push_back (std::make_unique<std::atomic<float>> (0.0f));
    knobTurn.push_back (0.0f);
    knobAngle.push_back (knobStartAngle);
    // The three vectors grow together, so every index returned here is valid in each of them.
    return knobCount++;
}

float ZVEq_LAF::getKnobAngle (int knobIndex) const noexcept
{
    // isPositiveAndBelow also rejects negative values, so the -1 used for sliders that are not
    // ZVEq_Slider falls through to the start angle.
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
    // Fills the full menu height with a vertical gradient from lighter to darker grey, then draws
    // a one-pixel black border at alpha 0x99.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF373737), 0.0f, 0.0f, juce::Colour (0xFF282828), 0.0f, (float) height, false));
    g.fillAll();

    g.setColour (blackWithAlpha (0x99));
    g.drawRect (juce::Rectangle<int> (0, 0, width, height), 1);
}

void ZVEq_LAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves the rule to the middle row. For a row 9 high, 9 * 0.5 - 0.5 = 4 rows are removed,
        // so the 1-pixel line fills row 4.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (GuiTheme::menuBarFontColour.withAlpha ((juce::uint8) 0x4C));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    auto textColour = GuiTheme::menuBarFontColour;

    // Only an item that is both active and highlighted gets the gradient. An inactive item only
    // has its text dimmed to half alpha.
    if (isHighlighted && isActive)
    {
        juce::ColourGradient highlight (juce::Colour (0xFF414141), 0.0f, 0.0f, juce::Colour (0xFF1E1E1E), 0.0f, (float) r.getHeight(), false);
        highlight.addColour (0.5, juce::Colour (0xFF282828));
        g.setGradientFill (highlight);
        g.fillRect (r);
    }
    else if (!isActive)
    {
        textColour = multipliedAlpha (textColour, 0.5f);
    }

    g.setColour (textColour);

    // Side padding is 5 pixels, or width / 20 for narrow menus; a 60-pixel item gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is capped so a line takes at most 1 / 1.3 of the row, so a row 26 high allows a
    // 20-pixel font. The same value sets the width of the icon column.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is removed even when there is neither icon nor tick, so the texts of all
    // items line up.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // An icon adds a further half column of gap before the text; a tick does not.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is scaled to fit the icon column, narrowed by a fifth of its width on each
        // side, and keeps its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The arrow size follows the popup font's ascent before the row cap is applied, so the
        // arrow does not shrink when the font is capped.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // Leaves a 3-pixel gap on the right. The shortcut below is drawn right-justified in the same
    // rectangle as the item text.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut uses three quarters of the item font's height and is slightly narrowed.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void ZVEq_LAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // The header and menu fonts scale with knobScale, so menus follow the size of the knobs that
    // were last laid out. The header sits bottom-left in the upper 80% of its row, indented 12
    // pixels.
    g.setFont (GuiTheme::calibriFontBold.withHeight (15.0f * knobScale));
    g.setColour (GuiTheme::menuBarFontColour);
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font ZVEq_LAF::getPopupMenuFont()
{
    return GuiTheme::calibriFont.withHeight (15.0f * knobScale);
}

//==============================================================================
void ZVEq_LAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Draws in layers: a fill in labelFillColour, then the label's own outline colour at a tenth
    // of its alpha as a tint, then an inner ring in that colour inset by 0.75 * s and 1.5 * s
    // wide. Text comes next, and a 1-pixel rim on the outer edge is drawn last.
    const float s = knobScale;
    const auto w = (float) label.getWidth();
    const auto h = (float) label.getHeight();
    const auto ownOutline = label.findColour (juce::Label::outlineColourId);

    g.setColour (labelFillColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s);

    g.setColour (multipliedAlpha (ownOutline, 0.1f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s);

    g.setColour (ownOutline);
    g.drawRoundedRectangle (0.75f * s, 0.75f * s, juce::jmax (0.0f, w - 1.5f * s), juce::jmax (0.0f, h - 1.5f * s), 4.25f * s, 1.5f * s);

    const bool enabled = label.isEnabled();
    auto outline = ownOutline;

    // Text is drawn only while the label is not being edited, and in that case the rim uses
    // labelOutlineColour, at half alpha when disabled. While editing, an enabled label gets
    // labelOutlineColour and a disabled one keeps its own outline colour.
    if (!label.isBeingEdited())
    {
        g.setColour (enabled ? labelTextColour : multipliedAlpha (labelTextColour, 0.5f));
        g.setFont (knobFont);

        const auto border = getLabelBorderSize (label);
        // The text area is the label's border inset, shifted down by one scaled pixel.
        const juce::Rectangle<int> textArea (border.getLeft(),
                                             border.getTop() + juce::roundToInt (s),
                                             label.getWidth() - border.getLeftAndRight(),
                                             label.getHeight() - border.getTopAndBottom());

        // Counts how many lines of the knob font fit the area's height, with a minimum of 1; a
        // 40-pixel area with a 15.6-pixel font allows 2.
        const int maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / knobFont.getHeight()));
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines, label.getMinimumHorizontalScale());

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
    // For a size of 30 this gives cap side 21, shadow side 24, capOffset round(4.5) = 5 and
    // capShadowOffset 6, so the shadow sits lower and further right than the cap.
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

    // Rendering is skipped only when all four images are cached at these sizes. If any one is
    // missing, all four are rendered and stored again.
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
        // A radial gradient that stays opaque black out to half the radius and fades to clear at
        // the edge.
        juce::ColourGradient shadow (juce::Colours::black, shadowSize / 2.0f, shadowSize / 2.0f, transparentBlack, 0.0f, shadowSize / 2.0f, true);
        shadow.addColour (0.5, juce::Colours::black);
        g.setGradientFill (shadow);
        g.fillAll();
    }

    const juce::Rectangle<float> circle (0.0f, 0.0f, d, d);

    pressedShadeImage = makeImage (capSide, capSide);
    {
        juce::Graphics g (pressedShadeImage);
        g.setColour (blackWithAlpha (0x13));
        // A faint black disc that is laid over the cap while the button is held down.
        g.fillEllipse (circle);
    }

    capImage = makeImage (capSide, capSide);
    {
        juce::Graphics g (capImage);
        // A grey disc, then a radial darkening that is clear out to 0.87 of the radius and reaches
        // alpha 0x33 at the edge.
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
            // A conical gradient that is white around positions 0.25 to 0.35 and clear elsewhere.
            fillConicalGradient (&hg, shine, d, d, 0.0f, 0.0f, 0.1f * d);
        }

        auto clippedHighlight = makeImage (capSide, capSide);
        {
            juce::Graphics cg (clippedHighlight);
            juce::Path shifted;
            // Clips to a disc shifted right and up by 0.3 of the diameter, so the highlight stays
            // in the cap's upper-right part.
            shifted.addEllipse (0.3f * d, -0.3f * d, d, d);
            cg.reduceClipRegion (shifted);
            cg.drawImageAt (highlight, 0, 0);
        }

        g.drawImageAt (clippedHighlight, 0, 0);

        // Covers the centre with flat grey. It is opaque out to 0.86 of a 0.45 * d radius, about
        // 0.39 * d, and clear beyond 0.45 * d, so the highlight shows only in a band near the rim.
        juce::ColourGradient face (juce::Colour (0xFF969696), d / 2.0f, d / 2.0f, juce::Colour (0x00969696), 0.95f * d, d / 2.0f, true);
        face.addColour (0.86, juce::Colour (0xFF969696));
        g.setGradientFill (face);
        g.fillAll();

        g.setColour (juce::Colour (0xFF5A3232));
        juce::Path ring;
        ring.addEllipse (0.15f * d, 0.15f * d, 0.7f * d, 0.7f * d);
        // A ring at 0.7 of the diameter with width 2d / 27, which is 2 pixels when d is 27.
        g.strokePath (ring, juce::PathStrokeType (2.0f * d / 27.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    pressedGlowImage = makeImage (capSide, capSide);
    {
        juce::Graphics g (pressedGlowImage);
        const juce::Colour glowClear (0x00FF3B5E);
        // A red ring only: clear out to 0.45 of the radius, full at 0.7, and clear again from
        // 0.95.
        juce::ColourGradient glow (glowClear, d / 2.0f, d / 2.0f, glowClear, 0.0f, d / 2.0f, true);
        glow.addColour (0.45, glowClear);
        glow.addColour (0.7, juce::Colour (0xFFFF3B5E));
        glow.addColour (0.95, glowClear);
        g.setGradientFill (glow);
        g.fillEllipse (circle);
    }

    // Stored under the shared keys so that another instance at the same size can skip rendering.
    juce::ImageCache::addImageToCache (capImage, capImageKey);
    juce::ImageCache::addImageToCache (capShadowImage, capShadowImageKey);
    juce::ImageCache::addImageToCache (pressedShadeImage, pressedShadeImageKey);
    juce::ImageCache::addImageToCache (pressedGlowImage, pressedGlowImageKey);
}

void ZVEq_LAF::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&, bool, bool down)
{
    if (!down)
    {
        // When up, the shadow sits at capShadowOffset (1.2 * capOffset) and the cap at capOffset.
        const int k = (int) capShadowOffset;

        if (capShadowImage.isValid())
            g.drawImageAt (capShadowImage, k, k);

        if (capImage.isValid())
            g.drawImageAt (capImage, (int) capOffset, (int) capOffset);

        return;
    }

    // When pressed, the shadow moves back by 5% of its offset and the cap with its shade and glow
    // moves 2.5% further in. For size 100 that gives capOffset 15 and shadow offset 18, so the
    // pressed shadow sits at 18 - round(0.9) = 17 and the cap at 15.375.
    const int k = (int) (capShadowOffset - std::round (capShadowOffset * 0.05f));

    if (capShadowImage.isValid())
        g.drawImageAt (capShadowImage, k, k);

    const auto m = 1.025f * capOffset;
    const auto at = juce::AffineTransform::translation (m, m);

    // Drawn in this order: cap, then shade, then glow on top.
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

    // The design width 117 gives scale 1, with margin 27, diameter 63, radius 31.5, centre 58.5
    // and edge width 1. The margin stays at least 1 at any size.
    knobScale = (float) size / 117.0f;
    knobFont = GuiTheme::calibriFont.withHeight (15.6f * knobScale);
    lastKnobSize = size;
    knobCentre = (float) size * 0.5f;
    knobMargin = juce::jmax (1.0f, std::round (27.0f * knobScale));
    knobDiameter = std::round ((float) size - 2.0f * knobMargin);
    knobRadius = knobDiameter * 0.5f;
    edgeWidth = std::round (1.25f * knobScale);

    // Keys for the full-size knob images; the filter look sets its own.
    shadowImageKey = 4;
    edgeImageKey = 5;
    faceImageKey = 6;
    sheenImageKey = 7;

    // The geometry above must be set first, because every preparer reads it.
    prepareKnobConicalGrad();
    prepareKnobImage();
    prepareKnobRuller();
    prepareKnobShadow();
}

void ZVEq_LAF::prepareKnobConicalGrad()
{
    const int side = (int) knobDiameter;
    // For a side of 0 or less nothing is rendered and the sheen stays null.
    sheenImage = getCachedImage (sheenImageKey, side, side);

    if (sheenImage.isValid() || side <= 0)
        return;

    const float d = knobDiameter;
    const float e = edgeWidth;

    // Builds a gradient that is black at the given alpha at positions 0, 0.5 and 1, with clear
    // bands in between.
    auto sheenGradient = [d] (int alpha)
    {
        const juce::Colour clear (0x00000000);
        juce::ColourGradient gradient (blackWithAlpha (alpha), d, 0.0f, blackWithAlpha (alpha), 0.0f, 0.0f, false);
        gradient.addColour (0.13, clear);
        gradient.addColour (0.37, clear);
        gradient.addColour (0.5, blackWithAlpha (alpha == 0x40 ? 0x41 : alpha));
        gradient.addColour (0.63, clear);
        gradient.addColour (0.87, clear);
        return gradient;
    };

    sheenImage = makeImage (side, side);
    {
        juce::Graphics g (sheenImage);
        // Draws two passes: first the stronger 0x40 gradient with edgeWidth as the last argument,
        // then the weaker 0x17 one with its first size argument reduced by twice the edge width.
        fillConicalGradient (&g, sheenGradient (0x40), d, d, 0.0f, 0.0f, e);
        fillConicalGradient (&g, sheenGradient (0x17), d - 2.0f * e, d, 0.0f, 0.0f, 0.0f);
    }

    juce::ImageCache::addImageToCache (sheenImage, sheenImageKey);
}

void ZVEq_LAF::prepareKnobImage()
{
    const int m = juce::roundToInt (knobDiameter);
    // Rim and face are prepared together; unless both are cached at this diameter, both are
    // rendered and cached again.
    edgeImage = getCachedImage (edgeImageKey, m, m);
    faceImage = getCachedImage (faceImageKey, m, m);

    if ((edgeImage.isValid() && faceImage.isValid()) || m <= 0)
        return;

    const float e = edgeWidth;
    const float roundedDiameter = std::round (knobDiameter);

    // Bands of alternating grey brightness that make up the conical rim.
    juce::ColourGradient rim (juce::Colour (0xFF464646), roundedDiameter, 0.0f, juce::Colour (0xFF464646), 0.0f, 0.0f, false);
    rim.addColour (0.08, juce::Colour (0xFF8C8C8C));
    rim.addColour (0.15, juce::Colour (0xFF3C3C3C));
    rim.addColour (0.4, juce::Colour (0xFF9B9B9B));
    rim.addColour (0.5, juce::Colour (0xFF323232));
    rim.addColour (0.75, juce::Colour (0xFF555555));
    rim.addColour (0.87, juce::Colour (0xFF000000));

    edgeImage = makeImage (m, m);
    {
        juce::Graphics g (edgeImage);
        fillConicalGradient (&g, rim, (float) m, (float) m, 0.0f, 0.0f, e + 2.0f);
    }

    // The upper half of the face is one level brighter than the lower half.
    const auto noise = makeNoiseImage (m, faceNoiseSeed, 23, 15, [m] (int y)
                                       { return juce::roundToInt (1.0f - (float) y / (float) m); });

    faceImage = makeImage (m, m);
    {
        juce::Graphics g (faceImage);
        juce::Path face;
        // The noise is clipped to the face disc inset by the edge width, so the rim image shows
        // around it.
        face.addEllipse (e, e, roundedDiameter - 2.0f * e, roundedDiameter - 2.0f * e);
        g.reduceClipRegion (face);
        g.drawImageAt (noise, 0, 0);
    }

    juce::ImageCache::addImageToCache (edgeImage, edgeImageKey);
    juce::ImageCache::addImageToCache (faceImage, faceImageKey);
}

void ZVEq_LAF::prepareKnobRuller()
{
    // The ruler covers the whole knob square of side lastKnobSize. The LED image is 23.4 scaled
    // pixels square, which rounds to 23 at scale 1.
    const int n = lastKnobSize;
    const float s = knobScale;
    const float c = knobCentre;
    const float r = knobRadius;
    const float ledSize = 23.4f * s;
    const int ledSide = juce::roundToInt (ledSize);
    markDiameter = std::round (7.5f * s);

    rulerImage = getCachedImage (rulerImageKey, n, n);
    ledImage = getCachedImage (ledImageKey, ledSide, ledSide);

    if ((rulerImage.isValid() && ledImage.isValid()) || n <= 0 || knobDiameter <= 0.0f)
        return;

    const float size = (float) n;
    const float a = 8.64f * s;

    rulerImage = makeImage (n, n);
    {
        juce::Graphics g (rulerImage);

        // A black disc fading to clear near the edge; it stays opaque out to 0.95 of a radius of c
        // - 6.14 * s.
        juce::ColourGradient plate (juce::Colours::black, c, c, juce::Colour (0x00000000), 6.14f * s, c, true);
        plate.addColour (0.95, juce::Colours::black);
        g.setGradientFill (plate);
        g.fillEllipse (0.0f, 0.0f, size, size);

        g.setColour (juce::Colours::black);
        // A thin black circle inset by a = 8.64 * s, with a stroke of 0.36 * s.
        g.drawEllipse (a, a, size - 2.0f * a, size - 2.0f * a, 0.36f * s);

        juce::ColourGradient bezel (juce::Colour (0xFFAAAAAA), size, 0.0f, juce::Colour (0xFFAAAAAA), 0.0f, 0.0f, false);
        bezel.addColour (0.08, juce::Colour (0xFF3C3C3C));
        bezel.addColour (0.15, juce::Colour (0xFF2D2D2D));
        bezel.addColour (0.4, juce::Colour (0xFFC3C3C3));
        bezel.addColour (0.5, juce::Colour (0xFFC8C8C8));
        bezel.addColour (0.75, juce::Colour (0xFF323232));
        bezel.addColour (0.87, juce::Colour (0xFF323232));
        fillConicalGradient (&g, bezel, size - 2.0f * a, size, 0.0f, 0.0f, 1.25f * s);

        // The rest of the ruler stays inside the bezel.
        const float b = a + 1.25f * s;
        juce::Path inside;
        inside.addEllipse (b, b, size - 2.0f * b, size - 2.0f * b);
        g.reduceClipRegion (inside);

        // The plate is about 12 levels brighter at the top than at the bottom.
        g.drawImageAt (makeNoiseImage (n, rulerNoiseSeed, 14, 6, [n] (int y)
                                       { return juce::roundToInt ((1.0f - (float) y / (float) n) * 12.0f); }),
                       0,
                       0);

        const float d = markDiameter;
        // Mark centres lie 9.36 scaled pixels outside the knob rim, which is 40.86 at scale 1,
        // where the radius is 31.5.
        const float markRadius = 9.36f * s + r;

        juce::Path mark;
        // The mark path is built at the top of a circle around the origin, then rotated and moved
        // to the knob centre for each mark.
        mark.addEllipse (-d / 2.0f, -markRadius - d / 2.0f, d, d);

        auto markImage = makeImage ((int) d, (int) d);

        if (markImage.isValid())
        {
            juce::Graphics mg (markImage);
            mg.setGradientFill (juce::ColourGradient (juce::Colour (0xFF646464), d / 2.0f, d / 2.0f, juce::Colour (0xFF3E3E3E), 0.0f, d / 2.0f, true));
            mg.fillEllipse (0.0f, 0.0f, d, d);
        }

        // Draws seventeen marks, one every 0.1π from 1.2π to 2.8π; this is the 1.6π sweep that
        // getLedStep's steps 0 to 16 map onto.
        for (int i = 0; i <= 16; ++i)
        {
            const float angle = knobStartAngle + (float) i * (1.6f * pi / 16.0f);
            const auto place = juce::AffineTransform::rotation (angle).translated (c, c);

            g.setColour (juce::Colour (0x40787878));

            if (markImage.isValid())
                g.drawImageTransformed (markImage, juce::AffineTransform::translation (-d / 2.0f, -d / 2.0f - markRadius).followedBy (place));

            g.strokePath (mark, juce::PathStrokeType (0.25f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), place);
        }
    }

    ledImage = makeImage (ledSide, ledSide);

    if (ledImage.isValid())
    {
        juce::Graphics g (ledImage);

        juce::Image diode;
        prepareLightDiodeImage (diode, markDiameter, GuiTheme::realDiodeLightColour);

        if (diode.isValid())
        {
            // Centres the diode in the LED square.
            const int at = (int) ((ledSize - (float) diode.getWidth()) / 2.0f);
            g.drawImageAt (diode, at, at);
        }

        // The light the LED casts on the knob's rim: the knob's disc as seen from a scale mark.
        const auto colour = GuiTheme::realDiodeLightColour;
        juce::ColourGradient glow (colour, ledSize / 2.0f, ledSize / 2.0f, colour.withAlpha ((juce::uint8) 0), 0.0f, ledSize / 2.0f, true);
        glow.addColour (0.8, colour);

        const float roundedDiameter = std::round (knobDiameter);
        juce::Path knobDisc;
        knobDisc.addEllipse (std::round (ledSize / 2.0f) - r, std::round (ledSize / 2.0f) + 9.36f * s, roundedDiameter, roundedDiameter);
        g.reduceClipRegion (knobDisc);
        g.setGradientFill (glow);
        g.fillAll();
    }

    juce::ImageCache::addImageToCache (rulerImage, rulerImageKey);
    juce::ImageCache::addImageToCache (ledImage, ledImageKey);
}

void ZVEq_LAF::prepareKnobShadow()
{
    const int n = lastKnobSize;
    // The shadow covers the whole knob square.
    shadowImage = getCachedImage (shadowImageKey, n, n);

    if (shadowImage.isValid() || n <= 0 || knobDiameter <= 0.0f)
        return;

    const float s = knobScale;
    const float c = knobCentre;
    const float r = knobRadius;
    const float diameter = knobDiameter;

    shadowImage = makeImage (n, n);
    {
        juce::Graphics g (shadowImage);

        g.setColour (blackWithAlpha (0x59));
        // A faint ring at alpha 0x59, 0.18 * s wide, along the knob's outline.
        g.drawEllipse (c - r, c - r, diameter, diameter, 0.18f * s);

        // The drop shadow is at least 2 pixels wider than the knob and is moved 1.625 * s right
        // and 4.68 * s down; at scale 1 its diameter is 63 + 2 = 65.
        const float d = juce::jmax (0.72f * s, 2.0f) + diameter;
        const float cx = c + 1.625f * s;
        const float cy = c + 4.68f * s;

        // Opaque out to half the radius, then fading to clear at the edge.
        juce::ColourGradient shadow (juce::Colours::black, cx, cy, juce::Colour (0x00000000), cx - d / 2.0f, cy, true);
        shadow.addColour (0.5, juce::Colours::black);
        g.setGradientFill (shadow);
        g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    }

    juce::ImageCache::addImageToCache (shadowImage, shadowImageKey);
}

int ZVEq_LAF::getLedStep (int paramId, float sliderPos, float value) noexcept
{
    using namespace ParamData;

    switch (paramId)
    {
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
        case LO_CUT_CH1:
        case LO_CUT_CH2:
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            // Position 0.5 gives 50 / 6 = 8 and position 1 gives 100 / 6 = 16, so the LED covers
            // all 17 marks.
            return juce::jlimit (0, 100, juce::roundToInt (sliderPos * 100.0f)) / 6;

        case HI_CUT_CH1:
        case HI_CUT_CH2:
        {
            // The 34 stops of the HI CUT scale in tenths; two stops share a mark.
            static constexpr int stops[] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59, 62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };
            // The value in tenths is matched to the last stop not above it. For example, 5.0 gives
            // 50, whose last stop not above it is 48 at index 13, so the mark is 6. A value of
            // 10.0 reaches index 33 and mark 16, and values below 0 stay at mark 0.
            const int v = juce::roundToInt (value * 10.0f);
            int k = 0;

            while (k + 1 < (int) std::size (stops) && stops[k + 1] <= v)
                ++k;

            return k / 2;
        }

        case GAIN_CH1:
        case GAIN_CH2:
            // Position 0 gives 2 / 19 = 0, position 0.5 gives 2 * 81 / 19 = 8, and position 1
            // gives 2 * 161 / 19 = 16.
            return 2 * (juce::jlimit (0, 160, juce::roundToInt (sliderPos * 160.0f)) + 1) / 19;

        default:
            // Any other id, including -1 for a slider that is not a ZVEq_Slider, keeps the LED on
            // the first mark.
            return 0;
    }
}

void ZVEq_LAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    auto* knob = dynamic_cast<ZVEq_Slider*> (&slider);
    const int index = knob != nullptr ? knob->knobIndex : -1;
    const int paramId = knob != nullptr ? knob->paramId : -1;

    const float c = knobCentre;
    const float r = knobRadius;
    const float s = knobScale;

    // Drawn back to front: ruler, shadow, rim, rotated face, sheen, LED. Only the face and the LED
    // move with the value.
    if (rulerImage.isValid())
        g.drawImageAt (rulerImage, 0, 0);

    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, 0, 0);

    if (edgeImage.isValid())
        g.drawImageTransformed (edgeImage, juce::AffineTransform::translation (c - r, c - r));

    if (faceImage.isValid())
        g.drawImageTransformed (faceImage, juce::AffineTransform::translation (-r, -r).rotated (getKnobAngle (index)).translated (c, c));

    if (sheenImage.isValid())
        g.drawImageAt (sheenImage, (int) (c - r), (int) (c - r));

    if (ledImage.isValid())
    {
        const int step = getLedStep (paramId, sliderPos, (float) slider.getValue());
        // For example, step 8 lands halfway between startAngle and endAngle.
        const float theta = startAngle + ((float) step / 16.0f) * (endAngle - startAngle);

        // The LED image is 23.4 * s square, so shifting it by half of that, 11.7 * s, centres it
        // on the ray. Its centre then lands at r + 21.06 * s - 11.7 * s = r + 9.36 * s, the radius
        // of the scale marks.
        g.drawImageTransformed (ledImage, juce::AffineTransform::translation (-11.7f * s, -(r + 21.06f * s)).rotated (theta).translated (c, c));
    }
}
