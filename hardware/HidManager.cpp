/*
 * Keeps one hardware connection per device in the HID layer's list and learns the serial number of
 * each unidentified unit by opening it briefly, one unit at a time. deviceListChanged syncs the
 * connections with the device list and starts probing. The SerialProbe listener, the watchdog
 * timer and finishProbe carry a probe to its end, and each end starts the next. connect and
 * disconnect claim or free a connection's two listener slots under the HID layer's lock and
 * request the device open or closed. Every change that the device selector shows calls
 * triggerAsyncUpdate, and the list listeners are then called on the message thread.
 */
#include "HidManager.h"

#include "model/ParamsManager.h"

using namespace ParamData;

namespace
{
// Function-local statics exist before any registry does, so a test can set the factory first; the
// lock guards the factory against a registry being built at the same time.
juce::CriticalSection& factoryLock()
{
    static juce::CriticalSection lock;
    return lock;
}

ZVEqHidManager::BackendFactory& backendFactory()
{
    static ZVEqHidManager::BackendFactory factory;
    return factory;
}

// These are the status codes of ConnectionInfo: 2 closed, 1 open, and 0 for any other state.
int statusOf (const juce::HidDevice& device)
{
    switch (device.getState())
    {
        case juce::HidDevice::closed:
            return 2;
        case juce::HidDevice::open:
            return 1;
        default:
            return 0;
    }
}

bool isOpenOrOpening (const juce::HidDevice& device)
{
    const auto state = device.getState();
    return state == juce::HidDevice::open || state == juce::HidDevice::openRequested;
}
} // namespace

juce::SingletonHolder<ZVEqHidManager, juce::CriticalSection, false> ZVEqHidManager::singletonHolder;

//==============================================================================
/** Reads the serial number out of the first report of the unit it listens to. HID thread. */
class ZVEqHidManager::SerialProbe : public juce::HidDevice::Listener
{
public:
    SerialProbe (ZVEqHidManager& r, HardwareConnection& c)
        : registry (r), connection (c) {}

    // Reports shorter than a frame are ignored and the probe simply waits; the watchdog ends it if
    // no full report comes.
    void hidDeviceReceiveCallback (char* report, int length, char*&, int&) override
    {
        if (length >= HidFrame::size)
            registry.probeReplied (connection, report);
    }

    void hidConnectionCallback (bool connected) override
    {
        // A connection that drops during a probe ends the probe without a serial number.
        if (!connected)
            registry.probeEnded (connection);
    }

private:
    ZVEqHidManager& registry;
    HardwareConnection& connection;
};

ZVEqHidManager::HardwareConnection::HardwareConnection() = default;
ZVEqHidManager::HardwareConnection::~HardwareConnection() = default;

//==============================================================================
ZVEqHidManager::ZVEqHidManager()
    : juce::HidManager ("xZVEHidThread")
{
    devicesChanged = [this]
    { deviceListChanged(); };

    // The backend is taken under the factory lock; with no factory set it stays empty and is
    // handed to HidIO as it is.
    std::unique_ptr<juce::HidBackend> backend;

    {
        const juce::ScopedLock sl (factoryLock());

        if (backendFactory())
            backend = backendFactory()();
    }

    io = std::make_unique<juce::HidIO> (*this, (juce::uint16) 0x04d8, (juce::uint16) 0xf080, std::move (backend));
    // io exists before the thread starts, so the thread never sees it missing.
    startThread (juce::Thread::Priority::normal);
}

ZVEqHidManager::~ZVEqHidManager()
{
    // Teardown order: the HID thread stops first so that no callback runs, then the timer and any
    // pending list update are cancelled so neither calls into this object, and only then are
    // connections removed, in reverse, detaching probes and headers.
    stopHidThread();
    probeWatchdog.stopTimer();
    cancelPendingUpdate();
    singletonHolder.clear (this);

    const juce::ScopedLock sl (getLock());
    probing = nullptr;

    for (int i = connections.size(); --i >= 0;)
        removeConnection (i);
}

ZVEqHidManager* ZVEqHidManager::acquireUser()
{
    // get() creates the registry on first use; a user is counted only when an instance was
    // returned.
    auto* registry = singletonHolder.get();

    if (registry != nullptr)
        ++registry->userCount;

    return registry;
}

