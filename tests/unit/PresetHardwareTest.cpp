#include "support/HidRegistryFixture.h"

using namespace ParamData;
using namespace qktest;

namespace
{
struct PresetHardwareFixture : HidRegistryFixture
{
    std::shared_ptr<ZVEqSimulatedUnit> unit;
    std::unique_ptr<ZVEqPluginInstance> processor;

    /** A unit whose own LO BOOST of the bound channel is 4 (and whatever else ownSettings sets), bound to an
        instance that pushed its model: a two-channel one to the whole unit, a one-channel one to hardware
        channel 1 or 2 (the instance's LO BOOST is id 2 in either case). */
    void bind (const std::function<void (ZVEqSimulatedUnit&)>& ownSettings = {}, int busCount = 2, int hardwareChannel = 0)
    {
        unit = attachUnit (901);
        unit->turnControl (LO_BOOST_CH1 + hardwareChannel, 4.0f);

        if (ownSettings)
            ownSettings (*unit);
        ASSERT_TRUE (waitForFreeUnits (1));

        processor = std::make_unique<ZVEqPluginInstance>();

        if (busCount == 1)
        {
            withBusCount (*processor, 1);
            processor->connectToUnit (901, hardwareChannel);
        }

        ASSERT_TRUE (pumpUntil ([&]
                                { return isConnected (*processor); }));
        ASSERT_TRUE (pumpUntil ([&]
                                { return unit->getModelValue (LO_BOOST_CH1 + hardwareChannel) == 0.0f; }))
            << "the model wins at binding";
    }

    void post (const juce::Identifier& command)
    {
        processor->addCommand (new juce::QkCommand (command));
        EXPECT_TRUE (pumpUntil ([&]
                                { return processor->getNumQueuedCommands() == 0; },
                                "the command queue to run " + command.toString().toStdString()));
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

/** The same revert through either kind of bridge. */
struct BridgeKind
{
    const char* name;
    int busCount, hardwareChannel;
};

struct PresetHardwareRevert : PresetHardwareFixture,
                              ::testing::WithParamInterface<BridgeKind>
{
    void bind() { PresetHardwareFixture::bind ({}, GetParam().busCount, GetParam().hardwareChannel); }

    /** The unit's LO BOOST of the bound channel. */
    float unitLoBoost() const { return unit->getModelValue (LO_BOOST_CH1 + GetParam().hardwareChannel); }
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

// The unit's own settings have the channels linked and unequal; the model has them unlinked, other values and
// channel 2 selected. A revert sets both channels itself: no channel is copied over the other, and unit and
// model end up holding the captured values.
TEST_F (PresetHardwareFixture, RevertToLinkedUnequalChannelsCopiesNoChannel)
{
    bind ([] (ZVEqSimulatedUnit& own)
          {
              own.turnControl (CHANNEL_LINKED, 1.0f);
              own.turnControl (LO_BOOST_CH2, 6.0f);
              own.turnControl (GAIN_CH2, -3.0f); });

    auto& m = *processor->paramsManager;
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    m.setParamValue (nullptr, LO_BOOST_CH1, 1.0f);
    m.setParamValue (nullptr, LO_BOOST_CH2, 9.0f);
    m.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return unitFollowsModel() && unit->getModelValue (LO_BOOST_CH2) == 9.0f; }));

    post (Ids::qkZVEq::revertHardwareSettings);

    const std::pair<int, float> captured[] = { { CHANNEL_LINKED, 1.0f }, { LO_BOOST_CH1, 4.0f }, { LO_BOOST_CH2, 6.0f }, { GAIN_CH1, 0.0f }, { GAIN_CH2, -3.0f } };
    auto holdCaptured = [&]
    {
        for (auto [id, value] : captured)
            if (m.getParamValue (id) != value || unit->getModelValue (id) != value)
                return false;

        return true;
    };

    EXPECT_TRUE (pumpUntil (holdCaptured));
    pumpMessages (1500);

    for (auto [id, value] : captured)
    {
        EXPECT_EQ (m.getParamValue (id), value) << "model, id " << id;
        EXPECT_EQ (unit->getModelValue (id), value) << "unit, id " << id;
    }
}

INSTANTIATE_TEST_SUITE_P (BridgeKinds,
                          PresetHardwareRevert,
                          ::testing::Values (BridgeKind{ "Stereo", 2, 0 }, BridgeKind{ "ChannelOne", 1, 0 }, BridgeKind{ "ChannelTwo", 1, 1 }),
                          [] (const auto& kind)
                          { return std::string (kind.param.name); });

// Right after binding, the push is still on its way to the unit (its echo is not decoded yet): the revert
// wins over it too.
TEST_P (PresetHardwareRevert, SendsTheCapturedSettingsBack)
{
    bind();
    post (Ids::qkZVEq::revertHardwareSettings);

    EXPECT_TRUE (pumpUntil ([&]
                            { return unitLoBoost() == 4.0f && processor->paramsManager->getParamValue (LO_BOOST_CH1) == 4.0f; }))
        << "the unit gets its own settings back, and the model follows";
}

// A value still on its way to the unit when the revert comes is dropped: model and unit both take the
// captured setting and keep it, with no resend of the dropped value after the echo timeout.
TEST_P (PresetHardwareRevert, WinsOverAValueStillInFlight)
{
    bind();
    auto& m = *processor->paramsManager;
    unit->setRefusingReplies (true);
    const auto sentBefore = settingsReplies (*unit).size();
    m.setParamValue (nullptr, LO_BOOST_CH1, 7.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return settingsReplies (*unit).size() > sentBefore; }))
        << "7 is in flight";

    unit->setRefusingReplies (false);
    post (Ids::qkZVEq::revertHardwareSettings);

    EXPECT_TRUE (pumpUntil ([&]
                            { return unitLoBoost() == 4.0f && m.getParamValue (LO_BOOST_CH1) == 4.0f; }));
    pumpMessages (1500);
    EXPECT_EQ (unitLoBoost(), 4.0f);
    EXPECT_EQ (m.getParamValue (LO_BOOST_CH1), 4.0f);
}
