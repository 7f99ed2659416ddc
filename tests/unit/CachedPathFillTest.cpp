#include <gtest/gtest.h>

#include <qk_core/qk_core.h>

#include "support/GoldenImage.h"

#include <cmath>

namespace
{
/** A chart-like outline: a wavy curve across the width, stroked. */
juce::Path strokedCurve (float phase)
{
    juce::Path curve;
    curve.startNewSubPath (0.0f, 60.0f);

    for (int x = 1; x <= 240; ++x)
        curve.lineTo ((float) x, 60.0f + 40.0f * std::sin (0.05f * (float) x + phase));

    juce::Path outline;
    juce::PathStrokeType (1.5f).createStrokedPath (outline, curve);
    return outline;
}

/** The area under a curve, down to the bottom, as the analyser fills it. */
juce::Path areaUnder (float phase)
{
    juce::Path area;
    area.startNewSubPath (0.0f, 150.0f);

    for (int x = 0; x <= 240; x += 3)
        area.lineTo ((float) x, 70.0f + 30.0f * std::cos (0.03f * (float) x + phase));

    area.lineTo (240.0f, 150.0f);
    area.closeSubPath();
    return area;
}

/** Thin lines from the top down to the given height, as the grid draws them. */
juce::Path thinLines (float height = 150.0f)
{
    juce::Path lines;

    for (float x = 3.3f; x < 240.0f; x *= 1.37f)
        lines.addLineSegment ({ x, 0.0f, x, height }, 0.3f);

    return lines;
}

/** Two overlapping squares: their overlap is filled under the non-zero rule and left out under even-odd. */
juce::Path overlappingSquares (bool nonZero)
{
    juce::Path p;
    p.addRectangle (30.5f, 30.25f, 100.0f, 90.0f);
    p.addRectangle (80.25f, 60.5f, 100.0f, 90.0f);
    p.setUsingNonZeroWinding (nonZero);
    return p;
}
} // namespace

