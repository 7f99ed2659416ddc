#pragma once

#include "HidBridgeOwner.h"
#include "HidBridgeShared.h"

class ZVEqParamsManager;

/** The report state machine of a bound unit. The HID thread moves it from one report to the next; the
    message thread pauses it for a preset, asks for a push of all values or for a revert. */
enum BridgeState
{
    captureFirstFrame = 0,
    pushAll = 1,
    running = 2,
    paused = 3,
    pushAllRequested = 4,
    revertRequested = 5,
    revertSent = 6
};

/** Timing shared by the bridges and the channel header. */
namespace HidBridgeTiming
{
constexpr juce::int64 keepAliveMs = 100;
constexpr juce::int64 infoTextMs = 60000;
} // namespace HidBridgeTiming

/** Binds a two-channel instance to a whole unit: the unit's device listener. Per report it captures the
    unit's settings, pushes the model's values, follows the unit's changes or plays the captured settings
    back, answers with a reply or a keep-alive, and publishes the levels and the information text. */
class ZVEqHidBridgeStereo : public juce::HidDevice::Listener,
                            public HidBridgeShared
{
public:
    /** Message thread: builds one adapter per automatable id, loaded with the model's values. */
    ZVEqHidBridgeStereo (HidBridgeOwner& owner, ZVEqParamsManager& manager);
    /** Message thread, after the registry unbound the bridge. */
    ~ZVEqHidBridgeStereo() override;

    /** HID thread: one report cycle. */
    void hidDeviceReceiveCallback (char* report, int length, char*& reply, int& replyLength) override;
    /** HID thread, or the message thread when the registry unbinds. */
    void hidConnectionCallback (bool connected) override;

    /** Message thread: pauses the link before a preset is applied; what was pending is taken out of the
        next push. The caller then writes pushAllRequested. */
    void beginLoadingPreset();

    /** HID thread: hands every report's controls to their adapters, and publishes the levels of one that differs
        from the last. */
    void readHidFrame (const char* frame, int length);

    /** HID thread: a revert. The captured settings become what the unit holds, whatever was on its way to it,
        and the model takes them all at once on the message thread (applyRevert). */
    void takeRevertedFrame (const char* frame);

    /** Message thread: the model takes the captured settings. The revert sets both channels itself, so the
        stereo linkers mirror nothing and switching CHANNEL LINKED on copies no channel. */
    void applyRevert();

    HidBridgeOwner& owner;
    ZVEqParamsManager& paramsManager;

    std::atomic<int> state{ captureFirstFrame };

private:
    /** Writes every pending value into frame; true when one was written. */
    bool writePending (char* frame);

    std::array<char, HidFrame::size> lastFrame{};
    juce::OwnedArray<juce::HidAutomatableParameter> adapters;
    std::unique_ptr<juce::HidNonAutomatableParameter> selectedChannelAdapter, quantizeKnobsAdapter;
    std::unique_ptr<juce::ThreadBarierNonAutomatableParameter> isConnectedBarrier, inLevelLBarrier, inLevelRBarrier,
        outLevelLBarrier, outLevelRBarrier, deviceInfoBarrier;

    struct RevertApplier : juce::AsyncUpdater
    {
        explicit RevertApplier (ZVEqHidBridgeStereo& b)
            : bridge (b) {}
        ~RevertApplier() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { bridge.applyRevert(); }
        ZVEqHidBridgeStereo& bridge;
    };

    RevertApplier revertApplier{ *this };

    // HID thread only.
    juce::int64 lastSendTime = 0, lastInfoTime = 0;
    bool hasSent = false, hasInfo = false, hasCapturedFrame = false;
    std::array<char, HidFrame::size> capturedFrame{};
    std::array<char, HidFrame::size> workFrame{};

    JUCE_DECLARE_NON_COPYABLE (ZVEqHidBridgeStereo)
};
