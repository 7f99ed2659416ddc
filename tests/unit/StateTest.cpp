/*
 * Tests saving and restoring the plug-in state: getStateInformation writes a ValueTree stream, and
 * setStateInformation reads it back into the params manager as snapshot records, the current
 * snapshot, automatable values and non-automatable settings. Helpers build streams by hand from
 * SNAPSHOT, PARAM, SETTINGS and NA_PARAM nodes under a chosen root type, so older formats and
 * broken input can be tried without a writer. Settings reach the model on the message thread, so
 * tests deliver posted messages or pump until a condition holds before reading them. Restores are
 * tried for undo, preset files against host states, one-channel layouts, value checks, broken and
 * fuzzed streams, and calls from another thread.
 */
#include <gtest/gtest.h>

#include "model/StateStream.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"

#include <thread>

using namespace ParamData;

namespace
{
juce::MemoryBlock stateOf (ZVEqPluginInstance& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    // Written in JUCE's binary ValueTree form, the form setStateInformation reads; the flush puts
    // every byte into block before it is returned.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}

juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

void restore (ZVEqPluginInstance& p, const juce::MemoryBlock& block)
{
    // setStateInformation takes an int size; BrokenStreamsChangeNothing clamps larger sizes to
    // INT_MAX itself.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** A stream with one snapshot record: ids and values given, in the given root type. */
juce::ValueTree minimalState (const juce::String& rootType, std::initializer_list<std::pair<int, double>> params)
{
    juce::ValueTree root (rootType);
    juce::ValueTree snapshot ("SNAPSHOT");
    // The one record is snapshot 0; ids go in as ints and values as doubles, as the reader gets
    // them from the stream.
    snapshot.setProperty ("SNAP_NO", 0, nullptr);

    for (auto& [id, value] : params)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("PARAM_ID", id, nullptr);
        param.setProperty ("VALUE", value, nullptr);
        snapshot.appendChild (param, nullptr);
    }

    root.appendChild (snapshot, nullptr);
    return root;
}

juce::ValueTree withSetting (juce::ValueTree root, const juce::String& name, const juce::var& value, int paramId = 0)
{
    // Reuses an existing SETTINGS node or appends one, so calls can chain on the same root.
    auto settings = root.getChildWithName ("SETTINGS");

    if (!settings.isValid())
    {
        settings = juce::ValueTree ("SETTINGS");
        root.appendChild (settings, nullptr);
    }

    juce::ValueTree setting ("NA_PARAM");
    setting.setProperty ("NAME", name, nullptr);
    // paramId defaults to 0; the reader is expected to find settings by NAME, which
    // SettingsAreFoundByNameAndTheUnitIsKeptOrTaken checks with a wrong id.
    setting.setProperty ("PARAM_ID", paramId, nullptr);
    setting.setProperty ("VALUE", value, nullptr);
    settings.appendChild (setting, nullptr);
    return root;
}

/** Sets distinct values in several snapshots and settings, as a user would. */
void makeItemsDistinct (ZVEqParamsManager& m)
{
    // Unlinked first, so values set on one channel are not mirrored to the other.
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);

    for (int snapshot : { 0, 4, 9 })
    {
        m.setParamValue (nullptr, SNAPSHOT, (float) snapshot);
        // The snapshot switch is delivered before values are set, so they land in the newly
        // selected snapshot.
        EXPECT_TRUE (qktest::deliverPostedMessages());
        // Values differ per snapshot: snapshot 9 gets LO_BOOST_CH1 1.9 and DSP_LPF_FREQUENCY_CH2
        // 12354.67.
        m.setParamValue (nullptr, LO_BOOST_CH1, 1.0f + (float) snapshot / 10.0f);
        m.setParamValue (nullptr, DSP_LPF_FREQUENCY_CH2, 12345.67f + (float) snapshot);
    }

    m.setParamValue (nullptr, LO_BOOST_CH2, 7.03f); // unsnapped, as host automation leaves it
    // Linked again after CH2 was set, leaving the pair unequal while linked.
    m.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    m.setNonAutomatableParamValue (nullptr, SCALE_FACTOR, 1.5);
    m.setNonAutomatableParamValue (nullptr, QUANTIZE_KNOBS, true);
    m.setNonAutomatableParamValue (nullptr, SELECTED_PRESET, juce::String ("/somewhere/My Preset.qkrp"));
    // CAN_UNDO is set here so that its not being restored shows.
    m.setNonAutomatableParamValue (nullptr, CAN_UNDO, true);
}
} // namespace

