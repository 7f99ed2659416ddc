/*
 * These tests drive an XZVE_LevelMeter only through parameter changes on a real plugin instance's
 * params manager, then read back the meter's exposed state: lit LED counts per row, which rows are
 * visible, the row transforms, the LED and background images and the hover hint it writes. Each
 * test builds meters with makeMeter and pushes values with set. Every expectation follows its set
 * call directly, so the meter must react to a parameter change before set returns. The cases pin
 * the 2 dB LED ladder, the stereo, mono and double-view row layouts, the painted pixels, image
 * sharing through the cache and listener removal on destruction.
 */
#include <gtest/gtest.h>

#include "controls/XZVE_LevelMeter.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"

#include <cmath>
#include <limits>

using namespace ParamData;

namespace
{
class LevelMeterTest : public ::testing::Test
{
protected:
    // Drops cached images that no live object still uses, so each test's meters must render or
    // fetch their pictures afresh.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }

    /** A meter as the panel lays it out at s = 2. */
    std::unique_ptr<XZVE_LevelMeter> makeMeter (ChannelId channel)
    {
        auto meter = std::make_unique<XZVE_LevelMeter> (manager, channel);
        meter->setBounds (20, 20, 70, 354);
        return meter;
    }

    // Every value goes through the manager's non-automatable setter; the tests never write the
    // meter's fields directly.
    void set (int id, juce::var value) { manager.setNonAutomatableParamValue (nullptr, id, value); }

    // Returns the parameter id the meter publishes while the mouse is over it (HARDWARE_IN_LEVEL_L
    // or HARDWARE_IN_LEVEL_R in these tests), and also checks that leaving resets the hint to -1.
    int hintAfterHovering (XZVE_LevelMeter& meter)
    {
        meter.mouseEnter (qktest::mouseAtCentre (meter));
        const int hint = (int) manager.getNonAutomatableParamValue (NON_AUTOMATABLE_PARAM_ID);
        meter.mouseExit (qktest::mouseAtCentre (meter));
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (NON_AUTOMATABLE_PARAM_ID), -1);
        return hint;
    }

    // Horizontal offset of a row's LED 0, which the bottom-up test shows is the bottom LED.
    static float rowX (const XZVE_LevelMeter& meter, size_t row) { return meter.rowTransforms[row][0].getTranslationX(); }

    ZVEqPluginInstance processor;
    // Bound from processor's paramsManager, so processor must stay declared above it to be
    // constructed first.
    ZVEqParamsManager& manager{ *processor.paramsManager };
};
} // namespace

TEST_F (LevelMeterTest, LevelsLightTheLadderInTwoDecibelSteps)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        double level;
        size_t lit;
    } cases[] = { { -16.0, 0 }, { -15.9, 1 }, { 0.0, 8 }, { 2.0, 9 }, { 4.1, 11 }, { 22.0, 19 }, { 22.1, 20 }, { 30.0, 20 }, { inf, 20 }, { -100.0, 0 }, { nan, 0 }, { -inf, 0 } };

    auto meter = makeMeter (CHANNEL_1);

    // The cases run in order on one meter, so the counts are checked falling as well as rising,
    // for example from 20 at inf down to 0 at -100.
    for (const auto& c : cases)
    {
        set (HARDWARE_IN_LEVEL_L, c.level);
        set (HARDWARE_IN_LEVEL_R, c.level);
        EXPECT_EQ (meter->litCounts[0], c.lit) << "left, level " << c.level;
        EXPECT_EQ (meter->litCounts[1], c.lit) << "right, level " << c.level;
    }

    // Ten yellow-green, four yellow, six red: 4.1 dB lights one yellow LED.
    EXPECT_EQ (meter->ledImages[9], meter->lowLedImage);
    EXPECT_EQ (meter->ledImages[10], meter->midLedImage);
    EXPECT_EQ (meter->ledImages[13], meter->midLedImage);
    EXPECT_EQ (meter->ledImages[14], meter->highLedImage);
    EXPECT_EQ (meter->ledImages[19], meter->highLedImage);
}

TEST_F (LevelMeterTest, StereoShowsTwoMirroredRowsUntilTheDoubleViewGivesEachPanelItsOwn)
{
    set (HARDWARE_IN_LEVEL_R, 30.0);
    auto first = makeMeter (CHANNEL_1);
    auto second = makeMeter (CHANNEL_2);

    // Cells are 25 px on screen; the rows sit a third of the width in from each side.
    for (auto* meter : { first.get(), second.get() })
    {
        EXPECT_EQ (meter->rowVisible, (std::array<bool, 2>{ true, true }));
        // The left row's centre sits at a third of the 70 px width: 23.33 - 12.5 = 10.83. The
        // right row mirrors it at 70 - 10.83 - 25 = 34.17, so its centre is at two thirds of the
        // width.
        EXPECT_FLOAT_EQ (rowX (*meter, 0), 70.0f / 3.0f - 12.5f);
        EXPECT_FLOAT_EQ (rowX (*meter, 1), 70.0f - rowX (*meter, 0) - 25.0f);
        // In the shared stereo view, both panels publish the left level as their hint.
        EXPECT_EQ (hintAfterHovering (*meter), HARDWARE_IN_LEVEL_L);
    }

    EXPECT_EQ (first->litCounts[1], 20u);

    // In the double view, the first panel keeps only row 0 and the second only row 1. Each kept
    // row is centred at 35 - 12.5 = 22.5 px.
    set (DOUBLE_WINDOW, true);
    EXPECT_EQ (first->rowVisible, (std::array<bool, 2>{ true, false }));
    EXPECT_EQ (second->rowVisible, (std::array<bool, 2>{ false, true }));
    EXPECT_FLOAT_EQ (rowX (*first, 0), 35.0f - 12.5f);
    EXPECT_FLOAT_EQ (rowX (*second, 1), 35.0f - 12.5f);
    EXPECT_EQ (hintAfterHovering (*first), HARDWARE_IN_LEVEL_L);
    EXPECT_EQ (hintAfterHovering (*second), HARDWARE_IN_LEVEL_R);

    // The hidden row keeps no stale count and stops following its level.
    EXPECT_EQ (first->litCounts[1], 0u);
    set (HARDWARE_IN_LEVEL_R, 30.0);
    EXPECT_EQ (first->litCounts[1], 0u);
    EXPECT_EQ (second->litCounts[1], 20u);

    // Leaving the double view brings the first panel's right row back with the current level (20
    // LEDs). The second panel's hint reverts to the left level.
    set (DOUBLE_WINDOW, false);
    EXPECT_EQ (first->rowVisible, (std::array<bool, 2>{ true, true }));
    EXPECT_EQ (first->litCounts[1], 20u);
    EXPECT_EQ (hintAfterHovering (*second), HARDWARE_IN_LEVEL_L);
}

