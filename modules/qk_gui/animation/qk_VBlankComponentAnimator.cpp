/*
 * Animates components towards new bounds and opacity once per display refresh. An AnimationTask
 * keeps one component's start, its destination and its easing speeds, and can own a
 * QkProxyComponent, a one-off snapshot that moves in place of the hidden component. The animator
 * owns the tasks. frameCallback steps each task with the time since the last frame, removes
 * finished tasks and sends a change message for each. The VBlankAttachment clock is released by an
 * async update after a frame that leaves no task, and it moves to another window when its own
 * window is deleted.
 */
namespace juce
{

//==============================================================================
QkProxyComponent::QkProxyComponent (Component& c)
    : component (&c), parentAtCreation (c.getParentComponent())
{
    setWantsKeyboardFocus (false);
    setBounds (c.getBounds());
    setTransform (c.getTransform());
    setAlpha (c.getAlpha());
    setInterceptsMouseClicks (false, false);

    // The proxy goes where the component lives: in its parent, or on the desktop with the peer's
    // style flags. A component in neither place gets a proxy that is added nowhere.
    if (auto* parent = c.getParentComponent())
        parent->addAndMakeVisible (this);
    else if (c.isOnDesktop() && c.getPeer() != nullptr)
        addToDesktop (c.getPeer()->getStyleFlags() | ComponentPeer::windowIgnoresKeyPresses);

    // The component's approximate on-screen scale times the display's pixel scale. For example,
    // scale 1 on a 2x display gives a snapshot twice the component's pixel size, which paint then
    // draws back down.
    auto scale = Component::getApproximateScaleFactorForComponent (&c);

    if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        scale *= (float) display->scale;

    snapshot = c.createComponentSnapshot (c.getLocalBounds(), false, scale);

    // toBehind puts the proxy just behind the component among its siblings before the component is
    // hidden. A component that was already hidden keeps a hidden proxy.
    if (c.isVisible())
    {
        setVisible (true);
        toBehind (&c);
        c.setVisible (false);
    }
}

QkProxyComponent::~QkProxyComponent()
{
    // Only a proxy that is showing gives the component back. If the component was hidden when the
    // proxy was made, it stays hidden.
    if (isVisible())
    {
        setVisible (false);

        if (parentAtCreation != nullptr)
            parentAtCreation->removeChildComponent (this);

        if (component != nullptr)
            component->setVisible (true);
    }

    snapshot = {};
}

void QkProxyComponent::paint (Graphics& g)
{
    g.setOpacity (1.0f);
    // Stretches the snapshot to the proxy's current size. For example, a 200-pixel-wide snapshot
    // in a 100-wide proxy is drawn at 0.5. jmax keeps an empty snapshot from dividing by zero.
    g.drawImageTransformed (snapshot,
                            AffineTransform::scale ((float) getWidth() / (float) jmax (1, snapshot.getWidth()),
                                                    (float) getHeight() / (float) jmax (1, snapshot.getHeight())),
                            false);
}

std::unique_ptr<AccessibilityHandler> QkProxyComponent::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);
}

//==============================================================================
QkVBlankComponentAnimator::AnimationTask::AnimationTask (Component* c)
    : component (c) {}

QkVBlankComponentAnimator::AnimationTask::~AnimationTask()
{
    // Cleared first: deleting the proxy shows the component, whose callbacks must already see this task gone.
    masterReference.clear();
    proxy.deleteAndZero();
}

// Restarts from wherever the component stands now. The edges are kept as doubles so that small
// moves on each frame add up without rounding loss.
void QkVBlankComponentAnimator::AnimationTask::reset (const Rectangle<int>& finalBounds, float finalOpacity, int milliseconds, bool useProxy, double startSpeedIn, double endSpeedIn)
{
    auto* c = component.get();
    jassert (c != nullptr);

    elapsedMs = 0;
    totalMs = jmax (1, milliseconds);
    lastProgress = 0.0;
    destination = finalBounds;
    destinationOpacity = finalOpacity;

    boundsChange = finalBounds != c->getBounds();
    opacityChanges = finalOpacity != c->getAlpha();

    left = c->getX();
    top = c->getY();
    right = c->getRight();
    bottom = c->getBottom();
    opacity = c->getAlpha();

    // k scales the speeds so that the eased progress reaches exactly 1 at t = 1, because the area
    // under the speed curve is (start + 2 * middle + end) / 4. Speeds 0 and 0 give k = 2, so the
    // speed goes 0, 2, 0 (ease in and out). Speeds 1 and 1 give k = 1, a constant pace. Negative
    // speeds are clamped to 0.
    const auto k = 4.0 / (startSpeedIn + endSpeedIn + 2.0);
    startSpeed = jmax (0.0, startSpeedIn * k);
    middleSpeed = k;
    endSpeed = jmax (0.0, endSpeedIn * k);

    // Deleting the old proxy first shows the component again. The new proxy then finds it visible,
    // takes its place and hides it.
    proxy.deleteAndZero();

    if (useProxy)
        proxy = new QkProxyComponent (*c);

    // Without a proxy the component is made visible for the run, even if it was hidden.
    c->setVisible (!useProxy);
}

