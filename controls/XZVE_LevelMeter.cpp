/*
 * Drives an input level meter from parameter reports. The bus count report decides whether
 * DOUBLE_WINDOW is followed. The bus count or window report then picks one or both rows and
 * subscribes to the matching level parameters, whose current values arrive at once. Each level
 * becomes a lit count and a repaint. resized takes cached pictures or renders missing ones,
 * assigns each LED its colour band and computes one transform per LED and row, which paint then
 * draws.
 */
#include "XZVE_LevelMeter.h"

#include "GuiTheme.h"
#include "ZVEq_Diodes.h"

#include <qk_gui/qk_gui.h>

#include <cmath>

using namespace ParamData;

XZVE_LevelMeter::XZVE_LevelMeter (ZVEqParamsManager& manager, ParamData::ChannelId ch)
    : paramsManager (manager), channel (ch)
{
    // The initial report of the bus count chooses the rows and joins the level lists.
    paramsManager.addNonAutomatableParamListener (this, PROCESSOR_BUS_COUNT, juce::QkParamsManager::sendInitialValue);
}

XZVE_LevelMeter::~XZVE_LevelMeter()
{
    // Every ID this meter may listen to is removed, whichever ones were actually added.
    for (int id : { PROCESSOR_BUS_COUNT, DOUBLE_WINDOW, HARDWARE_IN_LEVEL_L, HARDWARE_IN_LEVEL_R })
        paramsManager.removeNonAutomatableParamListener (this, id);
}

// The level is shifted down by 24 dB, mapped linearly from -40 .. 0 onto 0 .. 1, then rounded up.
// 0 dB gives (-24 + 40) / 40 = 0.4, so 8 of 20 are lit; -15 dB gives 1/40 and ceil(0.5) = 1; +30
// dB clamps to 20.
size_t XZVE_LevelMeter::litCountForLevel (double level, int numberOfLeds) noexcept
{
    // A NaN level (from a broken report or state) reads as the disconnected level, not as full scale.
    const float l = std::isnan (level) ? -100.0f : (float) level;
    const float x = l - 24.0f;
    const float t = x < -40.0f ? 0.0f : (juce::jmin (0.0f, x) + 40.0f) / 40.0f;
    const float lit = std::ceil (t * (float) numberOfLeds);

    return (size_t) juce::jlimit (0.0f, (float) juce::jmax (0, numberOfLeds), lit);
}

