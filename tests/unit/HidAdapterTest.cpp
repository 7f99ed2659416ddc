#include <gtest/gtest.h>

#include "hardware/HidBridgeShared.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

using namespace ParamData;
using namespace qktest;

namespace
{
/** Records the gestures and values the model reports for one id, with their times. */
struct GestureRecorder : juce::QkParamsManager::AutomatableParamListener
{
    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

    void paramValueChanged (int, float value) override
    {
        values.push_back (value);
        valueTimes.push_back (juce::hidMonotonicMs());
    }

    void paramGestureChanged (int, bool starting) override
    {
        (starting ? begins : ends).push_back (juce::hidMonotonicMs());
    }

    std::vector<float> values;
    std::vector<juce::int64> valueTimes, begins, ends;
};

struct AdapterFixture : ::testing::Test
{
    ZVEqPluginInstance processor;
    ZVEqParamsManager& model = *processor.paramsManager;

    std::unique_ptr<juce::HidAutomatableParameter> makeAdapter (int id)
    {
        auto adapter = std::make_unique<juce::HidAutomatableParameter> (model, id, HidBridgeShared::getLambdaHidIntToFloat (id), HidBridgeShared::getLambdaHidFloatToInt (id), HidBridgeShared::getLambdaUpdateFrame (id));
        model.addParamListener (adapter.get(), id, juce::QkParamsManager::noInitialValue);
        return adapter;
    }

    void SetUp() override { model.setNonAutomatableParamValue (nullptr, SHOULD_BE_CONNECTED, false); }
};
} // namespace

TEST_F (AdapterFixture, ModelChangesBecomePendingOnceAndAreWrittenIntoOneFrame)
{
    auto adapter = makeAdapter (LO_BOOST_CH1);
    std::array<char, HidFrame::size> frame{};

    adapter->paramInit (model.getParamValue (LO_BOOST_CH1));
    EXPECT_TRUE (adapter->shouldUpdate (frame.data()));
    EXPECT_FALSE (adapter->shouldUpdate (frame.data()));

    model.setParamValue (nullptr, LO_BOOST_CH1, 3.5f);
    EXPECT_TRUE (adapter->pendingFlag.load());
    EXPECT_TRUE (adapter->shouldUpdate (frame.data()));
    EXPECT_EQ ((juce::uint8) frame[0x0c], 35);

    // The value it already holds marks nothing.
    model.setParamValue (nullptr, LO_BOOST_CH1, 3.5f);
    EXPECT_FALSE (adapter->pendingFlag.load());

    model.removeParamListener (adapter.get(), LO_BOOST_CH1);
}

TEST_F (AdapterFixture, EchoConfirmsAMissingEchoResendsAndAHeldValueConfirmsWithoutResend)
{
    auto adapter = makeAdapter (GAIN_CH1);
    std::array<char, HidFrame::size> frame{};

    // Sent, not echoed: sent again after the timeout, and again, until the unit shows it.
    model.setParamValue (nullptr, GAIN_CH1, 4.0f);
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));
    EXPECT_EQ (adapter->inFlightValue.load(), 40);
    EXPECT_TRUE (pumpUntil ([&]
                            { return adapter->pendingFlag.load(); }));
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));

    // A different reading while the value is in flight is not news.
    adapter->checkAndSendHidChanges (70);
    pumpMessages (50);
    EXPECT_FLOAT_EQ (model.getParamValue (GAIN_CH1), 4.0f);

    adapter->checkAndSendHidChanges (40);
    EXPECT_EQ (adapter->inFlightValue.load(), -1);
    pumpMessages (1300);
    EXPECT_FALSE (adapter->pendingFlag.load());

    // The unit already shows the value: no echo can come, the timeout confirms it and nothing is resent.
    model.setParamValue (nullptr, GAIN_CH1, 0.0f);
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));
    adapter->deviceValue = 80;
    EXPECT_TRUE (pumpUntil ([&]
                            { return adapter->inFlightValue.load() == -1; }));
    EXPECT_FALSE (adapter->pendingFlag.load());

    model.removeParamListener (adapter.get(), GAIN_CH1);
}

