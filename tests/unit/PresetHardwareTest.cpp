#include "support/HidRegistryFixture.h"

using namespace ParamData;
using namespace qktest;

namespace
{
struct PresetHardwareFixture : HidRegistryFixture
{
    std::shared_ptr<ZVEqSimulatedUnit> unit;
    std::unique_ptr<ZVEqPluginInstance> processor;

    /** A unit whose own LO BOOST (CH1) is 4, bound to a two-channel instance that pushed its model. */
    void bind()
    {
        unit = attachUnit (901);
        unit->turnControl (LO_BOOST_CH1, 4.0f);
        ASSERT_TRUE (waitForFreeUnits (1));

        processor = std::make_unique<ZVEqPluginInstance>();
        ASSERT_TRUE (pumpUntil ([&]
                                { return isConnected (*processor); },
                                3000));
        ASSERT_TRUE (pumpUntil ([&]
                                { return unit->getModelValue (LO_BOOST_CH1) == 0.0f; }))
            << "the model wins at binding";
    }

    void post (const juce::Identifier& command)
    {
        processor->addCommand (new juce::QkCommand (command));
        pumpUntil ([&]
                   { return processor->getNumQueuedCommands() == 0; });
    }

    /** The unit holds the model's value for every front-panel control. */
    bool unitFollowsModel()
    {
        for (int id = 0; id <= VALVE_ENGAGE; ++id)
            if (unit->getModelValue (id) != processor->paramsManager->getParamValue (id))
                return false;

        return true;
    }

    void TearDown() override
    {
        processor.reset();
        HidRegistryFixture::TearDown();
    }
};
} // namespace

TEST_F (PresetHardwareFixture, ResetSendsTheFullStateToTheUnit)
{
    bind();
    auto& m = *processor->paramsManager;
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    m.setParamValue (nullptr, GAIN_CH1, 3.0f);
    m.setParamValue (nullptr, HI_BOOST_CH2, 5.0f);
    m.setParamValue (nullptr, LO_HZ_CH2, 100.0f);
    m.setParamValue (nullptr, VALVE_ENGAGE, 1.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unit->getModelValue (GAIN_CH1) == 3.0f && unit->getModelValue (LO_HZ_CH2) == 100.0f; }));

    post (Ids::qkZVEq::resetPreset);

    EXPECT_TRUE (pumpUntil ([&]
                            { return unit->getModelValue (GAIN_CH1) == 0.0f && unitFollowsModel(); }));
    EXPECT_EQ (unit->getModelValue (HI_BOOST_CH2), 0.0f);
    EXPECT_EQ (unit->getModelValue (VALVE_ENGAGE), 0.0f);
    EXPECT_EQ (processor->hidBridgeStereo->state.load(), (int) running);
}

TEST_F (PresetHardwareFixture, RevertSendsTheCapturedSettingsBack)
{
    bind();
    post (Ids::qkZVEq::revertHardwareSettings);

    EXPECT_TRUE (pumpUntil ([&]
                            { return unit->getModelValue (LO_BOOST_CH1) == 4.0f; }))
        << "the unit gets its own settings";
}

TEST_F (PresetHardwareFixture, APresetFromTheMenuReachesTheUnit)
{
    bind();

    juce::ValueTree preset ("xZVE_QK_0_9_1_BUILD");
    juce::ValueTree snapshot ("SNAPSHOT");

    for (auto [id, value] : { std::pair<int, double>{ GAIN_CH2, -4.0 }, { HI_CUT_CH1, 2.5 }, { CHANNEL_LINKED, 0.0 } })
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("PARAM_ID", id, nullptr);
        param.setProperty ("VALUE", value, nullptr);
        snapshot.appendChild (param, nullptr);
    }

    preset.appendChild (snapshot, nullptr);
    const auto file = juce::File::createTempFile (".qkrp");
    juce::FileOutputStream out (file);
    preset.writeToStream (out);
    out.flush();

    ASSERT_EQ (processor->loadPresetFile (file, false), ZVEqPluginInstance::PresetLoadResult::applied);
    EXPECT_TRUE (pumpUntil ([&]
                            { return unit->getModelValue (GAIN_CH2) == -4.0f && unitFollowsModel(); }));
    EXPECT_EQ (unit->getModelValue (HI_CUT_CH1), processor->paramsManager->getParamValue (HI_CUT_CH1));
    file.deleteFile();
}
