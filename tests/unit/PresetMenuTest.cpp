#include "support/MenuBarTestSupport.h"

#include "support/GoldenImage.h"

#include <unistd.h>

using namespace ParamData;
using namespace qktest;

namespace
{
/** A preset file whose GAIN (CH1) is the given value; other roots make files of other kinds. Settings are
    written as the state writer writes them, by name. */
void writePreset (const juce::File& file, float gain, const juce::String& root = "xZVE_QK_0_9_1_BUILD", std::initializer_list<std::pair<int, juce::var>> settings = {})
{
    juce::ValueTree preset (root);
    juce::ValueTree snapshot ("SNAPSHOT");
    juce::ValueTree param ("PARAM");
    param.setProperty ("PARAM_ID", GAIN_CH1, nullptr);
    param.setProperty ("VALUE", (double) gain, nullptr);
    snapshot.appendChild (param, nullptr);
    preset.appendChild (snapshot, nullptr);

    juce::ValueTree settingsNode ("SETTINGS");

    for (const auto& [id, value] : settings)
    {
        juce::ValueTree setting ("NA_PARAM");
        setting.setProperty ("NAME", juce::String (naParamName[id]), nullptr);
        setting.setProperty ("PARAM_ID", id, nullptr);
        setting.setProperty ("VALUE", value, nullptr);
        settingsNode.appendChild (setting, nullptr);
    }

    preset.appendChild (settingsNode, nullptr);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    preset.writeToStream (out);
}

/** The entries of a menu tree as text: sub-menus as "name{...}", separators as "---". */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            entries.add ("---");
        else if (item.subMenu != nullptr)
            entries.add (item.text + "{" + describe (*item.subMenu) + "}");
        else
            entries.add (item.text);
    }

    return entries.joinIntoString (", ");
}

/** The preset folder A/x, A/B/y, z and an empty E, each preset with its own GAIN: y 1, x 2, z 3. */
struct PresetMenuTest : MenuBarFixture
{
    juce::File folder, x, y, z;

    void SetUp() override
    {
        MenuBarFixture::SetUp();

        // The processor installed the factory presets: this test works on its own tree.
        folder = ZVEqPluginInstance::getPresetFolder();
        folder.deleteRecursively();
        x = folder.getChildFile ("A/x.qkrp");
        y = folder.getChildFile ("A/B/y.qkrp");
        z = folder.getChildFile ("z.qkrp");
        writePreset (y, 1.0f);
        writePreset (x, 2.0f);
        writePreset (z, 3.0f);
        folder.getChildFile ("E").createDirectory();
    }

    float gain() { return model().getParamValue (GAIN_CH1); }

    ::testing::AssertionResult gainBecomes (float g)
    {
        return pumpUntil ([&]
                          { return gain() == g; },
                          "GAIN (CH1) to become " + std::to_string (g));
    }

    /** For a click that must load nothing: whatever the click set going on the message thread has run. */
    float gainOnceSettled()
    {
        EXPECT_TRUE (deliverPostedMessages());
        return gain();
    }

    void TearDown() override
    {
        dismissAlerts();
        MenuBarFixture::TearDown();
        folder.deleteRecursively();
    }
};
} // namespace

TEST_F (PresetMenuTest, TheMenuShowsTheFolderTreeAndTheArrowsStepThroughItsFiles)
{
    auto& bar = open();
    bar.openPresetMenu();
    ASSERT_NE (bar.getPresetMenu(), nullptr);
    EXPECT_EQ (describe (*bar.getPresetMenu()), "A{B{y}, x}, z, ---, Save as..., Open preset from file..., Show preset folder...");
    EXPECT_EQ (bar.getPresetFiles(), juce::Array<juce::File> ({ y, x, z }));
    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    expectMatchesGolden (render (*shownMenuWindow()), "preset-menu");
    closePopups();

    const struct
    {
        bool next;
        const juce::File* file;
        float gain;
    } steps[] = { { true, &y, 1.0f }, { true, &x, 2.0f }, { true, &z, 3.0f } };

    for (auto& s : steps)
    {
        click (bar.nextPresetButton);
        EXPECT_TRUE (gainBecomes (s.gain));
        EXPECT_EQ (get (SELECTED_PRESET).toString(), s.file->getFullPathName());
        EXPECT_EQ (bar.presetNameButton.getText(), s.file->getFileNameWithoutExtension());
    }

    // The last file stays.
    model().setParamValue (nullptr, GAIN_CH1, 0.0f);
    click (bar.nextPresetButton);
    EXPECT_EQ (gainOnceSettled(), 0.0f);
    EXPECT_EQ (bar.getCurrentPresetIndex(), 2);
}