// The last change wins, by the order in which the two sides made them.
TEST_F (AdapterFixture, AReadingTheModelWasChangedPastIsDroppedAndOneMadeLaterWins)
{
    auto adapter = makeAdapter (LO_BOOST_CH1);
    std::array<char, HidFrame::size> frame{};

    // The unit's reading arrives, then the window sets the knob before the reading reaches the model: the
    // window's value stays and goes to the unit.
    adapter->checkAndSendHidChanges (12);
    model.setParamValue (nullptr, LO_BOOST_CH1, 8.5f);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_FLOAT_EQ (model.getParamValue (LO_BOOST_CH1), 8.5f);
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));
    EXPECT_EQ ((juce::uint8) frame[0x0c], 85);
    adapter->checkAndSendHidChanges (85);
    EXPECT_EQ (adapter->inFlightValue.load(), -1);

    // The window sets the knob, then a reading arrives before that value went out: the reading is the later
    // change, and nothing is sent over it.
    model.setParamValue (nullptr, LO_BOOST_CH1, 2.0f);
    adapter->checkAndSendHidChanges (30);
    EXPECT_TRUE (pumpUntil ([&]
                            { return model.getParamValue (LO_BOOST_CH1) == 3.0f; }));
    EXPECT_FALSE (adapter->shouldUpdate (frame.data()));

    model.removeParamListener (adapter.get(), LO_BOOST_CH1);
}

// A value the unit shows already is confirmed by the first report that shows it; a reading passed over while
// a value was in flight is taken when the same report comes again after the confirmation.
TEST_F (AdapterFixture, AReportShowingTheSentValueConfirmsItAndAPassedOverReadingIsTakenAfter)
{
    auto adapter = makeAdapter (GAIN_CH2);
    std::array<char, HidFrame::size> frame{};
    adapter->checkAndSendHidChanges (80);
    ASSERT_TRUE (pumpUntil ([&]
                            { return model.getParamValue (GAIN_CH2) == 0.0f && !adapter->isUpdatePending(); }));

    model.setParamValue (nullptr, GAIN_CH2, 0.01f); // the same field value, 80
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));
    adapter->checkAndSendHidChanges (80);
    EXPECT_EQ (adapter->inFlightValue.load(), -1);
    EXPECT_FALSE (adapter->isTimerRunning (juce::HidAutomatableParameter::echoTimer));

    model.setParamValue (nullptr, GAIN_CH2, 4.0f);
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));
    adapter->checkAndSendHidChanges (70); // the unit's own reading, passed over
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_FLOAT_EQ (model.getParamValue (GAIN_CH2), 4.0f);

    adapter->checkAndSendHidChanges (40); // the echo
    adapter->checkAndSendHidChanges (70); // the same reading again
    EXPECT_TRUE (pumpUntil ([&]
                            { return model.getParamValue (GAIN_CH2) == 1.0f; }));

    model.removeParamListener (adapter.get(), GAIN_CH2);
}

TEST_F (AdapterFixture, AFlagHeldAsAnotherTypeOfTheSameNumberIsNoChange)
{
    juce::HidNonAutomatableParameter selected (model, SELECTED_CHANNEL, HidBridgeShared::getNonAutomatableLambdaHidIntToVar (SELECTED_CHANNEL), HidBridgeShared::getNonAutomatableLambdaHidVarToInt (SELECTED_CHANNEL), HidBridgeShared::getNonAutomatableLambdaUpdateFrame (SELECTED_CHANNEL));
    model.addNonAutomatableParamListener (&selected, SELECTED_CHANNEL, juce::QkParamsManager::noInitialValue);

    // The unit selects channel 2: the model holds it as the double 1.0.
    selected.checkAndSendHidChanges (1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return model.getNonAutomatableParamValue (SELECTED_CHANNEL).isDouble(); }));

    for (const auto& same : { juce::var (1), juce::var ((juce::int64) 1), juce::var (true), juce::var (1.0) })
    {
        model.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, same);
        EXPECT_FALSE (selected.pendingFlag.load()) << juce::JSON::toString (same);
    }

    model.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 0);
    EXPECT_TRUE (selected.pendingFlag.load());

    model.removeNonAutomatableParamListener (&selected, SELECTED_CHANNEL);
}

namespace
{
/** The adapter's pace clock in the next test: it moves only when the test moves it. */
std::atomic<juce::int64> knobClockMs{ 0 };

juce::int64 knobClock() noexcept
{
    return knobClockMs.load();
}
} // namespace

