#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace qktest
{
/** Runs step (a slice of whatever makes things happen: the message loop, the host's blocks) until the condition
    holds, for at most timeoutMs. When it gives up, the result names what was awaited and how long the wait
    lasted. */
inline ::testing::AssertionResult waitUntil (const std::function<bool()>& condition, const std::string& awaited, int timeoutMs, const std::function<void()>& step)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
        {
            if (condition())
                break;

            return ::testing::AssertionFailure() << "gave up after " << (juce::Time::getMillisecondCounter() - start)
                                                 << " ms waiting for " << awaited;
        }

        step();
    }

    return ::testing::AssertionSuccess();
}
} // namespace qktest
