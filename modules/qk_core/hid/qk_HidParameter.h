#pragma once

namespace juce
{

/** Keeps one automatable parameter and one field of the unit's report in step, both ways, across the
    message thread and the HID thread.

    Model side (message thread): a change marks the converted field value pending. HID side: the bridge asks
    the adapter to write a pending value into its reply (it is then in flight until a report shows it) and
    hands it the field value of every report. A value the unit changed by itself reaches the model on the
    message thread inside one begin/end gesture that ends at the pace of the hardware knob. A value sent and
    not shown within a second is sent again.

    When both sides change the control at nearly the same moment, the later change wins, by when the unit's
    reading arrived and when the model was changed: a reading the model has been changed past since it
    arrived is dropped (the model's value goes to the unit), and a reading that arrived after a model value
    that was still waiting to be sent drops that value (the unit keeps what it shows). */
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

    /** HID thread: the field value of a report, changed or not. */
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
    /** How many model changes have been marked for the unit, and the unit's reading that waits for the
        message thread, stamped with that count when it arrived: a reading the model has been changed past
        since is older than that change. */
    std::atomic<uint32> modelChanges{ 0 };
    std::atomic<uint64> waitingReading{ 0 };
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
        /** The adapter's shared state, as both threads see it. */
        struct Link
        {
            std::atomic<int>& device;
            std::atomic<int>& received;
            std::atomic<int>& pending;
            std::atomic<int>& inFlight;
            std::atomic<bool>& flag;
            std::atomic<uint32>& changes;
            std::atomic<uint64>& reading;
        };

        /** Message thread: a model change to send. */
        static void markModelChange (int value, Link link);

        /** The send step; returns whether it wrote. */
        static bool send (Link link, const UpdateFrame& write, char* frame);

        enum class Outcome
        {
            nothing,
            changedOnUnit,
            echo
        };

        /** HID thread: the device-side check of one report's field. */
        static Outcome check (int fieldValue, Link link);

        /** Message thread: the waiting reading to set in the model, or -1 when there is none or the model has
            been changed past it since it arrived (that change is newer, and goes to the unit). A reading
            taken is the last change: a value still on its way to the unit from before it is dropped. */
        static int takeReading (Link link);

        /** The echo timeout; returns true when the value is confirmed and the timer should stop. */
        static bool echoTimeout (Link link);

        /** A revert: the captured value is the unit's, nothing is pending or in flight any more, and the model
            takes it as a reading. */
        static void takeReverted (int fieldValue, Link link);

    private:
        static bool isOlderThanWaitingReading (Link link) noexcept;
    };

    Exchange::Link link() noexcept { return { deviceValue, receivedValue, pendingValue, inFlightValue, pendingFlag, modelChanges, waitingReading }; }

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
    std::atomic<uint32> modelChanges{ 0 };
    std::atomic<uint64> waitingReading{ 0 };
    var lastValue{ -1.0 };
    std::atomic<bool> pendingFlag{ false };

    const std::function<float (int)> intToFloat;
    const std::function<int (float)> floatToInt;
    const HidAutomatableParameter::UpdateFrame updateFrame;

private:
    HidAutomatableParameter::Exchange::Link link() noexcept { return { deviceValue, receivedValue, pendingValue, inFlightValue, pendingFlag, modelChanges, waitingReading }; }

    JUCE_DECLARE_NON_COPYABLE (HidNonAutomatableParameter)
};

} // namespace juce
