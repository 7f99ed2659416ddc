#include <gtest/gtest.h>

#include <qk_gui/qk_gui.h>

#include "support/GoldenImage.h"

#include <cmath>
#include <vector>

namespace
{
using juce::FigmaShadow;

const juce::Colour shadowColour{ 0xFF2060C0 };

/** A software renderer that remembers the size of every image drawn through it: the shadow masks. */
class MaskCountingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit MaskCountingRenderer (const juce::Image& target)
        : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        maskSizes.push_back (image.getBounds());
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    std::vector<juce::Rectangle<int>> maskSizes;
};

juce::Image blankImage (int w = 120, int h = 100)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    return image;
}

enum class Kind
{
    outer,
    inner
};

juce::Image renderShadow (Kind kind, FigmaShadow shadow, const juce::Path& path, int w = 120, int h = 100)
{
    auto image = blankImage (w, h);
    juce::Graphics g (image);

    if (kind == Kind::outer)
        shadow.drawOuterShadowForPath (g, path);
    else
        shadow.drawInnerShadowForPath (g, path);

    return image;
}

juce::Path roundedRect (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

juce::Path rect (juce::Rectangle<int> r)
{
    juce::Path p;
    p.addRectangle (r);
    return p;
}

/** The pixels of the image whose alpha is not 0. */
std::vector<juce::Point<int>> paintedPixels (const juce::Image& image)
{
    std::vector<juce::Point<int>> points;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                points.push_back ({ x, y });

    return points;
}

std::vector<juce::Point<int>> pixelsOf (juce::Rectangle<int> r)
{
    std::vector<juce::Point<int>> points;

    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            points.push_back ({ x, y });

    return points;
}
} // namespace

TEST (FigmaShadowTest, PlainOuterShadowPaintsExactlyThePathsPixelsAndLeavesItsColourSet)
{
    // Fractional edges and round corners: the antialiased edge pixels must match too. Translucent colours
    // (the valve toggle's 0x96, the value boxes' 0x40) show at their own alpha, as a fill in that colour does.
    const auto path = roundedRect ({ 20.3f, 15.6f, 61.2f, 40.7f }, 9.5f);

    for (auto colour : { shadowColour, shadowColour.withAlpha ((juce::uint8) 0x96), juce::Colour (0x40FFFFFF) })
    {
        SCOPED_TRACE (colour.toDisplayString (true).toStdString());

        auto expected = blankImage();
        {
            juce::Graphics g (expected);
            g.setColour (colour);
            g.fillPath (path);
            g.fillRect (0, 0, 5, 5);
        }

        auto actual = blankImage();
        {
            juce::Graphics g (actual);
            g.setColour (juce::Colours::red);
            FigmaShadow{ colour, { 0, 0 }, 0, 0 }.drawOuterShadowForPath (g, path);
            g.fillRect (0, 0, 5, 5);
        }

        // Inside the shape the same colour; on its antialiased edge the same coverage up to the rounding of
        // painting through a mask (one step of alpha); nothing outside.
        int worst = 0;

        for (int y = 0; y < actual.getHeight(); ++y)
            for (int x = 0; x < actual.getWidth(); ++x)
            {
                const auto a = actual.getPixelAt (x, y), e = expected.getPixelAt (x, y);
                worst = std::max (worst, std::abs (a.getAlpha() - e.getAlpha()));

                if (e.getAlpha() == colour.getAlpha())
                {
                    EXPECT_EQ (a.getARGB(), e.getARGB()) << x << ", " << y;
                }
            }

        EXPECT_LE (worst, 1);
        EXPECT_EQ (actual.getPixelAt (50, 35).getAlpha(), colour.getAlpha());
    }
}