TEST (CachedPathFill, LeavesExactlyWhatAPlainFillLeavesAndKeepsItsTableWhileNothingMoves)
{
    // What else the paint sets up before the fill.
    enum class Setup
    {
        none,
        scaled,
        pathClip,
        gradient
    };

    struct Paint
    {
        const char* what;
        juce::Path path;
        juce::Point<int> origin;
        juce::Rectangle<int> clip;
        juce::uint32 colour;
        bool expectCached;
        juce::Rectangle<int> hole = {};
        Setup setup = Setup::none;
    };

    const juce::Rectangle<int> whole (0, 0, 260, 170);
    const auto curve = strokedCurve (0.0f);

    // One fill object through the whole sequence, as a chart node keeps one through its paints.
    const std::vector<Paint> paints = {
        { "first paint builds", curve, { 5, 7 }, whole, 0xFFE0A030, false },
        { "same paint reuses", curve, { 5, 7 }, whole, 0xFFE0A030, true },
        { "another colour reuses", curve, { 5, 7 }, whole, 0x80306090, true },
        { "a gradient reuses", curve, { 5, 7 }, whole, 0xFFFFFFFF, true, {}, Setup::gradient },
        { "moved origin rebuilds", curve, { 6, 7 }, whole, 0x80306090, false },
        { "partial repaint rebuilds", curve, { 6, 7 }, { 40, 10, 90, 60 }, 0xC0FFFFFF, false },
        { "whole again rebuilds", curve, { 6, 7 }, whole, 0xC0FFFFFF, false },
        { "changed path rebuilds", strokedCurve (0.4f), { 6, 7 }, whole, 0xC0FFFFFF, false },
        { "scaled rebuilds", strokedCurve (0.4f), { 6, 7 }, whole, 0xC0FFFFFF, false, {}, Setup::scaled },
        { "scaled again reuses", strokedCurve (0.4f), { 6, 7 }, whole, 0xC0FFFFFF, true, {}, Setup::scaled },
        { "an area", areaUnder (0.0f), { 0, 0 }, whole, 0x643C323C, false },
        { "the area again", areaUnder (0.0f), { 0, 0 }, whole, 0x643C323C, true },
        { "thin lines", thinLines(), { 0, 0 }, whole, 0xFF575757, false },
        { "thin lines again", thinLines(), { 0, 0 }, whole, 0xFF575757, true },
        { "lines clipped at their middle", thinLines(), { 0, 0 }, { 20, 0, 200, 90 }, 0xFF575757, false },
        { "non-zero winding", overlappingSquares (true), { 0, 0 }, whole, 0xFF40C0E0, false },
        { "even-odd winding rebuilds", overlappingSquares (false), { 0, 0 }, whole, 0xFF40C0E0, false },
        // Clips of other shapes: the renderer cuts what it fills, which must not be the kept table, or a
        // later paint without the cut would miss it. The lines reach the bottom row, which a hole also cuts.
        { "a clip with a hole", curve, { 0, 0 }, whole, 0xFFE0A030, false, { 60, 20, 50, 80 } },
        { "the hole again", curve, { 0, 0 }, whole, 0xFFE0A030, false, { 60, 20, 50, 80 } },
        { "no hole", curve, { 0, 0 }, whole, 0xFFE0A030, false },
        { "no hole again", curve, { 0, 0 }, whole, 0xFFE0A030, true },
        { "full-height lines", thinLines (170.0f), { 0, 0 }, whole, 0xFF575757, false },
        { "a hole at the bottom row", thinLines (170.0f), { 0, 0 }, whole, 0xFF575757, false, { 60, 120, 50, 50 } },
        { "a path clip", thinLines (170.0f), { 0, 0 }, whole, 0xFF575757, false, {}, Setup::pathClip },
        { "full-height lines again", thinLines (170.0f), { 0, 0 }, whole, 0xFF575757, true },
    };

    const auto under = qktest::opaqueNoise (260, 170, 11);
    juce::QkCachedPathFill fill;

    for (const auto& p : paints)
    {
        SCOPED_TRACE (p.what);

        const auto paint = [&] (auto&& how)
        {
            auto image = under.createCopy();
            juce::Graphics g (image);
            g.reduceClipRegion (p.clip);
            g.excludeClipRegion (p.hole);
            g.setOrigin (p.origin);
            g.setColour (juce::Colour (p.colour));

            if (p.setup == Setup::scaled)
                g.addTransform (juce::AffineTransform::scale (1.25f));
            else if (p.setup == Setup::pathClip)
                g.reduceClipRegion (overlappingSquares (true));
            else if (p.setup == Setup::gradient)
                g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0.0f, 0.0f, juce::Colour (0x400000FF), 240.0f, 150.0f, false));

            how (g);
            return image;
        };

        const auto expected = paint ([&] (juce::Graphics& g)
                                     { g.fillPath (p.path); });
        const auto cached = paint ([&] (juce::Graphics& g)
                                   { fill.fill (g, p.path); });

        EXPECT_EQ (qktest::countDifferentPixels (cached, expected), 0);
        EXPECT_EQ (fill.lastFillWasCached(), p.expectCached);
    }
}

TEST (CachedPathFill, DrawsNothingForAnEmptyOrHiddenPathAndFallsBackOnOtherRenderers)
{
    const auto under = qktest::opaqueNoise (260, 170, 11);
    juce::QkCachedPathFill fill;

    for (const auto& path : { juce::Path(), []
                              { juce::Path p; p.addRectangle (400.0f, 400.0f, 20.0f, 20.0f); return p; }() })
    {
        auto image = under.createCopy();
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            fill.fill (g, path);
        }
        EXPECT_EQ (qktest::countDifferentPixels (image, under), 0);
    }

    // A vector renderer gets the plain fill: the same output as Graphics::fillPath.
    const auto postScript = [] (auto&& how)
    {
        juce::MemoryOutputStream out;
        {
            juce::LowLevelGraphicsPostScriptRenderer renderer (out, "fill", 260, 170);
            juce::Graphics g (renderer);
            g.setColour (juce::Colours::orange);
            how (g);
        }
        return out.toString();
    };

    const auto curve = strokedCurve (0.0f);
    EXPECT_EQ (postScript ([&] (juce::Graphics& g)
                           { fill.fill (g, curve); }),
               postScript ([&] (juce::Graphics& g)
                           { g.fillPath (curve); }));
    EXPECT_FALSE (fill.lastFillWasCached());
}