TEST (State, RoundTripRestoresRecordsSelectionValuesAndSettings)
{
    ZVEqPluginInstance source;
    auto& m = *source.paramsManager;
    makeItemsDistinct (m);
    // Saved with snapshot 9 selected, the last one makeItemsDistinct chose.
    const auto saved = stateOf (source);

    ZVEqPluginInstance target;
    auto& t = *target.paramsManager;

    // A host restores right after building the instance, inside the undo history's merge window, so the
    // restore opens no undo step; the history's clock stands still here, however long the building took.
    t.getUndoManager().setClock ([]
                                 { return (juce::int64) 0; });
    restore (target, saved);

    // The current snapshot comes back as saved, not the default.
    EXPECT_EQ (t.getCurrentSnapshot(), 9);
    EXPECT_EQ (t.getPresetManager().getAllSnapshots(), m.getPresetManager().getAllSnapshots());

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (t.getParamValue (id), m.getParamValue (id)) << id;

    // Linked, and yet the unequal pair comes back as saved.
    EXPECT_EQ (t.getParamValue (LO_BOOST_CH2), 7.03f);
    // Snapshot 9's value: 1.0 + 9 / 10 = 1.9.
    EXPECT_EQ (t.getParamValue (LO_BOOST_CH1), 1.9f);

    // Settings arrive on the message thread; the history they describe is not restored.
    EXPECT_EQ ((double) t.getNonAutomatableParamValue (SCALE_FACTOR), 1.0);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ ((double) t.getNonAutomatableParamValue (SCALE_FACTOR), 1.5);
    EXPECT_TRUE ((bool) t.getNonAutomatableParamValue (QUANTIZE_KNOBS));
    EXPECT_EQ (t.getNonAutomatableParamValue (SELECTED_PRESET).toString(), "/somewhere/My Preset.qkrp");
    // Saved as true but read back false.
    EXPECT_FALSE ((bool) t.getNonAutomatableParamValue (CAN_UNDO));
    EXPECT_EQ (t.getParamValue (LO_BOOST_CH2), 7.03f) << "no late mirror";

    // Written again, the state is the same stream.
    EXPECT_EQ (treeOf (stateOf (target)).getNumChildren(), 33);
    // isEquivalentTo compares type, properties and children, so any lost or changed value in that
    // child fails.
    EXPECT_TRUE (treeOf (stateOf (target)).getChild (9).isEquivalentTo (treeOf (saved).getChild (9)));
}

TEST (State, ARestoreAfterThePauseOfTheUndoHistoryIsOneStepThatUndoTakesBack)
{
    ZVEqPluginInstance source;
    source.paramsManager->setParamValue (nullptr, GAIN_CH1, 3.0f);
    source.paramsManager->setParamValue (nullptr, LO_BOOST_CH1, 6.0f);
    const auto saved = stateOf (source);

    ZVEqPluginInstance target;
    auto& t = *target.paramsManager;
    auto& history = t.getUndoManager();
    juce::int64 now = 0;
    // The clock is driven by hand through now, so the merge window is crossed deterministically.
    history.setClock ([&now]
                      { return now; });
    const auto gainBefore = t.getParamValue (GAIN_CH1), loBoostBefore = t.getParamValue (LO_BOOST_CH1);

    // One millisecond past the merge window, so the restore cannot merge into an earlier step.
    now += ZVEqUndoManager::mergeWindowMs + 1;
    restore (target, saved);
    EXPECT_EQ (history.getNumEntries(), 2) << "the whole restore is one step";
    EXPECT_TRUE ((bool) t.getNonAutomatableParamValue (CAN_UNDO));

    ASSERT_EQ (t.getParamValue (GAIN_CH1), 3.0f);
    // A single undo takes back both values the restore set.
    history.undo();
    EXPECT_EQ (t.getParamValue (GAIN_CH1), gainBefore);
    EXPECT_EQ (t.getParamValue (LO_BOOST_CH1), loBoostBefore);
}

