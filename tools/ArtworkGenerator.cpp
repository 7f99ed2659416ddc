// Build tool: draws the panel artwork that the plug-in embeds, from the fonts under resources/fonts only.
// Its output is committed under resources/artwork; run it again (target qk_artwork) only to change the art.
// Everything is derived from fixed numbers and a fixed-seed generator, so a second run writes the same bytes.
//
// usage: qk_artwork_generator <fonts folder> <output folder>
//
// Writes:
//   quorvikLogo.path     the maker's wordmark, JUCE's serialised path form, non-zero winding
//   tape_imitation.path  the ragged outline of a strip of tape, bounds 108.5 x 41 from the origin
//   valve.png            217 x 82, 8-bit RGB: "VALVE" lettered by hand in black on yellow
//   menuBar*.path        the menu bar's seven own icons, filled silhouettes for the non-zero winding rule

#include <juce_graphics/juce_graphics.h>

#include <iostream>
#include <vector>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "artwork: " << message << std::endl;
    std::exit (1);
}

juce::Font loadFont (const juce::File& file)
{
    juce::MemoryBlock data;

    if (!file.loadFileAsData (data))
        fail ("cannot read " + file.getFullPathName());

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

    if (typeface == nullptr)
        fail ("not a font: " + file.getFullPathName());

    return juce::Font (typeface);
}

void writePath (const juce::Path& path, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (!out.openedOk())
        fail ("cannot write " + file.getFullPathName());

    path.writePathToStream (out);
}

/** Maps the path's bounds (control points included) exactly onto (0, 0, width, height). */
void stretchOnto (juce::Path& path, float width, float height)
{
    const auto b = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                             .scaled (width / b.getWidth(), height / b.getHeight()));
}

/** The maker's name in bold capitals, letter-spaced a little and stretched to a 4.53 : 1 mark. */
juce::Path makeWordmark (const juce::Font& bold)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (bold.withHeight (100.0f).withExtraKerningFactor (0.05f), "QUORVIK", 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    path.setUsingNonZeroWinding (true);
    stretchOnto (path, 104.24f, 23.02f);
    return path;
}

/** A strip torn off a roll: gently waving long edges, zig-zag torn ends. */
juce::Path makeTapeOutline()
{
    juce::Random random (0x7a9e);
    auto jitter = [&random] (float amount)
    { return (random.nextFloat() - 0.5f) * 2.0f * amount; };

    juce::Path p;
    p.startNewSubPath (3.0f, 2.0f);

    // Top edge, left to right.
    p.cubicTo (30.0f, 0.5f + jitter (0.5f), 55.0f, 2.5f + jitter (0.5f), 80.0f, 1.0f);
    p.cubicTo (90.0f, 0.5f, 98.0f, 1.5f, 105.0f, 0.5f);

    // Right end, torn: short straight tears between little curls.
    p.lineTo (108.5f, 5.5f + jitter (1.0f));
    p.cubicTo (106.5f, 8.0f, 105.0f, 10.0f, 104.5f, 13.0f);
    p.lineTo (107.5f, 18.5f + jitter (1.0f));
    p.cubicTo (106.5f, 21.0f, 105.5f, 23.5f, 105.0f, 26.0f);
    p.lineTo (108.0f, 32.5f + jitter (1.0f));
    p.cubicTo (107.0f, 35.0f, 106.5f, 37.5f, 106.0f, 40.0f);

    // Bottom edge, right to left.
    p.cubicTo (80.0f, 41.0f, 60.0f, 39.0f + jitter (0.5f), 40.0f, 40.5f);
    p.cubicTo (25.0f, 41.0f + jitter (0.3f), 12.0f, 39.5f, 2.0f, 40.5f);

    // Left end, torn, bottom to top.
    p.lineTo (0.0f, 35.0f + jitter (1.0f));
    p.cubicTo (1.5f, 32.0f, 2.5f, 30.0f, 2.5f, 28.0f);
    p.lineTo (0.5f, 21.0f + jitter (1.0f));
    p.cubicTo (1.5f, 18.0f, 3.0f, 16.0f, 3.0f, 14.0f);
    p.lineTo (0.0f, 8.0f + jitter (1.0f));
    p.cubicTo (1.0f, 6.0f, 2.5f, 4.0f, 3.0f, 2.0f);
    p.closeSubPath();

    p.setUsingNonZeroWinding (true);
    stretchOnto (p, 108.5f, 41.0f);
    return p;
}

