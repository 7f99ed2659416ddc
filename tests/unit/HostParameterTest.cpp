#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/DebugOutputCapture.h"
#include "support/MessagePump.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace ParamData;
using Manager = juce::QkParamsManager;

namespace
{
struct SourceRecorder : Manager::AutomatableParamListener
{
    using Manager::AutomatableParamListener::paramGestureChanged;
    using Manager::AutomatableParamListener::paramValueChanged;

    void paramValueChanged (AutomatableParamListener* s, int, float v) override
    {
        sources.push_back (s);
        values.push_back (v);
    }

    void paramGestureChanged (AutomatableParamListener*, int, bool) override { ++gestures; }

    std::vector<AutomatableParamListener*> sources;
    std::vector<float> values;
    int gestures = 0;
};

/** Stands in for the host: counts what the adapter reports. */
struct HostSpy : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    std::vector<float> values;
    std::vector<bool> gestures;
};

struct HostParameters : ::testing::Test
{
    ZVEqPluginInstance processor;
    ZVEqParamsManager& model = *processor.paramsManager;

    juce::QkDawParameter& adapter (int id) { return *model.getHostParameter (id); }
};

struct HostParameterThreads : HostParameters
{
};
} // namespace

TEST_F (HostParameters, HostWriteReachesTheModelOnTheMessageThreadOnceWithTheAdapterAsSource)
{
    SourceRecorder recorder;
    model.addParamListener (&recorder, LO_BOOST_CH1, Manager::noInitialValue);
    HostSpy host;
    adapter (LO_BOOST_CH1).addListener (&host);

    adapter (LO_BOOST_CH1).setValue (0.25f);
    adapter (LO_BOOST_CH1).setValue (0.25f);
    EXPECT_TRUE (recorder.values.empty()) << "nothing reaches the model inside setValue";

    processor.dispatchHostParameterWrites();
    processor.dispatchHostParameterWrites();

    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.values[0], 2.5f);
    EXPECT_EQ (recorder.sources[0], &adapter (LO_BOOST_CH1));
    EXPECT_EQ (recorder.gestures, 0);
    EXPECT_TRUE (host.values.empty()) << "the adapter is not told of its own write";

    adapter (LO_BOOST_CH1).removeListener (&host);
    model.removeParamListener (&recorder, LO_BOOST_CH1);
}

TEST_F (HostParameters, NonFiniteHostValuesAreDroppedAndOthersClamped)
{
    auto& p = adapter (GAIN_CH1);
    const auto before = p.getValue();

    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        p.setValue (bad);
        EXPECT_EQ (p.getValue(), before);
        EXPECT_FALSE (p.dispatchPendingHostWrite());
    }

    p.setValue (7.0f);
    EXPECT_EQ (p.getValue(), 1.0f);
    EXPECT_TRUE (p.dispatchPendingHostWrite());
    EXPECT_FLOAT_EQ (model.getParamValue (GAIN_CH1), 8.0f);

    p.setValue (-2.0f);
    EXPECT_TRUE (p.dispatchPendingHostWrite());
    EXPECT_FLOAT_EQ (model.getParamValue (GAIN_CH1), -8.0f);
}

TEST_F (HostParameters, ModelChangesReachTheHostSnappedInsideGestures)
{
    HostSpy host;
    auto& p = adapter (LO_BOOST_CH1);
    p.addListener (&host);

    model.beginParamGesture (nullptr, LO_BOOST_CH1);
    model.setParamValue (nullptr, LO_BOOST_CH1, 2.53f);
    model.endParamGesture (nullptr, LO_BOOST_CH1);

    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_FLOAT_EQ (host.values[0], 0.25f);
    EXPECT_EQ (host.gestures, (std::vector<bool>{ true, false }));
    EXPECT_EQ (p.getText (p.getValue(), 16), "2.50");
    EXPECT_FALSE (p.dispatchPendingHostWrite()) << "the report never comes back to the model";

    p.removeListener (&host);
}