TEST_F (AdapterFixture, UnitDrivenChangesFormOneGestureEndingAtTheKnobsPace)
{
    struct Case
    {
        std::vector<int> gapsMs; // between consecutive changes on the unit
        int expectedEndAfterLastMs;
    };

    // 300 ms after a lone change, else three times the last interval, within 100..1000 ms.
    for (const auto& c : { Case{ {}, 300 }, Case{ { 50 }, 150 }, Case{ { 150 }, 450 }, Case{ { 200, 350 }, 1000 }, Case{ { 10 }, 100 } })
    {
        auto adapter = makeAdapter (HI_BOOST_CH2);
        adapter->clock = knobClock;
        knobClockMs = 1000000;
        GestureRecorder recorder;
        model.addParamListener (&recorder, HI_BOOST_CH2, juce::QkParamsManager::noInitialValue);

        adapter->checkAndSendHidChanges (20);
        pumpUntil ([&]
                   { return recorder.values.size() == 1; });
        int field = 20;

        for (auto gap : c.gapsMs)
        {
            knobClockMs += gap;
            adapter->checkAndSendHidChanges (field += 10);
            const auto count = recorder.values.size() + 1;
            pumpUntil ([&]
                       { return recorder.values.size() == count; });
        }

        ASSERT_EQ (recorder.values.size(), c.gapsMs.size() + 1);
        EXPECT_EQ (adapter->getTimerInterval (juce::HidAutomatableParameter::gestureTimer), c.expectedEndAfterLastMs) << c.gapsMs.size();

        ASSERT_TRUE (pumpUntil ([&]
                                { return !recorder.ends.empty(); }));
        pumpMessages (50);

        EXPECT_EQ (recorder.begins.size(), 1u);
        EXPECT_EQ (recorder.ends.size(), 1u);
        EXPECT_FLOAT_EQ (model.getParamValue (HI_BOOST_CH2), (float) field * 0.1f);

        // The adapter caused the change: it is not sent back to the unit.
        EXPECT_FALSE (adapter->pendingFlag.load());

        model.removeParamListener (&recorder, HI_BOOST_CH2);
        model.removeParamListener (adapter.get(), HI_BOOST_CH2);
    }
}

TEST_F (AdapterFixture, DestroyingAnAdapterEndsItsOpenGesture)
{
    auto adapter = makeAdapter (LO_CUT_CH1);
    adapter->checkAndSendHidChanges (50);
    ASSERT_TRUE (pumpUntil ([&]
                            { return model.getGestureDepth (LO_CUT_CH1) == 1; }));

    model.removeParamListener (adapter.get(), LO_CUT_CH1);
    adapter.reset();
    EXPECT_EQ (model.getGestureDepth (LO_CUT_CH1), 0);
    pumpMessages (50); // lets the host side of the gesture end too
}

TEST_F (AdapterFixture, DummyAndNonAutomatableAdapters)
{
    juce::HidAutomatableParameterDummy dummy (model, LO_BOOST_CH2);
    std::array<char, HidFrame::size> frame{};
    dummy.paramInit (5.0f);
    EXPECT_FALSE (dummy.shouldUpdate (frame.data()));
    EXPECT_EQ (frame, (std::array<char, HidFrame::size>{}));

    juce::HidNonAutomatableParameter quantize (model, QUANTIZE_KNOBS, HidBridgeShared::getNonAutomatableLambdaHidIntToVar (QUANTIZE_KNOBS), HidBridgeShared::getNonAutomatableLambdaHidVarToInt (QUANTIZE_KNOBS), HidBridgeShared::getNonAutomatableLambdaUpdateFrame (QUANTIZE_KNOBS));
    model.addNonAutomatableParamListener (&quantize, QUANTIZE_KNOBS, juce::QkParamsManager::noInitialValue);

    model.setNonAutomatableParamValue (nullptr, QUANTIZE_KNOBS, true);
    ASSERT_TRUE (quantize.shouldUpdate (frame.data()));
    EXPECT_EQ ((juce::uint8) frame[0x28], 0x04);

    // A unit-driven change lands in the model as a double.
    quantize.checkAndSendHidChanges (4);
    quantize.checkAndSendHidChanges (0);
    quantize.inFlightValue = -1;
    quantize.deviceValue = 4;
    quantize.checkAndSendHidChanges (0);
    ASSERT_TRUE (pumpUntil ([&]
                            { return model.getNonAutomatableParamValue (QUANTIZE_KNOBS).isDouble(); }));
    EXPECT_EQ ((double) model.getNonAutomatableParamValue (QUANTIZE_KNOBS), 0.0);

    model.removeNonAutomatableParamListener (&quantize, QUANTIZE_KNOBS);
}