/** "VALVE" in black marker on yellow tape: each letter nudged and turned a little, its edge slightly
    uneven, on a faintly mottled ground. */
juce::Image makeValvePicture (const juce::Font& bold)
{
    constexpr int width = 217, height = 82;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Random random (0x5a1e);

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int shade = random.nextInt (13) - 6;
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) juce::jlimit (0, 255, 246 + shade), (juce::uint8) juce::jlimit (0, 255, 200 + shade), (juce::uint8) juce::jlimit (0, 255, 36 + shade / 2)));
            }
    }

    juce::Graphics g (image);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (bold.withHeight (72.0f).withExtraKerningFactor (0.04f), "VALVE", 0.0f, 0.0f);

    juce::Path word;
    glyphs.createPath (word);
    const auto wordBounds = word.getBounds();
    const auto target = juce::Rectangle<float> (14.0f, 11.0f, 189.0f, 60.0f);
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (wordBounds, target);

    const float turns[] = { -0.07f, 0.05f, -0.03f, 0.08f, -0.05f };
    const float dy[] = { 2.0f, -2.5f, 1.0f, -1.0f, 2.5f };
    const float dx[] = { 1.5f, 0.0f, -1.0f, 0.5f, -1.5f };
    const float grow[] = { 1.02f, 0.97f, 1.04f, 0.98f, 1.01f };

    for (int i = 0; i < glyphs.getNumGlyphs() && i < 5; ++i)
    {
        juce::Path letter;
        glyphs.getGlyph (i).createPath (letter);
        letter.applyTransform (fit);

        const auto centre = letter.getBounds().getCentre();
        letter.applyTransform (juce::AffineTransform::scale (grow[i], grow[i], centre.x, centre.y)
                                   .rotated (turns[i], centre.x, centre.y)
                                   .translated (dx[i], dy[i]));

        // Ink: the letter, then a second, slightly shifted thin pass that makes the edge uneven.
        g.setColour (juce::Colour (0xFF141210));
        g.fillPath (letter);
        g.strokePath (letter, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colour (0xC0141210));
        g.strokePath (letter,
                      juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (random.nextFloat() - 0.5f, random.nextFloat() - 0.5f));
    }

    return image;
}

//==============================================================================
// The menu bar's icons. The menu bar fills them with the non-zero winding rule, so every icon is built from
// closed polygons: outlines that are filled run clockwise on screen, holes run the other way. Curves,
// strokes and letters are drawn with JUCE and flattened finely enough for any size the bar shows.

using Polygon = std::vector<juce::Point<float>>;

/** Twice the signed area; positive for a polygon running clockwise on screen (y down). */
float signedArea (const Polygon& polygon)
{
    float area = 0.0f;

    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }

    return area;
}

/** The closed outlines of a path, flattened. */
std::vector<Polygon> outlinesOf (const juce::Path& path)
{
    std::vector<Polygon> outlines;
    juce::PathFlatteningIterator it (path, {}, 0.02f);

    while (it.next())
    {
        if (outlines.empty() || it.subPathIndex == 0)
            outlines.push_back ({ { it.x1, it.y1 } });

        outlines.back().push_back ({ it.x2, it.y2 });

        if (it.closesSubPath)
            outlines.emplace_back();
    }

    std::vector<Polygon> closed;

    for (auto& p : outlines)
    {
        if (p.size() > 1 && p.front() == p.back())
            p.pop_back();

        if (p.size() >= 3)
            closed.push_back (std::move (p));
    }

    return closed;
}

/** An icon under construction: filled outlines and holes, each kept running the right way round. */
struct Icon
{
    std::vector<Polygon> polygons;

    void add (Polygon polygon, bool hole)
    {
        if ((signedArea (polygon) < 0.0f) != hole)
            std::reverse (polygon.begin(), polygon.end());

        polygons.push_back (std::move (polygon));
    }

    /** A closed shape that is filled as a whole (a stroke of an open line, a circle). */
    void fill (const juce::Path& shape)
    {
        for (auto& p : outlinesOf (shape))
            add (std::move (p), false);
    }

    /** A ring: the stroke of a closed outline, whose larger loop is filled and whose smaller is a hole. */
    void ring (const juce::Path& outline, float thickness)
    {
        juce::Path stroke;
        juce::PathStrokeType (thickness, juce::PathStrokeType::mitered).createStrokedPath (stroke, outline, {}, 20.0f);
        auto loops = outlinesOf (stroke);
        std::sort (loops.begin(), loops.end(), [] (const Polygon& a, const Polygon& b)
                   { return std::abs (signedArea (a)) > std::abs (signedArea (b)); });

        for (size_t i = 0; i < loops.size(); ++i)
            add (std::move (loops[i]), i > 0);
    }

