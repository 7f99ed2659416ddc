#pragma once

namespace juce
{

/** Stands in for a component while it is animated: a picture of it, taken once, that moves instead of it so
    that the component itself is neither laid out nor repainted on every frame. It ignores the mouse and does
    not exist for accessibility. Its destructor shows the component again when the proxy was showing.
    Message thread only. */
class QkProxyComponent : public Component
{
public:
    explicit QkProxyComponent (Component& componentToStandFor);
    ~QkProxyComponent() override;

    void paint (Graphics& g) override;

private:
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

    // Safe pointers: the owner is meant to keep both alive longer than the proxy, but a component deleted
    // early must not turn the proxy's destructor into a write to freed memory.
    SafePointer<Component> component;
    SafePointer<Component> parentAtCreation;
    Image snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkProxyComponent)
};

/** Moves components to new bounds and fades them to a new opacity, stepping once per display refresh of
    the window they are on, along an ease set by a start and an end speed. A change message goes out when a
    task starts and each time one ends. Message thread only.

    The frame clock is a VBlankAttachment on the top-level component of the first component that started a
    run, so deleting an animated component never leaves the clock on a deleted component. The clock is never
    emptied inside its own callback: once a frame finds no task left, it is let go just after that frame. */
class QkVBlankComponentAnimator : public ChangeBroadcaster,
                                  private ComponentListener,
                                  private AsyncUpdater
{
public:
    /** The animation of one component. */
    class AnimationTask
    {
    public:
        explicit AnimationTask (Component* c);
        ~AnimationTask();

        /** Puts the component at its destination bounds and opacity; with a proxy, it is shown when its
            destination opacity is above 0 and hidden otherwise. */
        void moveToFinalDestination();

        int getElapsedMilliseconds() const noexcept { return elapsedMs; }
        int getTotalMilliseconds() const noexcept { return totalMs; }
        Component* getComponent() const noexcept { return component.get(); }
        QkProxyComponent* getProxy() const noexcept { return proxy.getComponent(); }

    private:
        friend class QkVBlankComponentAnimator;

        void reset (const Rectangle<int>& finalBounds, float finalOpacity, int milliseconds, bool useProxy, double startSpeedIn, double endSpeedIn);

        /** Advances the task; false when it has finished. */
        bool step (int elapsed);
        double easedProgress (double t) const noexcept;

        WeakReference<Component> component;
        Component::SafePointer<QkProxyComponent> proxy;
        Rectangle<int> destination;
        double destinationOpacity = 1.0;
        int elapsedMs = 0, totalMs = 1;
        double startSpeed = 0.0, middleSpeed = 0.0, endSpeed = 0.0;
        double lastProgress = 0.0;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0, opacity = 1.0;
        bool boundsChange = false, opacityChanges = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (AnimationTask)
        JUCE_DECLARE_NON_COPYABLE (AnimationTask)
    };

    QkVBlankComponentAnimator();
    ~QkVBlankComponentAnimator() override;

    /** Starts, or restarts from where the component stands, the animation of one component towards its final
        bounds and opacity over the given time (at least 1 ms). With useProxy the component is hidden and a
        picture of it moves instead. Speeds 0 and 0 ease in and out; 1 and 1 move at a constant pace.
        A null component is ignored. */
    void animateComponent (Component* component, const Rectangle<int>& finalBounds, float finalOpacity, int milliseconds, bool useProxy, double startSpeed, double endSpeed);

    /** The task of a component (the newest first), or null. */
    AnimationTask* findTaskFor (const Component* component) const noexcept;
    bool isAnimating (const Component* component) const noexcept { return findTaskFor (component) != nullptr; }

    /** Drops every task with its proxy at once: nothing is moved to its destination and no change message
        goes out. */
    void cancelAllAnimations();

    //==============================================================================
    /** True while the display-refresh clock is attached. */
    bool hasFrameClock() const noexcept { return frameClock != nullptr; }

    /** Tests only: the millisecond clock that frames read (Time::getMillisecondCounter when empty). */
    void setClockForTesting (std::function<uint32()> newClock) { clock = std::move (newClock); }

    /** Tests only: runs the step of one display refresh, as the clock would (a display refresh comes only to
        a component on a window). */
    void stepFrameForTesting() { frameCallback(); }

private:
    void frameCallback();
    uint32 now() const { return clock ? clock() : Time::getMillisecondCounter(); }
    void attachFrameClock (Component& component);
    void releaseFrameClock();

    void componentBeingDeleted (Component& component) override;
    void handleAsyncUpdate() override;

    OwnedArray<AnimationTask> tasks;
    uint32 lastFrameTime = 0;
    std::unique_ptr<VBlankAttachment> frameClock;
    Component* frameClockOwner = nullptr;
    std::function<uint32()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkVBlankComponentAnimator)
};

} // namespace juce