// The echo timer of one value is stopped (on one thread) while the next value is sent and its timer started (on
// another): the value just sent keeps a running timer, so it is resent if the unit never shows it. The "message
// thread" here runs the timeout step back to back in bursts that the "HID thread" starts just before each send,
// and ends once a whole timeout step has passed since; the timer must then still run.
struct HidAdapterThreads : AdapterFixture
{
};

namespace
{
/** Runs a step on a thread of its own, back to back in bursts that the test starts and ends. Between bursts the
    thread sleeps, and the test's thread blocks while it waits for a burst to start or end, so neither keeps the
    other from a processor on a small or busy machine. */
class SteppingThread
{
public:
    explicit SteppingThread (std::function<void()> stepToRun)
        : step (std::move (stepToRun)), thread ([this]
                                                { run(); })
    {
    }

    ~SteppingThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quitting = true;
        }

        changed.notify_all();
        thread.join();
    }

    /** Starts a burst and returns once its first step has run, so that what the caller does next races the
        steps that follow. False if no step ran within the wait limit. */
    bool startBurst()
    {
        std::unique_lock<std::mutex> lock (mutex);
        stepping = true;
        lastStep = std::numeric_limits<long>::max();
        const auto firstStep = stepsRun + 1;
        wakeAt = firstStep;
        changed.notify_all();
        return changed.wait_for (lock, waitLimit, [&]
                                 { return stepsRun >= firstStep; });
    }

    /** Ends the burst once `steps` more have ended (the one under way, if any, counts) and returns when it has.
        False if it had not within the wait limit. */
    bool endBurstAfter (int steps)
    {
        std::unique_lock<std::mutex> lock (mutex);
        lastStep = stepsRun + steps;
        return changed.wait_for (lock, waitLimit, [&]
                                 { return !stepping; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            changed.wait (lock, [&]
                          { return stepping || quitting; });

            if (quitting)
                return;

            lock.unlock();
            step();
            lock.lock();
            ++stepsRun;

            if (stepsRun >= lastStep)
                stepping = false;

            if (!stepping || stepsRun == wakeAt)
                changed.notify_all();
        }
    }

    static constexpr std::chrono::milliseconds waitLimit{ qktest::waitLimitMs };

    const std::function<void()> step;
    std::mutex mutex;
    std::condition_variable changed;
    long stepsRun = 0, wakeAt = 0, lastStep = 0;
    bool stepping = false, quitting = false;
    std::thread thread;
};
} // namespace

TEST_F (HidAdapterThreads, AValueSentWhileTheTimerStopsKeepsItsTimer)
{
    auto adapter = makeAdapter (GAIN_CH1);
    std::array<char, HidFrame::size> frame{};
    int timerLost = 0, rounds = 0;
    bool stepsAnswered = true;

    {
        SteppingThread timeoutSteps ([&]
                                     { adapter->timerCallback (juce::HidAutomatableParameter::echoTimer); });

        for (; rounds < 2000 && stepsAnswered; ++rounds)
        {
            const auto fieldValue = 10 + rounds % 50;
            adapter->pendingValue = fieldValue;
            adapter->pendingFlag = true;

            stepsAnswered = timeoutSteps.startBurst();
            adapter->shouldUpdate (frame.data());
            stepsAnswered = timeoutSteps.endBurstAfter (2) && stepsAnswered;

            if (adapter->inFlightValue.load() != -1 && !adapter->isTimerRunning (juce::HidAutomatableParameter::echoTimer))
                ++timerLost;

            adapter->checkAndSendHidChanges (fieldValue); // the echo
        }
    }

    model.removeParamListener (adapter.get(), GAIN_CH1);
    EXPECT_TRUE (stepsAnswered) << "round " << rounds - 1 << ": the timeout steps did not start or end within the wait limit";
    EXPECT_EQ (timerLost, 0);
}
