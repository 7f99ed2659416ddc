#pragma once

namespace juce
{

/** An auto-reset event for waking one waiting thread from the audio thread: signal() never takes a lock,
    so it never waits for the thread it wakes (a juce::WaitableEvent locks a mutex that its waiter holds
    around every wait). */
class QkWakeEvent
{
public:
    QkWakeEvent();
    ~QkWakeEvent();

    /** Any thread, the audio thread included: never blocks. */
    void signal() const noexcept;

    /** The one waiting thread: returns true when signalled, false after the timeout. */
    bool wait (int timeoutMilliseconds) const noexcept;

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (QkWakeEvent)
};

} // namespace juce