TEST (State, WriterListsTheSavedSettingsOnly)
{
    ZVEqPluginInstance p;
    const auto settings = treeOf (stateOf (p)).getChildWithName ("SETTINGS");
    // The writer emits only the saved settings, 36 of them, in a fixed order checked by name at
    // both ends.
    ASSERT_EQ (settings.getNumChildren(), 36);

    for (const auto& s : settings)
        EXPECT_TRUE (isNonAutomatableSaved ((int) s["PARAM_ID"])) << s["NAME"].toString();

    EXPECT_EQ (settings.getChild (0)["NAME"].toString(), "IS CONNECTED");
    EXPECT_EQ (settings.getChild (35)["NAME"].toString(), "HINTS VISIBLE");
}

TEST (State, OlderLayoutsConvertChoiceIndices)
{
    ZVEqPluginInstance p;
    auto& m = *p.paramsManager;

    // In this 0.9.0 root type, choice parameters hold indices that the reader converts to values:
    // LO_HZ_CH1 index 2 reads 60, HI_BOOST_KHZ_CH2 index 9 reads 28000, HI_CUT_KHZ_CH1 index 1
    // reads 10000.
    restore (p, streamOf (minimalState ("xZVE_QK_0_9_0_BUILD", { { LO_HZ_CH1, 2.0 }, { HI_BOOST_KHZ_CH2, 9.0 }, { HI_CUT_KHZ_CH1, 1.0 }, { DSP_HPF_SLOPE_CH1, 12.0 } })));
    EXPECT_EQ (m.getParamValue (LO_HZ_CH1), 60.0f);
    EXPECT_EQ (m.getParamValue (HI_BOOST_KHZ_CH2), 28000.0f);
    EXPECT_EQ (m.getParamValue (HI_CUT_KHZ_CH1), 10000.0f);
    EXPECT_EQ (m.getParamValue (DSP_HPF_SLOPE_CH1), 12.0f) << "slopes are stored in real units";

    // The other 0.9.0 root type is converted the same way: index 3 reads 100.
    restore (p, streamOf (minimalState ("ZVEq_QK_0_9_0_BUILD", { { LO_HZ_CH2, 3.0 } })));
    EXPECT_EQ (m.getParamValue (LO_HZ_CH2), 100.0f);

    // A 0.9.1 root type stores real values, so 30 stays 30.
    restore (p, streamOf (minimalState ("xZVE_QK_0_9_1_BUILD", { { LO_HZ_CH1, 30.0 } })));
    EXPECT_EQ (m.getParamValue (LO_HZ_CH1), 30.0f);
}

TEST (State, SnapshotOutsideTheRecordsAppliesTheCurrentOne)
{
    ZVEqPluginInstance p;
    auto& m = *p.paramsManager;
    // Snapshot 6 is current before the restore.
    m.setParamValue (nullptr, SNAPSHOT, 6.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());

    // SNAPSHOT 40 names a snapshot with no record in the stream.
    auto state = minimalState ("xZVE_QK_0_9_1_BUILD", { { SNAPSHOT, 40.0 } });
    juce::ValueTree record6 ("SNAPSHOT");
    record6.setProperty ("SNAP_NO", 6, nullptr);
    juce::ValueTree gain ("PARAM");
    gain.setProperty ("PARAM_ID", GAIN_CH1, nullptr);
    gain.setProperty ("VALUE", 2.5, nullptr);
    record6.appendChild (gain, nullptr);
    // A record for snapshot 6 with its own gain, to show which record is applied.
    state.appendChild (record6, nullptr);

    restore (p, streamOf (state));
    EXPECT_TRUE (qktest::deliverPostedMessages());

    // Snapshot 40 is refused, so snapshot 6 stays current and its record's gain of 2.5 is applied.
    EXPECT_EQ (m.getCurrentSnapshot(), 6);
    EXPECT_EQ (m.getParamValue (SNAPSHOT), 6.0f);
    EXPECT_EQ (m.getParamValue (GAIN_CH1), 2.5f);
}

