#pragma once

namespace juce
{

/** A path fill that keeps the renderer's scanline table between paints.

    For a path that stays put from one paint to the next (a curve of the chart between two settings
    changes, the grid of a display), building the scanline table is most of what a fill costs. fill()
    leaves exactly the pixels g.fillPath (path) leaves, with g's current fill: the table is built just as
    the software renderer builds it, kept with the path, the transform and the clip bounds it was built
    for, and used again while all three are unchanged and the clip covers the whole of it (a repaint of
    one rectangle). Under a clip of another shape, and on any renderer other than JUCE's software
    renderer, it is a plain fill. Message thread only, like the Graphics it draws with. */
class QkCachedPathFill
{
public:
    void fill (Graphics& g, const Path& path);

    /** True when the last fill used the kept table (for tests). */
    bool lastFillWasCached() const noexcept { return reused; }

private:
    using Region = RenderingHelpers::ClipRegions<RenderingHelpers::SoftwareRendererSavedState>::Base;

    /** The kept table, as the renderer's region type, so that it is filled as it is. */
    typename Region::Ptr table;
    Path tablePath;
    AffineTransform tableTransform;
    Rectangle<int> tableClip;
    bool reused = false;
};

} // namespace juce
