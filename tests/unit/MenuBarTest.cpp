/*
 * Tests the product's menu bar, which carries the kit's buttons inside a real editor opened by the
 * fixture. Its subjects are the bar's own icon buttons, the preset group, the commands posted by
 * the kit buttons, the main popup menu and the analyser settings window. Parameters are read and
 * written through the fixture's model. Recorders such as CommandLog, NonAutomatableLog and
 * ParamRecorder capture the commands posted and the writes and gestures made. Many actions reach
 * the bar as posted messages, so tests deliver the queue, once or until a condition holds, before
 * checking. Renders are judged by exact colour counts or by golden images.
 */
#include "support/MenuBarColours.h"
#include "support/MenuBarTestSupport.h"

#include "support/GoldenImage.h"
#include "support/ParamRecorder.h"
#include "support/PeerMouse.h"

#include <limits>

using namespace ParamData;
using namespace qktest;
using namespace qktest::menuBarColour;

namespace
{
using MenuBarTest = MenuBarFixture;

// Separators become "---" and section headers are bracketed, so a whole menu compares as one
// string array.
juce::String itemText (const juce::PopupMenu::Item& item)
{
    return item.isSeparator ? "---" : item.isSectionHeader ? "[" + item.text + "]"
                                                           : item.text;
}

/** The top-level entries of a menu as texts: "---" for a separator, "[...]" for a header, "*" for a tick. */
juce::StringArray entriesOf (const juce::PopupMenu& menu)
{
    juce::StringArray entries;

    // The iterator is not recursive, so only top-level items are listed and submenu contents are
    // left out.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.add (itemText (it.getItem()) + (it.getItem().isTicked ? "*" : ""));

    return entries;
}

// Holds Shift in the global modifier state for its lifetime, then clears all modifiers on
// destruction rather than restoring the earlier ones.
struct ShiftHeld
{
    ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};
} // namespace

//==============================================================================
TEST_F (MenuBarTest, OwnButtonsSitRightToLeftFromTheUsbIconAndThePresetGroupBetweenMenuAndUndo)
{
    // open() lays the bar out at 2664 by 50.
    auto& bar = open();
    ASSERT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 2664, 50));

    // Read right to left: the double panel ends at 2584, 20 short of 2604, where the kit's last
    // button sits at this width. The analyser pair touch each other and end 65 before it. Link
    // sits flush between the channel buttons, which end 65 before the analyser. Audition ends 95
    // before the left channel.
    const struct
    {
        juce::Component& button;
        int x, width;
    } expected[] = {
        { bar.auditionButton, 1959, 50 },
        { bar.leftChannelButton, 2104, 50 },
        { bar.linkButton, 2154, 40 },
        { bar.rightChannelButton, 2194, 50 },
        { bar.analyserButton, 2309, 80 },
        { bar.analyserSettingsButton, 2389, 50 },
        { bar.doublePanelButton, 2504, 80 },
    };

    for (auto& e : expected)
    {
        SCOPED_TRACE (e.x);
        EXPECT_EQ (e.button.getBounds(), juce::Rectangle<int> (e.x, 0, e.width, 50));
    }

    const int menuRight = bar.buttons[juce::QkMainMenu::mainMenuButton]->getRight();
    const int undoX = bar.buttons[juce::QkMainMenu::undoButton]->getX();
    EXPECT_EQ (bar.presetNameButton.getWidth(), 532);
    // The expected x centres a 532.8-wide name between the menu button and undo and truncates the
    // result, while the bounds hold a width of 532.
    EXPECT_EQ (bar.presetNameButton.getX(), (int) (menuRight + ((undoX - menuRight) - 532.8) / 2.0));
    // The preset arrows sit flush against the name on each side.
    EXPECT_EQ (bar.previousPresetButton.getBounds(), juce::Rectangle<int> (bar.presetNameButton.getX() - 50, 0, 50, 50));
    EXPECT_EQ (bar.nextPresetButton.getBounds(), juce::Rectangle<int> (bar.presetNameButton.getRight(), 0, 50, 50));
    EXPECT_GT (bar.previousPresetButton.getX(), menuRight);
    EXPECT_LT (bar.nextPresetButton.getRight(), undoX);
    EXPECT_EQ (bar.presetNameButton.getText(), "Default");

    // Every icon is filled, fitted into its content height.
    EXPECT_FLOAT_EQ (bar.auditionButton.getContentHeight(), 40.0f);
    EXPECT_FLOAT_EQ (bar.analyserSettingsButton.getContentHeight(), 25.0f);
    EXPECT_FLOAT_EQ (bar.presetNameButton.getContentHeight(), 30.0f);

    // Non-zero winding fills overlapping sub-paths solidly instead of leaving even-odd holes.
    for (auto* b : { &bar.doublePanelButton, &bar.linkButton, &bar.leftChannelButton, &bar.rightChannelButton, &bar.auditionButton, &bar.analyserButton, &bar.analyserSettingsButton })
    {
        EXPECT_FALSE (b->getShape().isEmpty());
        EXPECT_TRUE (b->getShape().isUsingNonZeroWinding());
    }
}

