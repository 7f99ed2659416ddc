#include "support/HidRegistryFixture.h"

#include <random>

using namespace ParamData;
using namespace qktest;

// A change made on the unit and one made in the plug-in at nearly the same moment: whatever the order in which
// they meet on the two threads, unit and model end up holding the same value, and a change made on the unit is
// never lost. The scenes are played over random timings (QK_LINK_RACE_TRIALS sets how many times each), and a
// test counts the trials that end with unit and model apart.

namespace
{
constexpr juce::uint32 unitSerial = 947;

int trialsPerCase (int fallback)
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("QK_LINK_RACE_TRIALS", {}).getIntValue();
    return fromEnvironment > 0 ? fromEnvironment : fallback;
}

/** How an instance is bound: to the whole unit, or to one hardware channel of it. */
struct Binding
{
    const char* name;
    int busCount, hardwareChannel;
};

constexpr Binding stereo{ "Stereo", 2, 0 }, channelOne{ "ChannelOne", 1, 0 }, channelTwo{ "ChannelTwo", 1, 1 };

struct LinkFixture : HidRegistryFixture
{
    std::shared_ptr<ZVEqSimulatedUnit> unit;
    std::unique_ptr<ZVEqPluginInstance> processor;
    Binding binding{};

    void bind (Binding b)
    {
        binding = b;
        unit = attachUnit (unitSerial);
        ASSERT_TRUE (waitForFreeUnits (1));

        processor = std::make_unique<ZVEqPluginInstance>();

        if (b.busCount == 1)
        {
            withBusCount (*processor, 1);
            processor->connectToUnit (unitSerial, b.hardwareChannel);
        }

        // Binding pushes the model to the unit: the link runs once the unit has taken that push.
        ASSERT_TRUE (pumpUntil ([&]
                                { return isConnected (*processor) && !settingsReplies (*unit).empty(); }));
        pumpMessages (100);
    }

    void TearDown() override
    {
        if (unit != nullptr)
            unit->setHand ({});

        processor.reset();
        HidRegistryFixture::TearDown();
    }

    ZVEqParamsManager& model() { return *processor->paramsManager; }

    void setInWindow (int id, float v)
    {
        model().beginParamGesture (nullptr, id);
        model().setParamValue (nullptr, id, v);
        model().endParamGesture (nullptr, id);
    }

    /** Waits for unit and model to agree, then for longer than the echo timeout, after which a value still
        unconfirmed would have been sent again: they must agree then too. */
    static bool settlesAgreeing (const std::function<bool()>& agree)
    {
        pumpUntil (agree, "unit and model to agree");
        pumpMessages (juce::HidAutomatableParameter::echoTimeoutMs + 100);
        return agree();
    }
};

/** Keeps the message thread busy for most of every 10 ms, as a heavy editor or host would. */
struct BusyMessageThread : juce::Timer
{
    BusyMessageThread() { startTimer (10); }
    ~BusyMessageThread() override { stopTimer(); }

    void timerCallback() override
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + 7.0;

        while (juce::Time::getMillisecondCounterHiRes() < until)
        {
        }
    }
};

//==============================================================================
enum class Edit
{
    none,
    window,
    snapshotRecall,
    presetLoad,
    automationRamp
};

struct RaceCase
{
    const char* name;
    Binding binding;
    Edit edit;
    int reportsPerStep = 1; // the hand moves the knob on every this many reports
    bool linked = false, levelsMoving = false, busy = false;
};

/** A hand turns the instance's LO BOOST knob on the unit, one step every few reports, while at a random moment
    the same knob is set in the plug-in. */
