/*
 * Tests ZVEqPluginInstance's preset handling: installing the factory bank into the user preset
 * folder, scanning folders for preset files, resetting through the command queue, saving and
 * loading single files, and loading every factory preset with in-range values and an exact state
 * round trip. The first and last tests use the real folder from getPresetFolder. The first deletes
 * that folder and lets a constructor reinstall the bank. The other tests build throwaway folders
 * under the temp directory. Helpers serialise ValueTrees in the binary form the loaders read, and
 * qktest::deliverPostedMessages lets queued updates run before values are checked.
 */
#include <gtest/gtest.h>

#include "plugin/FactoryPresetBank.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"

#include <map>
#include <unistd.h>

using namespace ParamData;

namespace
{
// Returns an empty folder under the temp directory, named after the test, e.g. "scan" gives
// qk-presets-scan. Deleting it first keeps leftovers from an earlier run from changing file counts
// or scan order.
juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qk-presets-" + name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Serialises a tree with writeToStream, the binary form that installPresetBank and loadPresetFile
// read back. The stream is flushed before returning so the block's size matches what was written.
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}

// Relative paths keep the expected strings independent of where the temp directory lies. The order
// of files is kept as given.
juce::StringArray namesOf (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;

    for (auto& f : files)
        names.add (f.getRelativePathFrom (root));

    return names;
}

// Queues a command the way the UI would, then pumps the message loop so the handler runs before
// the caller checks anything. The EXPECT fails if nothing was delivered.
void post (ZVEqPluginInstance& p, const juce::Identifier& command)
{
    p.addCommand (new juce::QkCommand (command));
    EXPECT_TRUE (qktest::deliverPostedMessages()); // the queue dispatches on a posted update
}
} // namespace

// Deleting the shared folder makes constructing first do a full install of 42 files in four
// subfolders holding 4, 8, 10 and 20 presets. installFactoryPresets returns how many files it
// wrote. Zero on a populated folder shows existing files are not rewritten. Constructing second
// then restores the deleted file but keeps the edited one.
TEST (Presets, FactoryBankIsInstalledOnceAndRepairedButNeverOverwritten)
{
    const auto folder = ZVEqPluginInstance::getPresetFolder();
    folder.deleteRecursively();

    ZVEqPluginInstance first;
    juce::Array<juce::File> files;
    ZVEqPluginInstance::addPresetFilesFromDirectory (folder, files);
    // ASSERT rather than EXPECT, because indexes 3 and 7 are used below and the counts would be
    // meaningless otherwise.
    ASSERT_EQ (files.size(), 42);

    // The map is keyed by folder name, so its values come out in name order. They are sorted again
    // so the check does not depend on which folder holds which count.
    std::map<juce::String, int> perFolder;

    for (auto& f : files)
        ++perFolder[f.getParentDirectory().getFileName()];

    std::vector<int> counts;

    for (auto& [name, n] : perFolder)
        counts.push_back (n);

    std::sort (counts.begin(), counts.end());
    EXPECT_EQ (counts, (std::vector<int>{ 4, 8, 10, 20 }));

    // No temporary file is left behind.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*").size(), 42);

    // A second instance writes nothing; an edited preset is kept; a deleted one comes back.
    EXPECT_EQ (first.installFactoryPresets(), 0);
    // Any two distinct installed files serve here. One is overwritten with plain text and one
    // removed before the next constructor runs.
    files[3].replaceWithText ("edited by the user");
    files[7].deleteFile();

    ZVEqPluginInstance second;
    EXPECT_EQ (files[3].loadFileAsString(), "edited by the user");
    EXPECT_TRUE (files[7].existsAsFile());
    // The repair already happened in second's constructor, so an explicit call finds nothing left
    // to write.
    EXPECT_EQ (second.installFactoryPresets(), 0);
}

