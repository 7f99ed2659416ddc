#pragma once

#include <gtest/gtest.h>

#include "doubles/SimulatedUnit.h"
#include "hardware/HidManager.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"

namespace qktest
{
/** Every registry created while it lives runs on a simulated bus; it holds one user of the registry. */
struct HidRegistryFixture : ::testing::Test
{
    std::shared_ptr<juce::SimulatedHidBus> bus = std::make_shared<juce::SimulatedHidBus>();
    ZVEqHidManager* registry = nullptr;

    void SetUp() override
    {
        ZVEqHidManager::setBackendFactory ([b = bus]
                                           { return b->createBackend(); });
        registry = ZVEqHidManager::acquireUser();
    }

    void TearDown() override
    {
        bus->detachAll();
        registry->releaseUser();
        ZVEqHidManager::setBackendFactory ({});
    }

    std::shared_ptr<ZVEqSimulatedUnit> attachUnit (juce::uint32 serial, int periodMs = 10)
    {
        auto unit = std::make_shared<ZVEqSimulatedUnit> (serial);
        unit->setReportPeriodMs (periodMs);
        bus->attach (unit);
        return unit;
    }

    /** Waits until the registry lists this many identified, closed units. */
    ::testing::AssertionResult waitForFreeUnits (int count)
    {
        return pumpUntil ([&]
                          { return registry->freeUnitCount() == count; },
                          "the registry to list " + std::to_string (count) + " identified, closed units");
    }

    /** Bridges that unbind themselves before they go, even when a test stops early. */
    template <typename Bridge>
    using BoundBridge = std::unique_ptr<Bridge, std::function<void (Bridge*)>>;

    template <typename Bridge = ZVEqHidBridgeStereo>
    BoundBridge<Bridge> makeBridge (ZVEqPluginInstance& p)
    {
        return BoundBridge<Bridge> (new Bridge (p, *p.paramsManager), [r = registry] (Bridge* b)
                                    {
            r->disconnect (b);
            delete b; });
    }

    /** Lays the instance out as a host would and lets the published bus count arrive. */
    static void withBusCount (ZVEqPluginInstance& p, int channels)
    {
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            p.setBusesLayout (layout);
        }

        EXPECT_TRUE (pumpUntil ([&]
                                { return (int) p.paramsManager->getNonAutomatableParamValue (ParamData::PROCESSOR_BUS_COUNT) == channels; },
                                "the published bus count"));
    }

    static juce::var value (ZVEqPluginInstance& p, int naId) { return p.paramsManager->getNonAutomatableParamValue (naId); }

    static bool isConnected (ZVEqPluginInstance& p) { return (bool) value (p, ParamData::IS_CONNECTED); }

    /** Settings replies (marker 8) the unit received. */
    static std::vector<std::vector<juce::uint8>> settingsReplies (const ZVEqSimulatedUnit& unit)
    {
        std::vector<std::vector<juce::uint8>> replies;

        for (auto& r : unit.getReceived())
            if (!r.data.empty() && r.data[0] == 8)
                replies.push_back (r.data);

        return replies;
    }
};
} // namespace qktest
