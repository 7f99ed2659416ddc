namespace juce
{

namespace
{
    using SoftwareState = RenderingHelpers::SoftwareRendererSavedState;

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
        table = std::make_unique<EdgeTable> (clipBounds, path, transform);
        tablePath = path;
        tableTransform = transform;
        tableClip = clipBounds;
    }

    state.fillShape (*new SoftwareState::EdgeTableRegionType (*table), false);
}

void QkCachedPathFill::forget()
{
    table.reset();
    tablePath.clear();
    reused = false;
}

} // namespace juce