// Of six entries only "Good"/"Fine" and "Deep/er"/"Nested" are legal, so the count is 2. These are
// rejected: a parent containing "..", an absolute parent, a name that climbs with "../../", and an
// empty name. A nested parent path is allowed and creates both folder levels.
TEST (Presets, BankEntriesThatLeaveTheFolderAreSkipped)
{
    const auto folder = freshFolder ("bank");
    juce::ValueTree bank ("QK_XZVE_1_0_0_DEFAULT_PRESET_MEMORY");

    const std::pair<const char*, const char*> entries[] = {
        { "Good", "Fine" },
        { "../Escaped", "Out" },
        { "/tmp/qk-absolute", "Abs" },
        { "Good", "../../Climb" },
        { "Good", "" },
        { "Deep/er", "Nested" },
    };

    for (auto& [parent, name] : entries)
    {
        // Each entry lands at folder/PARENT_PATH/PRESET_NAME.qkrp, so these two properties alone
        // decide the target.
        juce::ValueTree preset ("xZVE_QK_0_9_1_BUILD");
        preset.setProperty ("PARENT_PATH", parent, nullptr);
        preset.setProperty ("PRESET_NAME", name, nullptr);
        bank.appendChild (preset, nullptr);
    }

    const auto bytes = streamOf (bank);
    // installPresetBank takes the raw bank bytes and a target folder, and returns the number of
    // files it wrote.
    EXPECT_EQ (ZVEqPluginInstance::installPresetBank (bytes.getData(), bytes.getSize(), folder), 2);
    EXPECT_TRUE (folder.getChildFile ("Good/Fine.qkrp").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Deep/er/Nested.qkrp").existsAsFile());
    // This sibling is where "../Escaped" would have resolved had it been accepted.
    EXPECT_FALSE (folder.getSiblingFile ("Escaped").exists());
    EXPECT_FALSE (juce::File ("/tmp/qk-absolute").exists());

    // The installed file is the bank entry itself, properties included.
    juce::MemoryBlock fileBytes;
    folder.getChildFile ("Good/Fine.qkrp").loadFileAsData (fileBytes);
    // isEquivalentTo compares type, properties and children. So the file holds the whole entry,
    // including PARENT_PATH and PRESET_NAME.
    EXPECT_TRUE (juce::ValueTree::readFromData (fileBytes.getData(), fileBytes.getSize()).isEquivalentTo (bank.getChild (0)));
}

// At every level subfolders are listed before files, each group sorted ignoring case: a before B,
// and alpha before z before Zeta. The listing recurses in place, so a/inner/deep comes before
// a/a1. Only the .qkrp extension counts, so notes.txt and readme.qkrp.bak are left out. The hidden
// folder is included, and an empty folder adds nothing.
TEST (Presets, ScanListsSubFoldersFirstInCaseInsensitiveOrder)
{
    const auto root = freshFolder ("scan");

    for (auto* path : { "B/b1.qkrp", "a/a1.qkrp", "a/inner/deep.qkrp", "z.qkrp", "Zeta.qkrp", "alpha.qkrp", "notes.txt", "a/readme.qkrp.bak" })
        root.getChildFile (path).create();

    root.getChildFile ("Empty").createDirectory();
    root.getChildFile (".hidden/h.qkrp").create();

    // A link back up the tree must not make the scan loop.
    ASSERT_EQ (::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("a/loop").getFullPathName().toRawUTF8()), 0);

    // Nothing is listed through a/loop, so the link created above is not followed.
    juce::Array<juce::File> files;
    ZVEqPluginInstance::addPresetFilesFromDirectory (root, files);

    EXPECT_EQ (namesOf (files, root).joinIntoString (" "), ".hidden/h.qkrp a/inner/deep.qkrp a/a1.qkrp B/b1.qkrp alpha.qkrp z.qkrp Zeta.qkrp");

    juce::Array<juce::File> none;
    // A missing directory adds nothing and does not fail.
    ZVEqPluginInstance::addPresetFilesFromDirectory (root.getChildFile ("missing"), none);
    EXPECT_TRUE (none.isEmpty());
}

