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
    auto* renderer = dynamic_cast<LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // What Graphics::fillPath and the renderer's fillPath check, in their order.
    if (renderer->isClipEmpty() || path.isEmpty())
        return;

    auto& state = SoftwareRendererAccess::currentState (*renderer);
    const auto transform = state.transform.getTransformWith ({});
    const auto clipBounds = state.clip->getClipBounds();

    if (!path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
        return;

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

    auto& kept = static_cast<TableRegion&> (*table);

    // The renderer clips the region it fills in place. A clip of rectangles that covers the whole table
    // leaves it as it is, so the kept table is filled directly; any other clip gets a copy to cut.
    const auto* rectangles = dynamic_cast<const RectanglesRegion*> (state.clip.get());

    if (rectangles != nullptr && rectangles->clip.containsRectangle (kept.edgeTable.getMaximumBounds()))
        state.fillShape (table, false);
    else
        state.fillShape (*new TableRegion (kept.edgeTable), false);
}

void QkCachedPathFill::forget()
{
    table.reset();
    tablePath.clear();
    reused = false;
}

} // namespace juce