TEST_F (MenuBarTest, OwnButtonsAreLitYellowDrawnGreyAndGreyedDark)
{
    auto& bar = open();

    // The casts reach the colour fields shared by the icon, the preset name and the arrow buttons.
    for (juce::MenuBarButton* b : { (juce::MenuBarButton*) &bar.auditionButton, (juce::MenuBarButton*) &bar.presetNameButton, (juce::MenuBarButton*) &bar.nextPresetButton })
    {
        EXPECT_EQ (b->toggledOnColour.getARGB(), lit);
        EXPECT_EQ (b->colour.getARGB(), normal);
        EXPECT_EQ (b->disabledColour.getARGB(), greyed);
    }

    // The kit's own buttons keep the kit's red.
    EXPECT_EQ (bar.buttons[juce::QkMainMenu::undoButton]->toggledOnColour.getARGB(), 0xFFD63232u);

    // Writing the option alone moves the toggle; the render then holds lit pixels, and once the
    // option is cleared it holds none.
    set (AUDITING_OPTION, true);
    EXPECT_GT (countPixels (render (bar.auditionButton), lit), 0);
    set (AUDITING_OPTION, false);
    EXPECT_GT (countPixels (render (bar.auditionButton), normal), 0);
    EXPECT_EQ (countPixels (render (bar.auditionButton), lit), 0);
}

TEST_F (MenuBarTest, LooksAsDrawn)
{
    set (AUDITING_OPTION, true);
    set (ANALYSER_ON_OFF, false);
    model().setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    model().setParamValue (nullptr, SNAPSHOT, 4.0f);
    auto& bar = open();
    ASSERT_TRUE (deliverPostedMessages()); // the undo manager reports what it can do a moment after the writes above

    // These flags are set after the pump, so the image shows undo enabled and redo and paste
    // greyed.
    set (CAN_UNDO, true);
    set (CAN_REDO, false);
    set (CAN_PASTE, false);
    const auto image = render (bar);
    expectMatchesGolden (image, "menu-bar-product");
}

TEST_F (MenuBarTest, KitButtonsPostTheirCommandsAndUndoRedoPasteAreInertWhileNotPossible)
{
    auto& bar = open();
    // Created after open() and before the first click, so every posted command is recorded by
    // name.
    CommandLog log (*processor);
    ASSERT_TRUE (deliverPostedMessages()); // nothing the undo manager still has to report overrides the flags set here

    set (CAN_UNDO, true);
    set (CAN_REDO, true);
    set (CAN_PASTE, true);

    // Each click posts a command, and the log fills only as messages are delivered, hence the wait
    // for five names.
    for (int b : { juce::QkMainMenu::undoButton, juce::QkMainMenu::redoButton, juce::QkMainMenu::copyButton, juce::QkMainMenu::pasteButton, juce::QkMainMenu::resetButton })
        click (*bar.buttons[b]);

    ASSERT_TRUE (pumpUntil ([&]
                            { return log.names.size() == 5; }));
    EXPECT_EQ (log.names, juce::StringArray ({ "undo", "redo", "copy", "paste", "resetPreset" }));

    // Clearing the flags disables undo, redo and paste, whose clicks are then dropped without
    // posting anything.
    set (CAN_UNDO, false);
    set (CAN_REDO, false);
    set (CAN_PASTE, false);
    log.names.clear();

    for (int b : { juce::QkMainMenu::undoButton, juce::QkMainMenu::redoButton, juce::QkMainMenu::pasteButton })
    {
        EXPECT_FALSE (bar.buttons[b]->isEnabled());
        EXPECT_GT (countPixels (render (*bar.buttons[b]), greyed), 0);
        click (*bar.buttons[b]);
    }

    click (*bar.buttons[juce::QkMainMenu::copyButton]); // always possible
    click (*bar.buttons[juce::QkMainMenu::resetButton]);
    // The log then holds only the two commands from copy and reset.
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (log.names, juce::StringArray ({ "copy", "resetPreset" }));
}