struct FastTurnRace : LinkFixture,
                      ::testing::WithParamInterface<RaceCase>
{
    static constexpr int knob = LO_BOOST_CH1; // the instance's id, whichever hardware channel it drives
    static constexpr float startValue = 1.0f, editValue = 8.5f;

    int unitKnob() const { return knob + binding.hardwareChannel; }

    /** Both channels' LO BOOST where the instance has both: linked, the other follows. */
    bool agree()
    {
        if (unit->getModelValue (unitKnob()) != model().getParamValue (knob))
            return false;

        return binding.busCount == 1 || unit->getModelValue (knob + 1) == model().getParamValue (knob + 1);
    }

    /** Snapshot 1 holds the edit's value; snapshot 0, selected, the start value. */
    void prepareSnapshots()
    {
        setInWindow (SNAPSHOT, 1.0f);
        ASSERT_TRUE (pumpUntil ([&]
                                { return model().getCurrentSnapshot() == 1; }));
        setInWindow (knob, editValue);
        setInWindow (SNAPSHOT, 0.0f);
        ASSERT_TRUE (pumpUntil ([&]
                                { return model().getCurrentSnapshot() == 0; }));
        setInWindow (knob, startValue);
    }

    void writePreset (const juce::File& file)
    {
        juce::ValueTree preset ("xZVE_QK_0_9_1_BUILD"), snapshot ("SNAPSHOT"), param ("PARAM");
        param.setProperty ("PARAM_ID", knob, nullptr);
        param.setProperty ("VALUE", (double) editValue, nullptr);
        snapshot.appendChild (param, nullptr);
        preset.appendChild (snapshot, nullptr);

        juce::FileOutputStream out (file);
        preset.writeToStream (out);
    }

    /** Host automation: the parameter's write, then the poll that hands it to the model. */
    void automate (float realValue)
    {
        auto* parameter = model().getHostParameter (knob);
        parameter->setValue ((float) parameter->getRange().convertTo0to1 (realValue));
        processor->dispatchHostParameterWrites();
    }

    void edit (const juce::File& preset)
    {
        switch (GetParam().edit)
        {
            case Edit::none:
                break;
            case Edit::window:
                setInWindow (knob, editValue);
                break;
            case Edit::snapshotRecall:
                setInWindow (SNAPSHOT, 1.0f);
                break;
            case Edit::presetLoad:
                ASSERT_EQ (processor->loadPresetFile (preset, false), ZVEqPluginInstance::PresetLoadResult::applied);
                break;
            case Edit::automationRamp:
                for (int step = 1; step <= 8; ++step)
                {
                    automate (startValue + (editValue - startValue) * (float) step / 8.0f);
                    pumpMessages (15);
                }
                break;
        }
    }

    void runTrials (int trials)
    {
        ASSERT_NO_FATAL_FAILURE (bind (GetParam().binding));
        const auto& scene = GetParam();

        if (scene.linked)
            setInWindow (CHANNEL_LINKED, 1.0f);

        const juce::TemporaryFile preset (".qkrp");
        writePreset (preset.getFile());

        std::unique_ptr<BusyMessageThread> busy;
        std::mt19937 random (4747u + (unsigned) (scene.edit) * 10u + (unsigned) scene.binding.busCount + (unsigned) scene.reportsPerStep * 100u);
        int apart = 0;

        for (int trial = 0; trial < trials; ++trial)
        {
            busy.reset();

            if (scene.edit == Edit::snapshotRecall)
                ASSERT_NO_FATAL_FAILURE (prepareSnapshots());
            else
                setInWindow (knob, startValue);

            ASSERT_TRUE (pumpUntil ([&]
                                    { return unit->getModelValue (unitKnob()) == startValue && agree(); }))
                << "trial " << trial << " starts from the same value on both sides";

            // The hand moves the knob on from wherever the unit has it, as an encoder does, and lets go after a
            // random number of steps; the edit comes at a random moment of the turn.
            const int steps = std::uniform_int_distribution<int> (15, 40) (random);
            const int turnMs = steps * scene.reportsPerStep * 10;
            const int editAtMs = std::uniform_int_distribution<int> (0, turnMs) (random);
            auto reportsLeft = std::make_shared<std::atomic<int>> (steps * scene.reportsPerStep);
            const auto field = HidFrame::getField (unitKnob());
            const auto level = HidFrame::inLevel[binding.hardwareChannel];

            unit->setHand ([reportsLeft, field, level, scene] (juce::uint8* report, int)
                           {
                               if (scene.levelsMoving)
                                   ++report[level];

                               const auto left = reportsLeft->load();

                               if (left <= 0)
                                   return;

                               *reportsLeft = left - 1;

                               if (left % scene.reportsPerStep == 0)
                                   report[field.offset] = (juce::uint8) juce::jmin (100, report[field.offset] + 1); });

            if (scene.busy)
                busy = std::make_unique<BusyMessageThread>();

            pumpMessages (editAtMs);
            ASSERT_NO_FATAL_FAILURE (edit (preset.getFile()));
            ASSERT_TRUE (pumpUntil ([&]
                                    { return reportsLeft->load() <= 0; }));

            if (!settlesAgreeing ([&]
                                  { return agree(); }))
            {
                ++apart;
                ADD_FAILURE() << "trial " << trial << ": unit " << unit->getModelValue (unitKnob()) << ", model " << model().getParamValue (knob)
                              << " (edit " << editAtMs << " ms into a turn of " << turnMs << " ms)";
            }

            unit->setHand ({});
        }

        EXPECT_EQ (apart, 0) << "of " << trials << " trials";
    }
};

TEST_P (FastTurnRace, UnitAndModelEndAgreeing)
{
    runTrials (trialsPerCase (10));
}

INSTANTIATE_TEST_SUITE_P (EditsDuringATurn,
                          FastTurnRace,
                          ::testing::Values (RaceCase{ "StereoWindowEdit", stereo, Edit::window },
                                             RaceCase{ "StereoSnapshotRecall", stereo, Edit::snapshotRecall },
                                             RaceCase{ "StereoPresetLoad", stereo, Edit::presetLoad },
                                             RaceCase{ "ChannelTwoWindowEdit", channelTwo, Edit::window },
                                             RaceCase{ "ChannelTwoSnapshotRecall", channelTwo, Edit::snapshotRecall },
                                             RaceCase{ "ChannelTwoPresetLoad", channelTwo, Edit::presetLoad },
                                             RaceCase{ "LinkedWindowEdit", stereo, Edit::window, 1, true },
                                             RaceCase{ "WindowEditWithAudioOnABusyMessageThread", stereo, Edit::window, 1, false, true, true },
                                             RaceCase{ "WindowEditOnABusyMessageThread", stereo, Edit::window, 1, false, false, true },
                                             RaceCase{ "WindowEditTurningEverySecondReport", stereo, Edit::window, 2 },
                                             RaceCase{ "WindowEditTurningEveryFourthReport", stereo, Edit::window, 4 },
                                             RaceCase{ "AutomationRamp", stereo, Edit::automationRamp },
                                             RaceCase{ "TurnAlone", stereo, Edit::none },
                                             RaceCase{ "LinkedTurnAlone", stereo, Edit::none, 1, true }),
                          [] (const auto& scene)
                          { return std::string (scene.param.name); });