void ZVEqHidManager::releaseUser()
{
    // The last user deletes the registry, which stops its HID thread in the destructor.
    if (--userCount <= 0)
        singletonHolder.deleteInstance();
}

void ZVEqHidManager::setBackendFactory (BackendFactory factory)
{
    const juce::ScopedLock sl (factoryLock());
    backendFactory() = std::move (factory);
}

//==============================================================================
void ZVEqHidManager::handleAsyncUpdate()
{
    // The loop runs over a copy, so a listener may remove itself or others during the call; the
    // contains check skips any listener removed meanwhile.
    for (auto* listener : juce::Array<ConnectionListListener*> (connectionListListeners))
        if (connectionListListeners.contains (listener))
            listener->connectionListChanged();
}

void ZVEqHidManager::addConnectionListListener (ConnectionListListener* listener)
{
    // Adding a listener twice registers it once.
    connectionListListeners.addIfNotAlreadyThere (listener);
}

void ZVEqHidManager::removeConnectionListListener (ConnectionListListener* listener)
{
    connectionListListeners.removeFirstMatchingValue (listener);
}

std::unique_ptr<juce::OwnedArray<ZVEqHidManager::ConnectionInfo>> ZVEqHidManager::getConnectionList()
{
    // A snapshot taken under the lock; the rows belong to the caller and do not change afterwards.
    auto list = std::make_unique<juce::OwnedArray<ConnectionInfo>>();
    const juce::ScopedLock sl (getLock());

    for (auto* c : connections)
    {
        // A unit whose serial is not known (yet) cannot be bound, so it is never offered as free.
        const auto serial = c->device->serialNumber.load();
        // A closed unit with serial -1 is shown with status 0, not 2.
        list->add (new ConnectionInfo{ serial, serial < 0 ? 0 : statusOf (*c->device), c->listener0, c->listener1, c->device->isAccessDenied() });
    }

    return list;
}

//==============================================================================
void ZVEqHidManager::deviceListChanged()
{
    // Mark and sweep: every connection is marked stale, each one whose device is still listed is
    // unmarked, unknown devices get new connections, and whatever is still marked is removed.
    const juce::ScopedLock sl (getLock());

    for (auto* c : connections)
        c->stale = true;

    bool appended = false;

    for (auto* device : devices)
    {
        bool known = false;

        for (auto* c : connections)
        {
            if (c->device.get() == device)
            {
                c->stale = false;
                known = true;
            }
        }

        if (!known)
        {
            auto* c = connections.add (new HardwareConnection());
            c->device = device;
            appended = true;
            triggerAsyncUpdate();
        }
    }

    // Removal runs backwards so that removing one connection does not shift the ones not yet
    // visited.
    for (int i = connections.size(); --i >= 0;)
    {
        if (connections[i]->stale)
        {
            removeConnection (i);
            triggerAsyncUpdate();
        }
    }

    // A unit the user may not open, or may open again, changes what the device selector says of it.
    for (auto* c : connections)
    {
        if (c->accessDeniedShown != c->device->isAccessDenied())
        {
            c->accessDeniedShown = !c->accessDeniedShown;
            triggerAsyncUpdate();
        }
    }

    // A new unit starts a probe, and so does any list change while no probe is running;
    // checkSerialNumbers returns at once if a probe is already running.
    if (appended || probing == nullptr)
        checkSerialNumbers (true);
}

// Removing a connection clears probing if it points there, detaches the probe and the header from
// the device, and unlinks the channel bridges from the header before OwnedArray deletes the
// connection along with its header and probe.
void ZVEqHidManager::removeConnection (int index)
{
    auto* c = connections[index];

    if (probing == c)
        probing = nullptr;

    if (c->probe != nullptr)
        c->device->removeListener (c->probe.get());

    // Channel bridges still linked to the header lose the link with it.
    if (c->header != nullptr)
    {
        for (auto* bridge : c->header->channelBridge)
            if (bridge != nullptr)
                bridge->header = nullptr;

        c->device->removeListener (c->header.get());
    }

    connections.remove (index);
}

bool ZVEqHidManager::isIdentifiedAndAttached (const HardwareConnection& c)
{
    // A serial of -1 means not yet identified; any value of 0 or more counts as identified.
    return c.device->serialNumber.load() >= 0 && c.device->isAttached();
}