TEST_F (MenuBarTest, OwnTogglesWriteTheirParametersAndFollowThem)
{
    auto& bar = open();
    // Records writes to the three non-automatable ids, so each click can be checked for its own
    // write.
    NonAutomatableLog writes (model(), { AUDITING_OPTION, ANALYSER_ON_OFF, ANALYSER_SETTINGS_WINDOW_OPEN });

    const struct
    {
        juce::Button& button;
        int id;
    } toggles[] = { { bar.auditionButton, AUDITING_OPTION }, { bar.analyserButton, ANALYSER_ON_OFF }, { bar.analyserSettingsButton, ANALYSER_SETTINGS_WINDOW_OPEN } };

    for (auto& t : toggles)
    {
        SCOPED_TRACE (t.id);
        // Reading the value first gives each case its own starting point, so the check holds
        // whatever the option was.
        const bool before = (bool) get (t.id);
        click (t.button);
        EXPECT_EQ ((bool) get (t.id), !before);
        ASSERT_FALSE (writes.writes.empty());
        EXPECT_EQ (writes.writes.back().first, t.id);

        // A write from elsewhere moves the button, and runs no click action.
        writes.writes.clear();
        set (t.id, before);
        EXPECT_EQ (t.button.getToggleState(), before);
        // The single entry is the set itself; a toggle-driven write back would have made it two.
        EXPECT_EQ (writes.writes.size(), 1u);
    }
}

TEST_F (MenuBarTest, HoveringAnOwnButtonNamesItsParameterToTheHintBar)
{
    auto& bar = open();

    // Link is automatable and hints through the automatable slot; the rest use the non-automatable
    // slot, and both channel buttons name SELECTED_CHANNEL.
    const struct
    {
        MenuBar::IconButton& button;
        int hintParam, hintId;
    } hints[] = {
        { bar.linkButton, AUTOMATABLE_PARAM_ID, CHANNEL_LINKED },
        { bar.leftChannelButton, NON_AUTOMATABLE_PARAM_ID, SELECTED_CHANNEL },
        { bar.rightChannelButton, NON_AUTOMATABLE_PARAM_ID, SELECTED_CHANNEL },
        { bar.doublePanelButton, NON_AUTOMATABLE_PARAM_ID, DOUBLE_WINDOW },
        { bar.auditionButton, NON_AUTOMATABLE_PARAM_ID, AUDITING_OPTION },
        { bar.analyserButton, NON_AUTOMATABLE_PARAM_ID, ANALYSER_ON_OFF },
        { bar.analyserSettingsButton, NON_AUTOMATABLE_PARAM_ID, ANALYSER_SETTINGS_WINDOW_OPEN },
    };

    for (auto& h : hints)
    {
        SCOPED_TRACE (h.hintId);
        ASSERT_TRUE (h.button.hintCallback != nullptr);
        // Entering writes the parameter's id to the hint slot; leaving writes -1.
        h.button.hintCallback (true);
        EXPECT_EQ ((int) get (h.hintParam), h.hintId);
        h.button.hintCallback (false);
        EXPECT_EQ ((int) get (h.hintParam), -1);
    }
}

