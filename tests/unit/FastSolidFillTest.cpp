/*
 * Checks the QkFastSolidFill calls against JUCE's own Graphics drawing, pixel for pixel. Each
 * round takes a seeded noise image and an identical copy. It draws the same random path, stroke
 * and rectangle on one through Graphics and on the other through the fast calls, then counts the
 * pixels that differ. A second test checks blendRun against PixelARGB::blend for every run length
 * from 1 to 39.
 */
#include <gtest/gtest.h>

#include <qk_core/qk_core.h>

namespace
{
/** An image of random premultiplied pixels (opaque ones and translucent ones), the same for every seed. */
juce::Image noise (int w, int h, int seed, bool opaque)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Random random (seed);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (opaque ? (juce::uint8) 255 : (juce::uint8) random.nextInt (256)));

    return image;
}

// Counts pixels whose four raw bytes differ, so a change in any channel counts; both images must
// be the same size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), 4) != 0)
                ++count;

    return count;
}

// Starts and ends 2 px below the bottom and 10 px beyond each side, stepping x by 3 to 23 px per
// cubic at random heights, so the closed shape spans the whole width under a ragged top edge.
juce::Path randomCurve (juce::Random& random, float w, float h)
{
    juce::Path p;
    p.startNewSubPath (-10.0f, h + 2.0f);

    for (float x = -10.0f; x < w + 10.0f; x += 3.0f + 20.0f * random.nextFloat())
        p.cubicTo (x, h * random.nextFloat(), x + 2.0f, h * random.nextFloat(), x + 3.0f, h * random.nextFloat());

    p.lineTo (w + 10.0f, h + 2.0f);
    p.closeSubPath();
    return p;
}
} // namespace

// Each fill leaves the very pixels the renderer's own fill leaves: under every kind of clip, with a
// translation and a scale, with opaque and translucent colours, on opaque and translucent pixels.
TEST (FastSolidFill, LeavesExactlyTheRenderersPixels)
{
    constexpr int w = 203, h = 97;
    juce::Random random (7);

    for (int round = 0; round < 60; ++round)
    {
        // The clip kind follows round % 4, the transform round % 3 and an opaque colour round % 5;
        // since 4, 3 and 5 share no factor, the 60 rounds meet every combination of them exactly
        // once.
        const auto opaqueTarget = round % 2 == 0;
        auto expected = noise (w, h, round, opaqueTarget);
        auto actual = expected.createCopy();
        const auto path = randomCurve (random, (float) w, (float) h);
        const auto colour = juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (round % 5 == 0 ? 255 : random.nextInt (256)));
        // The rectangle can start as far as 20 px left of or above the image, and its width or
        // height can be 0.
        const auto area = juce::Rectangle<int> (random.nextInt (w) - 20, random.nextInt (h) - 20, random.nextInt (w), random.nextInt (h));
        const auto stroke = juce::PathStrokeType (0.3f + 3.0f * random.nextFloat(), juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

        const auto draw = [&] (juce::Image& image, bool fast)
        {
            juce::Graphics g (image);

            switch (round % 4)
            {
                case 1:
                    g.reduceClipRegion (5, 3, w - 17, h - 9);
                    break;
                case 2:
                    g.excludeClipRegion ({ 40, 20, 31, 33 }); // a clip of several rectangles
                    break;
                case 3:
                    g.reduceClipRegion (randomCurve (random, (float) w, (float) h)); // a clip of any shape
                    break;
                default:
                    break;
            }

            if (round % 3 == 1)
                g.setOrigin (3, -2);
            else if (round % 3 == 2)
                g.addTransform (juce::AffineTransform::scale (0.75f, 1.25f));

            g.setColour (colour);

            if (fast)
            {
                juce::QkFastSolidFill::fillPath (g, path);
                juce::QkFastSolidFill::strokePath (g, path, stroke);
                juce::QkFastSolidFill::fillRect (g, area);
            }
            else
            {
                g.fillPath (path);
                g.strokePath (path, stroke);
                g.fillRect (area);
            }
        };

        // The clip of any shape takes a fresh random path: the same one for both.
        auto clipRandom = random;
        // The shaped clip in case 3 draws from random, so its state is saved and restored: both
        // draws get the same clip, and random ends where a single draw would leave it.
        draw (expected, false);
        random = clipRandom;
        draw (actual, true);

        // A single differing pixel fails the round.
        EXPECT_EQ (differingPixels (expected, actual), 0) << "round " << round;
    }
}

TEST (FastSolidFill, BlendsEveryRunLengthAsPixelByPixel)
{
    juce::Random random (3);

    // Every width from 1 to 39 is tested, each with fresh random pixels and a fresh random colour
    // of any alpha.
    for (int width = 1; width < 40; ++width)
    {
        std::vector<juce::PixelARGB> run ((size_t) width), expected;

        for (auto& p : run)
            p.set (juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) random.nextInt (256)).getPixelARGB());

        expected = run;
        const auto colour = juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) random.nextInt (256)).getPixelARGB();

        for (auto& p : expected)
            p.blend (colour);

        juce::QkFastSolidFill::blendRun (run.data(), colour, width);

        for (int i = 0; i < width; ++i)
            EXPECT_EQ (run[(size_t) i].getNativeARGB(), expected[(size_t) i].getNativeARGB()) << width << " " << i;
    }
}