void XZVE_LevelMeter::nonAutomatableParamValueChanged (int id, juce::var value)
{
    switch (id)
    {
        case HARDWARE_IN_LEVEL_L:
        case HARDWARE_IN_LEVEL_R:
            // Level reports return before the layout step, since only the counts change.
            litCounts[id == HARDWARE_IN_LEVEL_L ? 0 : 1] = litCountForLevel ((double) value, numLeds);
            repaint();
            return;

        case PROCESSOR_BUS_COUNT:
            if (ZVEqParamsManager::hasTwoChannels ((int) value))
            {
                // The initial report of DOUBLE WINDOW chooses the rows.
                paramsManager.addNonAutomatableParamListener (this, DOUBLE_WINDOW, juce::QkParamsManager::sendInitialValue);
                return;
            }

            // With one channel isSingleRow ignores the window setting, so its listener is dropped.
            paramsManager.removeNonAutomatableParamListener (this, DOUBLE_WINDOW);
            showOwnRowOnly();
            break;

        case DOUBLE_WINDOW:
            if ((bool) value)
                showOwnRowOnly();
            else
                showBothRows();
            break;

        default:
            return;
    }

    // The rows moved, so positions are recomputed; before the first layout there is nothing to
    // place.
    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void XZVE_LevelMeter::showOwnRowOnly()
{
    const bool first = channel == CHANNEL_1;

    // Any other channel leaves rows and listeners unchanged.
    if (!first && channel != CHANNEL_2)
        return;

    const int own = first ? 0 : 1;
    rowVisible = { first, !first };
    // The other channel's level stops arriving and its count goes to 0. The own level is then
    // subscribed with its current value.
    paramsManager.removeNonAutomatableParamListener (this, first ? HARDWARE_IN_LEVEL_R : HARDWARE_IN_LEVEL_L);
    litCounts[(size_t) (1 - own)] = 0;

    const int levelId = first ? HARDWARE_IN_LEVEL_L : HARDWARE_IN_LEVEL_R;
    paramsManager.addNonAutomatableParamListener (this, levelId, juce::QkParamsManager::sendInitialValue);
    setHintParamId (paramsManager, NON_AUTOMATABLE_PARAM_ID, levelId);
}

void XZVE_LevelMeter::showBothRows()
{
    rowVisible = { true, true };
    paramsManager.addNonAutomatableParamListener (this, HARDWARE_IN_LEVEL_L, juce::QkParamsManager::sendInitialValue);
    paramsManager.addNonAutomatableParamListener (this, HARDWARE_IN_LEVEL_R, juce::QkParamsManager::sendInitialValue);
    setHintParamId (paramsManager, NON_AUTOMATABLE_PARAM_ID, HARDWARE_IN_LEVEL_L);
}

// Asks the manager directly rather than reading rowVisible.
bool XZVE_LevelMeter::isSingleRow() const { return !paramsManager.hasTwoChannels() || (bool) paramsManager.getNonAutomatableParamValue (DOUBLE_WINDOW); }

void XZVE_LevelMeter::resized()
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    scale = height / 177.0f;
    const float cell = 25.0f * scale;

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // At height 177, scale is 1, each picture is 25 px square and the lens is 8 px across
    // (std::round takes 7.5 to 8).
    takeOrRenderPictures (cell, std::round (7.5f * scale));

    // With 20 LEDs, 20 × 0.523 = 10.46 rounds to 10 and 20 × 0.72 = 14.4 rounds to 14. LEDs 0–9
    // use the low picture, 10–13 the mid and 14–19 the high.
    const auto lowCount = (size_t) juce::roundToInt ((float) numLeds * 0.523f);
    const auto midCount = (size_t) juce::roundToInt ((float) numLeds * 0.72f);

    for (size_t i = 0; i < (size_t) numLeds; ++i)
        ledImages[i] = i < lowCount ? lowLedImage : (i < midCount ? midLedImage : highLedImage);

    const float c = cell / 2.0f;
    // LED 0 is the bottom one. At scale 1 the steps are (177 − 60) / 19 ≈ 6.16 px, and LED 0's top
    // is at 177 − 25 − 6.25 = 145.75.
    const float spacing = (height - 60.0f * scale) / (float) (numLeds - 1);

    auto place = [&] (size_t row, float x)
    {
        for (size_t i = 0; i < (size_t) numLeds; ++i)
        {
            const float y = height - 25.0f * scale - c / 2.0f - (float) i * spacing;
            // Pictures are cell pixels square and drawn at half scale, so each covers c on screen;
            // x is the left edge of that square.
            rowTransforms[row][i] = juce::AffineTransform::scale (0.5f).translated (x, y);
        }
    };

    if (isSingleRow())
    {
        if (channel == CHANNEL_1 || channel == CHANNEL_2)
            place (channel == CHANNEL_1 ? 0 : 1, width / 2.0f - c / 2.0f);
    }
    else
    {
        const float x0 = width / 3.0f - c / 2.0f;
        place (0, x0);
        place (1, width - x0 - c);
    }
}