TEST (State, SettingsAreFoundByNameAndTheUnitIsKeptOrTaken)
{
    struct Case
    {
        int currentSerial;
        bool fromPresetFile;
        bool restoresUnit;
    };

    // The saved unit (serial 1234, channel 1) is taken only from a host state into an instance
    // whose serial is 0; a preset file, or an instance already holding serial 77, keeps its own.
    for (auto c : { Case{ 0, false, true }, Case{ 0, true, false }, Case{ 77, false, false } })
    {
        ZVEqPluginInstance p;
        auto& m = *p.paramsManager;
        m.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_SN, (juce::int64) c.currentSerial);

        auto state = minimalState ("xZVE_QK_0_9_0_BUILD", {});
        // A wrong PARAM_ID and a double value: the setting is found by name and converted to the
        // id's own int type.
        state = withSetting (state, "SELECTED CHANNEL", 1.0, 38);
        state = withSetting (state, "CONNECTED DEV SN", (juce::int64) 1234);
        state = withSetting (state, "CONNECTED DEV CHANNEL", 1);
        state = withSetting (state, "IS CONNECTED", true);
        const auto bytes = streamOf (state);
        m.setStateInformation (bytes.getData(), (int) bytes.getSize(), c.fromPresetFile);
        EXPECT_TRUE (qktest::deliverPostedMessages());

        EXPECT_EQ (m.getNonAutomatableParamValue (SELECTED_CHANNEL), juce::var (1));
        EXPECT_TRUE (m.getNonAutomatableParamValue (SELECTED_CHANNEL).isInt()) << "converted to the id's own type";
        // Saved as true, yet IS CONNECTED comes back false.
        EXPECT_FALSE ((bool) m.getNonAutomatableParamValue (IS_CONNECTED));
        EXPECT_EQ ((juce::int64) m.getNonAutomatableParamValue (CONNECTED_DEV_SN), c.restoresUnit ? 1234 : c.currentSerial);
        EXPECT_EQ ((int) m.getNonAutomatableParamValue (CONNECTED_DEV_CHANNEL), c.restoresUnit ? 1 : 0);
    }
}

// A preset is a sound: loaded from a file it never chooses the selected preset (the file saved while another
// was selected names that one) nor lays out the window; a host state restores both. In a one-channel
// instance SELECTED CHANNEL is the unit's selection, which neither a preset nor a host state moves; a
// two-channel instance takes it from either, as the factory bank stores it.
TEST (State, APresetFileKeepsTheSelectionAndTheWindowAHostStateRestoresThem)
{
    enum Kept
    {
        restored,       ///< from a preset file and from a host state
        keptByPreset,   ///< from a host state only
        keptOneChannel, ///< restored in a two-channel instance only
    };

    const struct
    {
        int id;
        const char* name;
        juce::var saved;
        Kept kept;
    } settings[] = {
        { SELECTED_PRESET, "SELECTED PRESET", juce::String ("/presets/the one selected when saved.qkrp"), keptByPreset },
        { SCALE_FACTOR, "SCALE FACTOR", 1.5, keptByPreset },
        { DOUBLE_WINDOW, "DOUBLE WINDOW", true, keptByPreset },
        { ANALYSER_ON_OFF, "ANALYSER ON/OFF", true, keptByPreset },
        { HINTS_VISIBLE, "HINTS VISIBLE", true, keptByPreset },
        { SNAPSHOT_VISIBLE, "SNAPSHOT VISIBLE", true, keptByPreset },
        { ANALYSER_HEIGHT, "ANALYSER HEIGHT", 2, keptByPreset },
        { ANALYSER_CHANNEL, "ANALYSER CHANNEL", 0, keptByPreset },
        { SELECTED_CHANNEL, "SELECTED CHANNEL", 1, keptOneChannel },
        { QUANTIZE_KNOBS, "QUANTIZE KNOBS", true, restored },
        { ANALYSER_ZOOM, "ANALYSER ZOOM", -60.0, restored },
    };

    for (int busCount : { 2, 1 })
    {
        for (bool fromPresetFile : { false, true })
        {
            SCOPED_TRACE (juce::String (fromPresetFile ? "preset file" : "host state") + ", bus count " + juce::String (busCount));
            ZVEqPluginInstance p;
            auto& m = *p.paramsManager;

            if (busCount == 1)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (juce::AudioChannelSet::mono());
                ASSERT_TRUE (p.setBusesLayout (layout));
                // The model learns the bus count through the message thread, so the test waits for
                // it before restoring.
                ASSERT_TRUE (qktest::pumpUntil ([&]
                                                { return (int) m.getNonAutomatableParamValue (PROCESSOR_BUS_COUNT) == 1; }));
            }

            // A preset already selected, so a kept SELECTED_PRESET can be told apart from the
            // default.
            m.setNonAutomatableParamValue (nullptr, SELECTED_PRESET, juce::String ("/presets/loaded.qkrp"));

            auto state = minimalState ("xZVE_QK_0_9_1_BUILD", { { GAIN_CH1, 2.0 } });

            for (const auto& s : settings)
            {
                ASSERT_STREQ (naParamName[s.id], s.name);
                // Every saved value differs from its default, so a setting that was not restored
                // cannot pass by chance.
                ASSERT_FALSE (s.saved.equals (getNonAutomatableDefault (s.id))) << s.name;
                state = withSetting (state, s.name, s.saved);
            }

            const auto bytes = streamOf (state);
            m.setStateInformation (bytes.getData(), (int) bytes.getSize(), fromPresetFile);
            ASSERT_TRUE (qktest::deliverPostedMessages());
            EXPECT_EQ (m.getParamValue (GAIN_CH1), 2.0f);

            for (const auto& s : settings)
            {
                // For example, SCALE_FACTOR from a preset file expects the default,
                // SELECTED_PRESET from a preset file expects the loaded path, and SELECTED_CHANNEL
                // in a one-channel instance expects the default from either source.
                const auto isRestored = s.kept == restored
                                        || (s.kept == keptByPreset && !fromPresetFile)
                                        || (s.kept == keptOneChannel && busCount == 2);
                const auto expected = isRestored                ? s.saved
                                      : s.id == SELECTED_PRESET ? juce::var (juce::String ("/presets/loaded.qkrp"))
                                                                : getNonAutomatableDefault (s.id);
                EXPECT_TRUE (m.getNonAutomatableParamValue (s.id).equals (expected)) << s.name << ": " << m.getNonAutomatableParamValue (s.id).toString();
            }
        }
    }
}