// Integrates a speed that changes linearly from startSpeed at t = 0 to middleSpeed at 0.5 and then
// to endSpeed at 1.
double QkVBlankComponentAnimator::AnimationTask::easedProgress (double t) const noexcept
{
    if (t < 0.5)
        return t * (startSpeed + t * (middleSpeed - startSpeed));

    return 0.5 * (startSpeed + 0.5 * (middleSpeed - startSpeed))
           + (t - 0.5) * (middleSpeed + (t - 0.5) * (endSpeed - middleSpeed));
}

bool QkVBlankComponentAnimator::AnimationTask::step (int elapsed)
{
    // A task whose proxy or component has gone skips straight to the final destination.
    Component* target = proxy != nullptr ? static_cast<Component*> (proxy.getComponent()) : component.get();

    if (target != nullptr)
    {
        elapsedMs += elapsed;
        const auto t = elapsedMs / (double) totalMs;

        if (t >= 0.0 && t < 1.0)
        {
            const WeakReference<AnimationTask> stillHere (this);
            const auto d = easedProgress (t);
            // The share of the remaining distance to cover this frame. For example, lastProgress
            // 0.5 and d 0.75 give 0.25 / 0.5 = 0.5, so each edge moves half of what is left and
            // lands on the eased position.
            const auto delta = (d - lastProgress) / (1.0 - lastProgress);
            lastProgress = d;

            if (delta < 1.0)
            {
                bool busy = false;

                if (boundsChange)
                {
                    left += (destination.getX() - left) * delta;
                    top += (destination.getY() - top) * delta;
                    right += (destination.getRight() - right) * delta;
                    bottom += (destination.getBottom() - bottom) * delta;

                    const Rectangle<int> newBounds (roundToInt (left), roundToInt (top), roundToInt (right - left), roundToInt (bottom - top));

                    // Once rounding reaches the destination, bounds no longer count as busy. If
                    // the opacity is not changing either, the task ends early.
                    if (newBounds != destination)
                    {
                        target->setBounds (newBounds);
                        busy = true;
                    }
                }

                // A callback of setBounds may have cancelled the animation and deleted this task.
                if (stillHere.wasObjectDeleted())
                    return false;

                if (opacityChanges)
                {
                    opacity += (destinationOpacity - opacity) * delta;
                    target->setAlpha ((float) opacity);
                    busy = true;
                }

                if (busy)
                    return true;
            }
        }
    }

    // Reached when time is up, the target is gone or nothing is left to move. The final values go
    // to the real component, not to the proxy.
    moveToFinalDestination();
    return false;
}

void QkVBlankComponentAnimator::AnimationTask::moveToFinalDestination()
{
    if (auto* c = component.get())
    {
        const WeakReference<AnimationTask> stillHere (this);
        c->setAlpha ((float) destinationOpacity);
        c->setBounds (destination);

        // The proxy lives on until the task is deleted, so only the component's visibility is
        // settled here. The weak reference guards against a setBounds callback having deleted the
        // task.
        if (!stillHere.wasObjectDeleted() && proxy != nullptr)
            c->setVisible (destinationOpacity > 0.0);
    }
}

//==============================================================================
QkVBlankComponentAnimator::QkVBlankComponentAnimator() = default;

// The pending update is cancelled and the clock released before the tasks (and their proxies) are
// deleted. This way no callback runs into a half-destroyed animator.
QkVBlankComponentAnimator::~QkVBlankComponentAnimator()
{
    cancelPendingUpdate();
    releaseFrameClock();
    tasks.clear();
    removeAllChangeListeners();
}