//==============================================================================
void ZVEqHidManager::checkSerialNumbers (bool includeGivenUp)
{
    // Only one probe runs at a time.
    if (probing != nullptr)
        return;

    // A unit is probed only when it is unidentified, closed, attached and claimed by no bridge.
    auto probeable = [] (const HardwareConnection& c)
    {
        return c.device->serialNumber.load() < 0 && c.device->getState() == juce::HidDevice::closed
               && c.device->isAttached() && c.listener0 == nullptr && c.listener1 == nullptr;
    };

    HardwareConnection* next = nullptr;

    for (auto* c : connections)
    {
        if (probeable (*c) && !c->probeGaveUp)
        {
            next = c;
            break;
        }
    }

    // Units that stayed silent come last, and only after a pause.
    if (next == nullptr && includeGivenUp)
    {
        const auto now = juce::hidMonotonicMs();

        for (auto* c : connections)
        {
            if (probeable (*c) && c->probeGaveUp && now >= c->probeRetryAfterMs)
            {
                next = c;
                break;
            }
        }
    }

    if (next == nullptr)
        return;

    if (next->probe == nullptr)
        next->probe = std::make_unique<SerialProbe> (*this, *next);

    probing = next;
    probeStartMs = juce::hidMonotonicMs();
    // The registry claims both slots so no bridge can bind the unit during the probe, and while it
    // is opening the unit adds nothing to the free counts.
    next->listener0 = next->listener1 = this;
    next->device->addListener (next->probe.get());
    next->device->state = juce::HidDevice::openRequested;
    // The watchdog ticks every 100 ms until the probe ends or times out.
    probeWatchdog.startTimer (100);
    triggerAsyncUpdate();
}

void ZVEqHidManager::finishProbe (HardwareConnection& c)
{
    // The probe is detached first so no later report is credited to it, and then the unit is
    // closed and its slots are freed.
    c.device->removeListener (c.probe.get());
    c.device->state = juce::HidDevice::closeRequested;
    c.listener0 = c.listener1 = nullptr;
    probing = nullptr;
}

void ZVEqHidManager::probeReplied (HardwareConnection& c, const char* report)
{
    // A reply from a unit that is no longer being probed is ignored.
    if (probing != &c)
        return;

    c.device->serialNumber = (juce::int64) HidFrame::readSerialNumber (report);
    // A unit that answers is no longer treated as silent, and the next probe starts at once.
    c.probeGaveUp = false;
    finishProbe (c);
    checkSerialNumbers (true);
    triggerAsyncUpdate();
}

void ZVEqHidManager::probeEnded (HardwareConnection& c)
{
    if (probing != &c)
        return;

    // The serial stays unknown and probeGaveUp is unchanged, so the unit is probed again whenever
    // it can be.
    finishProbe (c);
    checkSerialNumbers (true);
}

void ZVEqHidManager::probeWatchdogTick()
{
    const juce::ScopedLock sl (getLock());
    const auto now = juce::hidMonotonicMs();

    if (probing != nullptr)
    {
        // For example, a probe started at 10000 ms gives up on the tick at 12000 ms (2000 is not
        // below 2000) and may be retried from 17000 ms.
        if (now - probeStartMs < probeTimeoutMs)
            return;

        // A silent unit must not hold up the others: it is closed, stays unidentified and waits its turn.
        auto& c = *probing;
        finishProbe (c);
        c.probeGaveUp = true;
        c.probeRetryAfterMs = now + probeRetryMs;
        // Passing false skips every unit that was given up, including this one, until a later
        // tick.
        checkSerialNumbers (false);
        triggerAsyncUpdate();
        return;
    }

    bool waiting = false;

    // The timer keeps ticking while a silent unit is still attached and unidentified, so its retry
    // time is noticed; otherwise it stops.
    for (auto* c : connections)
        waiting = waiting || (c->probeGaveUp && c->device->serialNumber.load() < 0 && c->device->isAttached());

    if (waiting)
        checkSerialNumbers (true);
    else
        probeWatchdog.stopTimer();
}

