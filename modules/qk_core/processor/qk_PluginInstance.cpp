namespace juce
{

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

    hostWritePoller->add (this);
}

QkPluginInstance::~QkPluginInstance()
{
    // Stopped before the manager and, after us, the adapters go.
    beginTeardown();
    paramsManagerOwner.reset();
}

void QkPluginInstance::beginTeardown()
{
    tearingDown.store (true);
    hostWritePoller->remove (this);
    paramsManagerOwner->cancelPendingMessageThreadWork();
}

int32_t QkPluginInstance::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    return vst3ProcessGuard->query (iid, obj);
}

void QkPluginInstance::dispatchHostParameterWrites()
{
    if (!paramsManagerOwner->takeHostWork())
        return;

    paramsManagerOwner->applyPendingHostState();

    for (auto* adapter : hostParameters)
        adapter->dispatchPendingHostWrite();
}

//==============================================================================
QkPluginInstance::HostWritePoller::HostWritePoller()
{
    startTimer (hostWritePollIntervalMs);
}

QkPluginInstance::HostWritePoller::~HostWritePoller()
{
    stopTimer();
}

void QkPluginInstance::HostWritePoller::add (QkPluginInstance* instance)
{
    const ScopedLock sl (lock);
    instances.addIfNotAlreadyThere (instance);
}

void QkPluginInstance::HostWritePoller::remove (QkPluginInstance* instance)
{
    const ScopedLock sl (lock);
    instances.removeAllInstancesOf (instance);
}

void QkPluginInstance::HostWritePoller::timerCallback()
{
    // An instance that leaves during a dispatch (its host deletes it) is never reached afterwards: the
    // list is read afresh for every instance.
    for (int i = 0;; ++i)
    {
        QkPluginInstance* instance = nullptr;

        {
            const ScopedLock sl (lock);

            if (i >= instances.size())
                return;

            instance = instances.getUnchecked (i);
        }

        instance->dispatchHostParameterWrites();
    }
}

//==============================================================================
QkPluginEditor::QkPluginEditor (AudioProcessor& p)
    : AudioProcessorEditor (p)
{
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