TEST_F (HostParameters, TextsAndParsing)
{
    auto& loBoost = adapter (LO_BOOST_CH1);
    EXPECT_FLOAT_EQ (loBoost.getValueForText ("   + 12,5"), 1.0f); // 12.5 clamps to the end of 0..10
    EXPECT_FLOAT_EQ (adapter (GAIN_CH1).getValueForText ("  + 4,0dB"), 0.75f);
    EXPECT_FLOAT_EQ (loBoost.getValueForText ("abc"), 0.0f);
    EXPECT_FLOAT_EQ (loBoost.getValueForText ("1e3"), 0.1f);
    EXPECT_FLOAT_EQ (adapter (DSP_HPF_FREQUENCY_CH1).getValueForText ("none"), 0.0f); // 0 Hz -> the start, 20 Hz
    EXPECT_EQ (adapter (GAIN_CH1).getText (0.46875f, 8), "-0.50");
    EXPECT_EQ (adapter (DSP_HPF_FREQUENCY_CH1).getText (0.0f, 8), "20.00");

    auto& engage = adapter (ENGAGE_CH1);
    EXPECT_EQ (engage.getText (1.0f, 8), "ON");
    EXPECT_EQ (engage.getText (0.0f, 8), "OFF");
    EXPECT_FLOAT_EQ (engage.getValueForText ("ON"), 1.0f);
    EXPECT_FLOAT_EQ (engage.getValueForText ("on"), 0.0f) << "matching is case-sensitive";

    auto& loHz = adapter (LO_HZ_CH1);
    EXPECT_EQ (loHz.getText (1.0f / 3.0f, 8), "30");
    EXPECT_FLOAT_EQ (loHz.getValueForText ("60"), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (loHz.getValueForText ("45"), 0.0f);
    EXPECT_EQ (adapter (HI_BOOST_KHZ_CH1).getText (0.5f, 8), "8k"); // rnd(4.5) = 4

    for (int id : { (int) GAIN_CH1, (int) ENGAGE_CH1, (int) LO_HZ_CH1, (int) SNAPSHOT })
        EXPECT_EQ (adapter (id).getText (std::nanf (""), 8), adapter (id).getText (0.0f, 8)) << "a non-finite value reads as 0";

    auto& snapshot = adapter (SNAPSHOT);
    EXPECT_EQ (snapshot.getText (1.0f, 8), "32");
    EXPECT_FLOAT_EQ (snapshot.getValueForText ("32"), 1.0f);
}

// Hosts and their checkers hand the adapters whatever they like: positions outside 0..1, numbers outside
// the range typed as text, and non-finite values; the model may hold a value outside the range too. Each is
// held to the range (a non-finite position reads as 0, a NaN value as the start of the range) before it
// reaches the range's conversions, which assert on anything outside it in a debug build.
TEST_F (HostParameters, ValuesOutsideTheRangeAreHeldToItQuietly)
{
    const float positions[] = { -1.0f, 1.5f, 2.0f, 1.0e30f, -1.0e30f, std::nanf (""), INFINITY, -INFINITY };
    const float realValues[] = { -1.0e9f, 1.0e9f, 40.0f, -2.0f, std::nanf (""), INFINITY, -INFINITY };
    const char* texts[] = { "99999", "-99999", "1e30", "40", "-1", "100000000000000000000000000000000000000000000000" };

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        SCOPED_TRACE (paramName[id]);
        auto& p = adapter (id);
        const auto range = p.getRange();
        qktest::DebugOutputCapture debugOutput;

        for (auto position : positions)
        {
            const auto held = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
            EXPECT_EQ (p.getText (position, 16), p.getText (held, 16)) << position;

            p.setValue (position);
            EXPECT_TRUE (p.getValue() >= 0.0f && p.getValue() <= 1.0f) << position;
            p.dispatchPendingHostWrite();
        }

        for (auto text : texts)
        {
            const auto position = p.getValueForText (text);
            EXPECT_TRUE (position >= 0.0f && position <= 1.0f) << text;
        }

        for (auto value : realValues)
        {
            model.setParamValue (nullptr, id, value);
            EXPECT_TRUE (p.getValue() >= 0.0f && p.getValue() <= 1.0f) << value;

            const auto shown = range.convertFrom0to1 ((double) p.getValue());
            EXPECT_TRUE (shown >= range.start && shown <= range.end) << value;

            if (std::isnan (value))
                EXPECT_EQ (p.getValue(), 0.0f);
            else
                EXPECT_EQ (p.getValue(), p.normalisedFromReal (juce::jlimit (range.start, range.end, (double) value))) << value;

            p.showRestoredValue ((double) value);
            EXPECT_TRUE (p.getValue() >= 0.0f && p.getValue() <= 1.0f) << value;
            p.stopShowingRestoredValue();
        }

        EXPECT_FALSE (debugOutput.sawAssertion()) << debugOutput.output();
    }
}