//==============================================================================
int ZVEqHidManager::countFreeUnits() const
{
    // The listener slots are not checked here; a closed, identified, attached unit counts as free.
    int count = 0;

    for (auto* c : connections)
        if (isIdentifiedAndAttached (*c) && c->device->getState() == juce::HidDevice::closed)
            ++count;

    return count;
}

// A closed unit gives 2 channels, an open unit gives 1 for each empty slot, and an opening or
// closing unit gives none. For example, one closed unit plus one open unit with only listener0
// bound gives 3.
int ZVEqHidManager::countFreeChannels() const
{
    int count = 0;

    for (auto* c : connections)
    {
        if (!isIdentifiedAndAttached (*c))
            continue;

        const auto state = c->device->getState();

        if (state == juce::HidDevice::closed)
            count += 2;
        else if (state == juce::HidDevice::open)
            count += (c->listener0 == nullptr ? 1 : 0) + (c->listener1 == nullptr ? 1 : 0);
    }

    return count;
}

int ZVEqHidManager::freeUnitCount()
{
    const juce::ScopedLock sl (getLock());
    return countFreeUnits();
}

int ZVEqHidManager::freeChannelCount()
{
    const juce::ScopedLock sl (getLock());
    return countFreeChannels();
}

bool ZVEqHidManager::hasIdentifiedUnit()
{
    const juce::ScopedLock sl (getLock());
    return std::any_of (connections.begin(), connections.end(), [] (const HardwareConnection* c)
                        { return isIdentifiedAndAttached (*c); });
}

//==============================================================================
bool ZVEqHidManager::connect (ZVEqHidBridgeStereo* bridge, juce::int64 requestedSerial, int requestedChannel)
{
    if (bridge == nullptr)
        return false;

    juce::int64 serial = -1;

    {
        const juce::ScopedLock sl (getLock());
        HardwareConnection* chosen = nullptr;

        auto isFree = [] (const HardwareConnection& c)
        {
            return isIdentifiedAndAttached (c) && c.device->getState() == juce::HidDevice::closed
                   && c.listener0 == nullptr && c.listener1 == nullptr;
        };

        // With serial 0 the requested channel is ignored, and a unit is chosen only if exactly one
        // is free. An explicit request needs channel 2 and a positive serial, so any other
        // combination returns false.
        if (requestedSerial == 0)
        {
            if (countFreeUnits() == 1)
                for (auto* c : connections)
                    if (isFree (*c))
                    {
                        chosen = c;
                        break;
                    }
        }
        else if (requestedChannel == 2 && requestedSerial > 0)
        {
            for (auto* c : connections)
                if (isFree (*c) && c->device->serialNumber.load() == requestedSerial)
                {
                    chosen = c;
                    break;
                }
        }

        if (chosen == nullptr)
            return false;

        // The listener, both slots and the open request are set under the lock, so no callback
        // reaches the bridge before it owns the unit.
        chosen->device->addListener (bridge);
        chosen->listener0 = chosen->listener1 = bridge;
        chosen->device->state = juce::HidDevice::openRequested;
        serial = chosen->device->serialNumber.load();
        triggerAsyncUpdate();
    }

    // Outside the lock: the model calls its listeners.
    bridge->paramsManager.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_SN, juce::var (serial));
    // The model records channel 2 for a bridge that holds the whole unit.
    bridge->paramsManager.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_CHANNEL, juce::var (2));
    return true;
}

