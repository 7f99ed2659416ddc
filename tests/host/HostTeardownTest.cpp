#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Host parameter index i is automatable id i.
constexpr int loBoostCh1 = 2, gainCh2 = 19, snapshot = 29, channelLinked = 30;
} // namespace

// A conformance suite creates a fresh instance per test, sets parameters and tears the instance down at
// once, in the usual order (controller first), on its own thread. The snapshot recall, the host write
// hand-over and the state restore then still have work queued or running on the plug-in's message thread;
// none of it may reach a terminated controller or a deleted instance. The pause before the teardown sweeps
// the moment it meets that work.
TEST (HostTeardown, InstancesTornDownWhileTheirMessageThreadWorksStayClean)
{
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);

    qkhost::RawHostContext host;
    auto* hostContext = &host;
    juce::MemoryBlock savedState;
    juce::Random random (2);

    for (int round = 0; round < 30; ++round)
    {
        qkhost::RawVst3Instance instance (module, hostContext);
        ASSERT_TRUE (instance.ready) << "round " << round;

        if (savedState.isEmpty())
            savedState = instance.getState();

        instance.setState (savedState, false);
        auto* controller = instance.controller;
        controller->setParamNormalized (loBoostCh1, random.nextFloat());
        controller->setParamNormalized (gainCh2, random.nextFloat());
        controller->setParamNormalized (channelLinked, round % 2);
        controller->setParamNormalized (snapshot, (1 + round % 31) / 31.0);

        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (15000)));

        instance.terminateController();
        instance.releaseComponent();
    }
}
