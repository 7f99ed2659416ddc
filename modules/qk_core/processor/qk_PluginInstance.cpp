namespace juce
{

class QkPluginInstance::FrameworkShutdownWatch : private DeletedAtShutdown
{
public:
    explicit FrameworkShutdownWatch (std::function<void()> onShutdown)
        : function (std::move (onShutdown)) {}

    ~FrameworkShutdownWatch() override
    {
        if (function != nullptr)
            function();
    }

    std::function<void()> function;
};

void QkPluginInstance::dismiss (FrameworkShutdownWatch*& watch)
{
    if (auto* const gone = std::exchange (watch, nullptr))
    {
        gone->function = nullptr;
        delete gone;
    }
}

namespace
{
    // Message thread only.
    std::function<void()>& dispatcherSleepHook()
    {
        static std::function<void()> hook;
        return hook;
    }
} // namespace

void QkPluginInstance::setDispatcherSleepHook (std::function<void()> hook)
{
    dispatcherSleepHook() = std::move (hook);
}

QkPluginInstance::QkPluginInstance (QkParamsManager* manager, const BusesProperties& buses)
    : AudioProcessor (buses), paramsManagerOwner (manager), vst3ProcessGuard (std::make_unique<QkVst3ProcessGuard> (*this))
{
    jassert (manager != nullptr);

    for (int id = 0; id < paramsManagerOwner->getNumAutomatableParams(); ++id)
    {
        auto* host = paramsManagerOwner->getAutomatableParameter (id)->hostParameter;

        if (host == nullptr)
            continue;

        addParameter (host);

        if (auto* adapter = dynamic_cast<QkDawParameter*> (host))
            hostParameters.add (adapter);
    }

    hostWritePoller.emplace();
    (*hostWritePoller)->add (this);

    // The framework opened its X connection before it made us; its errors are ours to take from here on.
    QkOwnXErrors::keepFromTheHost();

    if (MessageManager::getInstanceWithoutCreating() != nullptr)
        shutdownWatch = new FrameworkShutdownWatch ([this]
                                                    {
                                                        shutdownWatch = nullptr;
                                                        frameworkShuttingDown(); });
}

QkPluginInstance::~QkPluginInstance()
{
    // A dispatch of our host writes under way further up the stack (a host deleting us from a callback)
    // stops where it is.
    if (deletedDuringDispatch != nullptr)
        *deletedDuringDispatch = true;

    // Stopped before the manager and, after us, the adapters go.
    beginTeardown();
    paramsManagerOwner.reset();
}

void QkPluginInstance::beginTeardown()
{
    tearingDown.store (true);
    dismiss (shutdownWatch);

    if (hostWritePoller.has_value())
    {
        (*hostWritePoller)->remove (this);
        hostWritePoller.reset();
    }

    paramsManagerOwner->cancelPendingMessageThreadWork();
}

int32_t QkPluginInstance::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    return vst3ProcessGuard->query (iid, obj);
}

bool QkPluginInstance::dispatchHostParameterWrites()
{
    if (!paramsManagerOwner->takeHostWork())
        return false;

    // What we hand over reaches the host, which may delete us before the call returns: after every step
    // we look whether we are still there.
    bool deleted = false;
    auto* const outer = std::exchange (deletedDuringDispatch, &deleted);

    const auto stillHere = [&]
    {
        if (!deleted)
            return true;

        if (outer != nullptr)
            *outer = true;

        return false;
    };

    paramsManagerOwner->applyPendingHostState();

    if (!stillHere())
        return true;

    for (int i = 0; i < hostParameters.size(); ++i)
    {
        hostParameters.getUnchecked (i)->dispatchPendingHostWrite();

        if (!stillHere())
            return true;
    }

    deletedDuringDispatch = outer;
    return true;
}

//==============================================================================
QkPluginInstance::HostWritePoller::HostWritePoller()
{
    // Without a descriptor to sleep on the dispatcher polls all the time while attached.
    wakeDescriptor = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
}

QkPluginInstance::HostWritePoller::~HostWritePoller()
{
    {
        const ScopedLock sl (lock);

        dismiss (shutdownWatch);
        detachFromTheMessageLoop();
    }

    if (wakeDescriptor >= 0)
        ::close (wakeDescriptor);
}