// The same scenes, fewer of them, for the ThreadSanitizer build.
struct HidLinkRaceThreads : FastTurnRace
{
};

TEST_P (HidLinkRaceThreads, UnitAndModelEndAgreeing)
{
    runTrials (trialsPerCase (3));
}

INSTANTIATE_TEST_SUITE_P (EditsDuringATurn,
                          HidLinkRaceThreads,
                          ::testing::Values (RaceCase{ "StereoWindowEdit", stereo, Edit::window },
                                             RaceCase{ "ChannelTwoPresetLoad", channelTwo, Edit::presetLoad }),
                          [] (const auto& scene)
                          { return std::string (scene.param.name); });

//==============================================================================
/** A click on the channel the window shows, then a press of the unit's channel button a moment later, with
    nothing else moving in the unit's reports. */
struct ChannelButtonAfterAClick : LinkFixture,
                                  ::testing::WithParamInterface<Binding>
{
    int unitSelection() const { return (unit->getReport()[HidFrame::flags] & HidFrame::selectedChannelMask) != 0 ? 1 : 0; }
    int modelSelection() { return (int) model().getNonAutomatableParamValue (SELECTED_CHANNEL); }

    /** The window stores the channel as a whole number. */
    void click (int channel) { model().setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, channel); }
};

TEST_P (ChannelButtonAfterAClick, NoPressIsLost)
{
    ASSERT_NO_FATAL_FAILURE (bind (GetParam()));
    std::mt19937 random (4748u + (unsigned) GetParam().busCount);
    const int trials = trialsPerCase (15);
    int lost = 0;

    // The channel the window shows: a one-channel instance's own, and for a stereo one channel 2.
    const int shown = GetParam().busCount == 1 ? GetParam().hardwareChannel : 1;

    for (int trial = 0; trial < trials; ++trial)
    {
        // The unit selects the shown channel with its own button, so the model holds it as the unit's value;
        // nothing is on its way to the unit.
        unit->setFlagBits (HidFrame::selectedChannelMask, shown == 1);
        ASSERT_TRUE (pumpUntil ([&]
                                { return modelSelection() == shown; }))
            << "trial " << trial << " starts with the shown channel selected on both sides";
        pumpMessages (50);

        const int pressAfterMs = std::uniform_int_distribution<int> (20, 1500) (random);
        click (shown);
        pumpMessages (pressAfterMs);
        unit->setFlagBits (HidFrame::selectedChannelMask, shown == 0);

        if (!settlesAgreeing ([&]
                              { return modelSelection() == 1 - shown && unitSelection() == 1 - shown; }))
        {
            ++lost;
            ADD_FAILURE() << "trial " << trial << ": the press " << pressAfterMs << " ms after the click left unit " << unitSelection() << ", model " << modelSelection();
        }
    }

    EXPECT_EQ (lost, 0) << "of " << trials << " presses";
}

INSTANTIATE_TEST_SUITE_P (Bindings,
                          ChannelButtonAfterAClick,
                          ::testing::Values (stereo, channelOne),
                          [] (const auto& kind)
                          { return std::string (kind.param.name); });

//==============================================================================
struct PassedOverReading : LinkFixture
{
};

// The plug-in sends a value the unit already shows, and the unit's knob moves before the next report, which
// therefore never shows the sent value; after that the unit's reports stay the same. Once the sent value is
// confirmed, the unchanged report is read again and the knob's new position reaches the model.
TEST_F (PassedOverReading, IsTakenFromAnUnchangedReportOnceTheSentValueIsConfirmed)
{
    ASSERT_NO_FATAL_FAILURE (bind (stereo));
    ASSERT_EQ (unit->getFieldValue (GAIN_CH1), 80);

    const auto repliesBefore = unit->getNumSettingsReplies();
    unit->setHand ([&u = *unit, repliesBefore, moved = false] (juce::uint8* report, int) mutable
                   {
                       if (! moved && u.getNumSettingsReplies() > repliesBefore)
                       {
                           moved = true;
                           report[HidFrame::getField (GAIN_CH1).offset] = 70;
                       } });

    setInWindow (GAIN_CH1, 0.01f); // the field value the unit shows, 80
    EXPECT_TRUE (pumpUntil ([&]
                            { return model().getParamValue (GAIN_CH1) == 1.0f; }))
        << "the model holds " << model().getParamValue (GAIN_CH1);
    EXPECT_EQ (unit->getFieldValue (GAIN_CH1), 70);
}
} // namespace
