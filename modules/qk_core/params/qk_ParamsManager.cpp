namespace juce
{

void QkHostWorkWake::notify() noexcept
{
    if (!armed.load() || !armed.exchange (false))
        return;

    ++writesUnderWay;

    if (const auto fd = descriptor.load(); fd >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
    }

    --writesUnderWay;
}

void QkHostWorkWake::attach (int eventDescriptor) noexcept
{
    descriptor.store (eventDescriptor);
}

void QkHostWorkWake::detach() noexcept
{
    armed.store (false);
    descriptor.store (-1);

    // A note that read the descriptor before this finishes its write (one system call) first.
    while (writesUnderWay.load() != 0)
        Thread::yield();
}

namespace
{
    /** Calls `call` for every listener of the record in list order, by index and re-reading the length, so
        a listener that registers during the walk is reached. Removals during a walk only empty their slot
        (removeFromList), so no one is skipped or moved; the outermost walk of the id closes the holes. */
    template <class Record, class Call>
    void walkListeners (Record& record, Call&& call)
    {
        QkParamsManager::ListenerWalk walk{ ++record.walksStarted, 0, record.innermostWalk };
        record.innermostWalk = &walk;

        for (; walk.slot < record.listeners.size(); ++walk.slot)
            if (auto* listener = record.listeners.getUnchecked (walk.slot))
                call (listener);

        record.innermostWalk = walk.outer;

        if (record.innermostWalk == nullptr && !record.holes.empty())
        {
            record.holes.clear();
            record.listeners.removeAllInstancesOf (nullptr);
            record.listeners.minimiseStorageOverheads();
        }
    }

    /** Appends the listener unless it is there. One that left during a walk still under way gets its slot
        back when no walk has passed that slot without calling it; otherwise it goes to the end, where the
        walks that missed it reach it, unless that would call it twice in a walk that called it before it
        left (walks of one id nested inside each other: then it keeps its slot). */
    template <class Record, class Listener>
    void addToList (Record& record, Listener* listener)
    {
        if (record.listeners.contains (listener))
            return;

        for (auto hole = record.holes.rbegin(); hole != record.holes.rend(); ++hole)
        {
            if (hole->listener != listener)
                continue;

            bool aWalkPassedItsSlot = false;
            bool aWalkCalledIt = false;

            for (auto* walk = record.innermostWalk; walk != nullptr; walk = walk->outer)
            {
                // Walks that began after the listener left are not in the list: they have not called it.
                const auto called = std::find (hole->calledByWalks.begin(), hole->calledByWalks.end(), walk->number)
                                    != hole->calledByWalks.end();

                aWalkCalledIt = aWalkCalledIt || called;
                aWalkPassedItsSlot = aWalkPassedItsSlot || (!called && walk->slot >= hole->slot);
            }

            if (aWalkPassedItsSlot && !aWalkCalledIt)
            {
                // The slot stays empty until the outermost walk ends and closes it.
                hole->listener = nullptr;
                hole->calledByWalks.clear();
                break;
            }

            record.listeners.set (hole->slot, listener);
            record.holes.erase (std::next (hole).base());
            return;
        }

        record.listeners.add (listener);
    }

    template <class Record, class Listener>
    void removeFromList (Record& record, Listener* listener)
    {
        if (record.innermostWalk == nullptr)
        {
            record.listeners.removeAllInstancesOf (listener);
            record.listeners.minimiseStorageOverheads();
            return;
        }

        for (int i = 0; i < record.listeners.size(); ++i)
        {
            if (record.listeners.getUnchecked (i) != listener)
                continue;

            // An older hole of this listener (it left, joined at the end and left again) only waits to close.
            for (auto& older : record.holes)
                if (older.listener == listener)
                    older.listener = nullptr;

            QkParamsManager::ListenerHole<Listener> hole;
            hole.slot = i;
            hole.listener = listener;

            // A walk at this slot or past it has called the listener (or is calling it now).
            for (auto* walk = record.innermostWalk; walk != nullptr; walk = walk->outer)
                if (walk->slot >= i)
                    hole.calledByWalks.push_back (walk->number);

            record.listeners.set (i, nullptr);
            record.holes.push_back (std::move (hole));
        }
    }
} // namespace

QkParamsManager::QkParamsManager (QkPluginInstance& owner)
    : processor (owner) {}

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
    if (!isAutomatableId (id))
        return;

    auto& record = *automatableParams.getUnchecked (id);
    record.value = value;

    // Listeners may re-set this id: every listener sees the value stored at the moment it is called.
    walkListeners (record, [&] (AutomatableParamListener* listener)
                   { listener->paramValueChanged (source, id, record.value); });
}