bool ZVEqHidManager::connect (ZVEqHidBridgeChannel* bridge, juce::int64 requestedSerial, int requestedChannel)
{
    // The channel is checked even on an automatic request, where the one finally used is chosen
    // below.
    if (bridge == nullptr || (requestedChannel != 0 && requestedChannel != 1))
        return false;

    juce::int64 serial = -1;
    int channel = requestedChannel;
    const bool automatic = requestedSerial == 0;

    {
        const juce::ScopedLock sl (getLock());
        HardwareConnection* chosen = nullptr;

        if (automatic)
        {
            // A closed unit counts 2, so automatic binding only succeeds when the single free
            // channel is the empty slot of an open unit whose other channel is already bound.
            if (countFreeChannels() != 1)
                return false;

            for (auto* c : connections)
            {
                if (isIdentifiedAndAttached (*c) && c->device->getState() == juce::HidDevice::open && c->header != nullptr
                    && (c->listener0 == nullptr || c->listener1 == nullptr))
                {
                    chosen = c;
                    channel = c->listener0 == nullptr ? 0 : 1;
                    break;
                }
            }
        }
        else if (requestedSerial > 0)
        {
            for (auto* c : connections)
            {
                // An explicit request takes any identified, attached unit with that serial,
                // whatever its state; the slot check below then rejects a channel that is taken.
                if (isIdentifiedAndAttached (*c) && c->device->serialNumber.load() == requestedSerial)
                {
                    chosen = c;
                    break;
                }
            }
        }

        if (chosen == nullptr)
            return false;

        auto*& slot = channel == 0 ? chosen->listener0 : chosen->listener1;

        if (slot != nullptr)
            return false;

        // The header is made by the first channel bridge of a unit and is shared by both of its
        // channel bridges.
        if (chosen->header == nullptr)
        {
            chosen->header = std::make_unique<ZVEqHidBridgeHeader>();
            chosen->device->addListener (chosen->header.get());
        }

        auto* header = chosen->header.get();
        bridge->header = header;
        slot = bridge;
        bridge->setChannel (channel);
        header->channelBridge[channel] = bridge;

        // When the other channel is already bound and the unit is open, the new bridge is told at
        // once that it is connected.
        if (header->channelBridge[1 - channel] != nullptr && chosen->device->getState() == juce::HidDevice::open)
            bridge->hidConnectionCallback (true);

        // Only an explicit request opens a unit; an automatic request has already picked an open
        // one and only needs the list refreshed.
        if (!automatic && !isOpenOrOpening (*chosen->device))
        {
            chosen->device->state = juce::HidDevice::openRequested;
            triggerAsyncUpdate();
        }
        else if (automatic)
        {
            triggerAsyncUpdate();
        }

        serial = chosen->device->serialNumber.load();
    }

    bridge->paramsManager.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_SN, juce::var (serial));

    if (automatic)
        bridge->paramsManager.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_CHANNEL, juce::var (channel));

    return true;
}

void ZVEqHidManager::disconnect (ZVEqHidBridgeStereo* bridge)
{
    if (bridge == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    // Only the first connection that holds the bridge is changed; the method returns after it.
    for (auto* c : connections)
    {
        if (c->listener0 != bridge && c->listener1 != bridge)
            continue;

        // A unit that is still opening is closed too: nobody would ever close it otherwise.
        if (isOpenOrOpening (*c->device) || c->listener0 != c->listener1)
            c->device->state = juce::HidDevice::closeRequested;

        // The bridge is told it is disconnected while the lock is held, so this cannot overlap a
        // report callback, and then it is detached and its slots are freed.
        bridge->hidConnectionCallback (false);
        c->device->removeListener (bridge);

        if (c->listener0 == bridge)
            c->listener0 = nullptr;

        if (c->listener1 == bridge)
            c->listener1 = nullptr;

        triggerAsyncUpdate();
        return;
    }
}

void ZVEqHidManager::disconnect (ZVEqHidBridgeChannel* bridge)
{
    if (bridge == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    // Every connection and both slots are searched, so a bridge found in more than one slot is
    // unbound from each.
    for (auto* c : connections)
    {
        bool found = false;

        for (int s = 0; s < 2; ++s)
        {
            auto*& slot = s == 0 ? c->listener0 : c->listener1;

            if (slot != bridge)
                continue;

            found = true;
            // The header link is cleared before the disconnect callback runs.
            bridge->header = nullptr;
            bridge->hidConnectionCallback (false);

            if (c->header != nullptr)
                c->header->channelBridge[s] = nullptr;

            slot = nullptr;
        }

        // When the last channel bridge leaves, the header is detached and destroyed and the unit
        // is closed if it is open or opening.
        if (found && c->listener0 == nullptr && c->listener1 == nullptr && c->header != nullptr)
        {
            c->device->removeListener (c->header.get());
            c->header.reset();

            if (isOpenOrOpening (*c->device))
                c->device->state = juce::HidDevice::closeRequested;

            triggerAsyncUpdate();
        }
    }

    // The header link is cleared even when the bridge was bound to no connection.
    bridge->header = nullptr;
}