TEST_F (MenuBarTest, SnapshotArrowIsOneGestureAndTheNumberShowsTheSnapshotWithinRange)
{
    auto& bar = open();
    // The recorder watches SNAPSHOT only and is cleared after the outside write, so just the
    // arrow's events remain.
    ParamRecorder recorder (model(), { SNAPSHOT });

    model().setParamValue (nullptr, SNAPSHOT, 3.0f);
    recorder.events.clear();
    click (bar.nextSnapshotButton);

    // One click makes a single begin, value, end gesture that moves 3 to 4 with the bar itself as
    // source; the number then shows 5, one-based.
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, ParamRecorder::Event::begin);
    EXPECT_EQ (recorder.events[1].kind, ParamRecorder::Event::value);
    EXPECT_EQ (recorder.events[1].newValue, 4.0f);
    EXPECT_EQ (recorder.events[2].kind, ParamRecorder::Event::end);
    EXPECT_EQ (recorder.events[1].source, static_cast<juce::QkParamsManager::AutomatableParamListener*> (&bar));
    EXPECT_EQ (bar.snapshotNumberButton.getText(), "5");

    // Values reaching paramValueChanged become an index before display. 7.9 shows 8, so it is
    // truncated to 7. 40 is clamped to 31 and shows 32, and -3 clamps to 0 and shows 1. NaN and
    // infinity both fall back to index 0 and show 1.
    const struct
    {
        float value;
        const char* shown;
    } cases[] = { { 7.9f, "8" }, { 40.0f, "32" }, { -3.0f, "1" }, { std::numeric_limits<float>::quiet_NaN(), "1" }, { std::numeric_limits<float>::infinity(), "1" } };

    for (auto& c : cases)
    {
        bar.paramValueChanged (nullptr, SNAPSHOT, c.value);
        EXPECT_EQ (bar.snapshotNumberButton.getText(), c.shown) << c.value;
    }
}

TEST_F (MenuBarTest, InAStereoInstanceTheChannelButtonsSelectAChannelOrLinkBoth)
{
    model().setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    auto& bar = open();
    // With CHANNEL_LINKED at 1 before opening, the link button starts on and both channel buttons
    // are highlighted.
    ASSERT_TRUE (bar.isStereoInstance());
    EXPECT_TRUE (bar.linkButton.getToggleState());
    EXPECT_TRUE (bar.leftChannelButton.highlighted && bar.rightChannelButton.highlighted);

    ParamRecorder linked (model(), { CHANNEL_LINKED });
    NonAutomatableLog selected (model(), { SELECTED_CHANNEL });

    for (int round = 0; round < 2; ++round) // a second click on the lit "L" repeats the same writes
    {
        SCOPED_TRACE (round);
        linked.events.clear();
        selected.writes.clear();
        click (bar.leftChannelButton);

        // Clicking L unlinks in one gesture that writes 0, and selects channel 0 with a single
        // non-automatable write.
        ASSERT_EQ (linked.events.size(), 3u);
        EXPECT_EQ (linked.events[0].kind, ParamRecorder::Event::begin);
        EXPECT_EQ (linked.events[1].newValue, 0.0f);
        EXPECT_EQ (linked.events[2].kind, ParamRecorder::Event::end);
        ASSERT_EQ (selected.writes.size(), 1u);
        EXPECT_EQ ((int) selected.writes[0].second, 0);

        EXPECT_TRUE (bar.leftChannelButton.getToggleState());
        EXPECT_FALSE (bar.linkButton.getToggleState());
        EXPECT_FALSE (bar.rightChannelButton.getToggleState());
        // Once unlinked, neither channel keeps the highlight that marks the linked state.
        EXPECT_FALSE (bar.leftChannelButton.highlighted || bar.rightChannelButton.highlighted);
    }

    // Linking again highlights both channels once more and untoggles L.
    click (bar.linkButton);
    EXPECT_EQ (model().getParamValue (CHANNEL_LINKED), 1.0f);
    EXPECT_TRUE (bar.leftChannelButton.highlighted && bar.rightChannelButton.highlighted);
    EXPECT_FALSE (bar.leftChannelButton.getToggleState());

    // While linked, a selection from elsewhere leaves the buttons; once unlinked they show it. A value
    // below one half counts as unlinked.
    set (SELECTED_CHANNEL, 1);
    EXPECT_TRUE (bar.linkButton.getToggleState());
    // The buttons then take up the selection of channel 1 written earlier, which lights the right
    // button.
    model().setParamValue (nullptr, CHANNEL_LINKED, 0.4f);
    EXPECT_FALSE (bar.linkButton.getToggleState());
    EXPECT_TRUE (bar.rightChannelButton.getToggleState());

    // The double panel toggle writes DOUBLE_WINDOW and follows it.
    click (bar.doublePanelButton);
    EXPECT_TRUE ((bool) get (DOUBLE_WINDOW));
    EXPECT_TRUE (bar.doublePanelButton.getToggleState());
}

