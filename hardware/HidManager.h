#pragma once

#include "HidBridgeChannel.h"

/** The process-wide registry of attached units, shared by every instance with one HID thread. It turns the
    device list into hardware connections, learns each unit's serial number by opening it briefly, tells the
    device selector when the list changes, and binds and unbinds the instances' bridges.

    One lock guards everything the HID and message threads share: the registry takes the HID layer's lock,
    which the HID thread holds while it calls any listener, so a caller holding it knows that no callback
    runs. The HID thread never waits for the message thread. */
class ZVEqHidManager : public juce::HidManager,
                       public juce::HidDevice::Listener,
                       public juce::AsyncUpdater
{
public:
    /** One attached unit. */
    struct HardwareConnection
    {
        HardwareConnection();
        ~HardwareConnection();

        /** Present while a channel bridge is bound. */
        std::unique_ptr<ZVEqHidBridgeHeader> header;
        /** Shared with the device list, so the entry outlives its removal until the connection goes. */
        juce::HidDevice::Ptr device;
        /** Hardware channel 1 and 2: a stereo bridge holds both, a channel bridge its own, the registry both
            while it probes the serial number. */
        juce::HidDevice::Listener* listener0 = nullptr;
        juce::HidDevice::Listener* listener1 = nullptr;
        bool stale = false;
        /** The device's refusal as the list last showed it. */
        bool accessDeniedShown = false;

        // Serial probe.
        std::unique_ptr<juce::HidDevice::Listener> probe;
        bool probeGaveUp = false;
        juce::int64 probeRetryAfterMs = 0;
    };

    /** One row for the device selector. */
    struct ConnectionInfo
    {
        juce::int64 serialNumber = -1;
        /** 2 free (closed), 1 open, 0 opening or closing. */
        int status = 2;
        juce::HidDevice::Listener* listener0 = nullptr;
        juce::HidDevice::Listener* listener1 = nullptr;
        /** The user may not open the unit (no read-write access to its node): it cannot be identified or
            bound until that changes. */
        bool accessDenied = false;
    };

    class ConnectionListListener
    {
    public:
        virtual ~ConnectionListListener() = default;
        /** Message thread. */
        virtual void connectionListChanged() = 0;
    };

    ZVEqHidManager();
    ~ZVEqHidManager() override;

    //==============================================================================
    static juce::SingletonHolder<ZVEqHidManager, juce::CriticalSection, false> singletonHolder;

    /** Message thread: the registry, created on first use, with one more user counted. */
    static ZVEqHidManager* acquireUser();
    /** Message thread: one user less; the last one deletes the registry and stops its thread. */
    void releaseUser();

    static ZVEqHidManager* getInstanceWithoutCreating() noexcept { return singletonHolder.instance.load(); }

    using BackendFactory = std::function<std::unique_ptr<juce::HidBackend>()>;
    /** Replaces the platform backend of registries created from now on (tests use simulated units). */
    static void setBackendFactory (BackendFactory factory);

    int userCount = 0;

    //==============================================================================
    /** Message thread. */
    std::unique_ptr<juce::OwnedArray<ConnectionInfo>> getConnectionList();
    void addConnectionListListener (ConnectionListListener* listener);
    void removeConnectionListListener (ConnectionListListener* listener);

    /** Message thread: binds a new bridge to the chosen unit (serial, channel 2) or, with serial 0, to the
        only free unit; records the unit in the instance's model. False changes nothing. */
    bool connect (ZVEqHidBridgeStereo* bridge, juce::int64 requestedSerial, int requestedChannel);
    /** The same for one hardware channel (0 or 1); with serial 0 only when exactly one channel is free. */
    bool connect (ZVEqHidBridgeChannel* bridge, juce::int64 requestedSerial, int requestedChannel);

    /** Message thread: unbinds; returns once no callback into the bridge runs, and none will. */
    void disconnect (ZVEqHidBridgeStereo* bridge);
    void disconnect (ZVEqHidBridgeChannel* bridge);

    /** Units closed and identified; channels of those plus the empty slots of open units. */
    int freeUnitCount();
    int freeChannelCount();

    /** Message thread: whether any unit is attached and identified; without one no binding can succeed. */
    bool hasIdentifiedUnit();

    /** The serial probe gives up on a silent unit after this long. */
    static constexpr int probeTimeoutMs = 2000;
    /** A unit that did not answer is probed again no sooner than this, and after every other unit. */
    static constexpr int probeRetryMs = 5000;

    //==============================================================================
    /** The probe listens through one listener per connection, so a reply is credited to the unit that sent
        it; these two are not used. */
    void hidDeviceReceiveCallback (char*, int, char*&, int&) override {}
    void hidConnectionCallback (bool) override {}

    void handleAsyncUpdate() override;

private:
    class SerialProbe;
    class ProbeWatchdog : public juce::Timer
    {
    public:
        explicit ProbeWatchdog (ZVEqHidManager& r)
            : registry (r) {}
        void timerCallback() override { registry.probeWatchdogTick(); }

    private:
        ZVEqHidManager& registry;
    };

    /** Message thread, 100 ms after the device list changed. */
    void deviceListChanged();

    // Called with the lock held.
    void checkSerialNumbers (bool includeGivenUp);
    void probeReplied (HardwareConnection& connection, const char* report);
    void probeEnded (HardwareConnection& connection);
    void finishProbe (HardwareConnection& connection);
    void removeConnection (int index);
    int countFreeUnits() const;
    int countFreeChannels() const;
    static bool isIdentifiedAndAttached (const HardwareConnection& connection);

    void probeWatchdogTick();

    juce::OwnedArray<HardwareConnection> connections;
    juce::Array<ConnectionListListener*> connectionListListeners;
    HardwareConnection* probing = nullptr;
    juce::int64 probeStartMs = 0;
    ProbeWatchdog probeWatchdog{ *this };

    JUCE_DECLARE_NON_COPYABLE (ZVEqHidManager)
};
