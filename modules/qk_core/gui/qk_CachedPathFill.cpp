namespace juce
{

void QkCachedPathFill::fill (Graphics& g, const Path& path)
{
    reused = false;
    using TableRegion = QkFastSolidFill::SoftwareState::EdgeTableRegionType;
    using RectanglesRegion = QkFastSolidFill::SoftwareState::RectangleListRegionType;

    // Only the plain software renderer: a class derived from it may draw paths its own way.
    auto* software = QkFastSolidFill::softwareState (g);

    if (software == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // What Graphics::fillPath and the renderer's fillPath check, in their order.
    if (g.getInternalContext().isClipEmpty() || path.isEmpty())
        return;

    auto& state = *software;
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
        QkFastSolidFill::fillShape (state, *new TableRegion (clipBounds, path, transform));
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

    QkFastSolidFill::fillShape (state, table);
}

} // namespace juce
