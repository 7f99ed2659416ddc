namespace juce
{
namespace
{
    // The multipliers and shifts of the published Stack Blur algorithm, indexed by radius 0 .. 254: for a
    // radius r the weighted sum over the 2r + 1 samples is divided by (r + 1)^2 as (sum * mul) >> shr, shr
    // being the largest shift that keeps mul = ceil (2^shr / (r + 1)^2) at most 512.
    constexpr uint16 stackBlurMul[255] = {
        512, 512, 456, 512, 328, 456, 335, 512, 405, 328, 271, 456, 388, 335, 292, 512, 454, 405, 364, 328, 298, 271, 496, 456, 420, 388, 360, 335, 312, 292, 273, 512, 482, 454, 428, 405, 383, 364, 345, 328, 312, 298, 284, 271, 259, 496, 475, 456, 437, 420, 404, 388, 374, 360, 347, 335, 323, 312, 302, 292, 282, 273, 265, 512, 497, 482, 468, 454, 441, 428, 417, 405, 394, 383, 373, 364, 354, 345, 337, 328, 320, 312, 305, 298, 291, 284, 278, 271, 265, 259, 507, 496, 485, 475, 465, 456, 446, 437, 428, 420, 412, 404, 396, 388, 381, 374, 367, 360, 354, 347, 341, 335, 329, 323, 318, 312, 307, 302, 297, 292, 287, 282, 278, 273, 269, 265, 261, 512, 505, 497, 489, 482, 475, 468, 461, 454, 447, 441, 435, 428, 422, 417, 411, 405, 399, 394, 389, 383, 378, 373, 368, 364, 359, 354, 350, 345, 341, 337, 332, 328, 324, 320, 316, 312, 309, 305, 301, 298, 294, 291, 287, 284, 281, 278, 274, 271, 268, 265, 262, 259, 257, 507, 501, 496, 491, 485, 480, 475, 470, 465, 460, 456, 451, 446, 442, 437, 433, 428, 424, 420, 416, 412, 408, 404, 400, 396, 392, 388, 385, 381, 377, 374, 370, 367, 363, 360, 357, 354, 350, 347, 344, 341, 338, 335, 332, 329, 326, 323, 320, 318, 315, 312, 310, 307, 304, 302, 299, 297, 294, 292, 289, 287, 285, 282, 280, 278, 275, 273, 271, 269, 267, 265, 263, 261, 259
    };

    constexpr uint8 stackBlurShr[255] = {
        9, 11, 12, 13, 13, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24
    };

    constexpr unsigned int maxStackBlurRadius = 254;

    static_assert (stackBlurShr[maxStackBlurRadius] == 24 && stackBlurMul[maxStackBlurRadius] == 259,
                   "one multiplier and one shift for every radius up to the largest");

    /** One Stack Blur pass over a line of `count` samples, `step` bytes apart, in place. The stack holds the
        2r + 1 samples around the output; samples beyond either end take the end sample's value. */
    void stackBlurLine (uint8* line, int count, int step, unsigned int r, uint8* stack) noexcept
    {
        const unsigned int div = 2 * r + 1;
        const uint32 mul = stackBlurMul[r];
        const int shr = stackBlurShr[r];
        const int last = count - 1;

        uint32 sum = 0, sumIn = 0, sumOut = 0;

        for (unsigned int i = 0; i <= r; ++i)
        {
            stack[i] = line[0];
            sum += line[0] * (i + 1);
            sumOut += line[0];
        }

        for (unsigned int i = 1; i <= r; ++i)
        {
            const auto v = line[jmin ((int) i, last) * step];
            stack[i + r] = v;
            sum += v * (r + 1 - i);
            sumIn += v;
        }

        unsigned int sp = r;
        int xp = jmin ((int) r, last);

        for (int x = 0; x < count; ++x)
        {
            line[x * step] = (uint8) jmin<uint32> (255, (uint32) (((uint64) sum * mul) >> shr));

            sum -= sumOut;

            auto stackStart = sp + div - r;
            if (stackStart >= div)
                stackStart -= div;

            sumOut -= stack[stackStart];

            if (xp < last)
                ++xp;

            stack[stackStart] = line[xp * step];
            sumIn += stack[stackStart];
            sum += sumIn;

            if (++sp >= div)
                sp = 0;

            sumOut += stack[sp];
            sumIn -= stack[sp];
        }
    }
} // namespace

/** Blurs the first byte of every pixel in place; the shadows pass single-channel masks. A radius of 1 blurs
    like 2 (the algorithm's smallest useful stack) and one above 254 like 254 (the end of its tables). */
static void applyStackBlur (Image& image, unsigned int radius)
{
    if (!image.isValid())
        return;

    const auto r = jlimit (2u, maxStackBlurRadius, radius);
    uint8 stack[2 * maxStackBlurRadius + 1];

    Image::BitmapData data (image, Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
        stackBlurLine (data.getLinePointer (y), data.width, data.pixelStride, r, stack);

    for (int x = 0; x < data.width; ++x)
        stackBlurLine (data.getPixelPointer (x, 0), data.height, data.lineStride, r, stack);
}

namespace
{
    Rectangle<int> grownBy (Rectangle<int> r, int m) noexcept
    {
        return { r.getX() - m, r.getY() - m, jmax (0, r.getWidth() + 2 * m), jmax (0, r.getHeight() + 2 * m) };
    }

    bool isLargeEnoughForAMask (Rectangle<int> area) noexcept
    {
        return area.getWidth() > 2 && area.getHeight() > 2;
    }

    /** Paints the colour through the mask at the given place, with the context's colour left set to it.

        JUCE's own way (drawing the mask with its fill-alpha flag) turns the mask into a clip region, whose
        edge table is copied over and over once a blurred line holds more than 32 alpha changes: an outer
        shadow of radius 10 took 1.6 ms that way. The colour is premultiplied into an image of the mask's size
        instead, which paints the same pixels in a single blend. */
    void paintColourThroughMask (Graphics& g, const Image& mask, Point<int> at, Colour colour)
    {
        Image tinted (Image::ARGB, mask.getWidth(), mask.getHeight(), false);
        const Image::BitmapData alpha (mask, Image::BitmapData::readOnly);
        Image::BitmapData out (tinted, Image::BitmapData::writeOnly);
        const auto premultiplied = colour.getPixelARGB();

        for (int y = 0; y < alpha.height; ++y)
        {
            auto* a = alpha.getLinePointer (y);
            auto* d = reinterpret_cast<PixelARGB*> (out.getLinePointer (y));

            for (int x = 0; x < alpha.width; ++x)
            {
                auto p = premultiplied;
                p.multiplyAlpha (a[x * alpha.pixelStride]);
                d[x] = p;
            }
        }

        // The tinted image carries the colour's alpha: drawn at the context's opacity as well, a translucent
        // shadow would show at its alpha squared (0x96 as 0x58).
        g.setColour (colour.withAlpha ((uint8) 0xFF));
        g.drawImageAt (tinted, at.x, at.y);
        g.setColour (colour);
    }
} // namespace

void FigmaShadow::drawOuterShadowForPath (Graphics& g, const Path& path) const
{
    const auto margin = radius + spread + 1;
    const auto shapeBounds = path.getBounds().getSmallestIntegerContainer();

    // Only the part that can reach the clip is rendered: a small repaint blurs a small mask.
    const auto area = grownBy (shapeBounds + offset, margin).getIntersection (grownBy (g.getClipBounds(), margin));

    if (!isLargeEnoughForAMask (area))
        return;

    Image mask (Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        Graphics mg (mask);
        mg.setColour (Colours::white);

        const auto toMask = AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()));
        mg.fillPath (path, toMask);

        if (spread > 0)
            mg.strokePath (path, PathStrokeType ((float) (2 * spread)), toMask);
    }

    if (radius > 0)
        applyStackBlur (mask, (unsigned int) radius);

    paintColourThroughMask (g, mask, area.getPosition(), colour);
}

