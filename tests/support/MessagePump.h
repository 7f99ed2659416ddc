#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "WaitUntil.h"

#include <functional>
#include <string>

namespace juce
{
// JUCE's own dispatcher (juce_events), present whether or not modal loops are permitted: the product is
// built without them, so the tests run the message loop through this rather than runDispatchLoopUntil.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qktest
{
/** How long a test waits for something that will happen before it gives up: many times what any such wait
    takes on a quiet machine, so that one ten times slower, or shared with other builds, still sees it
    happen. A wait ends as soon as what it waits for holds, so the limit costs nothing when all is well. */
constexpr int waitLimitMs = 20000;

/** Runs the message loop of the calling (message) thread for a fixed time. Only for checks that something
    does NOT happen meanwhile (load can then only shorten what is checked, never fail it): a wait for
    something that will happen is a pumpUntil or a deliverPostedMessages. */
inline void pumpMessages (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** Runs the message loop until the condition holds, for at most timeoutMs. When it gives up, the result
    names what was awaited and how long the wait lasted. */
inline ::testing::AssertionResult pumpUntil (const std::function<bool()>& condition, const std::string& awaited, int timeoutMs = waitLimitMs)
{
    return waitUntil (condition, awaited, timeoutMs, []
                      { pumpMessages (5); });
}

/** As above, for a condition that the assertion around the call already spells out. */
inline ::testing::AssertionResult pumpUntil (const std::function<bool()>& condition, int timeoutMs = waitLimitMs)
{
    return pumpUntil (condition, "the condition", timeoutMs);
}

/** Delivers every message already posted to this thread, and those that they post in turn, until none is
    waiting: what an update posted from the message thread (an async update, an action or change message, a
    callAsync) needs to arrive, however slow the machine. Timers and other threads post on their own time:
    wait for what they do with pumpUntil. */
inline ::testing::AssertionResult deliverPostedMessages (int timeoutMs = waitLimitMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (juce::dispatchNextMessageOnSystemQueue (true))
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return ::testing::AssertionFailure() << "messages were still being posted after " << timeoutMs << " ms";

    return ::testing::AssertionSuccess();
}
} // namespace qktest