void QkVBlankComponentAnimator::animateComponent (Component* component, const Rectangle<int>& finalBounds, float finalOpacity, int milliseconds, bool useProxy, double startSpeed, double endSpeed)
{
    if (component == nullptr)
        return;

    // A clock that is only waiting to be let go counts as empty: the run starts afresh from now.
    const auto startsRun = tasks.isEmpty();
    // Restarting a component's existing task sends no change message. Only a new task does.
    auto* task = findTaskFor (component);

    if (task == nullptr)
    {
        task = tasks.add (new AnimationTask (component));
        sendChangeMessage();
    }

    task->reset (finalBounds, finalOpacity, milliseconds, useProxy, startSpeed, endSpeed);

    // Resets the time base so the first step does not count idle time. For example, a clock that
    // is still waiting to be released from an empty frame 300 ms ago would otherwise jump the new
    // task by 300 ms.
    if (frameClock == nullptr || startsRun)
        lastFrameTime = now();

    if (frameClock == nullptr)
        attachFrameClock (*component);
}

QkVBlankComponentAnimator::AnimationTask* QkVBlankComponentAnimator::findTaskFor (const Component* component) const noexcept
{
    // Searched from the end, so the newest task for a component wins.
    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->component.get() == component)
            return tasks.getUnchecked (i);

    return nullptr;
}

void QkVBlankComponentAnimator::cancelAllAnimations()
{
    // Deleted one by one from a local list, so that a proxy's destructor (which shows its component and so
    // may call back into user code) never sees a half-cleared task list.
    OwnedArray<AnimationTask> cancelled;
    cancelled.swapWith (tasks);
    cancelled.clear();
}

void QkVBlankComponentAnimator::frameCallback()
{
    const auto frameTime = now();

    // A time of 0 means there is no base yet after a release, so the first frame steps by 0 ms.
    // The unsigned subtraction stays correct across counter wrap.
    if (lastFrameTime == 0)
        lastFrameTime = frameTime;

    const auto elapsed = (int) (frameTime - lastFrameTime);

    // A copy of the list, because a step's callbacks may add, cancel or delete tasks. Tasks that
    // are no longer listed are skipped.
    const Array<AnimationTask*> pass (tasks.begin(), tasks.size());

    for (auto* task : pass)
    {
        if (!tasks.contains (task))
            continue;

        if (!task->step (elapsed))
        {
            // The step may have deleted the task through a callback; only a task still listed is ours to end.
            if (tasks.contains (task))
            {
                tasks.removeObject (task);
                sendChangeMessage();
            }
        }
    }

    lastFrameTime = frameTime;

    // Releasing here would destroy the attachment inside its own callback. handleAsyncUpdate
    // checks again, since a task may have started in the meantime.
    if (tasks.isEmpty())
        triggerAsyncUpdate();
}

void QkVBlankComponentAnimator::attachFrameClock (Component& component)
{
    auto& owner = *component.getTopLevelComponent();
    frameClockOwner = &owner;
    // Listening to the owner window lets componentBeingDeleted drop the clock while that window
    // still exists.
    owner.addComponentListener (this);
    frameClock = std::make_unique<VBlankAttachment> (&owner, [this]
                                                     { frameCallback(); });
}

void QkVBlankComponentAnimator::releaseFrameClock()
{
    if (frameClockOwner != nullptr)
        frameClockOwner->removeComponentListener (this);

    frameClockOwner = nullptr;
    frameClock.reset();
    lastFrameTime = 0;
}

void QkVBlankComponentAnimator::handleAsyncUpdate()
{
    if (tasks.isEmpty())
        releaseFrameClock();
}

void QkVBlankComponentAnimator::componentBeingDeleted (Component& component)
{
    if (&component != frameClockOwner)
        return;

    // The attachment must let go of its component while that still exists. This is the one case in which
    // the clock may go inside its own callback (a frame's callback deleting the whole window); the frame
    // step touches nothing of the clock after that.
    releaseFrameClock();

    // The clock moves to the window of the first task that is on another window. If every task was
    // on the deleted window, no clock is attached until the next animateComponent call.
    for (auto* task : tasks)
    {
        if (auto* c = task->getComponent(); c != nullptr && c->getTopLevelComponent() != &component)
        {
            // The new clock's first frame must not count the time spent without a clock.
            lastFrameTime = now();
            attachFrameClock (*c);
            break;
        }
    }
}

} // namespace juce