// Every bus count but 2 is one channel (1, none published, more than two).
TEST_F (LevelMeterTest, MonoShowsOneCentredRowWhateverTheDoubleViewSays)
{
    for (const int busCount : { 1, 0, 3 })
    {
        SCOPED_TRACE ("bus count " + std::to_string (busCount));
        // The bus count is set before the meter is built, and the double view is then toggled on
        // that existing meter.
        set (PROCESSOR_BUS_COUNT, busCount);
        auto meter = makeMeter (CHANNEL_1);

        for (const bool doubleWindow : { true, false })
        {
            set (DOUBLE_WINDOW, doubleWindow);
            EXPECT_EQ (meter->rowVisible, (std::array<bool, 2>{ true, false })) << doubleWindow;
            EXPECT_FLOAT_EQ (rowX (*meter, 0), 35.0f - 12.5f);
            EXPECT_EQ (hintAfterHovering (*meter), HARDWARE_IN_LEVEL_L);
        }

        // Going back to two channels brings the second row back.
        set (PROCESSOR_BUS_COUNT, 2);
        // The inner loop ends with the double view off, so this check sees plain stereo on a meter
        // that was built as mono.
        EXPECT_EQ (meter->rowVisible, (std::array<bool, 2>{ true, true }));
    }
}

TEST_F (LevelMeterTest, LedsRunFromTheBottomUpAndPaintAsOnScreen)
{
    auto meter = makeMeter (CHANNEL_1);
    const float s = 2.0f, c = 25.0f; // a cell on screen

    // The bottom LED's centre sits 25 * 2 = 50 px above the 354 px bottom, at y = 304. The top
    // LED's centre is at 35 * 2 = 70, so the 20 LEDs span 234 px.
    EXPECT_FLOAT_EQ (meter->rowTransforms[0][0].getTranslationY() + c / 2.0f, 354.0f - 25.0f * s);
    EXPECT_FLOAT_EQ (meter->rowTransforms[0][19].getTranslationY() + c / 2.0f, 35.0f * s);

    set (HARDWARE_IN_LEVEL_L, 30.0);
    set (HARDWARE_IN_LEVEL_R, -100.0);
    // Renders at scale 1.0 and clipped to the component, so image pixels match the meter's local
    // coordinates.
    const auto image = meter->createComponentSnapshot (meter->getLocalBounds(), true, 1.0f);

    // Left row: the top LED is lit red; right row: dark.
    const auto topLeft = image.getPixelAt (juce::roundToInt (rowX (*meter, 0) + c / 2.0f), juce::roundToInt (35.0f * s));
    const auto topRight = image.getPixelAt (juce::roundToInt (rowX (*meter, 1) + c / 2.0f), juce::roundToInt (35.0f * s));
    EXPECT_GT (topLeft.getRed(), 200);
    EXPECT_LT (topLeft.getGreen(), 150);
    EXPECT_LT (topRight.getBrightness(), 0.25f);
}

TEST_F (LevelMeterTest, SecondMeterTakesThePicturesFromTheCacheAndDestroyedMetersHearNothing)
{
    auto first = makeMeter (CHANNEL_1);
    auto second = makeMeter (CHANNEL_2);

    // juce::Image equality compares the shared pixel data, so each match means the second meter
    // holds the very same image object rather than an equal copy.
    EXPECT_EQ (second->backgroundImage, first->backgroundImage);
    EXPECT_EQ (second->unlitLedImage, first->unlitLedImage);
    EXPECT_EQ (second->lowLedImage, first->lowLedImage);
    EXPECT_EQ (second->midLedImage, first->midLedImage);
    EXPECT_EQ (second->highLedImage, first->highLedImage);
    // Both images are twice the size of what they cover: the background covers the 70 x 354 meter
    // and the LED image covers the 25 px cell.
    EXPECT_EQ (first->backgroundImage.getBounds(), juce::Rectangle<int> (0, 0, 140, 708));
    EXPECT_EQ (first->unlitLedImage.getBounds(), juce::Rectangle<int> (0, 0, 50, 50));

    // The meters are destroyed while the double view is on, so the listeners that state adds are
    // also covered.
    set (DOUBLE_WINDOW, true);
    first.reset();
    second.reset();

    // Any listener left behind would be called on freed memory here (the sanitizer build reports it).
    for (const int id : { PROCESSOR_BUS_COUNT, DOUBLE_WINDOW, HARDWARE_IN_LEVEL_L, HARDWARE_IN_LEVEL_R })
        set (id, manager.getNonAutomatableParamValue (id));

    set (DOUBLE_WINDOW, false);
}
