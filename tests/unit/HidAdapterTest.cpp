#include <gtest/gtest.h>

#include "hardware/HidBridgeShared.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"

using namespace ParamData;
using namespace qktest;

namespace
{
/** Records the gestures and values the model reports for one id, with their times. */
struct GestureRecorder : juce::QkParamsManager::AutomatableParamListener
{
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
        auto adapter = std::make_unique<juce::HidAutomatableParameter> (model, id, HidBridgeShared::getLambdaHidIntToFloat (id),
                                                                         HidBridgeShared::getLambdaHidFloatToInt (id),
                                                                         HidBridgeShared::getLambdaUpdateFrame (id));
        model.addParamListener (adapter.get(), id, juce::QkParamsManager::noInitialValue);
        return adapter;
    }

    void SetUp() override { model.setNonAutomatableParamValue (nullptr, SHOULD_BE_CONNECTED, false); }
};
} // namespace

TEST_F (AdapterFixture, ModelChangesBecomePendingOnceAndAreWrittenIntoOneFrame)
{
    auto adapter = makeAdapter (LO_BOOST_CH1);
    std::array<char, HidFrame::size> frame {};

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
    std::array<char, HidFrame::size> frame {};

    // Sent, not echoed: sent again after the timeout, and again, until the unit shows it.
    model.setParamValue (nullptr, GAIN_CH1, 4.0f);
    ASSERT_TRUE (adapter->shouldUpdate (frame.data()));
    EXPECT_EQ (adapter->inFlightValue.load(), 40);
    EXPECT_TRUE (pumpUntil ([&] { return adapter->pendingFlag.load(); }, 1500));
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
    EXPECT_TRUE (pumpUntil ([&] { return adapter->inFlightValue.load() == -1; }, 1500));
    EXPECT_FALSE (adapter->pendingFlag.load());

    model.removeParamListener (adapter.get(), GAIN_CH1);
}

TEST_F (AdapterFixture, UnitDrivenChangesFormOneGestureEndingAtTheKnobsPace)
{
    struct Case
    {
        std::vector<int> gapsMs; // between consecutive changes on the unit
        int expectedEndAfterLastMs;
    };

    // 300 ms after a lone change, else three times the last interval, within 100..1000 ms.
    for (const auto& c : { Case { {}, 300 }, Case { { 50 }, 150 }, Case { { 150 }, 450 }, Case { { 200, 350 }, 1000 } })
    {
        auto adapter = makeAdapter (HI_BOOST_CH2);
        GestureRecorder recorder;
        model.addParamListener (&recorder, HI_BOOST_CH2, juce::QkParamsManager::noInitialValue);

        adapter->checkAndSendHidChanges (20);
        pumpUntil ([&] { return recorder.values.size() == 1; });
        juce::int64 last = juce::hidMonotonicMs();
        int field = 20;

        for (auto gap : c.gapsMs)
        {
            const auto due = last + gap;
            pumpUntil ([&] { return juce::hidMonotonicMs() >= due; }, gap + 100);
            adapter->checkAndSendHidChanges (field += 10);
            const auto count = recorder.values.size() + 1;
            pumpUntil ([&] { return recorder.values.size() == count; });
            last = juce::hidMonotonicMs();
        }

        ASSERT_TRUE (pumpUntil ([&] { return ! recorder.ends.empty(); }, 2000));
        pumpMessages (50);

        EXPECT_EQ (recorder.begins.size(), 1u);
        EXPECT_EQ (recorder.ends.size(), 1u);
        // Measured from the last change as the model saw it. Timers only ever fire late, more so under load.
        const auto endAfterLast = recorder.ends.front() - recorder.valueTimes.back();
        EXPECT_GE (endAfterLast, c.expectedEndAfterLastMs - 40) << c.gapsMs.size();
        EXPECT_LE (endAfterLast, c.expectedEndAfterLastMs + 250) << c.gapsMs.size();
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
    ASSERT_TRUE (pumpUntil ([&] { return model.getGestureDepth (LO_CUT_CH1) == 1; }));

    model.removeParamListener (adapter.get(), LO_CUT_CH1);
    adapter.reset();
    EXPECT_EQ (model.getGestureDepth (LO_CUT_CH1), 0);
    pumpMessages (50); // lets the host side of the gesture end too
}

TEST_F (AdapterFixture, DummyAndNonAutomatableAdapters)
{
    juce::HidAutomatableParameterDummy dummy (model, LO_BOOST_CH2);
    std::array<char, HidFrame::size> frame {};
    dummy.paramInit (5.0f);
    EXPECT_FALSE (dummy.shouldUpdate (frame.data()));
    EXPECT_EQ (frame, (std::array<char, HidFrame::size> {}));

    juce::HidNonAutomatableParameter quantize (model, QUANTIZE_KNOBS,
                                               HidBridgeShared::getNonAutomatableLambdaHidIntToVar (QUANTIZE_KNOBS),
                                               HidBridgeShared::getNonAutomatableLambdaHidVarToInt (QUANTIZE_KNOBS),
                                               HidBridgeShared::getNonAutomatableLambdaUpdateFrame (QUANTIZE_KNOBS));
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
    ASSERT_TRUE (pumpUntil ([&] { return model.getNonAutomatableParamValue (QUANTIZE_KNOBS).isDouble(); }));
    EXPECT_EQ ((double) model.getNonAutomatableParamValue (QUANTIZE_KNOBS), 0.0);

    model.removeNonAutomatableParamListener (&quantize, QUANTIZE_KNOBS);
}