void XZVE_LevelMeter::takeOrRenderPictures (float cell, float ledDiameter)
{
    // Pictures already in the cache, from any meter, are used as they are. Only missing ones are
    // rendered below and added under their keys.
    backgroundImage = juce::ImageCache::getFromHashCode (backgroundImageKey);
    lowLedImage = juce::ImageCache::getFromHashCode (lowLedImageKey);
    midLedImage = juce::ImageCache::getFromHashCode (midLedImageKey);
    highLedImage = juce::ImageCache::getFromHashCode (highLedImageKey);
    unlitLedImage = juce::ImageCache::getFromHashCode (unlitLedImageKey);

    const int side = juce::roundToInt (cell);

    // A non-positive cell keeps whatever the cache gave; invalid images are skipped by paint.
    if (side <= 0)
        return;

    if (!unlitLedImage.isValid())
    {
        unlitLedImage = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (unlitLedImage);
        const auto lens = juce::Rectangle<float> ((cell - ledDiameter) / 2.0f, (cell - ledDiameter) / 2.0f, ledDiameter, ledDiameter);
        const float middle = cell / 2.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF232323), middle, middle, juce::Colour (0xFF2A2A2A), middle + ledDiameter / 2.0f, middle, true));
        g.fillEllipse (lens);
        g.setColour (juce::Colour (0xFF787878));
        g.drawEllipse (lens, 0.25f * scale);
        juce::ImageCache::addImageToCache (unlitLedImage, unlitLedImageKey);
    }

    auto lit = [&] (juce::Image& image, juce::int64 key, juce::Colour colour)
    {
        if (image.isValid())
            return;

        image = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Image led;
        prepareLightDiodeImage (led, ledDiameter, colour);

        if (led.isValid())
        {
            const int offset = (int) ((cell - (float) led.getWidth()) / 2.0f);
            juce::Graphics g (image);
            g.drawImageAt (led, offset, offset);
        }

        // The picture is cached even when the diode picture came back invalid, which leaves a
        // clear cell.
        juce::ImageCache::addImageToCache (image, key);
    };

    lit (lowLedImage, lowLedImageKey, juce::Colours::yellowgreen);
    lit (midLedImage, midLedImageKey, juce::Colours::yellow);
    lit (highLedImage, highLedImageKey, juce::Colours::red);

    if (!backgroundImage.isValid())
        renderBackground();
}

void XZVE_LevelMeter::renderBackground()
{
    // Rendered at twice the component's size, like the LEDs, and drawn at half scale in paint.
    const int w2 = 2 * getWidth(), h2 = 2 * getHeight();
    backgroundImage = juce::Image (juce::Image::ARGB, w2, h2, true);
    juce::Graphics g (backgroundImage);

    const float r = (float) (2 * juce::roundToInt (10.0f * scale));

    juce::Path body;
    body.addRoundedRectangle (0.0f, 0.0f, (float) w2, (float) h2, r);
    g.setColour (juce::Colour (0xFF141617));
    g.fillPath (body);
    juce::FigmaShadow{ juce::Colour (0xFF000000), { 0, 0 }, (int) r, 0 }.drawInnerShadowForPath (g, body);

    const float t = 1.2f * scale;
    juce::Path rim;
    rim.addRoundedRectangle (t / 2.0f, t / 2.0f, (float) w2 - t, (float) h2 - t, r - t / 2.0f);
    g.setColour (juce::Colours::white.withBrightness (0.2f));
    g.strokePath (rim, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (GuiTheme::labelColour);
    g.setFont (GuiTheme::calibriFontBold.withHeight (26.0f * scale));
    g.drawText ("IN", 0, 2 * juce::roundToInt (12.5f * scale), w2, 2 * juce::roundToInt (13.0f * scale), juce::Justification::centred, true);

    juce::ImageCache::addImageToCache (backgroundImage, backgroundImageKey);
}

void XZVE_LevelMeter::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (0.5f));

    for (size_t row = 0; row < 2; ++row)
    {
        if (!rowVisible[row])
            continue;

        // The count is clamped, so a value above the ladder lights every LED and reads no further.
        const auto lit = juce::jmin (litCounts[row], (size_t) numLeds);

        for (size_t i = 0; i < (size_t) numLeds; ++i)
        {
            const auto& image = i < lit ? ledImages[i] : unlitLedImage;

            if (image.isValid())
                g.drawImageTransformed (image, rowTransforms[row][i]);
        }
    }
}