TEST_F (PresetMenuTest, PreviousLoadsTheFirstFromDefaultStaysOnTheFirstAndTakesTheLastOfAShrunkList)
{
    auto& bar = open();
    EXPECT_EQ (bar.getCurrentPresetIndex(), -1);

    click (bar.previousPresetButton);
    EXPECT_TRUE (gainBecomes (1.0f));
    EXPECT_EQ (bar.presetNameButton.getText(), "y");

    model().setParamValue (nullptr, GAIN_CH1, 0.0f);
    click (bar.previousPresetButton);
    EXPECT_EQ (gainOnceSettled(), 0.0f);
    EXPECT_EQ (bar.getCurrentPresetIndex(), 0);

    // z selected, then z goes: the list of the next rescan holds y and x, and previous takes its last.
    bar.loadPresetFromFile (z);
    ASSERT_EQ (bar.getCurrentPresetIndex(), 2);
    z.deleteFile();
    bar.rescanPresetFiles();
    model().setParamValue (nullptr, GAIN_CH1, 0.0f);

    click (bar.previousPresetButton);
    EXPECT_TRUE (gainBecomes (2.0f));
    EXPECT_EQ (bar.getCurrentPresetIndex(), 1);
    EXPECT_EQ (bar.presetNameButton.getText(), "x");

    // Shrunk by two: z selected again, then z and x go; the step back would land past the end of the list
    // and takes its last (and only) file instead.
    writePreset (z, 3.0f);
    bar.rescanPresetFiles();
    bar.loadPresetFromFile (z);
    ASSERT_EQ (bar.getCurrentPresetIndex(), 2);
    z.deleteFile();
    x.deleteFile();
    bar.rescanPresetFiles();
    model().setParamValue (nullptr, GAIN_CH1, 0.0f);

    click (bar.previousPresetButton);
    EXPECT_TRUE (gainBecomes (1.0f));
    EXPECT_EQ (bar.getCurrentPresetIndex(), 0);
    EXPECT_EQ (bar.presetNameButton.getText(), "y");
}

TEST_F (PresetMenuTest, AFolderLinkedBackUpTheTreeIsNotEnteredAgain)
{
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), folder.getChildFile ("A/B/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (folder.getChildFile ("A").getFullPathName().toRawUTF8(), folder.getChildFile ("A/again").getFullPathName().toRawUTF8()), 0);

    auto& bar = open();
    bar.openPresetMenu();
    ASSERT_NE (bar.getPresetMenu(), nullptr);
    EXPECT_EQ (describe (*bar.getPresetMenu()), "A{B{y}, x}, z, ---, Save as..., Open preset from file..., Show preset folder...");
    EXPECT_EQ (bar.getPresetFiles().size(), 3);
}

TEST_F (PresetMenuTest, FilesThatCannotBeAppliedAreNeverShownAsTheCurrentPreset)
{
    auto& bar = open();
    bar.loadPresetFromFile (x);
    ASSERT_TRUE (gainBecomes (2.0f));

    const auto text = folder.getChildFile ("text.qkrp");
    text.replaceWithText ("this is no preset");
    const auto empty = folder.getChildFile ("empty.qkrp");
    empty.create();
    const auto huge = folder.getChildFile ("huge.qkrp");
    // A readable preset that only its size makes unreadable: the cap, not the tree, has to refuse it.
    writePreset (huge, 6.0f);
    {
        juce::FileOutputStream tail (huge);
        tail.writeRepeatedByte (0, 1024 * 1024);
    }
    const auto old = folder.getChildFile ("old.qkrp");
    writePreset (old, 5.0f, "ZVEq_QK_0_9_0_BUILD");
    const auto older = folder.getChildFile ("older.qkrp");
    writePreset (older, 4.0f, "xZVE_QK_0_9_0_BUILD");
    const auto gone = folder.getChildFile ("gone.qkrp");

    const struct
    {
        const juce::File& file;
        bool alert;
    } refused[] = { { text, true }, { empty, false }, { huge, false }, { old, true }, { gone, false } };

    for (auto& r : refused)
    {
        SCOPED_TRACE (r.file.getFileName());
        bar.loadPresetFromFile (r.file);
        ASSERT_TRUE (deliverPostedMessages()); // an alert opens on a posted message

        EXPECT_EQ (countAlerts(), r.alert ? 1 : 0);
        EXPECT_EQ (bar.presetNameButton.getText(), "x");
        EXPECT_EQ (get (SELECTED_PRESET).toString(), x.getFullPathName());
        EXPECT_EQ (gain(), 2.0f);

        if (r.alert)
        {
            auto* alertWindow = onDesktop<juce::AlertWindow>().front();
            EXPECT_EQ (alertWindow->getName(), "The preset file could not be opened.");
            dismissAlerts();
        }
    }

    // The older of the two accepted roots is applied.
    bar.loadPresetFromFile (older);
    EXPECT_TRUE (gainBecomes (4.0f));
    EXPECT_EQ (bar.presetNameButton.getText(), "older");
}