// A host may set a one-channel layout and restore a state in one go, before the message loop has run: the
// state is read as one for a one-channel instance (the layout just set, not the bus count the model is still
// to be told), so the unit's selection it holds is not taken, there and in a state read back at once.
TEST (StateThreads, AStateRestoredRightAfterAOneChannelLayoutKeepsTheSelection)
{
    // The stream selects channel 1, which a one-channel instance must not take.
    const auto saved = streamOf (withSetting (minimalState ("xZVE_QK_0_9_1_BUILD", { { GAIN_CH1, 2.0 } }), "SELECTED CHANNEL", 1));

    for (bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        ZVEqPluginInstance p;
        auto& m = *p.paramsManager;
        ASSERT_TRUE (qktest::deliverPostedMessages());
        // Starts from two buses and channel 0, as the model reports them once messages are
        // delivered.
        ASSERT_EQ ((int) m.getNonAutomatableParamValue (PROCESSOR_BUS_COUNT), 2);
        ASSERT_EQ ((int) m.getNonAutomatableParamValue (SELECTED_CHANNEL), 0);

        juce::MemoryBlock readBack;
        auto setLayoutAndRestore = [&]
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (p.setBusesLayout (layout));
            restore (p, saved);
            // Read back at once, before the message loop has told the model of the new bus count.
            p.getStateInformation (readBack);
        };

        // The same sequence is run from another thread and from the test's own thread.
        if (onHostThread)
            std::thread (setLayoutAndRestore).join();
        else
            setLayoutAndRestore();

        auto setting = treeOf (readBack).getChildWithName ("SETTINGS").getChildWithProperty ("NAME", "SELECTED CHANNEL");
        // The state read back already keeps channel 0.
        EXPECT_EQ ((int) setting.getProperty ("VALUE"), 0) << "the state read back";

        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return (int) m.getNonAutomatableParamValue (PROCESSOR_BUS_COUNT) == 1 && m.getParamValue (GAIN_CH1) == 2.0f; },
                                        "the one-channel layout and the restored state in the model"));
        ASSERT_TRUE (qktest::deliverPostedMessages());
        // After the model has taken both the layout and the state, the selection is still 0.
        EXPECT_EQ ((int) m.getNonAutomatableParamValue (SELECTED_CHANNEL), 0);
    }
}

