namespace juce
{

QkParamsManager::QkParamsManager (QkPluginInstance& owner) : processor (owner) {}

QkParamsManager::~QkParamsManager()
{
    for (int i = nonAutomatableParams.size(); --i >= 0;)
        nonAutomatableParams.remove (i);

    for (int i = automatableParams.size(); --i >= 0;)
        automatableParams.remove (i);
}

QkParamsManager::AutomatableParameter& QkParamsManager::appendAutomatableParameter (AudioProcessorParameter* hostParameter,
                                                                                    float initialValue)
{
    return *automatableParams.add (new AutomatableParameter (*this, automatableParams.size(), hostParameter, initialValue));
}

QkParamsManager::NonAutomatableParameter& QkParamsManager::appendNonAutomatableParameter (var initialValue)
{
    return *nonAutomatableParams.add (new NonAutomatableParameter (std::move (initialValue)));
}

void QkParamsManager::setParamValue (AutomatableParamListener* source, int id, float value)
{
    storeAndNotify (source, id, value);
}

void QkParamsManager::storeAndNotify (AutomatableParamListener* source, int id, float value)
{
    if (! isAutomatableId (id))
        return;

    auto& record = *automatableParams.getUnchecked (id);
    record.value = value;

    // By index, re-reading the length each step: listeners may register others or re-set this id.
    // Every listener after the first sees the value stored at the moment it is called.
    for (int i = 0; i < record.listeners.size(); ++i)
        record.listeners.getUnchecked (i)->paramValueChanged (source, id, i == 0 ? value : record.value);
}

void QkParamsManager::beginParamGesture (AutomatableParamListener* source, int id)
{
    if (! isAutomatableId (id))
        return;

    auto& record = *automatableParams.getUnchecked (id);

    if (++record.gestureDepth != 1)
        return;

    for (int i = 0; i < record.listeners.size(); ++i)
        record.listeners.getUnchecked (i)->paramGestureChanged (source, id, true);
}

void QkParamsManager::endParamGesture (AutomatableParamListener* source, int id)
{
    if (! isAutomatableId (id))
        return;

    auto& record = *automatableParams.getUnchecked (id);

    if (--record.gestureDepth != 0)
        return;

    for (int i = 0; i < record.listeners.size(); ++i)
        record.listeners.getUnchecked (i)->paramGestureChanged (source, id, false);
}

void QkParamsManager::setNonAutomatableParamValue (NonAutomatableParamListener* source, int id, var value)
{
    if (! isNonAutomatableId (id))
        return;

    auto& record = *nonAutomatableParams.getUnchecked (id);
    var previous; // released after the lock

    {
        const SpinLock::ScopedLockType lock (nonAutomatableValueLock);
        previous = std::move (record.value);
        record.value = value;
    }

    for (int i = 0; i < record.listeners.size(); ++i)
    {
        auto* listener = record.listeners.getUnchecked (i);

        if (listener != source)
            listener->nonAutomatableParamValueChanged (id, var (record.value));
    }
}

void QkParamsManager::addParamListener (AutomatableParamListener* listener, int id, ListenerInitState initState)
{
    if (! isAutomatableId (id) || listener == nullptr)
        return;

    auto& record = *automatableParams.getUnchecked (id);
    record.listeners.addIfNotAlreadyThere (listener);

    if (initState == sendInitialValue)
        listener->paramValueChanged (nullptr, id, record.value);
}

void QkParamsManager::addNonAutomatableParamListener (NonAutomatableParamListener* listener, int id,
                                                      ListenerInitState initState)
{
    if (! isNonAutomatableId (id) || listener == nullptr)
        return;

    auto& record = *nonAutomatableParams.getUnchecked (id);
    record.listeners.addIfNotAlreadyThere (listener);

    if (initState == sendInitialValue)
        listener->nonAutomatableParamValueChanged (id, var (record.value));
}

void QkParamsManager::removeParamListener (AutomatableParamListener* listener, int id)
{
    if (! isAutomatableId (id))
        return;

    auto& listeners = automatableParams.getUnchecked (id)->listeners;
    listeners.removeAllInstancesOf (listener);
    listeners.minimiseStorageOverheads();
}

void QkParamsManager::removeNonAutomatableParamListener (NonAutomatableParamListener* listener, int id)
{
    if (! isNonAutomatableId (id))
        return;

    auto& listeners = nonAutomatableParams.getUnchecked (id)->listeners;
    listeners.removeAllInstancesOf (listener);
    listeners.minimiseStorageOverheads();
}

float QkParamsManager::getParamValue (int id) const
{
    return isAutomatableId (id) ? automatableParams.getUnchecked (id)->value : 0.0f;
}

var QkParamsManager::getNonAutomatableParamValue (int id) const
{
    if (! isNonAutomatableId (id))
        return var (-1);

    const SpinLock::ScopedLockType lock (nonAutomatableValueLock);
    return nonAutomatableParams.getUnchecked (id)->value;
}

int QkParamsManager::getGestureDepth (int id) const noexcept
{
    return isAutomatableId (id) ? automatableParams.getUnchecked (id)->gestureDepth : 0;
}

} // namespace juce