TEST_F (MenuBarTest, AOneChannelInstanceShowsOnlyItsBoundChannelAndTheStereoButtonsAreInert)
{
    // One bus makes a one-channel instance, and CONNECTED_DEV_CHANNEL 1 binds it to the right
    // channel button.
    withBusCount (*processor, 1);
    set (CONNECTED_DEV_CHANNEL, 1);
    set (IS_CONNECTED, true);
    auto& bar = open();
    ASSERT_FALSE (bar.isStereoInstance());

    EXPECT_TRUE (bar.rightChannelButton.isEnabled());
    EXPECT_TRUE (bar.rightChannelButton.getToggleState());
    EXPECT_GT (countPixels (render (bar.rightChannelButton), lit), 0);

    ParamRecorder linked (model(), { CHANNEL_LINKED });
    NonAutomatableLog writes (model(), { SELECTED_CHANNEL, DOUBLE_WINDOW });

    // Left, link and double panel are disabled and greyed, and their clicks reach no handler.
    for (auto* b : { &bar.leftChannelButton, &bar.linkButton, &bar.doublePanelButton })
    {
        EXPECT_FALSE (b->isEnabled());
        EXPECT_GT (countPixels (render (*b), greyed), 0);
        click (*b);
    }

    // Even the enabled bound channel writes nothing: no link gesture and no selection.
    click (bar.rightChannelButton);
    EXPECT_TRUE (linked.events.empty());
    EXPECT_TRUE (writes.writes.empty());

    // The other channel of the unit.
    set (CONNECTED_DEV_CHANNEL, 0);
    EXPECT_TRUE (bar.leftChannelButton.isEnabled() && bar.leftChannelButton.getToggleState());
    EXPECT_FALSE (bar.rightChannelButton.isEnabled());
}

TEST_F (MenuBarTest, TheUsbIconIsSteadyWithoutUnitsBlinksForAFreeOneAndIsLitWhileConnected)
{
    // When the unit is not meant to be connected, the icon stays steady in the normal colour,
    // neither blinking nor active.
    set (SHOULD_BE_CONNECTED, false);
    auto& bar = open();
    auto& usb = bar.getUsbButton();

    EXPECT_FALSE (usb.isBlinking());
    EXPECT_FALSE (usb.isActive());
    EXPECT_EQ (usb.colour.getARGB(), normal);

    // Attaching a unit while not meant to connect makes the icon blink; the state reaches the bar
    // asynchronously, hence the pump.
    attachUnit (11);
    ASSERT_TRUE (pumpUntil ([&]
                            { return usb.isBlinking(); }));
    EXPECT_TRUE (usb.isBlinkTimerRunning());

    set (SHOULD_BE_CONNECTED, true);
    // The processor's timer callback is driven by hand so it takes up the new SHOULD_BE_CONNECTED
    // value; the active state then stops the blink timer and shows the alert colour.
    processor->timerCallback();
    ASSERT_TRUE (pumpUntil ([&]
                            { return usb.isActive(); }));
    EXPECT_FALSE (usb.isBlinkTimerRunning());
    EXPECT_EQ (usb.colour.getARGB(), alert);
}