TEST (State, RestoredValuesAreChecked)
{
    ZVEqPluginInstance p;
    auto& m = *p.paramsManager;
    const auto inf = std::numeric_limits<double>::infinity();

    // NaN, an out-of-range 99, an unsnapped 2.53, minus infinity and 1e300, one per parameter.
    auto state = minimalState ("xZVE_QK_0_9_1_BUILD", { { GAIN_CH1, std::nan ("") }, { GAIN_CH2, 99.0 }, { LO_BOOST_CH1, 2.53 }, { HI_BOOST_CH1, -inf }, { DSP_LPF_FREQUENCY_CH1, 1.0e300 } });
    state = withSetting (state, "SCALE FACTOR", 9.0);
    state = withSetting (state, "ANALYSER RESOLUTION", 12);
    state = withSetting (state, "ANALYSER SPEED", juce::String ("fast"));
    state = withSetting (state, "SELECTED PRESET", 3);
    state = withSetting (state, "ANALYSER ZOOM", inf);
    state = withSetting (state, "HINTS VISIBLE", 1.0);
    state = withSetting (state, "SELECTED CHANNEL", 5);
    state = withSetting (state, "CONNECTED DEV CHANNEL", 57);
    restore (p, streamOf (state));
    EXPECT_TRUE (qktest::deliverPostedMessages());

    // NaN and minus infinity read as 0, 99 clamps to 8, and 1e300 clamps to 20000.
    EXPECT_EQ (m.getParamValue (GAIN_CH1), 0.0f);
    EXPECT_EQ (m.getParamValue (GAIN_CH2), 8.0f);
    EXPECT_EQ (m.getParamValue (LO_BOOST_CH1), 2.53f) << "clamped, never snapped";
    EXPECT_EQ (m.getParamValue (HI_BOOST_CH1), 0.0f);
    EXPECT_EQ (m.getParamValue (DSP_LPF_FREQUENCY_CH1), 20000.0f);

    // Each out-of-range or wrongly typed setting falls back to its default.
    for (int id : { SCALE_FACTOR, ANALYSER_RESOLUTION, ANALYSER_SPEED, SELECTED_PRESET, ANALYSER_ZOOM, SELECTED_CHANNEL, CONNECTED_DEV_CHANNEL })
        EXPECT_TRUE (m.getNonAutomatableParamValue (id).equals (getNonAutomatableDefault (id))) << naParamName[id];

    // 1.0 for a boolean setting is taken as true.
    EXPECT_EQ (m.getNonAutomatableParamValue (HINTS_VISIBLE), juce::var (true));
}

