#include "ConicalGradient.h"

#include <cmath>

namespace
{
// Wraps a destination coordinate into 0 .. n - 1. Offsets outside -n .. n wrap as often as needed, so no
// write ever lands outside the pattern image.
int wrapCoordinate (int v, int n) noexcept
{
    v %= n;
    return v < 0 ? v + n : v;
}
} // namespace

void fillConicalGradient (juce::Graphics* g,
                          const juce::ColourGradient& gradient,
                          const float& size,
                          const float& areaSize,
                          const float& offsetX,
                          const float& offsetY,
                          const float& ringThickness)
{
    const int n = juce::roundToInt (size);

    if (g == nullptr || n <= 0 || gradient.getNumColours() < 2)
        return;

    const float h = size * 0.5f;

    juce::Image pattern (juce::Image::ARGB, n, n, true);

    {
        juce::HeapBlock<juce::PixelARGB> table;
        const int numEntries = gradient.createLookupTable (juce::AffineTransform(), table);

        juce::Image::BitmapData pixels (pattern, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < n; ++y)
        {
            for (int x = 0; x < n; ++x)
            {
                const float angle = std::atan2 ((float) y - h, (float) x - h);
                const int index = juce::jlimit (0, numEntries - 1, juce::roundToInt ((angle + 3.1415927f) * 0.15915494f * (float) (numEntries - 1)));

                const int destX = wrapCoordinate ((int) ((float) x + offsetX), n);
                const int destY = wrapCoordinate ((int) ((float) y + offsetY), n);

                // The table holds premultiplied pixels; taking one as a plain colour keeps opaque and black
                // entries as they are and darkens translucent colours once more, which the images rely on.
                pixels.setPixelColour (destX, destY, juce::Colour (table[index].getInARGBMaskOrder()));
            }
        }
    }

    const int origin = juce::roundToInt ((areaSize - size) * 0.5f);
    const float t = ringThickness;

    if (t <= 0.0f || t >= size * 0.5f)
    {
        juce::Path disc;
        disc.addEllipse ((float) origin, (float) origin, (float) n, (float) n);
        g->reduceClipRegion (disc);
        g->drawImageAt (pattern, origin, origin);
        return;
    }

    juce::Image mask (juce::Image::ARGB, n, n, true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::red);
        mg.drawEllipse (t * 0.5f, t * 0.5f, (float) n - t, (float) n - t, t);
    }

    juce::Image ring (juce::Image::ARGB, n, n, true);
    {
        juce::Graphics rg (ring);
        rg.reduceClipRegion (mask, juce::AffineTransform());
        rg.drawImageAt (pattern, 0, 0);
    }

    g->drawImageAt (ring, origin, origin);
}
