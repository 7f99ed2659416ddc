/*
 * Builds and paints the channel panel's three logos from embedded artwork. The wordmark is a
 * vector path that is refitted to the component at every resize and filled on paint. The other two
 * logos are rasterised once, at twice the component's size, into a juce::ImageCache entry under
 * their imageKey. Every later resize of any instance takes that cached image first, and paint
 * draws it at half scale. Paint shows only what resized left, so nothing appears until a resize
 * with a non-empty size has run.
 */
#include "MainViewLogos.h"

#include "controls/GuiTheme.h"

#include <QkArtworkData.h>

// Decodes a new path from the embedded data on every call and returns it by value, so each caller
// can scale its own.
juce::Path getMakerWordmark()
{
    juce::Path path;
    path.loadPathFromData (QkArtworkData::quorvikLogo_path, (size_t) QkArtworkData::quorvikLogo_pathSize);
    return path;
}

//==============================================================================
void QK_Logo::resized()
{
    logoPath = getMakerWordmark();

    // k is the width in 1/200ths. A 200-px component gives k = 1, a 194-px outline with 3 px free
    // on each side, and a box height of about 57.7.
    const float k = (float) getWidth() / 200.0f;
    const float w = (float) getWidth() - 6.0f * k;
    const float h = w * 0.29761904f;

    // Fitting into an empty box would divide by zero inside the path code; an empty logo draws nothing.
    if (w <= 0.0f)
    {
        logoPath.clear();
        return;
    }

    // With proportions preserved, the outline keeps its own shape inside the w by h box, and that
    // box is centred vertically in the component.
    logoPath.scaleToFit (3.0f * k, ((float) getHeight() - h) / 2.0f, w, h, true);
}

void QK_Logo::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    g.fillPath (logoPath);
}

//==============================================================================
void XZVE_Logo::resized()
{
    // An image that another instance has already cached is used as it is, whatever size it was
    // rendered at.
    logoImage = juce::ImageCache::getFromHashCode (imageKey);

    if (logoImage.isValid())
        return;

    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    // The image is twice the size on each axis and starts fully transparent, and paint scales it
    // back by half.
    logoImage = juce::Image (juce::Image::ARGB, 2 * w, 2 * h, true);
    juce::Graphics g (logoImage);
    g.setColour (textColour);

    // k is the width in 1/126ths. At w = 126 the title font is 28.8 high and a = 16, so each title
    // row is 32 px tall.
    const float k = (float) w / 126.0f;

    g.setFont (GuiTheme::calibriFontBold.withHeight (24.0f * k * 1.2f));
    const int a = juce::roundToInt (13.0f * k * 1.2f);
    g.drawText ("KORSAVINE", 0, 0, 2 * w, 2 * a, juce::Justification::centred, true);
    g.drawText ("EQUALIZER", 0, 2 * a, 2 * w, 2 * a, juce::Justification::centred, true);

    g.setFont (GuiTheme::calibriFontBold.withHeight (18.0f * k * 1.2f));
    const int b = juce::roundToInt (26.0f * k * 1.2f);
    const int c = juce::roundToInt (10.0f * k * 1.2f);
    // The version row starts at 2 * b and is 2 * c tall, below the two title rows, which end at 4
    // * a.
    g.drawText (juce::String ("v") + JucePlugin_VersionString, 0, 2 * b, 2 * w, 2 * c, juce::Justification::centredTop, true);

    // The image is cached under imageKey, so every later logo and every later resize skips the
    // drawing above.
    juce::ImageCache::addImageToCache (logoImage, imageKey);
}

void XZVE_Logo::paint (juce::Graphics& g)
{
    // A logo that only ever had a zero size has no image, so nothing is drawn.
    if (logoImage.isValid())
        g.drawImageTransformed (logoImage, juce::AffineTransform::scale (0.5f));
}

//==============================================================================
juce::Image Pirno_Logo::getValvePicture()
{
    return juce::ImageCache::getFromMemory (QkArtworkData::valve_png, QkArtworkData::valve_pngSize);
}

juce::Path Pirno_Logo::getTapeOutline()
{
    juce::Path path;
    path.loadPathFromData (QkArtworkData::tape_imitation_path, (size_t) QkArtworkData::tape_imitation_pathSize);
    return path;
}

void Pirno_Logo::resized()
{
    logoImage = juce::ImageCache::getFromHashCode (imageKey);

    if (logoImage.isValid())
        return;

    const float w2 = 2.0f * (float) getWidth();
    const float h2 = 2.0f * (float) getHeight();

    if ((int) w2 <= 0 || (int) h2 <= 0)
        return;

    auto tape = getTapeOutline();
    const auto bounds = tape.getBounds();
    // Moves the outline's corner to the origin, then stretches each axis on its own to fill the
    // doubled area. The ragged edge therefore follows the component's shape.
    tape.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                             .scaled (w2 / bounds.getWidth(), h2 / bounds.getHeight()));

    logoImage = juce::Image (juce::Image::ARGB, (int) w2, (int) h2, true);
    juce::Graphics g (logoImage);

    // The picture keeps its own aspect ratio; the tape takes whatever shape the component has.
    const float r = 82.0f / 217.0f;
    // d and e are the largest picture of ratio r that fits. For a doubled area of 200 x 100, h2 is
    // not below 200 * r (about 75.6), so d = 200 and e is about 75.6, and the picture spans the
    // full width.
    const float d = h2 < w2 * r ? h2 / r : w2;
    const float e = d * r;

    // Everything drawn after this is cut to the stretched tape outline.
    g.reduceClipRegion (tape);

    // Centres the picture on the axis where it is smaller. In the 200 x 100 case, x = 0 and y =
    // 12.
    const int x = d < w2 ? (int) ((w2 - d) / 2.0f) : 0;
    const int y = e < h2 ? (int) ((h2 - e) / 2.0f) : 0;
    g.drawImage (getValvePicture(),
                 juce::Rectangle<int> (x, y, juce::roundToInt (d), juce::roundToInt (e)).toFloat(),
                 juce::RectanglePlacement::onlyIncreaseInSize);

    juce::ImageCache::addImageToCache (logoImage, imageKey);
}

void Pirno_Logo::paint (juce::Graphics& g)
{
    if (logoImage.isValid())
        g.drawImageTransformed (logoImage, juce::AffineTransform::scale (0.5f));
}