TEST (State, BrokenStreamsChangeNothing)
{
    ZVEqPluginInstance reference;
    makeItemsDistinct (*reference.paramsManager);
    const auto valid = stateOf (reference);
    const auto* bytes = static_cast<const juce::uint8*> (valid.getData());

    ZVEqPluginInstance p;
    p.paramsManager->setParamValue (nullptr, GAIN_CH1, 1.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    // The reference state each refused stream must leave unchanged.
    const auto before = stateOf (p);

    auto expectUnchanged = [&] (const void* data, size_t size, const std::string& what)
    {
        // checkTree must return 0 for each of these inputs before setStateInformation is called.
        EXPECT_EQ (StateStream::checkTree (data, size, StateStream::stateDepth), 0u) << what;
        // Clamped because setStateInformation takes an int size.
        p.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
        EXPECT_EQ (stateOf (p), before) << what;
    };

    // Cut at every length: the tree is refused whole, never applied in part.
    for (size_t cut = 0; cut < valid.getSize(); cut += (cut < 64 ? 1 : 97))
        expectUnchanged (bytes, cut, "truncated at " + std::to_string (cut));

    // A fixed seed, so every run feeds the same garbage.
    juce::Random random (1234);
    juce::MemoryBlock garbage (4096);

    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    expectUnchanged (garbage.getData(), garbage.getSize(), "garbage");

    // A foreign root is refused by the reader after a clean parse.
    const auto foreign = streamOf (juce::ValueTree ("SOMETHING_ELSE"));
    // Only the stream is checked here, since this one passes checkTree.
    p.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_EQ (stateOf (p), before);

    // Declared counts and lengths the bytes cannot hold.
    auto patched = [] (std::initializer_list<juce::uint8> head, size_t padding)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        // 20 bytes: the 19-character root type and its terminator.
        out.write ("xZVE_QK_0_9_1_BUILD", 20); // type and its terminator
        for (auto byte : head)
            out.writeByte ((char) byte);
        for (size_t i = 0; i < padding; ++i)
            out.writeByte (0);
        out.flush();
        return b;
    };

    // Each head declares a count or length far beyond the 64 padding bytes that follow, as the
    // labels below name.
    const auto maxChildren = patched ({ 0, 4, 0xff, 0xff, 0xff, 0x7f }, 64);
    const auto maxProperties = patched ({ 4, 0xff, 0xff, 0xff, 0x7f }, 64);
    const auto hugeBinary = patched ({ 1, 'A', 0, 4, 0, 0, 0, 0x80, 8 }, 64);
    const auto badSizeByte = patched ({ 9, 1, 2, 3 }, 64);
    expectUnchanged (maxChildren.getData(), maxChildren.getSize(), "2^31-1 children");
    expectUnchanged (maxProperties.getData(), maxProperties.getSize(), "2^31-1 properties");
    expectUnchanged (hugeBinary.getData(), hugeBinary.getSize(), "2 GiB binary value");
    expectUnchanged (badSizeByte.getData(), badSizeByte.getSize(), "count of nine bytes");

    // Deeper than the format.
    auto deep = minimalState ("xZVE_QK_0_9_1_BUILD", { { GAIN_CH1, 3.0 } });
    // A child under a PARAM node, one level deeper than the format has.
    deep.getChild (0).getChild (0).appendChild (juce::ValueTree ("EXTRA"), nullptr);
    const auto deepBytes = streamOf (deep);
    expectUnchanged (deepBytes.getData(), deepBytes.getSize(), "too deep");

    // Many small entries within the size cap: JUCE adds properties in quadratic time and every node costs
    // memory, so a stream of far more entries than any state holds is refused before it is read.
    juce::MemoryBlock manyPropertiesBytes;
    {
        // Written directly: building such a tree through JUCE would itself take seconds.
        juce::MemoryOutputStream out (manyPropertiesBytes, false);
        // Written by hand as the root type, a property count, then 60000 name and value pairs, and
        // a child count of 0.
        out.writeString ("xZVE_QK_0_9_1_BUILD");
        out.writeCompressedInt (60000);
        for (int i = 0; i < 60000; ++i)
        {
            out.writeString ("p" + juce::String (i));
            juce::var (0).writeToStream (out);
        }
        out.writeCompressedInt (0);
    }
    // Under the size cap, so the refusal comes from the entry count and not from the size.
    ASSERT_LT (manyPropertiesBytes.getSize(), StateStream::maximumStreamSize);
    expectUnchanged (manyPropertiesBytes.getData(), manyPropertiesBytes.getSize(), "60000 properties");

    auto manyNodes = minimalState ("xZVE_QK_0_9_1_BUILD", { { GAIN_CH1, 3.0 } });
    // 9000 empty children, each a node the reader would have to build.
    for (int i = 0; i < 9000; ++i)
        manyNodes.appendChild (juce::ValueTree ("N"), nullptr);
    const auto manyNodesBytes = streamOf (manyNodes);
    expectUnchanged (manyNodesBytes.getData(), manyNodesBytes.getSize(), "9000 nodes");

    // Over the size cap: a valid state followed by 100 MB.
    juce::MemoryBlock blob (valid);
    // Zero-filled up to 100 MB after the valid bytes, so the stream starts with a valid tree.
    blob.setSize ((size_t) 100 * 1024 * 1024, true);
    expectUnchanged (blob.getData(), blob.getSize(), "100 MB blob");

    // Nothing is on its way to the message thread either.
    EXPECT_TRUE (qktest::deliverPostedMessages());
    // After all messages are delivered, the state is still the reference.
    EXPECT_EQ (stateOf (p), before);
}

