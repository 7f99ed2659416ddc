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

#include <juce_graphics/juce_graphics.h>

#include <iostream>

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

    const auto valve = makeValvePicture (carlito);
    const auto pngFile = output.getChildFile ("valve.png");
    pngFile.deleteFile();
    juce::FileOutputStream out (pngFile);

    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (valve, out))
        fail ("cannot write " + pngFile.getFullPathName());

    return 0;
}