// SNAPSHOT is set to 4 and delivered first so the snapshot switch is done before the edits.
// resetPreset returns every automatable parameter except SNAPSHOT to its default. It leaves the
// selected snapshot at 4 and its row holding the default again. It also sets SELECTED_CHANNEL to 0
// and SELECTED_PRESET to "Default".
TEST (Presets, ResetThroughTheCommandQueue)
{
    ZVEqPluginInstance p;
    auto& m = *p.paramsManager;
    m.setParamValue (nullptr, SNAPSHOT, 4.0f);
    EXPECT_TRUE (qktest::deliverPostedMessages());
    m.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);

    // Each id below SNAPSHOT is moved to one above its default, so a passing check below shows the
    // reset changed it back.
    for (int id = 0; id < SNAPSHOT; ++id)
        m.setParamValue (nullptr, id, automatableDefault[id] + 1.0f);

    m.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);
    m.setNonAutomatableParamValue (nullptr, SELECTED_PRESET, juce::String ("/x/y.qkrp"));

    post (p, Ids::qkZVEq::resetPreset);

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != SNAPSHOT)
        {
            EXPECT_EQ (m.getParamValue (id), automatableDefault[id]) << id;
        }

    EXPECT_EQ (m.getParamValue (SNAPSHOT), 4.0f);
    EXPECT_EQ (m.getPresetManager().getSnapshotValue (4, GAIN_CH1), 0.0f);
    EXPECT_EQ (m.getPresetManager().getSnapshotValue (0, GAIN_CH1), 0.0f) << "row 0 was default already";
    EXPECT_EQ (m.getNonAutomatableParamValue (SELECTED_CHANNEL), juce::var (0));
    EXPECT_EQ (m.getNonAutomatableParamValue (SELECTED_PRESET).toString(), "Default");
}

// presetFileFor replaces any other extension with .qkrp, adds it when missing, and leaves an
// existing .qkrp alone. writePresetFile replaces an existing file and returns false when the
// parent folder does not exist. Loading into a second instance brings GAIN_CH2 over but not
// CONNECTED_DEV_SN. loadPresetFromChosenFile returns false for a missing file.
TEST (Presets, SaveTargetsAndTheFileRoundTrip)
{
    EXPECT_EQ (ZVEqPluginInstance::presetFileFor (juce::File ("/d/Song.txt")).getFullPathName(), "/d/Song.qkrp");
    EXPECT_EQ (ZVEqPluginInstance::presetFileFor (juce::File ("/d/Song")).getFullPathName(), "/d/Song.qkrp");
    EXPECT_EQ (ZVEqPluginInstance::presetFileFor (juce::File ("/d/Song.qkrp")).getFullPathName(), "/d/Song.qkrp");

    const auto folder = freshFolder ("save");
    const auto target = folder.getChildFile ("Mine.qkrp");

    ZVEqPluginInstance author;
    author.paramsManager->setParamValue (nullptr, GAIN_CH2, -2.5f);
    author.paramsManager->setNonAutomatableParamValue (nullptr, CONNECTED_DEV_SN, (juce::int64) 4242);
    ASSERT_TRUE (author.writePresetFile (target));
    ASSERT_TRUE (author.writePresetFile (target)) << "replacing an existing file";
    EXPECT_FALSE (author.writePresetFile (folder.getChildFile ("no such folder/y.qkrp"))) << "a failed write is reported";

    // Someone else loads it: the values come, the unit does not.
    ZVEqPluginInstance other;
    ASSERT_TRUE (other.loadPresetFromChosenFile (target));
    // Values are read only after the posted messages have been delivered.
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (other.paramsManager->getParamValue (GAIN_CH2), -2.5f);
    EXPECT_EQ ((juce::int64) other.paramsManager->getNonAutomatableParamValue (CONNECTED_DEV_SN), 0);
    EXPECT_FALSE (other.loadPresetFromChosenFile (folder.getChildFile ("nothing.qkrp")));
}

