#include <gtest/gtest.h>

#include "plugin/Main.h"

#include <cmath>

using namespace ParamData;
using Manager = juce::QkParamsManager;

namespace
{
struct SourceRecorder : Manager::AutomatableParamListener
{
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
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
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
        { ENGAGE_CH1, 1.0f }, { VALVE_ENGAGE, 0.0f }, { CHANNEL_LINKED, 1.0f }, { GAIN_CH2, 0.5f },
        { LO_HZ_CH1, 0.0f }, { DSP_LPF_FREQUENCY_CH1, 1.0f }, { SNAPSHOT, 0.0f }, { HI_BOOST_KHZ_CH2, 0.0f },
    };

    for (auto [id, expected] : defaults)
    {
        EXPECT_FLOAT_EQ (adapter (id).getDefaultValue(), expected) << paramName[id];
        EXPECT_FLOAT_EQ (adapter (id).getValue(), expected) << paramName[id];
    }
}