TEST_F (PresetMenuTest, AStoredSelectionShowsItsFileAndAMissingOneShowsDefault)
{
    set (SELECTED_PRESET, x.getFullPathName());
    {
        auto& bar = open();
        EXPECT_EQ (bar.presetNameButton.getText(), "x");
        EXPECT_EQ (bar.getCurrentPresetIndex(), 1);
    }

    editor.reset();
    set (SELECTED_PRESET, folder.getChildFile ("gone.qkrp").getFullPathName());
    auto& bar = open();
    EXPECT_EQ (bar.presetNameButton.getText(), "Default");
    EXPECT_EQ (bar.getCurrentPresetIndex(), -1);

    // A relative text is no path to look up.
    set (SELECTED_PRESET, "x.qkrp");
    EXPECT_EQ (bar.presetNameButton.getText(), "Default");

    set (SELECTED_PRESET, z.getFullPathName());
    EXPECT_EQ (bar.presetNameButton.getText(), "z");
    EXPECT_EQ (bar.getCurrentPresetIndex(), 2);
}

TEST_F (PresetMenuTest, TheMenuActionsPostTheFileCommands)
{
    auto& bar = open();
    CommandLog log (*processor);
    bar.openPresetMenu();
    ASSERT_NE (bar.getPresetMenu(), nullptr);

    for (juce::PopupMenu::MenuItemIterator it (*bar.getPresetMenu()); it.next();)
        if (it.getItem().text == "Save as..." || it.getItem().text == "Open preset from file...")
            it.getItem().action();

    ASSERT_TRUE (pumpUntil ([&]
                            { return log.names.size() == 2; }));
    EXPECT_EQ (log.names, juce::StringArray ({ "Save preset", "Load preset" }));
    EXPECT_EQ (bar.presetNameButton.getText(), "Default");
}

TEST_F (PresetMenuTest, APresetLoadedWhileAUnitIsBoundReachesTheUnit)
{
    auto unit = attachUnit (515);
    ASSERT_TRUE (waitForFreeUnits (1));
    processor->timerCallback();
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*processor); }));

    // The bridge's state at the moment the preset's value reaches the model.
    struct StateAtChange : juce::QkParamsManager::AutomatableParamListener
    {
        using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
        void paramValueChanged (int, float) override { states.push_back (bridge->state.load()); }
        ZVEqHidBridgeStereo* bridge = nullptr;
        std::vector<int> states;
    } watcher;
    watcher.bridge = processor->hidBridgeStereo.get();

    auto& bar = open();
    model().addParamListener (&watcher, GAIN_CH1, juce::QkParamsManager::noInitialValue);
    bar.loadPresetFromFile (z);
    ASSERT_TRUE (gainBecomes (3.0f));
    model().removeParamListener (&watcher, GAIN_CH1);

    EXPECT_EQ (watcher.states, std::vector<int>{ (int) paused }); // paused before the values change
    EXPECT_TRUE (pumpUntil ([&]
                            { return unit->getModelValue (GAIN_CH1) == 3.0f; })); // and pushed after
    EXPECT_TRUE (pumpUntil ([&]
                            { return processor->hidBridgeStereo->state.load() == (int) running; }));
}

TEST_F (PresetMenuTest, SteppingPassesAFileThatCannotBeApplied)
{
    y.replaceWithText ("no preset"); // the first of the list
    auto& bar = open();

    click (bar.nextPresetButton);
    EXPECT_EQ (bar.getCurrentPresetIndex(), 0);
    EXPECT_EQ (bar.presetNameButton.getText(), "Default");
    EXPECT_EQ (get (SELECTED_PRESET).toString(), "Default");
    dismissAlerts();

    click (bar.nextPresetButton);
    EXPECT_TRUE (gainBecomes (2.0f));
    EXPECT_EQ (bar.presetNameButton.getText(), "x");
}

// A preset saved while another was selected carries that one's path: loading it from the menu keeps its own name,
// selection and place in the list (the arrows step on from it), and leaves the window's layout as it is.
TEST_F (PresetMenuTest, APresetSavedWhileAnotherWasSelectedLoadsUnderItsOwnName)
{
    writePreset (y, 1.0f, "xZVE_QK_0_9_1_BUILD", { { SELECTED_PRESET, z.getFullPathName() }, { SCALE_FACTOR, 1.5 }, { DOUBLE_WINDOW, true }, { HINTS_VISIBLE, true }, { QUANTIZE_KNOBS, true } });
    auto& bar = open();

    bar.loadPresetFromFile (y);
    ASSERT_TRUE (gainBecomes (1.0f));
    ASSERT_TRUE (deliverPostedMessages()); // the stored settings arrive through the message queue

    EXPECT_TRUE ((bool) get (QUANTIZE_KNOBS)) << "the preset's own settings are applied";
    EXPECT_EQ (get (SELECTED_PRESET).toString(), y.getFullPathName());
    EXPECT_EQ (bar.presetNameButton.getText(), "y");
    EXPECT_EQ (bar.getCurrentPresetIndex(), 0);
    EXPECT_EQ ((double) get (SCALE_FACTOR), 1.0);
    EXPECT_FALSE ((bool) get (DOUBLE_WINDOW));
    EXPECT_FALSE ((bool) get (HINTS_VISIBLE));

    click (bar.nextPresetButton);
    EXPECT_TRUE (gainBecomes (2.0f));
    EXPECT_EQ (bar.presetNameButton.getText(), "x");
}
