#pragma once

#include <qk_core/qk_core.h>

#include "doubles/SimulatedUnit.h"
#include "support/MessagePump.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace qktest
{
/** A bare HID manager on a simulated bus, counting its device-list notices. */
class SimulatedHidManager : public juce::HidManager
{
public:
    explicit SimulatedHidManager (std::shared_ptr<juce::SimulatedHidBus> bus)
        : juce::HidManager ("test HID thread")
    {
        devicesChanged = [this]
        { ++notices; };
        io = std::make_unique<juce::HidIO> (*this, (juce::uint16) 0x04d8, (juce::uint16) 0xf080, bus->createBackend());
        startThread();
    }

    ~SimulatedHidManager() override { stopHidThread(); }

    juce::HidDevice::Ptr getDevice (int index) const { return getDevices()[index]; }

    std::atomic<int> notices{ 0 };
};

/** Records what a device tells it and answers each report with a reply of a set length. */
class RecordingHidListener : public juce::HidDevice::Listener
{
public:
    void hidDeviceReceiveCallback (char* report, int length, char*& reply, int& replyLength) override
    {
        ++reports;
        lastLength = length;

        if (answerLength >= 0)
        {
            std::memcpy (reply, report, (size_t) juce::jmin (length, 64));
            reply[0] = 8;
            replyLength = answerLength;
        }
    }

    void hidConnectionCallback (bool connected) override
    {
        if (connected)
            ++opened;
        else
            ++closed;

        if (onConnection)
            onConnection (connected);
    }

    std::atomic<int> reports{ 0 }, opened{ 0 }, closed{ 0 }, lastLength{ 0 };
    std::atomic<int> answerLength{ -1 };
    std::function<void (bool)> onConnection;
};

/** Waits, without running the message loop, until the condition holds (another thread makes it so), for at
    most timeoutMs; when it gives up, the result names what was awaited. */
inline ::testing::AssertionResult waitFor (const std::function<bool()>& condition, const std::string& awaited, int timeoutMs = waitLimitMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
        {
            if (condition())
                break;

            return ::testing::AssertionFailure() << "gave up after " << (int) (juce::Time::getMillisecondCounterHiRes() - start)
                                                 << " ms waiting for " << awaited;
        }

        juce::Thread::sleep (2);
    }

    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult waitFor (const std::function<bool()>& condition, int timeoutMs = waitLimitMs)
{
    return waitFor (condition, "the condition", timeoutMs);
}
} // namespace qktest
