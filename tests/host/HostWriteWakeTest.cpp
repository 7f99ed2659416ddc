#include "HostParameterIndex.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using hostParameterIndex::gainCh1;

double savedGainCh1 (const qkhost::RawVst3Instance& instance)
{
    const auto state = instance.getState();
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    return (double) tree.getChild (0).getChildWithProperty ("PARAM_ID", gainCh1)["VALUE"];
}

/** Writes GAIN (CH1) through the controller once the dispatcher has had time to go back to sleep, and says
    whether the model took it (in dB) within 20 s, however long that takes. */
::testing::AssertionResult writeGainAfterAPause (qkhost::RawVst3Instance& instance, Steinberg::Vst::ParamID gainId, double normalised, double real)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    instance.controller->setParamNormalized (gainId, normalised);

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (savedGainCh1 (instance) != real && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    if (savedGainCh1 (instance) == real)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "the write of " << normalised << " did not reach the model within 20 s";
}
} // namespace

// The plug-in's dispatcher of host writes sleeps while none come, and the message loop that the framework's
// VST3 wrapper runs for the plug-in wakes it (no editor is open, so that loop is the plug-in's own message
// thread). Each write here comes after the plug-in has had time to go back to sleep, and must still reach the
// model, which is what the saved state shows.
TEST (HostWrites, AWriteWakesThePluginsIdleDispatcher)
{
    qkhost::RawVst3Module module;
    ASSERT_TRUE (module);
    qkhost::RawHostContext hostContext;
    qkhost::RawVst3Instance instance (module, &hostContext);
    ASSERT_TRUE (instance.ready);
    Steinberg::Vst::ParameterInfo gain{};
    ASSERT_EQ (instance.controller->getParameterInfo (gainCh1, gain), Steinberg::kResultOk);

    for (const auto [normalised, real] : { std::pair{ 0.75, 4.0 }, { 0.25, -4.0 }, { 1.0, 8.0 }, { 0.5, 0.0 } })
        ASSERT_TRUE (writeGainAfterAPause (instance, gain.id, normalised, real));
}

// The framework inside the bundle lives while a component (or an editor) of it does; an edit controller does
// not keep it. A host that releases a component before its controller thus shuts the framework down while the
// processor, held by the controller, and the dispatcher it shares with every instance live on. The next
// instance starts the framework again and joins that dispatcher, whose writes must still reach its model,
// before and after the older controller goes.
TEST (HostWrites, AnInstanceMadeWhileAnOlderControllerOutlivedTheFrameworkIsWoken)
{
    for (const bool olderGoesFirst : { false, true })
    {
        SCOPED_TRACE (olderGoesFirst ? "the older controller goes first" : "the newer instance goes first");
        qkhost::RawVst3Module module;
        ASSERT_TRUE (module);
        qkhost::RawHostContext hostContext;

        qkhost::RawVst3Instance older (module, &hostContext);
        ASSERT_TRUE (older.ready);
        Steinberg::Vst::ParameterInfo gain{};
        ASSERT_EQ (older.controller->getParameterInfo (gainCh1, gain), Steinberg::kResultOk);

        // Busy when the framework goes: the dispatcher's poll may be running then.
        older.controller->setParamNormalized (gain.id, 0.75);
        older.disconnect();
        older.releaseComponent();

        qkhost::RawVst3Instance newer (module, &hostContext);
        ASSERT_TRUE (newer.ready);

        for (const auto [normalised, real] : { std::pair{ 0.25, -4.0 }, { 1.0, 8.0 }, { 0.75, 4.0 } })
        {
            if (olderGoesFirst && normalised == 0.75)
                older.terminateController();

            ASSERT_TRUE (writeGainAfterAPause (newer, gain.id, normalised, real));
        }
    }
}
