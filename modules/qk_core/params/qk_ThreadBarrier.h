#pragma once

namespace juce
{

/** Carries one non-automatable value from any thread to the parameter model on the message thread.

    Only the latest value is kept: values handed over before the delivery runs are overwritten, and the
    delivery sets the model only when the value differs from the one it holds. Never call setValue() on
    the audio thread: scheduling the delivery posts to the message queue. */
class ThreadBarierNonAutomatableParameter : private AsyncUpdater
{
public:
    ThreadBarierNonAutomatableParameter (QkParamsManager& manager, int nonAutomatableId);
    ~ThreadBarierNonAutomatableParameter() override;

    /** Called on any thread. */
    void setValue (var value);

    int getId() const noexcept { return id; }

    /** Message thread (or a thread holding the message manager's lock): a value waiting for delivery is
        dropped. For tear-down. */
    void cancel() { cancelPendingUpdate(); }

    /** Any thread: copies the value waiting for delivery, if one is. */
    bool getPendingValue (var& result);

private:
    void handleAsyncUpdate() override;

    void acquire() noexcept;
    void release() noexcept { spinFlag.store (false, std::memory_order_release); }

    QkParamsManager& manager;
    const int id;
    std::atomic<bool> spinFlag{ false };
    var pendingValue;

    JUCE_DECLARE_NON_COPYABLE (ThreadBarierNonAutomatableParameter)
};

} // namespace juce