TEST_F (HostParameters, KindsStepsAndDefaults)
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        auto& p = adapter (id);
        const bool isBool = id == ENGAGE_CH1 || id == ENGAGE_CH2 || id == VALVE_ENGAGE || id == CHANNEL_LINKED;

        EXPECT_EQ (p.isBoolean(), isBool) << paramName[id];
        EXPECT_EQ (p.isMetaParameter(), id == SNAPSHOT) << paramName[id];
        EXPECT_EQ (p.getLabel(), juce::String()) << paramName[id];
        EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto choices = ZVEqParamsManager::getChoicesForId (id);

        if (isBool)
            EXPECT_EQ (p.getNumSteps(), 2);
        else if (id == SNAPSHOT)
            EXPECT_EQ (p.getNumSteps(), 32);
        else if (choices[0] != "CHOICE 1")
            EXPECT_EQ (p.getNumSteps(), choices.size()) << paramName[id];
        else
            EXPECT_FALSE (p.isDiscrete()) << paramName[id];
    }

    const std::pair<int, float> defaults[] = {
        { ENGAGE_CH1, 1.0f },
        { VALVE_ENGAGE, 0.0f },
        { CHANNEL_LINKED, 1.0f },
        { GAIN_CH2, 0.5f },
        { LO_HZ_CH1, 0.0f },
        { DSP_LPF_FREQUENCY_CH1, 1.0f },
        { SNAPSHOT, 0.0f },
        { HI_BOOST_KHZ_CH2, 0.0f },
    };

    for (auto [id, expected] : defaults)
    {
        EXPECT_FLOAT_EQ (adapter (id).getDefaultValue(), expected) << paramName[id];
        EXPECT_FLOAT_EQ (adapter (id).getValue(), expected) << paramName[id];
    }
}

// A state restored on a host thread shows its value while the plug-in's message thread may be telling the host
// of a model change. A report under way then ends before the restored value is shown, and none starts after:
// once the restore returns, the host is told nothing else and reads the restored value. A slow host holds
// each report open for a millisecond, so that restores keep landing in the middle of one.
TEST_F (HostParameterThreads, ARestoreShownOnAHostThreadIsNotOvertakenByAReport)
{
    auto& p = adapter (LO_BOOST_CH1);

    struct SlowHost : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            juce::Thread::sleep (1);

            if (restoreShown.load())
                ++toldAfterTheRestore;
        }

        void parameterGestureChanged (int, bool) override {}

        std::atomic<bool> restoreShown{ false };
        std::atomic<int> toldAfterTheRestore{ 0 };
    } host;

    p.addListener (&host);
    std::atomic<bool> stop{ false };

    // The model's changes as the message thread reports them, one after another (with a breath between two, as
    // a change that is not reported returns at once).
    std::thread messageThread ([&]
                               {
                                   for (int k = 0; ! stop.load(); ++k)
                                   {
                                       p.paramValueChanged (LO_BOOST_CH1, k % 2 == 0 ? 3.0f : 6.0f);
                                       std::this_thread::sleep_for (std::chrono::microseconds (20));
                                   } });

    juce::Random random (5);
    const auto restored = p.normalisedFromReal (9.0);

    for (int round = 0; round < 100; ++round)
    {
        p.stopShowingRestoredValue();
        host.restoreShown = false;
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));

        p.showRestoredValue (9.0);
        host.restoreShown = true;
        EXPECT_EQ (p.getValue(), restored) << "round " << round;
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));
        EXPECT_EQ (p.getValue(), restored) << "round " << round;
    }

    stop = true;
    messageThread.join();
    p.removeListener (&host);
    EXPECT_EQ (host.toldAfterTheRestore.load(), 0);
}

