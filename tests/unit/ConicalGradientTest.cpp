#include <gtest/gtest.h>

#include "controls/ConicalGradient.h"
#include "support/GoldenImage.h"

#include <functional>

namespace
{
juce::Image render (int size, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** Red at nine o'clock (positions 0 and 1), green at twelve, blue at three, yellow at six. */
juce::ColourGradient compassGradient (float length)
{
    juce::ColourGradient gradient (juce::Colours::red, length, 0.0f, juce::Colours::red, 0.0f, 0.0f, false);
    gradient.addColour (0.25, juce::Colour (0xFF00FF00));
    gradient.addColour (0.5, juce::Colours::blue);
    gradient.addColour (0.75, juce::Colours::yellow);
    return gradient;
}

juce::Image disc (const juce::ColourGradient& gradient, float size, float offsetX = 0.0f, float offsetY = 0.0f)
{
    return render ((int) size, [&] (juce::Graphics& g)
                   { fillConicalGradient (&g, gradient, size, size, offsetX, offsetY, 0.0f); });
}
} // namespace

TEST (ConicalGradient, RunsClockwiseFromNineOClock)
{
    const auto image = disc (compassGradient (64.0f), 64.0f);

    struct Case
    {
        int x, y;
        juce::uint32 argb;
    };
    const Case cases[] = { { 2, 32, 0xFFFF0000 }, { 32, 2, 0xFF00FF00 }, { 61, 32, 0xFF0000FF }, { 32, 61, 0xFFFFFF00 } };

    for (const auto& c : cases)
    {
        const auto pixel = image.getPixelAt (c.x, c.y);
        const auto expected = juce::Colour (c.argb);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 24) << c.x << "," << c.y;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 24) << c.x << "," << c.y;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 24) << c.x << "," << c.y;
    }
}

TEST (ConicalGradient, ColourTableLengthFollowsThePointDistanceWithinItsLimits)
{
    auto twoColours = [] (float length)
    {
        return juce::ColourGradient (juce::Colours::black, length, 0.0f, juce::Colours::white, 0.0f, 0.0f, false);
    };

    auto fiveColours = [] (float length)
    {
        auto gradient = compassGradient (length);
        return gradient;
    };

    // Equal table lengths give equal renders, different lengths do not.
    // Two colours: 3 x distance capped at 256 entries, so 300 apart is 256 like 86 apart, unlike 85 (255).
    EXPECT_EQ (qktest::countDifferentPixels (disc (twoColours (300.0f), 96.0f), disc (twoColours (86.0f), 96.0f)), 0);
    EXPECT_GT (qktest::countDifferentPixels (disc (twoColours (300.0f), 96.0f), disc (twoColours (85.0f), 96.0f)), 0);

    // Five colours, 63 apart: 189 entries (the cap is 1024), the same as 63.9 apart and unlike 64 (192).
    EXPECT_EQ (qktest::countDifferentPixels (disc (fiveColours (63.0f), 96.0f), disc (fiveColours (63.9f), 96.0f)), 0);
    EXPECT_GT (qktest::countDifferentPixels (disc (fiveColours (63.0f), 96.0f), disc (fiveColours (64.0f), 96.0f)), 0);

    // Points less than 1 apart: a single entry, the last colour, over the whole disc.
    const auto single = disc (compassGradient (0.5f), 32.0f);
    for (auto [x, y] : { std::pair{ 2, 16 }, { 16, 2 }, { 29, 16 }, { 16, 29 }, { 16, 16 } })
        EXPECT_EQ (single.getPixelAt (x, y).getARGB(), 0xFFFF0000u);
}

TEST (ConicalGradient, DiscLeavesTheClipReducedRingDoesNot)
{
    struct Case
    {
        float thickness;
        bool disc;
    };
    const Case cases[] = { { 0.0f, true }, { -1.0f, true }, { 16.0f, true }, { 40.0f, true }, { 15.5f, false }, { 4.0f, false } };

    for (const auto& c : cases)
    {
        const auto image = render (40, [&] (juce::Graphics& g)
                                   {
                                       fillConicalGradient (&g, compassGradient (32.0f), 32.0f, 40.0f, 0.0f, 0.0f, c.thickness);
                                       g.setColour (juce::Colours::white);
                                       g.fillRect (0, 0, 2, 2); });

        // The corner lies outside the centred disc: painting there only works with an unreduced clip.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() == 0, c.disc) << "thickness " << c.thickness;

        // The disc is centred with an integral margin of 4 px: nothing is drawn left of it.
        EXPECT_EQ (image.getPixelAt (3, 20).getAlpha(), 0) << "thickness " << c.thickness;
        EXPECT_GT (image.getPixelAt (5, 20).getAlpha(), 200) << "thickness " << c.thickness;
    }

    // A thin ring leaves the centre empty.
    const auto ring = render (40, [] (juce::Graphics& g)
                              { fillConicalGradient (&g, compassGradient (32.0f), 32.0f, 40.0f, 0.0f, 0.0f, 4.0f); });
    EXPECT_EQ (ring.getPixelAt (20, 20).getAlpha(), 0);
}

TEST (ConicalGradient, NegativeOffsetWrapsTheFirstColumnIntoTheLast)
{
    const auto plain = disc (compassGradient (64.0f), 64.0f);
    const auto shifted = disc (compassGradient (64.0f), 64.0f, -1.0f, 0.0f);

    // Inside the disc every pixel shows its right-hand neighbour's colour.
    for (int x = 10; x < 50; x += 7)
        for (int y = 20; y < 44; y += 5)
            EXPECT_EQ (shifted.getPixelAt (x, y).getARGB(), plain.getPixelAt (x + 1, y).getARGB()) << x << "," << y;

    // The right edge now shows the left edge's red instead of blue.
    const auto edge = shifted.getPixelAt (63, 32);
    EXPECT_GT (edge.getRed(), edge.getBlue());
    EXPECT_GT (plain.getPixelAt (63, 32).getBlue(), plain.getPixelAt (63, 32).getRed());
}

TEST (ConicalGradient, SizesBelowOnePixelDrawNothing)
{
    for (float size : { 0.0f, 0.4f, -3.0f })
    {
        const auto image = render (8, [&] (juce::Graphics& g)
                                   {
                                       fillConicalGradient (&g, compassGradient (8.0f), size, 8.0f, 0.0f, 0.0f, 0.0f);
                                       g.fillAll (juce::Colours::white); });
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xFFFFFFFFu) << size;
    }
}
