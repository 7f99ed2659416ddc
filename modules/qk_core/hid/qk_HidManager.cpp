namespace juce
{

HidDevice::HidDevice (HidBackend::DeviceId id, int64 inputReportSize, int64 outputReportSize)
    : maxInputReportSize (inputReportSize), maxOutputReportSize (outputReportSize), platformId (id)
{
}

HidDevice::~HidDevice() = default;

//==============================================================================
HidIO::HidIO (HidManager& m, uint16 vendor, uint16 product, std::unique_ptr<HidBackend> b)
    : owner (m), vendorId (vendor), productId (product), backend (b != nullptr ? std::move (b) : HidBackend::createPlatformBackend())
{
}

//==============================================================================
HidManager::HidManager (const String& name)
    : Thread (name)
{
}

HidManager::~HidManager()
{
    stopHidThread();
    stopTimer();

    const ScopedLock sl (lock);

    for (auto* device : devices)
        device->attached = false;

    devices.clear();
    io.reset();
}

void HidManager::stopHidThread()
{
    signalThreadShouldExit();

    if (io != nullptr && io->backend != nullptr)
        io->backend->wake();

    // The loop checks for exit at least once per slice: waiting is always short, and killing the thread
    // would leave devices open and the lock possibly held.
    waitForThreadToExit (-1);
}

ReferenceCountedArray<HidDevice> HidManager::getDevices() const
{
    const ScopedLock sl (lock);
    return devices;
}

void HidManager::timerCallback()
{
    stopTimer();

    if (devicesChanged)
        devicesChanged();
}

//==============================================================================
void HidManager::run()
{
    if (io == nullptr || io->backend == nullptr)
        return;

    auto& backend = *io->backend;

    if (!backend.start (io->vendorId, io->productId, *this))
    {
        backend.stop();
        return;
    }

    io->running = true;
    auto lastPass = hidMonotonicMs();

    while (!threadShouldExit())
    {
        const auto now = hidMonotonicMs();

        if (now - lastPass >= sliceMs)
        {
            servicePass (now);
            lastPass = hidMonotonicMs();
        }

        backend.runSlice (isIdle() ? waitUntilWoken : sliceMs);
    }

    closeAllDevices();
    backend.stop();
    io->running = false;
}

bool HidManager::isIdle() const
{
    // With no unit attached nothing can be asked of the loop: it sleeps until the platform reports an
    // arrival, or stopHidThread() wakes it.
    const ScopedLock sl (lock);
    return devices.isEmpty();
}

void HidManager::servicePass (int64 now)
{
    const ScopedLock sl (lock);

    for (int i = devices.size(); --i >= 0;)
    {
        // An earlier step may have removed entries.
        if (i >= devices.size())
            continue;

        HidDevice::Ptr device (devices.getObjectPointerUnchecked (i));

        switch (device->state.load())
        {
            case HidDevice::closeRequested:
                closeDevice (*device);
                break;

            case HidDevice::openRequested:
                if (!io->backend->isAttached (device->platformId))
                {
                    removeEntries (device->platformId);
                    startTimer (devicesChangedDelayMs);
                }
                else if (now >= device->nextOpenAttemptMs)
                {
                    openDevice (*device, now);
                }
                break;

            default:
                break;
        }
    }
}

void HidManager::openDevice (HidDevice& device, int64 now)
{
    auto& backend = *io->backend;
    const auto result = backend.openDevice (device.platformId);

    if (result == HidBackend::OpenResult::accessDenied)
    {
        // Permissions do not change by themselves within milliseconds: the open request stands and is
        // retried now and then, so a unit made accessible later (udev rule, re-plug) is still picked up.
        // The refusal is published once, so the device selector can say why the unit stays unbound.
        if (!device.accessDenied.exchange (true))
        {
            DBG ("HID device found but not accessible: install the udev rule (see README)");
            startTimer (devicesChangedDelayMs);
        }

        device.nextOpenAttemptMs = now + accessRetryMs;
        return;
    }

    if (result != HidBackend::OpenResult::opened)
        return;

    const auto sizes = backend.getReportSizes (device.platformId);

    if (sizes.input != HidIO::requiredReportSize || sizes.output != HidIO::requiredReportSize)
    {
        backend.closeDevice (device.platformId);
        device.nextOpenAttemptMs = now + accessRetryMs;
        return;
    }

    device.maxInputReportSize = sizes.input;
    device.maxOutputReportSize = sizes.output;
    device.replyBuffer.calloc ((size_t) sizes.output);

    if (device.accessDenied.exchange (false))
        startTimer (devicesChangedDelayMs);

    backend.setInputReportContext (device.platformId, &device);
    tellListeners (device, true);
    device.state = HidDevice::open;
}

void HidManager::closeDevice (HidDevice& device)
{
    // Listeners hear of it while they are still registered and the device still works.
    tellListeners (device, false);

    io->backend->setInputReportContext (device.platformId, nullptr);
    io->backend->closeDevice (device.platformId);
    device.state = HidDevice::closed;
}

void HidManager::closeAllDevices()
{
    const ScopedLock sl (lock);

    for (int i = devices.size(); --i >= 0;)
    {
        auto& device = *devices.getObjectPointerUnchecked (i);
        const auto state = device.state.load();

        if (state == HidDevice::open || state == HidDevice::closeRequested)
            closeDevice (device);
        else
            device.state = HidDevice::closed;
    }
}

void HidManager::removeEntries (HidBackend::DeviceId platformId)
{
    for (int i = devices.size(); --i >= 0;)
    {
        HidDevice::Ptr device (devices.getObjectPointerUnchecked (i));

        if (device->platformId != platformId)
            continue;

        const auto state = device->state.load();

        // Bridges bound to a unit that never finished opening (still waiting, or refused access) must hear
        // of its removal too, or their instances would never look for a unit again.
        if (state != HidDevice::closed)
            tellListeners (*device, false);

        device->attached = false;
        device->state = HidDevice::closed;
        devices.remove (i);
    }
}

void HidManager::tellListeners (HidDevice& device, bool connected)
{
    // A listener may unregister itself or another one from inside its callback: walk a copy, and skip
    // those that left meanwhile. Devices have a handful of listeners at most.
    constexpr int maxListeners = 16;
    std::array<HidDevice::Listener*, maxListeners> snapshot{};
    const int count = jmin (device.listeners.size(), maxListeners);
    std::copy (device.listeners.begin(), device.listeners.begin() + count, snapshot.begin());

    for (int i = 0; i < count; ++i)
        if (device.listeners.contains (snapshot[(size_t) i]))
            snapshot[(size_t) i]->hidConnectionCallback (connected);
}

//==============================================================================
void HidManager::hidDeviceArrived (HidBackend::DeviceId platformId, HidBackend::ReportSizes sizes)
{
    // The vendor id is shared with many products: only devices with the unit's report sizes are ours.
    if (sizes.input != HidIO::requiredReportSize || sizes.output != HidIO::requiredReportSize)
        return;

    const ScopedLock sl (lock);

    for (auto* device : devices)
        if (device->platformId == platformId)
            return;

    devices.add (new HidDevice (platformId, sizes.input, sizes.output));
    startTimer (devicesChangedDelayMs);
}

void HidManager::hidDeviceRemoved (HidBackend::DeviceId platformId)
{
    const ScopedLock sl (lock);

    bool found = false;

    for (auto* device : devices)
        found = found || device->platformId == platformId;

    if (!found)
        return;

    removeEntries (platformId);
    startTimer (devicesChangedDelayMs);
}

void HidManager::hidInputReport (void* context, const uint8* report, int length)
{
    // The reply is written after the lock is let go: a unit that stalls a write must not hold up the
    // threads that wait for the lock (the message thread binds, unbinds and lists units under it). The
    // device stays referenced, and only this thread closes devices or writes to them.
    HidDevice::Ptr device;
    int replyLength = -1;

    {
        const ScopedLock sl (lock);
        device = static_cast<HidDevice*> (context);

        if (device == nullptr || !devices.contains (device.get()) || device->state.load() != HidDevice::open)
            return;

        if (length != device->maxInputReportSize || device->replyBuffer == nullptr)
            return;

        replyLength = collectReply (*device, report, length);
    }

    if (replyLength > 0)
        io->backend->sendOutputReport (device->platformId,
                                       reinterpret_cast<const uint8*> (device->replyBuffer.get()),
                                       jmin (replyLength, (int) device->maxOutputReportSize));
}

int HidManager::collectReply (HidDevice& d, const uint8* report, int length)
{
    auto* device = &d;

    constexpr int maxListeners = 16;
    std::array<HidDevice::Listener*, maxListeners> snapshot{};
    const int count = jmin (device->listeners.size(), maxListeners);
    std::copy (device->listeners.begin(), device->listeners.begin() + count, snapshot.begin());

    const auto replySize = (size_t) device->maxOutputReportSize;
    char* reply = device->replyBuffer.get();
    zeromem (reply, replySize);
    int replyLength = -1;

    // Listeners get the report itself; it is theirs for the duration of the call only.
    auto* data = reinterpret_cast<char*> (const_cast<uint8*> (report));

    for (int i = 0; i < count; ++i)
        if (device->listeners.contains (snapshot[(size_t) i]))
            snapshot[(size_t) i]->hidDeviceReceiveCallback (data, length, reply, replyLength);

    // A listener may point the reply elsewhere; what is sent is always the device's own buffer.
    if (replyLength > 0 && reply != device->replyBuffer.get() && reply != nullptr)
        std::memmove (device->replyBuffer.get(), reply, (size_t) jmin (replyLength, (int) replySize));

    return reply != nullptr ? replyLength : -1;
}

} // namespace juce