// The dispatcher polls every 10 ms while writes come and sleeps after a poll that found none. A write from a
// host thread lands in each of the two moments around going to sleep, in turn: after the last hand-over but
// before the wake-up is armed (where nothing wakes the dispatcher, and only its look for work once armed finds
// the write), and once it sleeps. Each must reach the model without another write or the message loop's own
// traffic to carry it.
TEST_F (HostParameterThreads, AWriteFromAHostThreadWakesTheSleepingDispatcherWhenItComes)
{
    SourceRecorder recorder;
    model.addParamListener (&recorder, LO_BOOST_CH1, Manager::noInitialValue);
    auto& p = adapter (LO_BOOST_CH1);

    constexpr size_t numWrites = 41;
    const auto valueOf = [] (size_t k)
    { return k % 2 == 0 ? 2.0f : 7.0f; };
    const auto landsBeforeArming = [] (size_t k)
    { return k % 2 == 1; };

    const auto writeFromAHostThread = [&] (size_t k)
    {
        std::thread hostThread ([&]
                                { p.setValue (p.normalisedFromReal (valueOf (k))); });
        hostThread.join();
    };

    // Called each time the dispatcher is about to arm: the writes that arrived so far say which one is next.
    size_t sleptAfter = 0;
    bool anySleep = false;

    struct HookRemover
    {
        ~HookRemover() { juce::QkPluginInstance::setDispatcherSleepHook (nullptr); }
    } removeTheHookWhateverHappens;

    juce::QkPluginInstance::setDispatcherSleepHook ([&]
                                                    {
                                                        const auto k = recorder.values.size();
                                                        sleptAfter = k;
                                                        anySleep = true;

                                                        if (k < numWrites && landsBeforeArming (k))
                                                            writeFromAHostThread (k); });

    // The first write wakes the dispatcher wherever it was since the instance was made.
    writeFromAHostThread (0);

    for (size_t k = 0; k < numWrites; ++k)
    {
        if (k > 0 && !landsBeforeArming (k))
        {
            ASSERT_TRUE (qktest::pumpUntil ([&]
                                            { return anySleep && sleptAfter == k; },
                                            "the dispatcher to sleep after write " + std::to_string (k - 1)));
            writeFromAHostThread (k);
        }

        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return recorder.values.size() == k + 1; },
                                        "write " + std::to_string (k) + (landsBeforeArming (k) ? ", made before the wake-up was armed," : ", made while the dispatcher slept,")
                                            + " to reach the model"));
        EXPECT_EQ (recorder.values.back(), valueOf (k));
    }

    model.removeParamListener (&recorder, LO_BOOST_CH1);
}

namespace
{
/** A model with no parameters, whose hand-over of a host thread's state calls a function. */
struct BareManager : juce::QkParamsManager
{
    using juce::QkParamsManager::QkParamsManager;

    void applyPendingHostState() override
    {
        if (onHandOver != nullptr)
            (*onHandOver)();
    }

    std::function<void()>* onHandOver = nullptr;
};

struct BareInstance : juce::QkPluginInstance
{
    BareInstance()
        : juce::QkPluginInstance (new BareManager (*this), BusesProperties()) {}

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    BareManager& manager() { return static_cast<BareManager&> (getParamsManager()); }
};
} // namespace

// The host deletes the process's last instance from a callback while the dispatcher hands that instance's
// writes over: the dispatch ends there, the dispatcher goes once it is done, and an instance made later gets a
// dispatcher that works.
TEST (HostWriteDispatcher, TheLastInstanceMayGoDuringADispatch)
{
    auto* instance = new BareInstance();
    bool deleted = false;
    std::function<void()> deleteTheInstance = [&]
    {
        deleted = true;
        delete std::exchange (instance, nullptr);
    };
    instance->manager().onHandOver = &deleteTheInstance;

    std::thread ([&]
                 { instance->manager().noteHostWork(); })
        .join();
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return deleted; },
                                    "the dispatcher to hand the write over"));
    // The poll under way when the instance went has ended.
    ASSERT_TRUE (qktest::deliverPostedMessages());

    BareInstance later;
    bool handedOver = false;
    std::function<void()> note = [&]
    { handedOver = true; };
    later.manager().onHandOver = &note;

    std::thread ([&]
                 { later.manager().noteHostWork(); })
        .join();
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return handedOver; },
                                    "a later instance's write to be handed over"));
}

// A host makes an instance on its own thread while the dispatcher polls for another: the new one joins then,
// and its writes are handed over like the others'.
TEST (HostWriteDispatcherThreads, AnInstanceMadeOnAHostThreadJoinsWhileTheDispatcherPolls)
{
    BareInstance first;
    int firstHandOvers = 0;
    std::function<void()> countFirst = [&]
    { ++firstHandOvers; };
    first.manager().onHandOver = &countFirst;

    std::unique_ptr<BareInstance> second;
    bool secondHandedOver = false;
    std::function<void()> noteSecond = [&]
    { secondHandedOver = true; };

    std::atomic<bool> made{ false };
    std::thread hostThread ([&]
                            {
                                first.manager().noteHostWork();
                                second = std::make_unique<BareInstance>();
                                second->manager().onHandOver = &noteSecond;
                                made = true;
                                second->manager().noteHostWork(); });

    // The first instance's writes keep the poll running while the second is made.
    for (int round = 0; !made.load(); ++round)
    {
        first.manager().noteHostWork();
        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return firstHandOvers > round; },
                                        "the first instance's write " + std::to_string (round)));
    }

    hostThread.join();
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return secondHandedOver; },
                                    "the write of the instance made on the host thread"));
    second.reset();
}
