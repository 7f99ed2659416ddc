#pragma once

namespace juce
{

/** Keeps one automatable parameter and one field of the unit's report in step, both ways, across the
    message thread and the HID thread.

    Model side (message thread): a change marks the converted field value pending. HID side: the bridge asks
    the adapter to write a pending value into its reply (it is then in flight until the unit echoes it) and
    hands it the field value of every changed report. A value the unit changed by itself reaches the model on
    the message thread inside one begin/end gesture that ends at the pace of the hardware knob. A value sent
    and not echoed within a second is sent again. */
class HidAutomatableParameter : public QkParamsManager::AutomatableParamListener,
                                public AsyncUpdater,
                                public MultiTimer
{
public:
    using IntToFloat = std::function<float (int)>;
    using FloatToInt = std::function<int (float)>;
    using UpdateFrame = std::function<void (char*, int)>;

    HidAutomatableParameter (QkParamsManager& manager, int id, IntToFloat intToFloat = {}, FloatToInt floatToInt = {}, UpdateFrame updateFrame = {});

    /** Ends a gesture it has open, so the host never sees a gesture that does not end. */
    ~HidAutomatableParameter() override;

    using QkParamsManager::AutomatableParamListener::paramValueChanged;

    /** Message thread: the model changed. */
    void paramValueChanged (int id, float value) override;

    /** HID thread: the field value of a changed report. */
    virtual void checkAndSendHidChanges (int fieldValue);

    /** HID thread (or message thread while a preset loads): writes a pending value into the frame. Returns
        whether it wrote. Each pending value goes into exactly one frame. */
    virtual bool shouldUpdate (char* frame);
    virtual void forcedUpdate (char* frame);

    /** HID thread, when a revert plays the unit's captured settings back: the captured field value becomes
        what the unit holds, and a value still pending or in flight is dropped, so it is neither resent nor
        in the way of the model following the captured value. */
    virtual void takeRevertedValue (int fieldValue);

    /** Message thread, after takeRevertedValue: the model takes the captured value inside one gesture. */
    virtual void applyRevertedValue();

    /** Message thread, once after registration: the first push carries the model's value. */
    virtual void paramInit (float value);
    virtual float getValue();

    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;

    /** Any thread: stops the echo timer, unless a value is in flight by the time it has stopped (sent on
        another thread at that very moment), whose timeout then starts afresh. */
    void stopEchoTimer();

    /** Gesture end after a unit-driven change: the first, and the bounds of later ones. */
    static constexpr int firstGestureEndMs = 300;
    static constexpr int minGestureEndMs = 100;
    static constexpr int maxGestureEndMs = 1000;
    static constexpr int echoTimeoutMs = 1000;

    enum TimerIds
    {
        gestureTimer = 0,
        echoTimer = 1
    };

    QkParamsManager& paramsManager;
    const int paramId;

    std::atomic<int> deviceValue{ -1 };
    std::atomic<int> receivedValue{ -1 };
    std::atomic<int> pendingValue{ -1 };
    std::atomic<int> inFlightValue{ -1 };
    float lastModelValue = -1.0f;
    std::atomic<bool> pendingFlag{ false };
    bool gestureOpen = false;
    int64 lastChangeTime = 0;

    /** The clock that paces the gesture end (message thread). Tests put in one they move themselves. */
    int64 (*clock)() noexcept = hidMonotonicMs;

    const IntToFloat intToFloat;
    const FloatToInt floatToInt;
    const UpdateFrame updateFrame;

protected:
    /** Shared with the non-automatable adapter: the send step and the device-side check. */
    struct Exchange
    {
        static bool send (std::atomic<bool>& flag, std::atomic<int>& pending, std::atomic<int>& inFlight, const UpdateFrame& write, char* frame);
        enum class Outcome
        {
            nothing,
            changedOnUnit,
            echo
        };

        static Outcome check (int fieldValue, std::atomic<int>& device, std::atomic<int>& received, std::atomic<int>& inFlight);
        /** The echo timeout; returns true when the value is confirmed and the timer should stop. */
        static bool echoTimeout (std::atomic<bool>& flag, std::atomic<int>& pending, std::atomic<int>& inFlight, std::atomic<int>& device);

        /** A revert: the captured value is the unit's, nothing is pending or in flight any more. */
        static void takeReverted (int fieldValue, std::atomic<bool>& flag, std::atomic<int>& inFlight, std::atomic<int>& device, std::atomic<int>& received);
    };

    friend class HidNonAutomatableParameter;

    JUCE_DECLARE_NON_COPYABLE (HidAutomatableParameter)
};

/** Fills the other channel's ids of a one-channel bridge: never registered, never pending. */
class HidAutomatableParameterDummy : public HidAutomatableParameter
{
public:
    HidAutomatableParameterDummy (QkParamsManager& manager, int id)
        : HidAutomatableParameter (manager, id) {}

    using HidAutomatableParameter::paramValueChanged;
    void paramValueChanged (int, float) override {}
    void checkAndSendHidChanges (int) override {}
    bool shouldUpdate (char*) override { return false; }
    void forcedUpdate (char*) override {}
    void paramInit (float) override {}
    float getValue() override { return 0.0f; }
    void takeRevertedValue (int) override {}
    void applyRevertedValue() override {}
};

/** The same link for one non-automatable id. Values reach the model without a gesture. */
class HidNonAutomatableParameter : public QkParamsManager::NonAutomatableParamListener,
                                   public AsyncUpdater,
                                   public Timer
{
public:
    HidNonAutomatableParameter (QkParamsManager& manager, int id, std::function<var (int)> intToVar, std::function<int (var)> varToInt, HidAutomatableParameter::UpdateFrame updateFrame);
    ~HidNonAutomatableParameter() override;

    /** Message thread. */
    void nonAutomatableParamValueChanged (int id, var value) override;

    /** Message thread, at binding: the first push carries the model's value. */
    void paramInit (const var& value);

    /** HID thread: the send step and the device-side check, with the rules of the automatable adapter. */
    bool shouldUpdate (char* frame);
    void checkAndSendHidChanges (int fieldValue);

    /** The revert steps of the automatable adapter: HID thread, then message thread. */
    void takeRevertedValue (int fieldValue);
    void applyRevertedValue();

    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** Any thread: as HidAutomatableParameter::stopEchoTimer. */
    void stopEchoTimer();

    QkParamsManager& paramsManager;
    const int paramId;

    std::atomic<int> deviceValue{ -1 };
    std::atomic<int> receivedValue{ -1 };
    std::atomic<int> pendingValue{ -1 };
    std::atomic<int> inFlightValue{ -1 };
    var lastValue{ -1.0 };
    std::atomic<bool> pendingFlag{ false };

    const std::function<float (int)> intToFloat;
    const std::function<int (float)> floatToInt;
    const HidAutomatableParameter::UpdateFrame updateFrame;

    JUCE_DECLARE_NON_COPYABLE (HidNonAutomatableParameter)
};

} // namespace juce