    /** Letters, centred on a point with the given cap height: their outer loops are filled, their counters
        (loops inside another loop of the same letter) are holes. */
    void letters (const juce::Font& font, const juce::String& text, juce::Point<float> centre, float capHeight)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font.withHeight (100.0f), text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        const auto b = path.getBounds();
        const auto k = capHeight / b.getHeight();
        path.applyTransform (juce::AffineTransform::translation (-b.getCentreX(), -b.getCentreY()).scaled (k).translated (centre));

        const auto loops = outlinesOf (path);

        for (size_t i = 0; i < loops.size(); ++i)
        {
            int enclosing = 0;

            for (size_t j = 0; j < loops.size(); ++j)
                if (j != i && contains (loops[j], loops[i].front()))
                    ++enclosing;

            add (loops[i], enclosing % 2 == 1);
        }
    }

    static bool contains (const Polygon& polygon, juce::Point<float> p)
    {
        bool inside = false;

        for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        {
            const auto& a = polygon[i];
            const auto& b = polygon[j];

            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }

        return inside;
    }

    juce::Path toPath() const
    {
        juce::Path path;

        for (const auto& polygon : polygons)
        {
            path.startNewSubPath (polygon.front());

            for (size_t i = 1; i < polygon.size(); ++i)
                path.lineTo (polygon[i]);

            path.closeSubPath();
        }

        path.setUsingNonZeroWinding (true);
        return path;
    }
};

Polygon rectangle (float x, float y, float w, float h)
{
    return { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
}

juce::Path roundedRectangle (float x, float y, float w, float h, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    return p;
}

/** Double view: a rounded panel split by one bar into two stacked panels, 100 x 70. */
juce::Path makeDoubleViewIcon()
{
    Icon icon;
    const float t = 9.0f;
    icon.ring (roundedRectangle (t / 2, t / 2, 100.0f - t, 70.0f - t, 10.0f), t);
    icon.add (rectangle (t / 2, 35.0f - t / 2, 100.0f - t, t), false);
    return icon.toPath();
}

/** Analyser settings: a gear wheel with eight teeth and a round hole, 100 x 100. */
juce::Path makeGearIcon()
{
    const juce::Point<float> centre{ 50.0f, 50.0f };
    const float outer = 50.0f, root = 38.0f, hole = 17.0f;
    const int teeth = 8;
    Polygon wheel;

    for (int i = 0; i < teeth; ++i)
    {
        // Each tooth: a flank up from the root circle, a flat top, a flank down; tops narrower than gaps.
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) teeth;
        const float step = juce::MathConstants<float>::twoPi / (float) teeth;
        const float offsets[][2] = { { -0.30f, root }, { -0.19f, outer }, { 0.19f, outer }, { 0.30f, root } };

        for (auto& o : offsets)
            wheel.push_back (centre.getPointOnCircumference (o[1], a + o[0] * step));

        for (int k = 1; k < 6; ++k) // the root circle between two teeth
            wheel.push_back (centre.getPointOnCircumference (root, a + (0.30f + 0.4f * (float) k / 6.0f) * step));
    }

    Icon icon;
    icon.add (wheel, false);

    juce::Path circle;
    circle.addEllipse (centre.x - hole, centre.y - hole, 2 * hole, 2 * hole);
    icon.add (outlinesOf (circle).front(), true);

    return icon.toPath();
}

/** Analyser: a rounded frame holding seven bars of different heights on one baseline, 100 x 70. */
juce::Path makeAnalyserIcon()
{
    Icon icon;
    const float t = 7.0f;
    icon.ring (roundedRectangle (t / 2, t / 2, 100.0f - t, 70.0f - t, 9.0f), t);

    const float heights[] = { 18.0f, 34.0f, 46.0f, 28.0f, 40.0f, 22.0f, 12.0f };
    const float baseline = 70.0f - t - 6.0f, left = t + 7.0f, pitch = (100.0f - 2.0f * left) / 7.0f;

    for (int i = 0; i < 7; ++i)
        icon.add (rectangle (left + pitch * (float) i + 1.5f, baseline - heights[i], pitch - 3.0f, heights[i]), false);

    return icon.toPath();
}