TEST (FigmaShadowTest, OuterShadowFollowsTheOffsetAndASpreadOfOneGrowsItOnePixelPerSide)
{
    const juce::Rectangle<int> shape (30, 20, 40, 30);

    EXPECT_EQ (paintedPixels (renderShadow (Kind::outer, { shadowColour, { 5, -3 }, 0, 0 }, rect (shape))),
               pixelsOf (shape + juce::Point<int> (5, -3)));

    // Mitred joints: the corners are grown too.
    EXPECT_EQ (paintedPixels (renderShadow (Kind::outer, { shadowColour, { 0, 0 }, 0, 1 }, rect (shape))),
               pixelsOf (shape.expanded (1)));
}

TEST (FigmaShadowTest, InnerShadowLightsTheInsideEdgeUncoveredByTheOffset)
{
    const juce::Rectangle<int> shape (30, 20, 40, 30);

    EXPECT_TRUE (paintedPixels (renderShadow (Kind::inner, { shadowColour, { 0, 0 }, 0, 0 }, rect (shape))).empty());

    // Moved down by 4, the shape leaves a 4 px band along its top inside edge lit; nothing leaks outside.
    const auto band = renderShadow (Kind::inner, { shadowColour, { 0, 4 }, 0, 0 }, rect (shape));
    EXPECT_EQ (paintedPixels (band), pixelsOf (shape.withHeight (4)));
    EXPECT_EQ (band.getPixelAt (40, 21).getARGB(), shadowColour.getARGB());

    // A translucent colour at its own alpha: the value boxes' inner glow is white at 0x40.
    const auto glow = renderShadow (Kind::inner, { juce::Colour (0x40FFFFFF), { 0, 4 }, 0, 0 }, rect (shape));
    EXPECT_EQ (glow.getPixelAt (40, 21).getAlpha(), 0x40);

    // A spread of 2 moves the lit edge 2 px in on every side.
    EXPECT_EQ (paintedPixels (renderShadow (Kind::inner, { shadowColour, { 0, 0 }, 0, 2 }, rect (shape))).size(),
               pixelsOf (shape).size() - pixelsOf (shape.reduced (2)).size());
}

TEST (FigmaShadowTest, RadiiOutsideTheBlursRangeAndAnInnerSpreadOfOneDrawLikeTheirNeighbours)
{
    const auto path = roundedRect ({ 25.0f, 20.0f, 70.0f, 60.0f }, 10.0f);

    struct Case
    {
        const char* what;
        Kind kind;
        FigmaShadow shadow, sameAs;
        int width, height;
    };

    const Case cases[] = {
        { "outer radius 1 as 2", Kind::outer, { shadowColour, { 2, 3 }, 1, 0 }, { shadowColour, { 2, 3 }, 2, 0 }, 120, 100 },
        { "inner radius 1 as 2", Kind::inner, { shadowColour, { 2, 3 }, 1, 0 }, { shadowColour, { 2, 3 }, 2, 0 }, 120, 100 },
        // A target wider than the blur reaches, so the clip does not hide a difference.
        { "outer radius 300 as 254", Kind::outer, { shadowColour, { 0, 0 }, 300, 0 }, { shadowColour, { 0, 0 }, 254, 0 }, 700, 700 },
        { "inner radius 300 as 254", Kind::inner, { shadowColour, { 0, 6 }, 300, 0 }, { shadowColour, { 0, 6 }, 254, 0 }, 120, 100 },
        { "inner spread 1 as 0", Kind::inner, { shadowColour, { 1, 4 }, 5, 1 }, { shadowColour, { 1, 4 }, 5, 0 }, 120, 100 },
    };

    for (const auto& c : cases)
    {
        const auto a = renderShadow (c.kind, c.shadow, path, c.width, c.height);
        const auto b = renderShadow (c.kind, c.sameAs, path, c.width, c.height);
        EXPECT_FALSE (paintedPixels (a).empty()) << c.what;
        EXPECT_EQ (qktest::countDifferentPixels (a, b), 0) << c.what;
    }
}

