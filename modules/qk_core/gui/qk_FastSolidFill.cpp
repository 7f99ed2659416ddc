#if JUCE_USE_SSE_INTRINSICS || defined(__SSE2__)
#include <emmintrin.h>
#define QK_FAST_FILL_SSE2 1
#else
#define QK_FAST_FILL_SSE2 0
#endif

namespace juce
{

namespace
{
    using SoftwareState = QkFastSolidFill::SoftwareState;
    using TableRegion = SoftwareState::EdgeTableRegionType;
    using RectanglesRegion = SoftwareState::RectangleListRegionType;

    struct SoftwareRendererAccess : LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& currentState (LowLevelGraphicsSoftwareRenderer& renderer) noexcept
        {
            return *(renderer.*(&SoftwareRendererAccess::stack));
        }
    };

    // PixelARGB is packed (alignment 1): its 32-bit value is read and written through memcpy, since a uint32
    // pointer to a pixel would claim an alignment the type does not promise. The compiler makes the same plain
    // (and, in loops, vector) loads and stores of it.
    constexpr int pixelSize = (int) sizeof (PixelARGB);
    static_assert (pixelSize == sizeof (uint32));

    forcedinline uint32 loadPixel (const char* pixel) noexcept
    {
        uint32 value;
        std::memcpy (&value, pixel, sizeof (value));
        return value;
    }

    forcedinline void storePixel (char* pixel, uint32 value) noexcept { std::memcpy (pixel, &value, sizeof (value)); }

    /** Sets a run of 32-bit pixels to one colour. */
    forcedinline void fillRun (PixelARGB* dest, PixelARGB colour, int width) noexcept
    {
        const auto source = colour.getNativeARGB();
        auto* pixels = reinterpret_cast<char*> (dest);

        for (int i = 0; i < width; ++i)
            storePixel (pixels + pixelSize * i, source);
    }

    /** The renderer's solid filler for 32-bit pixels with a stride of one pixel (RenderingHelpers::
        EdgeTableFillers::SolidColour<PixelARGB, false>), its runs blended by blendRun. */
    struct RunFiller
    {
        RunFiller (const Image::BitmapData& image, PixelARGB colour)
            : destData (image), sourceColour (colour) {}

        forcedinline void setEdgeTableYPos (int y) noexcept { linePixels = (PixelARGB*) destData.getLinePointer (y); }

        forcedinline void handleEdgeTablePixel (int x, int alphaLevel) const noexcept { linePixels[x].blend (sourceColour, (uint32) alphaLevel); }

        forcedinline void handleEdgeTablePixelFull (int x) const noexcept { linePixels[x].blend (sourceColour); }

        forcedinline void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
        {
            auto p = sourceColour;
            p.multiplyAlpha (alphaLevel);
            line (linePixels + x, p, width);
        }

        forcedinline void handleEdgeTableLineFull (int x, int width) const noexcept { line (linePixels + x, sourceColour, width); }

        void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel) noexcept
        {
            auto p = sourceColour;
            p.multiplyAlpha (alphaLevel);
            setEdgeTableYPos (y);
            auto* dest = linePixels + x;

            while (--height >= 0)
            {
                line (dest, p, width);
                dest = addBytesToPointer (dest, destData.lineStride);
            }
        }

        void handleEdgeTableRectangleFull (int x, int y, int width, int height) noexcept { handleEdgeTableRectangle (x, y, width, height, 255); }

    private:
        static forcedinline void line (PixelARGB* dest, PixelARGB colour, int width) noexcept
        {
            // The renderer's loops run at least once.
            width = jmax (1, width);

            if (colour.getAlpha() >= 0xff)
                fillRun (dest, colour, width);
            else
                QkFastSolidFill::blendRun (dest, colour, width);
        }

        const Image::BitmapData& destData;
        PixelARGB* linePixels = nullptr;
        PixelARGB sourceColour;
    };

    /** True when the pixels are ones RunFiller fills. */
    bool isRunFillable (const Image::BitmapData& data) noexcept
    {
        return data.pixelFormat == Image::ARGB && data.pixelStride == (int) sizeof (PixelARGB);
    }
} // namespace