TEST (State, TrailingBytesAfterTheTreeAreAccepted)
{
    ZVEqPluginInstance p;
    auto bytes = streamOf (minimalState ("xZVE_QK_0_9_1_BUILD", { { GAIN_CH1, 3.0 } }));
    // 20 bytes: the 15-character name, four zero bytes and the literal's terminator.
    bytes.append ("JUCEPrivateData\0\0\0\0", 20);
    restore (p, bytes);
    EXPECT_EQ (p.paramsManager->getParamValue (GAIN_CH1), 3.0f);
}

TEST (StateThreads, AHostThreadGetsWhatItJustSet)
{
    ZVEqPluginInstance source;
    makeItemsDistinct (*source.paramsManager);
    source.paramsManager->setNonAutomatableParamValue (nullptr, SCALE_FACTOR, 0.75);
    // False so that the saved stream matches what a restore gives back, since CAN_UNDO is not
    // restored.
    source.paramsManager->setNonAutomatableParamValue (nullptr, CAN_UNDO, false); // never restored
    const auto saved = stateOf (source);

    ZVEqPluginInstance p;
    juce::MemoryBlock readBack;

    // Restore and read back on a thread other than the message thread.
    std::thread host ([&]
                      {
        restore (p, saved);
        p.getStateInformation (readBack); });
    host.join();

    // The read-back matches the saved stream at once, before the model has caught up.
    EXPECT_EQ (treeOf (readBack).toXmlString(), treeOf (saved).toXmlString());

    // The model follows on the message thread (slowly under the sanitizers).
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return p.paramsManager->getParamValue (LO_BOOST_CH2) == 7.03f
                                             && (double) p.paramsManager->getNonAutomatableParamValue (SCALE_FACTOR) == 0.75; },
                                    "the model to take the restored values"));
    EXPECT_EQ (p.paramsManager->getParamValue (LO_BOOST_CH2), 7.03f);
    EXPECT_EQ ((double) p.paramsManager->getNonAutomatableParamValue (SCALE_FACTOR), 0.75);

    // Every snapshot record comes back as saved. (The settings also carry the hardware link's own state,
    // which this instance's HID thread may update meanwhile.)
    const auto savedTree = treeOf (saved);
    // Compares every child except SETTINGS, since the settings can change meanwhile.
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    {
                           const auto now = treeOf (stateOf (p));
                           for (int i = 0; i < savedTree.getNumChildren(); ++i)
                               if (savedTree.getChild (i).getType().toString() != "SETTINGS" && ! savedTree.getChild (i).isEquivalentTo (now.getChild (i)))
                                   return false;
                           return true; },
                                    "every snapshot record as saved"));
    const auto restoredTree = treeOf (stateOf (p));

    for (int i = 0; i < savedTree.getNumChildren(); ++i)
        if (savedTree.getChild (i).getType().toString() != "SETTINGS")
        {
            EXPECT_TRUE (savedTree.getChild (i).isEquivalentTo (restoredTree.getChild (i))) << i;
        }
}

TEST (State, FuzzedStreamsNeverCrash)
{
    ZVEqPluginInstance reference;
    makeItemsDistinct (*reference.paramsManager);
    const auto valid = stateOf (reference);

    ZVEqPluginInstance p;
    juce::Random random (42);

    // 1500 rounds from a fixed seed, each starting again from the valid stream.
    for (int round = 0; round < 1500; ++round)
    {
        juce::MemoryBlock mutated (valid);
        const auto edits = 1 + random.nextInt (8);

        for (int e = 0; e < edits; ++e)
        {
            // A position inside the stream at its current, possibly shortened, size.
            const auto at = (size_t) random.nextInt ((int) mutated.getSize());

            // Three kinds of edit: replace one byte, cut after the position, or insert three bytes
            // there.
            switch (random.nextInt (3))
            {
                case 0:
                    mutated[at] = (char) random.nextInt (256);
                    break;
                case 1:
                    // Cutting after the position keeps at least one byte.
                    mutated.setSize (at + 1);
                    break;
                default:
                    mutated.insert ("\xff\x7f\x04", 3, at);
                    break;
            }
        }

        p.setStateInformation (mutated.getData(), (int) mutated.getSize());
        juce::MemoryBlock out;
        p.getStateInformation (out);
        // Whatever was read, the instance can still write a non-empty state.
        ASSERT_GT (out.getSize(), 0u);
    }

    EXPECT_TRUE (qktest::deliverPostedMessages());
}
