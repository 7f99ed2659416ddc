/*
 * These tests check the embedded logo artwork and the three components that draw it: QK_Logo's
 * wordmark path, XZVE_Logo's image of three stacked texts, and Pirno_Logo's picture cut to a tape
 * outline. The helpers find inked rows and columns in a rendered image and measure how far two
 * images differ per colour channel, so the tests can judge layout and content without golden
 * files. Each component's image is checked right after setBounds, at twice the component's size
 * (440 x 164 for 220 x 82). The last test shows that a component takes any image already cached
 * under its imageKey instead of rendering its own.
 */
#include <gtest/gtest.h>

#include "controls/GuiTheme.h"
#include "editor/MainViewLogos.h"

#include <QkArtworkData.h>

#include <cmath>

namespace
{
class LogosTest : public ::testing::Test
{
protected:
    // Clears unused cached images, so that earlier tests' logos cannot hand cached pictures to
    // this one.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
};

/** Runs of consecutive rows that hold at least one visible pixel, as [first, last] pairs. */
std::vector<std::pair<int, int>> inkedRowRuns (const juce::Image& image)
{
    // Scans rows top to bottom. A run grows only while each inked row directly follows the last
    // one, so rows 2, 3 and 5 give {2, 3} and {5, 5}. A blank image gives no runs.
    std::vector<std::pair<int, int>> runs;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool inked = false;

        // Stops at the first pixel with any alpha, since a single pixel is enough to mark the row.
        for (int x = 0; x < image.getWidth() && !inked; ++x)
            inked = image.getPixelAt (x, y).getAlpha() > 0;

        if (!inked)
            continue;

        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back ({ y, y });
    }

    return runs;
}

/** First and last column with a visible pixel within rows [top, bottom]. */
std::pair<int, int> inkedColumns (const juce::Image& image, int top, int bottom)
{
    // Starts inverted, so a band with no ink returns (width, -1), where first is greater than
    // last.
    int first = image.getWidth(), last = -1;

    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                first = juce::jmin (first, x);
                last = juce::jmax (last, x);
            }

    return { first, last };
}

// Mean absolute difference per RGB channel over area, on the 0-255 scale; alpha is ignored. The
// area must be non-empty, because the divisor is 3 x width x height.
double meanChannelDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }

    return sum / (3.0 * area.getWidth() * area.getHeight());
}
} // namespace

TEST_F (LogosTest, EmbeddedArtworkHasTheShapesThePanelExpects)
{
    const auto mark = getMakerWordmark();
    EXPECT_TRUE (mark.isUsingNonZeroWinding());
    const auto markBounds = mark.getBounds();
    // The wordmark's width-to-height ratio must be about 4.5, and more than the 84 x 25 box's
    // 3.36, so that its width and not its height limits its scale.
    const float markRatio = markBounds.getWidth() / markBounds.getHeight();
    EXPECT_NEAR (markRatio, 4.5f, 0.2f);
    EXPECT_GT (markRatio, 84.0f / 25.0f) << "the mark must be flatter than its box to span it";

    // The tape outline starts at the origin, and its 108.5 x 41 extent is half of the picture's
    // 217 x 82. It must be exactly one closed subpath.
    const auto tape = Pirno_Logo::getTapeOutline();
    EXPECT_TRUE (tape.isUsingNonZeroWinding());
    const auto tapeBounds = tape.getBounds();
    EXPECT_NEAR (tapeBounds.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (tapeBounds.getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (tapeBounds.getRight(), 108.5f, 1.0e-3f);
    EXPECT_NEAR (tapeBounds.getBottom(), 41.0f, 1.0e-3f);
    int subPaths = 0, closes = 0;

    for (juce::Path::Iterator it (tape); it.next();)
    {
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        closes += it.elementType == juce::Path::Iterator::closePath ? 1 : 0;
    }

    EXPECT_EQ (subPaths, 1);
    EXPECT_EQ (closes, 1);

    // PNG header: width, height, 8 bits per channel, colour type 2 (RGB, no alpha).
    const auto* png = reinterpret_cast<const unsigned char*> (QkArtworkData::valve_png);
    ASSERT_GT (QkArtworkData::valve_pngSize, 26);
    // Bytes 16 to 23 hold the IHDR width and height, each stored most significant byte first; the
    // shifts rebuild them. The ASSERT above guarantees that bytes up to 25 exist.
    EXPECT_EQ ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), 217);
    EXPECT_EQ ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), 82);
    EXPECT_EQ (png[24], 8);
    EXPECT_EQ (png[25], 2);

    const auto picture = Pirno_Logo::getValvePicture();
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 217, 82));
    const auto ground = picture.getPixelAt (2, 2);
    EXPECT_GT (ground.getRed(), 200);
    EXPECT_GT (ground.getGreen(), 150);
    EXPECT_LT (ground.getBlue(), 100);
    EXPECT_LT (picture.getPixelAt (108, 41).getBrightness(), 0.3f) << "ink in the middle of the word";
}

TEST_F (LogosTest, MakerMarkSpansItsBoxAndIsCentredVertically)
{
    for (const int s : { 1, 2, 4 })
    {
        QK_Logo logo;
        // The heights round to 60, 119 and 238 for s = 1, 2 and 4.
        logo.setBounds (0, 0, 200 * s, juce::roundToInt (59.523808f * (float) s));
        const auto b = logo.logoPath.getBounds();
        const float k = (float) s;

        // A 3 px margin (scaled by s) on each side of the 200 px width leaves 194 px for the mark.
        EXPECT_NEAR (b.getX(), 3.0f * k, 0.01f) << "s = " << s;
        EXPECT_NEAR (b.getWidth(), 194.0f * k, 0.01f) << "s = " << s;
        EXPECT_NEAR (b.getCentreY(), (float) logo.getHeight() / 2.0f, 0.01f) << "s = " << s;
    }

    QK_Logo empty;
    empty.setBounds (0, 0, 0, 0);
    // A zero-sized box must leave the path empty rather than scaled to nothing.
    EXPECT_TRUE (empty.logoPath.isEmpty());
}

