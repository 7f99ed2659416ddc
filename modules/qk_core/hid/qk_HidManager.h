#pragma once

namespace juce
{

class HidManager;

/** One matched device. Shared ownership: the manager's list holds it from its arrival to its removal, and
    whoever still refers to it after that (a registry's connection) keeps it alive until it lets go. */
class HidDevice : public ReferenceCountedObject
{
public:
    using Ptr = ReferenceCountedObjectPtr<HidDevice>;

    /** Only the HID thread moves openRequested to open and closeRequested to closed; other threads request
        the changes by writing openRequested or closeRequested, holding the manager's lock. */
    enum DeviceOpenState
    {
        closed = 0,
        openRequested = 1,
        open = 2,
        closeRequested = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** HID thread, for every complete input report, with the manager's lock held. reply points at a
            buffer of maxOutputReportSize bytes; replyLength is -1 on entry to the first listener and passes
            from listener to listener. A listener that answers writes the reply and sets replyLength. */
        virtual void hidDeviceReceiveCallback (char* report, int length, char*& reply, int& replyLength) = 0;

        /** HID thread (or the thread of a registry that unbinds), with the manager's lock held: true after
            the device was opened, false before it is closed and when it disappears. */
        virtual void hidConnectionCallback (bool /*connected*/) {}
    };

    HidDevice (HidBackend::DeviceId platformId, int64 inputReportSize, int64 outputReportSize);
    ~HidDevice() override;

    std::atomic<int> state{ closed };
    std::atomic<int64> serialNumber{ -1 };

    /** Guarded by the manager's lock. */
    Array<Listener*> listeners;

    /** Appends the listener unless it is there already. Call with the manager's lock held. */
    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    int getState() const noexcept { return state.load(); }

    /** False once the device was removed from the manager's list. */
    bool isAttached() const noexcept { return attached.load(); }

    /** True from a refused attempt to open the device (the user lacks permission) to the next successful
        one. Any thread; the manager's devicesChanged hears of every change. */
    bool isAccessDenied() const noexcept { return accessDenied.load(); }

    HidBackend::DeviceId getPlatformId() const noexcept { return platformId; }

    int64 maxInputReportSize = 0;
    int64 maxOutputReportSize = 0;

private:
    friend class HidManager;

    const HidBackend::DeviceId platformId;
    HeapBlock<char> replyBuffer;
    int64 nextOpenAttemptMs = 0;
    std::atomic<bool> accessDenied{ false };
    std::atomic<bool> attached{ true };

    JUCE_DECLARE_NON_COPYABLE (HidDevice)
};

/** The platform side of a manager: the ids it matches and the backend that reaches the devices. */
class HidIO
{
public:
    /** A null backend takes the platform's own. */
    HidIO (HidManager& owner, uint16 vendorId, uint16 productId, std::unique_ptr<HidBackend> backend = {});

    HidManager& owner;
    const uint16 vendorId;
    const uint16 productId;

    /** Devices whose input and output reports have another size are never listed nor opened. */
    static constexpr int requiredReportSize = 64;

    std::unique_ptr<HidBackend> backend;

    /** True while the HID thread runs the backend. */
    std::atomic<bool> running{ false };
};

/** The USB HID layer: a thread that runs the platform's HID services for one vendor and product id, keeps
    the list of matching devices, opens and closes them on request and hands every complete input report of
    an open device to its listeners, sending the reply they leave. Arrivals and removals reach
    devicesChanged on the message thread, 100 ms after the last of a burst.

    A derived class sets devicesChanged, creates io and starts the thread; its destructor calls
    stopHidThread() before its own members go, since its listeners may be called until then. */
class HidManager : public Thread,
                   public Timer,
                   private HidBackend::Client
{
public:
    explicit HidManager (const String& threadName);
    ~HidManager() override;

    /** The HID thread. */
    void run() override;

    /** Message thread: the device list changed 100 ms ago. */
    void timerCallback() override;

    /** Called on the message thread after the device list changed. */
    std::function<void()> devicesChanged;

    std::unique_ptr<HidIO> io;

    /** Guards the device list, every device's listeners and requests for open-state changes. The HID thread
        holds it while it calls listeners, so a caller that holds it knows no callback is running. */
    CriticalSection& getLock() noexcept { return lock; }

    /** A copy of the device list, in order of arrival. Any thread. */
    ReferenceCountedArray<HidDevice> getDevices() const;

    /** Waits for the HID thread to leave its loop (it closes every device on the way). Never kills it. */
    void stopHidThread();

    /** The length of a slice of the HID loop while a unit is attached. */
    static constexpr int sliceMs = 10;
    /** The slice length that waits for a platform event or a wake() however long it takes. */
    static constexpr int waitUntilWoken = -1;
    /** Delay between attempts to open a device that the user may not open. */
    static constexpr int accessRetryMs = 1000;
    /** Delay of the device-list notice after the last arrival or removal. */
    static constexpr int devicesChangedDelayMs = 100;

protected:
    /** Guarded by the lock. */
    ReferenceCountedArray<HidDevice> devices;

private:
    void hidDeviceArrived (HidBackend::DeviceId device, HidBackend::ReportSizes sizes) override;
    void hidDeviceRemoved (HidBackend::DeviceId device) override;
    void hidInputReport (void* context, const uint8* report, int length) override;

    /** HID thread, with the lock held: the listeners answer the report into the device's reply buffer.
        Returns the reply's length, or -1 for none. */
    int collectReply (HidDevice& device, const uint8* report, int length);

    bool isIdle() const;
    void servicePass (int64 now);
    void openDevice (HidDevice& device, int64 now);
    void closeDevice (HidDevice& device);
    void removeEntries (HidBackend::DeviceId platformId);
    void closeAllDevices();

    static void tellListeners (HidDevice& device, bool connected);

    CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (HidManager)
};

} // namespace juce
