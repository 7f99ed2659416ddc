namespace juce
{

namespace
{
    using SoftwareState = RenderingHelpers::SoftwareRendererSavedState;
    using TableRegion = SoftwareState::EdgeTableRegionType;
    using RectanglesRegion = SoftwareState::RectangleListRegionType;

    /** The software renderer's current state. Its stack is protected; a pointer to the member, taken
        through a derived class, reaches it without touching anything else. */
    struct SoftwareRendererAccess : LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& currentState (LowLevelGraphicsSoftwareRenderer& renderer) noexcept
        {
            return *(renderer.*(&SoftwareRendererAccess::stack));
        }
    };
} // namespace

void QkCachedPathFill::fill (Graphics& g, const Path& path)
{
    reused = false;
    auto& context = g.getInternalContext();

    // Only the plain software renderer: a class derived from it may draw paths its own way.
    if (typeid (context) != typeid (LowLevelGraphicsSoftwareRenderer))
    {
        g.fillPath (path);
        return;
    }

    auto& renderer = static_cast<LowLevelGraphicsSoftwareRenderer&> (context);

    // What Graphics::fillPath and the renderer's fillPath check, in their order.
    if (renderer.isClipEmpty() || path.isEmpty())
        return;

    auto& state = SoftwareRendererAccess::currentState (renderer);
    const auto transform = state.transform.getTransformWith ({});
    const auto clipBounds = state.clip->getClipBounds();

    if (!path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
        return;

    // The renderer cuts the region it fills to the clip, in place. A clip of rectangles that covers the
    // whole table leaves it as it is, so only then is the kept table filled; any other clip gets a table
    // of its own, built as the renderer builds one (the kept one is shrunk, and cutting a shrunk table
    // is no safe ground for the renderer).
    const auto* rectangles = dynamic_cast<const RectanglesRegion*> (state.clip.get());

    if (rectangles == nullptr || !rectangles->clip.containsRectangle (clipBounds))
    {
        state.fillShape (*new TableRegion (clipBounds, path, transform), false);
        return;
    }

    if (table != nullptr && tableTransform == transform && tableClip == clipBounds && tablePath == path)
    {
        reused = true;
    }
    else
    {
        table = *new TableRegion (clipBounds, path, transform);

        // The renderer sizes a table's rows for the path's point count, far more than a curve crosses a
        // row: a kept table is shrunk to the rows it uses, which changes nothing it fills.
        static_cast<TableRegion&> (*table).edgeTable.optimiseTable();
        tablePath = path;
        tableTransform = transform;
        tableClip = clipBounds;
    }

    state.fillShape (table, false);
}

} // namespace juce