// loadPresetFile maps a missing file to unreadable and an empty file to noTree. Plain text, and a
// tree whose root type is "ZVEq_QK_0_9_0_BUILD", both give foreignRoot. Only the
// "xZVE_QK_0_9_0_BUILD" root is applied here. GAIN_CH1 still at 0 after the rejections shows none
// of them applied a value.
TEST (Presets, MenuLoadingChecksTheRootType)
{
    const auto folder = freshFolder ("load");
    ZVEqPluginInstance p;
    auto& m = *p.paramsManager;
    using Result = ZVEqPluginInstance::PresetLoadResult;

    // Builds the smallest layout the loader reads: the root, one SNAPSHOT child, and one PARAM
    // holding PARAM_ID and VALUE.
    auto stateWithGain = [] (const char* root, double gain)
    {
        juce::ValueTree tree (root);
        juce::ValueTree snapshot ("SNAPSHOT");
        juce::ValueTree param ("PARAM");
        param.setProperty ("PARAM_ID", GAIN_CH1, nullptr);
        param.setProperty ("VALUE", gain, nullptr);
        snapshot.appendChild (param, nullptr);
        tree.appendChild (snapshot, nullptr);
        return streamOf (tree);
    };

    const auto empty = folder.getChildFile ("empty.qkrp");
    const auto text = folder.getChildFile ("text.qkrp");
    const auto oldest = folder.getChildFile ("oldest.qkrp");
    const auto good = folder.getChildFile ("good.qkrp");
    empty.create();
    text.replaceWithText ("just some words");
    oldest.replaceWithData (stateWithGain ("ZVEq_QK_0_9_0_BUILD", 5.0).getData(), stateWithGain ("ZVEq_QK_0_9_0_BUILD", 5.0).getSize());
    good.replaceWithData (stateWithGain ("xZVE_QK_0_9_0_BUILD", 3.0).getData(), stateWithGain ("xZVE_QK_0_9_0_BUILD", 3.0).getSize());

    EXPECT_EQ (p.loadPresetFile (folder.getChildFile ("none.qkrp"), false), Result::unreadable);
    EXPECT_EQ (p.loadPresetFile (empty, false), Result::noTree);
    EXPECT_EQ (p.loadPresetFile (text, false), Result::foreignRoot);
    EXPECT_EQ (p.loadPresetFile (oldest, false), Result::foreignRoot);
    EXPECT_EQ (m.getParamValue (GAIN_CH1), 0.0f);

    EXPECT_EQ (p.loadPresetFile (good, false), Result::applied);
    EXPECT_EQ (m.getParamValue (GAIN_CH1), 3.0f);
}

// The embedded bank holds 42 entries, 22 of type "xZVE_QK_0_9_0_BUILD". Constructing p installs
// any missing files, as the first test shows. Every installed file must load, keep each parameter
// except SNAPSHOT inside getRangeForId, and copy exactly into a fresh instance through
// getStateInformation and setStateInformation.
TEST (Presets, EveryFactoryPresetLoadsAndRoundTrips)
{
    const auto bank = juce::ValueTree::readFromData (FactoryPresetBank::data, FactoryPresetBank::size);
    ASSERT_EQ (bank.getNumChildren(), 42);

    int older = 0;

    for (const auto& preset : bank)
        older += preset.hasType ("xZVE_QK_0_9_0_BUILD") ? 1 : 0;

    EXPECT_EQ (older, 22);

    const auto folder = ZVEqPluginInstance::getPresetFolder();
    ZVEqPluginInstance p;
    juce::Array<juce::File> files;
    ZVEqPluginInstance::addPresetFilesFromDirectory (folder, files);

    for (const auto& file : files)
    {
        // The first test overwrote one file with this plain text, so it is no longer a preset and
        // is skipped.
        if (file.loadFileAsString() == "edited by the user")
            continue;

        ASSERT_EQ (p.loadPresetFile (file, false), ZVEqPluginInstance::PresetLoadResult::applied) << file.getFullPathName();

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            const auto v = p.paramsManager->getParamValue (id);
            const auto range = ZVEqParamsManager::getRangeForId (id);
            // SNAPSHOT is exempt from the range check.
            EXPECT_TRUE (id == SNAPSHOT || (v >= range.start && v <= range.end)) << file.getFileName() << " id " << id;
        }

        juce::MemoryBlock state;
        p.getStateInformation (state);
        ZVEqPluginInstance copy;
        // The copy starts from defaults, so equality for every id, SNAPSHOT included, comes from
        // the state blob alone.
        copy.setStateInformation (state.getData(), (int) state.getSize());

        for (int id = 0; id < numAutomatableParams; ++id)
            EXPECT_EQ (copy.paramsManager->getParamValue (id), p.paramsManager->getParamValue (id)) << file.getFileName() << " id " << id;
    }

    // The older layout's choice indices come back as real values.
    ASSERT_TRUE (p.loadPresetFile (folder.getChildFile ("Studio North/Kick Weight.qkrp"), false) == ZVEqPluginInstance::PresetLoadResult::applied);
    // This preset uses the older layout, which stores choice indices. The loader turns them into
    // the values 60, 5000 and 10000 rather than keeping the indices.
    EXPECT_EQ (p.paramsManager->getParamValue (LO_HZ_CH1), 60.0f);
    EXPECT_EQ (p.paramsManager->getParamValue (HI_BOOST_KHZ_CH2), 5000.0f);
    EXPECT_EQ (p.paramsManager->getParamValue (HI_CUT_KHZ_CH1), 10000.0f);
}