TEST (FigmaShadowTest, BlurMatchesATriangularKernelWithEdgePixelsExtended)
{
    // White through the mask on opaque black shows the blurred mask itself. The reference blurs the hard
    // mask of a pixel-aligned square with the exact triangular weights (1 .. r+1 .. 1) / (r+1)^2, rows
    // then columns; the published multipliers approximate that division, so values may differ by one step
    // per pass (their products truncate) plus the compositing's rounding.
    const juce::Rectangle<int> shape (40, 30, 30, 24);

    for (int radius : { 3, 10 })
    {
        auto image = juce::Image (juce::Image::ARGB, 120, 100, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            FigmaShadow{ juce::Colours::white, { 0, 0 }, radius, 0 }.drawOuterShadowForPath (g, rect (shape));
        }

        const auto area = shape.expanded (radius + 1);
        std::vector<double> mask ((size_t) (area.getWidth() * area.getHeight()), 0.0);
        auto at = [&] (std::vector<double>& m, int x, int y) -> double&
        { return m[(size_t) (y * area.getWidth() + x)]; };

        for (auto p : pixelsOf (shape))
            at (mask, p.x - area.getX(), p.y - area.getY()) = 255.0;

        const double norm = (radius + 1.0) * (radius + 1.0);
        auto blurred = mask;

        for (int pass = 0; pass < 2; ++pass)
        {
            const auto source = blurred;

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    double sum = 0.0;

                    for (int k = -radius; k <= radius; ++k)
                    {
                        const int sx = pass == 0 ? juce::jlimit (0, area.getWidth() - 1, x + k) : x;
                        const int sy = pass == 1 ? juce::jlimit (0, area.getHeight() - 1, y + k) : y;
                        sum += (radius + 1 - std::abs (k)) * source[(size_t) (sy * area.getWidth() + sx)];
                    }

                    at (blurred, x, y) = sum / norm;
                }
        }

        int worst = 0;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const int actual = image.getPixelAt (x + area.getX(), y + area.getY()).getRed();
                worst = std::max (worst, std::abs (actual - (int) std::lround (at (blurred, x, y))));
            }

        EXPECT_LE (worst, 3) << "radius " << radius;
        EXPECT_EQ (image.getPixelAt (shape.getCentreX(), shape.getCentreY()).getRed(), 255);
        EXPECT_EQ (image.getPixelAt (shape.getX() - radius - 1, shape.getCentreY()).getRed(), 0);
    }
}

TEST (FigmaShadowTest, EveryRadiusBlursWithItsOwnWeightsAndAShadowKeepsItsPeakAlpha)
{
    // A square at least 2r + 1 on each side: along its middle row the column pass sees only lit samples, so the
    // row shows the one-dimensional blur of the square's edges with the triangular weights / (r + 1)^2. Each
    // radius's multiplier and shift must give that division, within the truncation of the two passes.
    for (int radius = 2; radius <= 254; ++radius)
    {
        const int side = 2 * radius + 11, width = side + 2 * radius + 20;
        const juce::Rectangle<int> shape (radius + 10, 1 - side / 2, side, side);

        juce::Image image (juce::Image::ARGB, width, 3, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            FigmaShadow{ juce::Colours::white, { 0, 0 }, radius, 0 }.drawOuterShadowForPath (g, rect (shape));
        }

        const double norm = (radius + 1.0) * (radius + 1.0);
        int worst = 0, worstX = 0;

        for (int x = 0; x < width; ++x)
        {
            double sum = 0.0;

            for (int k = -radius; k <= radius; ++k)
                sum += (x + k >= shape.getX() && x + k < shape.getRight()) ? radius + 1 - std::abs (k) : 0;

            const int error = std::abs (image.getPixelAt (x, 1).getRed() - (int) std::lround (255.0 * sum / norm));

            if (error > worst)
            {
                worst = error;
                worstX = x;
            }
        }

        EXPECT_LE (worst, 3) << "radius " << radius << ", worst at x " << worstX;
    }

    // A translucent shadow's blurred peak is its colour's alpha, not that alpha squared.
    const auto soft = renderShadow (Kind::outer, { shadowColour.withAlpha ((juce::uint8) 0x96), { 0, 0 }, 6, 0 }, rect ({ 20, 20, 60, 50 }));
    EXPECT_EQ (soft.getPixelAt (50, 45).getAlpha(), 0x96);
}