/** A channel button: a capital letter inside a rounded square outline, 100 x 100. */
juce::Path makeChannelIcon (const juce::Font& bold, const juce::String& letter)
{
    Icon icon;
    const float t = 8.0f;
    icon.ring (roundedRectangle (t / 2, t / 2, 100.0f - t, 100.0f - t, 16.0f), t);
    icon.letters (bold, letter, { 50.0f, 50.0f }, 54.0f);
    return icon.toPath();
}

/** Link: a chain link, two rounded half-links joined by a short bar, 110 x 50. */
juce::Path makeLinkIcon()
{
    Icon icon;
    const float t = 9.0f, r = 25.0f - t / 2;
    const juce::PathStrokeType stroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (int side = 0; side < 2; ++side)
    {
        // A half-link: an arc round its outer end with straight arms reaching towards the middle.
        const float cx = side == 0 ? 25.0f : 85.0f;
        const float sign = side == 0 ? 1.0f : -1.0f;
        juce::Path half;
        half.startNewSubPath (cx + sign * 20.0f, 25.0f - r);
        half.lineTo (cx, 25.0f - r);
        half.addCentredArc (cx, 25.0f, r, r, 0.0f, 0.0f, -sign * juce::MathConstants<float>::pi);
        half.lineTo (cx + sign * 20.0f, 25.0f + r);

        juce::Path stroked;
        stroke.createStrokedPath (stroked, half, {}, 20.0f);
        icon.fill (stroked);
    }

    juce::Path bar;
    bar.startNewSubPath (37.0f, 25.0f);
    bar.lineTo (73.0f, 25.0f);
    juce::Path stroked;
    stroke.createStrokedPath (stroked, bar, {}, 20.0f);
    icon.fill (stroked);
    return icon.toPath();
}

/** Audition: a capital S between two pairs of curved sound-wave arcs, 170 x 100. */
juce::Path makeAuditionIcon (const juce::Font& bold)
{
    Icon icon;
    icon.letters (bold, "S", { 85.0f, 50.0f }, 64.0f);

    const juce::PathStrokeType stroke (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float radii[] = { 26.0f, 40.0f };
    const float spans[] = { 0.75f, 0.62f };

    for (int side = 0; side < 2; ++side)
    {
        // Arcs round a point inside the letter, opening away from it.
        const float cx = side == 0 ? 85.0f - 10.0f : 85.0f + 10.0f;
        const float mid = side == 0 ? -juce::MathConstants<float>::halfPi : juce::MathConstants<float>::halfPi;

        for (int k = 0; k < 2; ++k)
        {
            juce::Path arc;
            arc.addCentredArc (cx, 50.0f, radii[k], radii[k], 0.0f, mid - spans[k], mid + spans[k], true);
            juce::Path stroked;
            stroke.createStrokedPath (stroked, arc, {}, 20.0f);
            icon.fill (stroked);
        }
    }

    return icon.toPath();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
        fail ("usage: qk_artwork_generator <fonts folder> <output folder>");

    const juce::File fonts (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    output.createDirectory();

    const auto lato = loadFont (fonts.getChildFile ("Lato-Bold.ttf"));
    const auto carlito = loadFont (fonts.getChildFile ("Carlito-Bold.ttf"));

    writePath (makeWordmark (lato), output.getChildFile ("quorvikLogo.path"));
    writePath (makeTapeOutline(), output.getChildFile ("tape_imitation.path"));

    writePath (makeDoubleViewIcon(), output.getChildFile ("menuBarDoubleView.path"));
    writePath (makeGearIcon(), output.getChildFile ("menuBarAnalyserSettings.path"));
    writePath (makeAnalyserIcon(), output.getChildFile ("menuBarAnalyser.path"));
    writePath (makeChannelIcon (lato, "L"), output.getChildFile ("menuBarLeftChannel.path"));
    writePath (makeChannelIcon (lato, "R"), output.getChildFile ("menuBarRightChannel.path"));
    writePath (makeLinkIcon(), output.getChildFile ("menuBarLink.path"));
    writePath (makeAuditionIcon (lato), output.getChildFile ("menuBarAudition.path"));

    const auto valve = makeValvePicture (carlito);
    const auto pngFile = output.getChildFile ("valve.png");
    pngFile.deleteFile();
    juce::FileOutputStream out (pngFile);

    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (valve, out))
        fail ("cannot write " + pngFile.getFullPathName());

    return 0;
}