TEST_F (LogosTest, ProductLogoStacksItsThreeTextsInTheirRows)
{
    XZVE_Logo logo;
    // The colour is set before setBounds, because the image is already checked right after that
    // call.
    logo.textColour = GuiTheme::logoColour;
    logo.setBounds (0, 0, 220, 82);

    const auto& image = logo.logoImage;
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 440, 164));

    const auto runs = inkedRowRuns (image);
    ASSERT_EQ (runs.size(), 3u);

    // Image-pixel bands each text must fall inside: its first inked row at or below the band's
    // start, and its last row before the band's end.
    const std::pair<int, int> rows[] = { { 0, 54 }, { 54, 108 }, { 108, 150 } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_GE (runs[i].first, rows[i].first) << "text " << i;
        EXPECT_LT (runs[i].second, rows[i].second) << "text " << i;

        const auto [left, right] = inkedColumns (image, runs[i].first, runs[i].second);
        // Centring means the left margin (left) matches the right margin (439 - right) within 4
        // px.
        EXPECT_NEAR (left, 439 - right, 4) << "text " << i << " is centred";
    }

    // The version sits at the top of its row; the two words fill most of theirs.
    EXPECT_LT (runs[2].first - 108, 10);
    EXPECT_GT (runs[0].second - runs[0].first, 30);

    // Solid ink is the text colour.
    int solid = 0, otherColour = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
            {
                ++solid;
                otherColour += c == GuiTheme::logoColour ? 0 : 1;
            }

    EXPECT_GT (solid, 1000);
    EXPECT_EQ (otherColour, 0);
}

TEST_F (LogosTest, ValveLogoFillsTheTapeWithThePictureAtItsAspect)
{
    Pirno_Logo logo;
    logo.setBounds (0, 0, 160, 64);

    const auto& image = logo.logoImage;
    // 320 / 217 = 1.475 and 121 / 82 = 1.476, so the target keeps the picture's aspect ratio.
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 320, 128));

    // The picture is drawn into (0, 3, 320, 121), 1.47 times its own size, and cut to the tape's outline.
    const auto runs = inkedRowRuns (image);
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_GE (runs[0].first, 3);
    EXPECT_LE (runs[0].second, 123);

    juce::Image reference (juce::Image::ARGB, 320, 128, true);
    {
        juce::Graphics g (reference);
        g.drawImage (Pirno_Logo::getValvePicture(), { 0.0f, 3.0f, 320.0f, 121.0f });
    }

    // Compared only inside (40, 20, 240, 88), away from the edges where the tape outline cuts the
    // picture.
    EXPECT_LT (meanChannelDifference (image, reference, { 40, 20, 240, 88 }), 2.0);

    // The ragged tape outline cuts the corners off.
    EXPECT_EQ (image.getPixelAt (0, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (319, 123).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (160, 64).getAlpha(), 255);
}

TEST_F (LogosTest, NarrowValveLogoDrawsThePictureAtItsOwnSize)
{
    Pirno_Logo logo;
    logo.setBounds (0, 0, 80, 32);

    const auto& image = logo.logoImage;
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 160, 64));

    // The target is (0, 1, 160, 60); the 217 x 82 picture keeps its size, centred on the target's centre.
    const auto picture = Pirno_Logo::getValvePicture();
    // Draws the picture at the given scale with its centre (108.5, 41) on the target's centre:
    // (80, 0 + 1 + 60 / 2 = 31).
    auto reference = [&] (float scale)
    {
        juce::Image drawn (juce::Image::ARGB, 160, 64, true);
        juce::Graphics g (drawn);
        g.drawImageTransformed (picture, juce::AffineTransform::scale (scale).translated (80.0f - 108.5f * scale, 31.0f - 41.0f * scale));
        return drawn;
    };

    const auto middle = juce::Rectangle<int> (40, 16, 80, 32);
    EXPECT_LT (meanChannelDifference (image, reference (1.0f), middle), 2.0);
    // The fit-to-width scale 160 / 217 must differ clearly, which shows the picture is not shrunk
    // to fit.
    EXPECT_GT (meanChannelDifference (image, reference (160.0f / 217.0f), middle), 10.0);
}

TEST_F (LogosTest, LaterLogosTakeTheCachedPicturesWhateverTheirSize)
{
    // The markers are 3 x 3 and 5 x 5, far from any rendered size, so a match proves the cached
    // entry was taken without checking its size.
    const juce::Image productMarker (juce::Image::ARGB, 3, 3, true), valveMarker (juce::Image::ARGB, 5, 5, true);
    juce::ImageCache::addImageToCache (productMarker, XZVE_Logo::imageKey);
    juce::ImageCache::addImageToCache (valveMarker, Pirno_Logo::imageKey);

    XZVE_Logo product;
    product.setBounds (0, 0, 220, 82);
    Pirno_Logo valve;
    valve.setBounds (0, 0, 160, 64);

    EXPECT_EQ (product.logoImage, productMarker);
    EXPECT_EQ (valve.logoImage, valveMarker);
}
