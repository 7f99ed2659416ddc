#pragma once

namespace juce
{

/** What the HID thread needs of the platform's USB HID services, kept small so that a simulated unit can
    take the platform's place in tests and the same HID loop runs in both.

    Everything here is called on the HID thread, except wake(). The client's callbacks are made on the HID
    thread from inside start() and runSlice(); they may call back into the backend. */
class HidBackend
{
public:
    /** Names one attached device for as long as it stays attached; never reused by a backend. */
    using DeviceId = uint64;

    enum class OpenResult
    {
        opened,
        failed,      // try again on a later pass
        accessDenied // the user lacks permission: worth trying again only now and then
    };

    /** Report sizes in bytes; -1 when the device does not say. */
    struct ReportSizes
    {
        int input = -1;
        int output = -1;
    };

    class Client
    {
    public:
        virtual ~Client() = default;

        /** A device with the requested ids appeared (or was found at start). */
        virtual void hidDeviceArrived (DeviceId device, ReportSizes sizes) = 0;

        /** A device went away. The backend has already let go of it. */
        virtual void hidDeviceRemoved (DeviceId device) = 0;

        /** One complete input report of a device whose reports are routed to context. */
        virtual void hidInputReport (void* context, const uint8* report, int length) = 0;
    };

    virtual ~HidBackend() = default;

    /** Starts matching devices with these ids and reports those already attached. False when the platform
        service cannot be used at all. */
    virtual bool start (uint16 vendorId, uint16 productId, Client& client) = 0;

    /** Lets go of every device and of the platform service. */
    virtual void stop() = 0;

    /** False once the device has gone. */
    virtual bool isAttached (DeviceId device) = 0;

    virtual OpenResult openDevice (DeviceId device) = 0;
    virtual void closeDevice (DeviceId device) = 0;

    /** The sizes of an open device's reports. */
    virtual ReportSizes getReportSizes (DeviceId device) = 0;

    /** Routes the device's input reports to the client with this context; nullptr stops them. */
    virtual void setInputReportContext (DeviceId device, void* context) = 0;

    /** Sends one output report (report id 0). The result is not reported. */
    virtual void sendOutputReport (DeviceId device, const uint8* data, int length) = 0;

    /** Waits for platform events for at most timeoutMs (a negative one: until an event or a wake()) and
        handles those that arrived. */
    virtual void runSlice (int timeoutMs) = 0;

    /** Any thread: makes a waiting runSlice() return soon. */
    virtual void wake() = 0;

    /** The product's backend on this platform. */
    static std::unique_ptr<HidBackend> createPlatformBackend();
};

namespace HidReportDescriptor
{
    /** Sizes in bytes of the largest input and output report that a HID report descriptor declares, one byte
        more when the device numbers its reports; -1 for a kind it has none of. */
    HidBackend::ReportSizes parseReportSizes (const uint8* descriptor, size_t size);
} // namespace HidReportDescriptor

/** Milliseconds of a monotonic clock: immune to changes of the wall-clock time. Any thread. */
inline int64 hidMonotonicMs() noexcept
{
    return (int64) Time::getMillisecondCounterHiRes();
}

} // namespace juce