void QkPluginInstance::HostWritePoller::attachToTheMessageLoop()
{
    const ScopedLock sl (lock);

    // With no message manager there is no loop to wake and no timer to poll with (a framework that is not
    // running): the next instance to join, made while one runs, attaches us.
    if (attached || MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    attached = true;
    shutdownWatch = new FrameworkShutdownWatch ([this]
                                                { frameworkShutDown(); });

    if (wakeDescriptor < 0)
    {
        startTimer (hostWritePollIntervalMs);
        return;
    }

    // A fresh target: a loop that is gone may still have called an old one's copy.
    wakeTarget = std::make_shared<WakeTarget>();
    wakeTarget->poller = this;
    LinuxEventLoop::registerFdCallback (wakeDescriptor, [target = wakeTarget] (int)
                                        {
                                            if (target->poller != nullptr)
                                                target->poller->woken(); });
    QkHostWorkWake::attach (wakeDescriptor);
    QkHostWorkWake::arm();

    // Notes made while we were detached wrote nothing.
    if (anyWorkNoted() && QkHostWorkWake::disarm())
        startTimer (hostWritePollIntervalMs);
}

void QkPluginInstance::HostWritePoller::detachFromTheMessageLoop()
{
    const ScopedLock sl (lock);

    if (!std::exchange (attached, false))
        return;

    stopTimer();

    if (wakeDescriptor >= 0)
    {
        wakeTarget->poller = nullptr;
        QkHostWorkWake::detach();
        LinuxEventLoop::unregisterFdCallback (wakeDescriptor);
    }
}

void QkPluginInstance::HostWritePoller::frameworkShutDown()
{
    const ScopedLock sl (lock);

    // The framework is deleting the watch.
    shutdownWatch = nullptr;
    detachFromTheMessageLoop();
}

void QkPluginInstance::HostWritePoller::add (QkPluginInstance* instance)
{
    {
        const ScopedLock sl (lock);
        instances.addIfNotAlreadyThere (instance);
    }

    attachToTheMessageLoop();

    // Work noted before the instance joined (a state restored while it was being made) is not lost.
    if (instance->getParamsManager().hasHostWork() && QkHostWorkWake::disarm())
        startTimer (hostWritePollIntervalMs);
}

void QkPluginInstance::HostWritePoller::remove (QkPluginInstance* instance)
{
    const ScopedLock sl (lock);
    instances.removeAllInstancesOf (instance);
}

void QkPluginInstance::HostWritePoller::woken()
{
    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (wakeDescriptor, &count, sizeof (count));

    // The writes are handed over at once. Writes rarely come alone (a host moving a control, automation),
    // so the poll then runs until one finds nothing. Last: the dispatcher may go with the dispatch.
    startTimer (hostWritePollIntervalMs);
    timerCallback();
}

void QkPluginInstance::HostWritePoller::timerCallback()
{
    // The last instance may go during the dispatch (its host deletes it from a callback): we stay until
    // this call is done, and go with it then.
    const SharedResourcePointer<HostWritePoller> heldDuringTheDispatch;

    if (!dispatchAll() && wakeDescriptor >= 0)
        sleepUnlessWorkIsNoted();
}

void QkPluginInstance::HostWritePoller::sleepUnlessWorkIsNoted()
{
    stopTimer();

    if (auto& hook = dispatcherSleepHook())
        hook();

    QkHostWorkWake::arm();

    // A note made before arming did not write: look once more. If a note took the wake meanwhile, its
    // write wakes us instead.
    if (anyWorkNoted() && QkHostWorkWake::disarm())
        startTimer (hostWritePollIntervalMs);
}

bool QkPluginInstance::HostWritePoller::anyWorkNoted()
{
    const ScopedLock sl (lock);

    for (auto* instance : instances)
        if (instance->getParamsManager().hasHostWork())
            return true;

    return false;
}

bool QkPluginInstance::HostWritePoller::dispatchAll()
{
    // An instance that leaves during a dispatch (its host deletes it) is never reached afterwards: the
    // list is read afresh for every instance.
    bool anyWork = false;

    for (int i = 0;; ++i)
    {
        QkPluginInstance* instance = nullptr;

        {
            const ScopedLock sl (lock);

            if (i >= instances.size())
                return anyWork;

            instance = instances.getUnchecked (i);
        }

        anyWork = instance->dispatchHostParameterWrites() || anyWork;
    }
}

//==============================================================================
QkPluginEditor::QkPluginEditor (AudioProcessor& p)
    : AudioProcessorEditor (p)
{
    // Before the window exists; again, in case the connection was opened anew since the instance was made.
    QkOwnXErrors::keepFromTheHost();

    // X events Xlib took off the connection outside its handler (an expose among them) are handed on
    // right after the refresh that found them, and what they uncovered is painted at once; otherwise
    // they would wait for the next event on the connection, such as the pointer moving.
    strandedEventsCheck = VBlankAttachment (this, [this]
                                            {
                                                if (QkStrandedXEvents::areWaiting())
                                                    MessageManager::callAsync ([safe = SafePointer<Component> (this)]
                                                                               {
                                                                                   QkStrandedXEvents::dispatch();

                                                                                   if (safe != nullptr)
                                                                                       if (auto* peer = safe->getPeer())
                                                                                           peer->performAnyPendingRepaintsNow();
                                                                               }); });
}

QkPluginEditor::~QkPluginEditor()
{
    editorParams.clear();
}

void QkPluginEditor::setEditorParamValue (EditorParamListener* source, int id, var newValue)
{
    if (!isPositiveAndBelow (id, editorParams.size()))
        return;

    auto& param = *editorParams.getUnchecked (id);
    param.value = newValue;

    for (int i = 0; i < param.listeners.size(); ++i)
        if (auto* listener = param.listeners.getUnchecked (i); listener != source)
            listener->editorParamValueChanged (id, newValue);
}

double QkPluginEditor::findGuiScale (const Component* component)
{
    if (component == nullptr)
        return 1.0;

    auto* editor = dynamic_cast<const QkPluginEditor*> (component);

    if (editor == nullptr)
        editor = component->findParentComponentOfClass<QkPluginEditor>();

    if (editor != nullptr && isPositiveAndBelow (editor->guiScaleParamIndex, editor->editorParams.size()))
        return (double) editor->editorParams.getUnchecked (editor->guiScaleParamIndex)->value;

    return 1.0;
}

} // namespace juce