TEST_F (MenuBarTest, TheDeviceSelectorCommandIsTakenAndOthersPassOn)
{
    auto& bar = open();
    juce::QkCommand show (Ids::qkZVEq::showDeviceSelector), undo (Ids::qkZVEq::undo);

    // A command other than showDeviceSelector returns false so it passes on, and opens no device
    // menu; the selector command returns true and creates one.
    EXPECT_FALSE (bar.commandListenerCallback (&undo));
    EXPECT_EQ (bar.getDeviceMenu(), nullptr);
    EXPECT_TRUE (bar.commandListenerCallback (&show));
    EXPECT_NE (bar.getDeviceMenu(), nullptr);
}

//==============================================================================
TEST_F (MenuBarTest, MainMenuListsItsItemsFromTheModelAndTwoMoreWithShift)
{
    // These values set the ticks expected below: HINTS_VISIBLE true ticks "Hide hints", quantize
    // is ticked, audition and analyser are not, and a scale of 1.0 ticks 100%.
    set (HINTS_VISIBLE, true);
    set (ANALYSER_ON_OFF, false);
    set (QUANTIZE_KNOBS, true);
    set (AUDITING_OPTION, false);
    set (SCALE_FACTOR, 1.0);
    auto& bar = open();

    // openMenu builds the menu and shows it asynchronously, so the test waits for the window
    // before its golden render.
    bar.openMenu();
    ASSERT_NE (bar.getMainMenu(), nullptr);
    const auto plain = entriesOf (*bar.getMainMenu());
    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    expectMatchesGolden (render (*shownMenuWindow()), "main-menu");
    EXPECT_EQ (plain, juce::StringArray ({ "Hide hints*", "---", "Quantize knobs*", "Auto audition", "Recall hardware settings", "---", "Analyser On", "Analyser settings", "---", "[GUI SIZE:]", "75%", "100%*", "125%", "150%", "---", "Plugin version: 1.0.4" }));

    juce::PopupMenu::MenuItemIterator it (*bar.getMainMenu());
    // Steps forward to item id 100, the version line.
    while (it.next() && it.getItem().itemID != 100)
    {
    }
    EXPECT_FALSE (it.getItem().isEnabled); // the version line cannot be chosen

    closePopups();
    {
        // Shift is held only while the menu is built and is released before the entries are read.
        ShiftHeld shift;
        bar.openMenu();
    }

    // Each insert at 14 goes in front of the one before it, so after 150% the list reads ---,
    // Save, Load, then the original --- and the version line.
    auto withShift = plain;
    for (auto* extra : { "Load preset from file...", "Save preset to file...", "---" })
        withShift.insert (14, extra);
    EXPECT_EQ (entriesOf (*bar.getMainMenu()), withShift);
    closePopups();

    // A size is ticked when the scale rounds to it at two decimals.
    const struct
    {
        double scale;
        const char* ticked;
    } scales[] = { { 1.1, "" }, { 1.254, "125%*" }, { 0.749, "75%*" }, { 1.5, "150%*" } };

    // 1.1 rounds to 1.1 and ticks no size; 1.254 becomes 1.25 and ticks 125%; 0.749 becomes 0.75
    // and ticks 75%.
    for (auto& s : scales)
    {
        set (SCALE_FACTOR, s.scale);
        bar.openMenu();
        juce::StringArray tickedSizes;

        for (auto& e : entriesOf (*bar.getMainMenu()))
            if (e.endsWith ("%*"))
                tickedSizes.add (e);

        EXPECT_EQ (tickedSizes.joinIntoString (","), s.ticked) << s.scale;
        closePopups();
    }
}