void FigmaShadow::drawInnerShadowForPath (Graphics& g, const Path& path) const
{
    const auto margin = radius + spread + 1;
    const auto shapeBounds = path.getBounds().getSmallestIntegerContainer();

    const auto area = grownBy (shapeBounds, margin)
                          .getUnion (grownBy (shapeBounds + offset, margin))
                          .getIntersection (grownBy (g.getClipBounds(), margin));

    if (!isLargeEnoughForAMask (area))
        return;

    Image mask (Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        Graphics mg (mask);
        mg.setColour (Colours::white);

        const auto toMask = AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()));

        // Lit everywhere except inside the moved shape: the even-odd rule punches the shape out of the
        // mask's rectangle.
        Path outside;
        outside.addPath (path, toMask);
        outside.addRectangle (0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight());
        outside.setUsingNonZeroWinding (false);
        mg.fillPath (outside);

        // The lit edge moves in from a spread of 2; a spread of 1 only widens the margin, as the existing
        // designs expect.
        if (spread >= 2)
            mg.strokePath (path, PathStrokeType ((float) (2 * spread)), toMask);
    }

    if (radius > 0)
        applyStackBlur (mask, (unsigned int) radius);

    Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);
    paintColourThroughMask (g, mask, area.getPosition(), colour);
}
} // namespace juce
