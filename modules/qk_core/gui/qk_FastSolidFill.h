#pragma once

namespace juce
{

/** Solid-colour fills on JUCE's software renderer that leave exactly the pixels its own fills leave, at a
    fraction of the cost on 32-bit pixels.

    The renderer blends a run of pixels one at a time; these fills hand the same scanline table (built,
    clipped and walked as the renderer does) to a filler that blends whole runs four pixels at a time
    with the renderer's own integer arithmetic. Anything else (another renderer, a gradient or image fill,
    pixels of another format) is drawn by the renderer itself. Message thread only, like the Graphics
    they draw with. */
struct QkFastSolidFill
{
    using SoftwareState = RenderingHelpers::SoftwareRendererSavedState;
    using Region = RenderingHelpers::ClipRegions<SoftwareState>::Base;

    /** As g.fillPath (path). */
    static void fillPath (Graphics& g, const Path& path);

    /** As g.strokePath (path, type). */
    static void strokePath (Graphics& g, const Path& path, const PathStrokeType& type);

    /** As g.fillRect (area). */
    static void fillRect (Graphics& g, Rectangle<int> area);

    /** The renderer's current state, or null when g draws with another renderer. */
    static SoftwareState* softwareState (Graphics& g) noexcept;

    /** As the state's fillShape (shape, false): clips the shape to the state's clip (in place, as the
        renderer does) and fills it with the current fill. */
    static void fillShape (SoftwareState& state, typename Region::Ptr shape);

    /** Blends a run of premultiplied 32-bit pixels with one premultiplied colour, as PixelARGB::blend does
        for each. */
    static void blendRun (PixelARGB* dest, PixelARGB colour, int width) noexcept;
};

} // namespace juce