TEST (FigmaShadowTest, MaskCoversOnlyWhatCanReachTheClipAndTinyOrDistantAreasDrawNothing)
{
    auto image = blankImage (400, 300);
    const auto big = rect ({ 20, 20, 300, 200 });
    const FigmaShadow shadow{ shadowColour, { 0, 4 }, 6, 2 }; // margin 9

    struct Case
    {
        const char* what;
        juce::Path path;
        juce::Rectangle<int> clip;
        Kind kind;
        int masks;
        juce::Rectangle<int> maskSize;
    };

    juce::Path point;
    point.startNewSubPath (50.0f, 50.0f);
    point.lineTo (50.0f, 50.0f);

    juce::Path flatLine;
    flatLine.startNewSubPath (50.0f, 50.0f);
    flatLine.lineTo (150.0f, 50.0f);

    const Case cases[] = {
        { "small repaint, outer", big, { 100, 100, 10, 12 }, Kind::outer, 1, { 0, 0, 28, 30 } },
        { "small repaint, inner", big, { 100, 100, 10, 12 }, Kind::inner, 1, { 0, 0, 28, 30 } },
        { "clip far away, outer", big, { 360, 260, 20, 20 }, Kind::outer, 0, {} },
        { "clip far away, inner", big, { 360, 260, 20, 20 }, Kind::inner, 0, {} },
        // Within the margin of the clip, but only 2 px of it: nothing.
        { "2 px of the grown clip", big, { 20 + 300 + 9 + 9 - 2, 100, 10, 10 }, Kind::outer, 0, {} },
    };

    for (const auto& c : cases)
    {
        MaskCountingRenderer renderer (image);
        juce::Graphics g (renderer);
        g.reduceClipRegion (c.clip);

        if (c.kind == Kind::outer)
            shadow.drawOuterShadowForPath (g, c.path);
        else
            shadow.drawInnerShadowForPath (g, c.path);

        ASSERT_EQ ((int) renderer.maskSizes.size(), c.masks) << c.what;

        if (c.masks > 0)
        {
            EXPECT_EQ (renderer.maskSizes.front(), c.maskSize) << c.what;
        }
    }

    // A shape with no area and no spread, grown by its margin of 1, is 2 px wide or high: nothing.
    for (auto* path : { &point, &flatLine })
    {
        MaskCountingRenderer renderer (image);
        juce::Graphics g (renderer);
        FigmaShadow{ shadowColour, { 0, 0 }, 0, 0 }.drawOuterShadowForPath (g, *path);
        FigmaShadow{ shadowColour, { 0, 0 }, 0, 0 }.drawInnerShadowForPath (g, *path);
        EXPECT_TRUE (renderer.maskSizes.empty());
    }
}

TEST (FigmaShadowTest, InnerShadowRestoresTheContextsClipAndColour)
{
    auto image = blankImage();
    juce::Graphics g (image);
    g.reduceClipRegion (10, 10, 90, 80);
    g.setColour (juce::Colours::red);

    FigmaShadow{ shadowColour, { 0, 3 }, 4, 0 }.drawInnerShadowForPath (g, roundedRect ({ 30.0f, 30.0f, 40.0f, 30.0f }, 6.0f));

    EXPECT_EQ (g.getClipBounds(), juce::Rectangle<int> (10, 10, 90, 80));
    g.fillRect (12, 12, 4, 4);
    EXPECT_EQ (image.getPixelAt (13, 13).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}