void QkParamsManager::beginParamGesture (AutomatableParamListener* source, int id)
{
    if (!isAutomatableId (id))
        return;

    auto& record = *automatableParams.getUnchecked (id);

    if (++record.gestureDepth != 1)
        return;

    walkListeners (record, [&] (AutomatableParamListener* listener)
                   { listener->paramGestureChanged (source, id, true); });
}

void QkParamsManager::endParamGesture (AutomatableParamListener* source, int id)
{
    if (!isAutomatableId (id))
        return;

    auto& record = *automatableParams.getUnchecked (id);

    if (--record.gestureDepth != 0)
        return;

    walkListeners (record, [&] (AutomatableParamListener* listener)
                   { listener->paramGestureChanged (source, id, false); });
}

void QkParamsManager::setNonAutomatableParamValue (NonAutomatableParamListener* source, int id, var value)
{
    if (!isNonAutomatableId (id))
        return;

    auto& record = *nonAutomatableParams.getUnchecked (id);
    var previous; // released after the lock

    {
        const SpinLock::ScopedLockType lock (nonAutomatableValueLock);
        previous = std::move (record.value);
        record.value = value;
    }

    walkListeners (record, [&] (NonAutomatableParamListener* listener)
                   {
                       if (listener != source)
                           listener->nonAutomatableParamValueChanged (id, var (record.value)); });
}

void QkParamsManager::addParamListener (AutomatableParamListener* listener, int id, ListenerInitState initState)
{
    if (!isAutomatableId (id) || listener == nullptr)
        return;

    auto& record = *automatableParams.getUnchecked (id);
    addToList (record, listener);

    if (initState == sendInitialValue)
        listener->paramValueChanged (nullptr, id, record.value);
}

void QkParamsManager::addNonAutomatableParamListener (NonAutomatableParamListener* listener, int id, ListenerInitState initState)
{
    if (!isNonAutomatableId (id) || listener == nullptr)
        return;

    auto& record = *nonAutomatableParams.getUnchecked (id);
    addToList (record, listener);

    if (initState == sendInitialValue)
        listener->nonAutomatableParamValueChanged (id, var (record.value));
}

void QkParamsManager::removeParamListener (AutomatableParamListener* listener, int id)
{
    if (!isAutomatableId (id))
        return;

    removeFromList (*automatableParams.getUnchecked (id), listener);
}

void QkParamsManager::removeNonAutomatableParamListener (NonAutomatableParamListener* listener, int id)
{
    if (!isNonAutomatableId (id))
        return;

    removeFromList (*nonAutomatableParams.getUnchecked (id), listener);
}

float QkParamsManager::getParamValue (int id) const
{
    return isAutomatableId (id) ? automatableParams.getUnchecked (id)->value : 0.0f;
}

var QkParamsManager::getNonAutomatableParamValue (int id) const
{
    if (!isNonAutomatableId (id))
        return var (-1);

    const SpinLock::ScopedLockType lock (nonAutomatableValueLock);
    return nonAutomatableParams.getUnchecked (id)->value;
}

int QkParamsManager::getGestureDepth (int id) const noexcept
{
    return isAutomatableId (id) ? automatableParams.getUnchecked (id)->gestureDepth : 0;
}

} // namespace juce