void QkFastSolidFill::blendRun (PixelARGB* dest, PixelARGB colour, int width) noexcept
{
    // PixelARGB::blend: each of the four components, taken in pairs of 16-bit lanes, becomes
    // min (source + ((dest * (256 - source alpha)) >> 8), 255). Every product fits in 16 bits.
    const auto source = colour.getNativeARGB();
    const auto sourceEven = source & 0x00ff00ffu;
    const auto sourceOdd = (source >> 8) & 0x00ff00ffu;
    const auto alpha = 0x100u - (source >> 24);
    auto* pixels = reinterpret_cast<char*> (dest);
    int i = 0;

#if QK_FAST_FILL_SSE2
    const auto evenV = _mm_set1_epi32 ((int) sourceEven);
    const auto oddV = _mm_set1_epi32 ((int) sourceOdd);
    const auto alphaV = _mm_set1_epi16 ((short) alpha);
    const auto lowBytes = _mm_set1_epi16 (0x00ff);

    for (; i + 4 <= width; i += 4)
    {
        auto* p = reinterpret_cast<__m128i_u*> (pixels + pixelSize * i);
        const auto d = _mm_loadu_si128 (p);
        const auto even = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_and_si128 (d, lowBytes), alphaV), 8);
        const auto odd = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_srli_epi16 (d, 8), alphaV), 8);
        const auto e = _mm_min_epi16 (_mm_add_epi16 (even, evenV), lowBytes);
        const auto o = _mm_min_epi16 (_mm_add_epi16 (odd, oddV), lowBytes);
        _mm_storeu_si128 (p, _mm_or_si128 (e, _mm_slli_epi16 (o, 8)));
    }
#endif

    for (; i < width; ++i)
    {
        const auto d = loadPixel (pixels + pixelSize * i);
        const auto even = sourceEven + (((d & 0x00ff00ffu) * alpha) >> 8 & 0x00ff00ffu);
        const auto odd = sourceOdd + ((((d >> 8) & 0x00ff00ffu) * alpha) >> 8 & 0x00ff00ffu);
        storePixel (pixels + pixelSize * i,
                    ((even | (0x01000100u - ((even >> 8) & 0x00ff00ffu))) & 0x00ff00ffu)
                        | (((odd | (0x01000100u - ((odd >> 8) & 0x00ff00ffu))) & 0x00ff00ffu) << 8));
    }
}

QkFastSolidFill::SoftwareState* QkFastSolidFill::softwareState (Graphics& g) noexcept
{
    auto& context = g.getInternalContext();

    // Only the plain software renderer: a class derived from it may draw its own way.
    if (typeid (context) != typeid (LowLevelGraphicsSoftwareRenderer))
        return nullptr;

    return &SoftwareRendererAccess::currentState (static_cast<LowLevelGraphicsSoftwareRenderer&> (context));
}

void QkFastSolidFill::fillShape (SoftwareState& state, typename Region::Ptr shape)
{
    if (!state.fillType.isColour())
    {
        state.fillShape (shape, false);
        return;
    }

    jassert (state.clip != nullptr);
    shape = state.clip->applyClipTo (shape);

    if (shape == nullptr)
        return;

    const auto colour = state.fillType.colour.getPixelARGB();
    Image::BitmapData destData (state.image, Image::BitmapData::readWrite);

    if (isRunFillable (destData))
    {
        RunFiller filler (destData, colour);

        if (auto* table = dynamic_cast<TableRegion*> (shape.get()))
        {
            table->edgeTable.iterate (filler);
            return;
        }

        if (auto* rectangles = dynamic_cast<RectanglesRegion*> (shape.get()))
        {
            rectangles->iterate (filler);
            return;
        }
    }

    shape->fillAllWithColour (state, colour, false);
}

void QkFastSolidFill::fillPath (Graphics& g, const Path& path)
{
    auto* state = softwareState (g);

    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // What Graphics::fillPath and the renderer's fillPath check, in their order.
    if (g.getInternalContext().isClipEmpty() || path.isEmpty() || state->clip == nullptr)
        return;

    const auto transform = state->transform.getTransformWith ({});
    const auto clipBounds = state->clip->getClipBounds();

    if (path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
        fillShape (*state, *new TableRegion (clipBounds, path, transform));
}

void QkFastSolidFill::strokePath (Graphics& g, const Path& path, const PathStrokeType& type)
{
    Path stroke;
    type.createStrokedPath (stroke, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillPath (g, stroke);
}

void QkFastSolidFill::fillRect (Graphics& g, Rectangle<int> area)
{
    auto* state = softwareState (g);

    // Only a translation maps whole pixels to whole pixels as the renderer's rectangle fill does.
    if (state == nullptr || state->clip == nullptr || !state->transform.isOnlyTranslated || !state->fillType.isColour())
    {
        g.fillRect (area);
        return;
    }

    const auto* rectangles = dynamic_cast<const RectanglesRegion*> (state->clip.get());
    Image::BitmapData destData (state->image, Image::BitmapData::readWrite);

    if (rectangles == nullptr || !isRunFillable (destData))
    {
        g.fillRect (area);
        return;
    }

    // The renderer's fill of a rectangle under a clip of rectangles: each piece as one rectangle.
    const auto target = state->transform.translated (area);
    RunFiller filler (destData, state->fillType.colour.getPixelARGB());

    for (const auto& r : rectangles->clip)
    {
        const auto piece = r.getIntersection (target);

        if (!piece.isEmpty())
            filler.handleEdgeTableRectangleFull (piece.getX(), piece.getY(), piece.getWidth(), piece.getHeight());
    }
}

} // namespace juce
