#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
// JUCE's own dispatcher (juce_events), present whether or not modal loops are permitted: the product is
// built without them, so the tests run the message loop through this rather than runDispatchLoopUntil.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qktest
{
/** Runs the message loop of the calling (message) thread for a while. */
inline void pumpMessages (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** Runs the message loop until the condition holds or the timeout passes; returns the condition. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        pumpMessages (5);
    }

    return true;
}

/** Runs the message loop until every message posted before the call has been delivered (the queue is first in,
    first out): what a change waiting in the queue does has happened, or never will. */
inline bool pumpPostedMessages (int timeoutMs = 20000)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered]
                                     { delivered->store (true); });
    return pumpUntil ([delivered]
                      { return delivered->load(); },
                      timeoutMs);
}
} // namespace qktest