TEST_F (MenuBarTest, MainMenuChoicesWriteTheModelOrPostCommands)
{
    auto& bar = open();
    CommandLog log (*processor);
    set (HINTS_VISIBLE, true);
    set (AUDITING_OPTION, false);
    set (ANALYSER_ON_OFF, false);
    set (QUANTIZE_KNOBS, false);

    // menuClosed takes the chosen item id: 105 turns hints off, 17 turns audition on, 103 the
    // analyser and 16 quantize.
    bar.menuClosed (105);
    EXPECT_FALSE ((bool) get (HINTS_VISIBLE));
    bar.menuClosed (17);
    EXPECT_TRUE ((bool) get (AUDITING_OPTION));
    EXPECT_TRUE (bar.auditionButton.getToggleState()); // written with no source: the bar follows
    bar.menuClosed (103);
    EXPECT_TRUE ((bool) get (ANALYSER_ON_OFF));
    EXPECT_TRUE (bar.analyserButton.getToggleState());
    bar.menuClosed (16);
    EXPECT_TRUE ((bool) get (QUANTIZE_KNOBS));

    // Ids 0, 100 (the version line) and 42 change nothing and post nothing, as the log below holds
    // only three names.
    for (int nothing : { 0, 100, 42 })
        bar.menuClosed (nothing);

    // 15, 300 and 301 post commands, which are delivered later and logged in this order.
    bar.menuClosed (15);
    bar.menuClosed (300);
    bar.menuClosed (301);
    ASSERT_TRUE (pumpUntil ([&]
                            { return log.names.size() == 3; }));
    EXPECT_EQ (log.names, juce::StringArray ({ "revertHardwareSettings", "Save preset", "Load preset" }));

    // 12 is a size choice that sets the scale to 1.5, and the editor resizes with it to 1998 wide.
    bar.menuClosed (12);
    EXPECT_EQ ((double) get (SCALE_FACTOR), 1.5);
    EXPECT_EQ (editor->getWidth(), 1998);
}

//==============================================================================
TEST_F (MenuBarTest, TheSettingsWindowIsSizedByTheScaleAndCentredOnTheEditor)
{
    auto& bar = open();
    PeerMouse onScreen (*editor);
    editor->setTopLeftPosition (300, 300);
    bar.resetModifiers = juce::ModifierKeys::altModifier; // as the editor writes them for another format
    bar.fineModifiers = juce::ModifierKeys::commandModifier;

    // The window measures 720 by 200 times the scale: 1.5 gives 1080 by 300 and 0.75 gives 540 by
    // 150, while NaN falls back to the unscaled size.
    const struct
    {
        double scale;
        int width, height;
    } cases[] = { { 1.0, 720, 200 }, { 1.5, 1080, 300 }, { 0.75, 540, 150 }, { std::numeric_limits<double>::quiet_NaN(), 720, 200 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        set (SCALE_FACTOR, c.scale);
        // Writing the parameter alone opens the window and toggles the button.
        set (ANALYSER_SETTINGS_WINDOW_OPEN, true);

        auto* window = bar.getSettingsWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);
        EXPECT_EQ (window->getName(), "QK xZVE Analyser Settings");
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_FALSE (window->isResizable());
        EXPECT_TRUE (bar.analyserSettingsButton.getToggleState());

        // The bar's reset and fine modifiers are handed to the panel's resolution knob when the
        // window is built.
        auto* resolution = dynamic_cast<ZVE_FFT_SettingsWindow&> (*window).getSettingsPanel().resolutionKnob;
        ASSERT_NE (resolution, nullptr);
        EXPECT_EQ (resolution->resetModifiers, (int) juce::ModifierKeys::altModifier);
        EXPECT_EQ (resolution->fineModifiers, (int) juce::ModifierKeys::commandModifier);

        const auto centre = editor->localPointToGlobal (editor->getLocalBounds().getCentre());
        // The window's centre is allowed a one-pixel difference from the editor's on-screen
        // centre, which absorbs integer rounding.
        EXPECT_LE (std::abs (window->getScreenBounds().getCentreX() - centre.x), 1);
        EXPECT_LE (std::abs (window->getScreenBounds().getCentreY() - centre.y), 1);

        // Writing false deletes the window at once and untoggles the button.
        set (ANALYSER_SETTINGS_WINDOW_OPEN, false);
        EXPECT_EQ (bar.getSettingsWindow(), nullptr);
        EXPECT_FALSE (bar.analyserSettingsButton.getToggleState());
    }
}

