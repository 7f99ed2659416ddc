#pragma once

#include "HidBridgeStereo.h"

class ZVEqHidBridgeChannel;

/** The single device listener of a unit shared by one-channel instances: runs the report state machine for
    the unit, hands each report to the bridge of hardware channel 1 and then to that of channel 2, and
    finishes their common reply. Owned by the registry's connection; its links are guarded by the registry
    lock, which the HID thread holds while it calls in. */
class ZVEqHidBridgeHeader : public juce::HidDevice::Listener
{
public:
    ZVEqHidBridgeHeader() = default;

    /** HID thread. */
    void hidDeviceReceiveCallback (char* report, int length, char*& reply, int& replyLength) override;
    /** HID thread, or the message thread inside the registry. */
    void hidConnectionCallback (bool connected) override;

    std::atomic<int> state{ captureFirstFrame };

    /** Hardware channel 1 and 2; null when free. Guarded by the registry lock. */
    ZVEqHidBridgeChannel* channelBridge[2] = { nullptr, nullptr };

private:
    juce::int64 lastSendTime = 0;
    bool hasSent = false, hasCapturedFrame = false;
    std::array<char, HidFrame::size> capturedFrame{};

    JUCE_DECLARE_NON_COPYABLE (ZVEqHidBridgeHeader)
};

/** Binds a one-channel instance to one hardware channel of a unit. It decodes and encodes only its
    channel's fields and maps them onto the instance's channel-1 ids, plus VALVE ENGAGE and the flags. */
class ZVEqHidBridgeChannel : public juce::HidDevice::Listener,
                             public HidBridgeShared
{
public:
    /** Message thread: nothing bound, no adapters until setChannel(). */
    ZVEqHidBridgeChannel (HidBridgeOwner& owner, ZVEqParamsManager& manager);
    ~ZVEqHidBridgeChannel() override;

    /** Message thread, by the registry right after the bridge took hardware channel c: builds the adapters. */
    void setChannel (int c);

    /** Reports reach the bridge through its header (handleHeaderReport); this does nothing. */
    void hidDeviceReceiveCallback (char*, int, char*&, int&) override {}

    /** HID thread, by the header; or the message thread inside the registry. */
    void hidConnectionCallback (bool connected) override;

    /** HID thread, by the header, with the header's state of this report. */
    void handleHeaderReport (int headerState, const char* report, char*& reply, int& replyLength);

    /** Message thread: pauses the unit (both channels) before a preset is applied. */
    void beginLoadingPreset();

    /** The header of the unit, or null; guarded by the registry lock. */
    ZVEqHidBridgeHeader* header = nullptr;

    /** Message thread: writes a BridgeState into the unit's header, when linked to one. */
    void setHeaderState (int newState);

    /** HID thread, by the header: a revert. The captured settings of this bridge's channel become what the
        unit holds, whatever was on its way to it, and the model takes them all at once on the message thread
        (applyRevert), so a value still in flight can neither hold the model back nor be resent over them. */
    void takeRevertedFrame (const char* frame);

    /** Message thread: the model takes the captured settings of the bridge's channel, as changes made on
        the unit (the instance's own linkers follow them, as they follow a knob turned there). */
    void applyRevert();

    HidBridgeOwner& owner;
    ZVEqParamsManager& paramsManager;

    std::atomic<int> channel{ -1 };
    std::atomic<bool> firstRunDone{ false };

private:
    void removeAdapters();
    void decode (const char* report, int c);
    bool writePending (char* frame);

    std::array<char, HidFrame::size> lastFrame{};
    juce::OwnedArray<juce::HidAutomatableParameter> adapters;
    std::unique_ptr<juce::HidNonAutomatableParameter> selectedChannelAdapter, quantizeKnobsAdapter;
    std::unique_ptr<juce::ThreadBarierNonAutomatableParameter> isConnectedBarrier, inLevelLBarrier, outLevelLBarrier,
        deviceInfoBarrier;

    struct RevertApplier : juce::AsyncUpdater
    {
        explicit RevertApplier (ZVEqHidBridgeChannel& b)
            : bridge (b) {}
        ~RevertApplier() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { bridge.applyRevert(); }
        ZVEqHidBridgeChannel& bridge;
    };

    RevertApplier revertApplier{ *this };

    juce::int64 lastInfoTime = 0;
    bool hasInfo = false;

    JUCE_DECLARE_NON_COPYABLE (ZVEqHidBridgeChannel)
};