TEST_F (MenuBarTest, EveryWayOutOfTheSettingsWindowKeepsTheSettingAndTheButtonInStep)
{
    auto& bar = open();
    auto windows = []
    { return onDesktop<ZVE_FFT_SettingsWindow>().size(); };

    // Opening twice leaves one window, the new one: the first is gone (a new window may take its memory, so
    // it is followed by a safe pointer, not compared by address).
    click (bar.analyserSettingsButton);
    juce::Component::SafePointer<juce::Component> first (bar.getSettingsWindow());
    ASSERT_NE (first, nullptr);
    // Writing true while the window is open replaces it with a new one.
    set (ANALYSER_SETTINGS_WINDOW_OPEN, true);
    EXPECT_EQ (first, nullptr);
    EXPECT_NE (bar.getSettingsWindow(), nullptr);
    EXPECT_EQ (windows(), 1u);

    // The main menu's item does nothing while it is open.
    auto* open = bar.getSettingsWindow();
    // 102 is the menu's analyser settings item.
    bar.menuClosed (102);
    EXPECT_EQ (bar.getSettingsWindow(), open);

    // Escape with Shift does nothing; Escape alone closes as the close button does.
    auto* window = dynamic_cast<ZVE_FFT_SettingsWindow*> (bar.getSettingsWindow());
    ASSERT_NE (window, nullptr);
    // keyPressed returns false for Shift+Escape, leaving the key unconsumed and the window open.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_FALSE (bar.analyserSettingsButton.getToggleState());
    // The window leaves the desktop asynchronously, so the test waits for the count to drop.
    ASSERT_TRUE (pumpUntil ([&]
                            { return windows() == 0; }));

    // The close button.
    click (bar.analyserSettingsButton);
    ASSERT_NE (bar.getSettingsWindow(), nullptr);
    bar.getSettingsWindow()->closeButtonPressed();
    EXPECT_FALSE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_FALSE (bar.analyserSettingsButton.getToggleState());
    ASSERT_TRUE (pumpUntil ([&]
                            { return windows() == 0; }));

    // A size from the main menu closes it as its close button does.
    bar.menuClosed (102);
    ASSERT_NE (bar.getSettingsWindow(), nullptr);
    EXPECT_TRUE (bar.analyserSettingsButton.getToggleState());
    // 12 sets the scale to 1.5, so the reopened window is 720 × 1.5 = 1080 wide.
    bar.menuClosed (12);
    EXPECT_FALSE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_FALSE (bar.analyserSettingsButton.getToggleState());
    ASSERT_TRUE (pumpUntil ([&]
                            { return windows() == 0; }));
    bar.menuClosed (102); // and the menu opens it again, at the new size
    ASSERT_NE (bar.getSettingsWindow(), nullptr);
    EXPECT_EQ (bar.getSettingsWindow()->getWidth(), 1080);

    // A press on the editor's resize corner.
    {
        // A real press and release on the resize corner, sent through the editor's peer.
        PeerMouse mouse (*editor);
        auto& corner = editor->getResizeCorner();
        const auto where = editor->getLocalArea (&corner, corner.getLocalBounds()).getCentre().toFloat();
        mouse.press (where);
        mouse.release (where);
    }

    EXPECT_FALSE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_FALSE (bar.analyserSettingsButton.getToggleState());
    EXPECT_TRUE (pumpUntil ([&]
                            { return windows() == 0; }));
}

TEST_F (MenuBarTest, ClosingTheEditorDeletesTheWindowWithoutItsCloseActionAndTheNextEditorOpensItFromTheMenu)
{
    auto& bar = open();
    click (bar.analyserSettingsButton);
    ASSERT_EQ (onDesktop<ZVE_FFT_SettingsWindow>().size(), 1u);

    editor.reset();
    EXPECT_TRUE (onDesktop<ZVE_FFT_SettingsWindow>().empty());
    EXPECT_TRUE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN)); // no user closed it

    // The new editor does not reopen the window from the stored true value; a fresh request such
    // as the menu item does, and that also toggles the button and keeps the parameter true.
    auto& next = open();
    EXPECT_EQ (next.getSettingsWindow(), nullptr);
    EXPECT_FALSE (next.analyserSettingsButton.getToggleState());

    next.menuClosed (102);
    EXPECT_NE (next.getSettingsWindow(), nullptr);
    EXPECT_TRUE (next.analyserSettingsButton.getToggleState());
    EXPECT_TRUE ((bool) get (ANALYSER_SETTINGS_WINDOW_OPEN));
}
