/*
 * Runs the plugin's top bar on top of the kit's main menu. It adds a preset group, channel,
 * analyser and audition toggles, and three popup menus: main, preset and device. Clicks write
 * parameter values through ZVEqParamsManager or post commands to the processor, and the buttons
 * redraw from the listener callbacks registered in the constructor; the destructor removes every
 * one of those callbacks again. The processor's bus count switches between a stereo set of
 * controls (link, channel selection, double panel) and a mono set, where L and R show which
 * channel of a connected unit this instance is bound to. Popup callbacks reach back through
 * SafePointers, so a menu that outlives the bar does nothing.
 */
#include "MenuBar.h"

#include "PluginEditor.h"
#include "analyser/ZVE_FFT_SettingsWindow.h"
#include "controls/GuiTheme.h"
#include "controls/ZVEq_LAF.h"
#include "hardware/HidBridgeStereo.h"
#include "plugin/Main.h"

#include <QkArtworkData.h>

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace ParamData;

namespace
{
// The preset menu and the shift-only main-menu items both post these two command ids to the
// processor.
const juce::Identifier savePresetCommand{ "Save preset" };
const juce::Identifier loadPresetCommand{ "Load preset" };
// Only files matching this pattern are listed as presets, at every folder level.
const char* const presetPattern = "*.qkrp";
// Shown on the name button when no listed preset is selected. A SELECTED PRESET value equal to it
// is read as "none".
const juce::String defaultPresetName{ "Default" };

/** The bar's own colours: the kit's, lit in yellow. */
juce::MainMenuColours ownColours()
{
    juce::MainMenuColours c;
    c.toggledOn = juce::Colour (0xFFFEE205);
    return c;
}

// Main-menu item ids.
enum MainMenuItem
{
    // scale75 to scale150 must stay consecutive, because menuClosed picks the scale factor by
    // itemId - scale75.
    scale75 = 9,
    scale100 = 10,
    scale125 = 11,
    scale150 = 12,
    recallHardwareSettings = 15,
    quantizeKnobs = 16,
    autoAudition = 17,
    versionLine = 100,
    analyserSettings = 102,
    analyserOnOff = 103,
    hints = 105,
    savePresetToFileItem = 300,
    loadPresetFromFileItem = 301
};

const juce::Colour rowTextColour{ 0xFFB3B6BD };
// Text colour of a device row that is bound to this instance. All other device rows use
// rowTextColour.
const juce::Colour rowBoundColour{ 0xFF0092FF };

/** The highlighted row's background: the library marks the row under the mouse. */
void paintRowBackground (juce::Graphics& g, juce::PopupMenu::CustomComponent& row)
{
    // Rows that are not highlighted draw no background and show the menu's own.
    if (!row.isItemHighlighted())
        return;

    juce::ColourGradient gradient (juce::Colour (0xFF414141), 0.0f, 0.0f, juce::Colour (0xFF1E1E1E), 0.0f, (float) row.getHeight(), false);
    gradient.addColour (0.5, juce::Colour (0xFF282828));
    g.setGradientFill (gradient);
    // Leaves a 2-px band of the menu background above and below the fill.
    g.fillRect (0, 2, row.getWidth(), row.getHeight() - 4);
}

/** A folder's real path, links resolved, so a folder reached again through a link is recognised. */
juce::String canonicalPath (const juce::File& folder)
{
    // If realpath fails, for example on a missing or unreadable folder, the unresolved name is
    // used, so the folder still gets an entry in the descent set.
    char resolved[PATH_MAX];
    return ::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : folder.getFullPathName();
}

/** Sorted as the processor's preset scan sorts them, so the menu reads in the order the arrows step. */
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    auto children = folder.findChildFiles (whatToFind, false, pattern);
    // Whole paths are compared in upper case, so case is ignored: "b.qkrp" sorts after "A.qkrp".
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().toUpperCase().compare (b.getFullPathName().toUpperCase()) < 0; });
    return children;
}

/** Only an edit box ever holds the keyboard focus: the window that gets the focus back from the window
    manager hands it to the component that held it last, and that must never be a button clicked earlier. */
void refuseKeyboardFocus (juce::Button& button)
{
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
}

bool holdsAnyItem (const juce::PopupMenu& menu)
{
    // Looks only at the top level. A non-empty submenu counts as an item, and a menu holding
    // nothing but separators counts as empty.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            return true;

    return false;
}
} // namespace

//==============================================================================
MenuBar::MenuBar (ZVEqAudioProcessorEditor& e, ZVEqPluginInstance& p, ZVEqParamsManager& m, juce::QK_FFT_AnalyserView& view, ZVEq_LAF& productLaf)
    : juce::QkMainMenu (GuiTheme::latoFontBold), presetNameButton (GuiTheme::latoFontBold), laf (productLaf), editor (e), processor (p), params (m), analyserView (view), presetFolder (ZVEqPluginInstance::getPresetFolder())
{
    // The preset group.
    presetNameButton.setText (defaultPresetName);
    {
        // The arrow icons come from the kit's artwork; the bar's own toggle shapes come from
        // setButtonShape.
        auto previous = juce::QkKitArtwork::loadPath (juce::QkKitArtwork::previousIcon, juce::QkKitArtwork::previousIconSize);
        auto next = juce::QkKitArtwork::loadPath (juce::QkKitArtwork::nextIcon, juce::QkKitArtwork::nextIconSize);
        previousPresetButton.setShape (previous);
        nextPresetButton.setShape (next);
    }
    addAndMakeVisible (presetNameButton);
    addAndMakeVisible (previousPresetButton);
    addAndMakeVisible (nextPresetButton);
    presetNameButton.onClick = [this]
    { openPresetMenu(); };
    previousPresetButton.onClick = [this]
    { loadPreviousPreset(); };
    nextPresetButton.onClick = [this]
    { loadNextPreset(); };
    // Fills presetFiles before the SELECTED PRESET listener reports below, so followSelectedPreset
    // can find the stored preset in the list.
    rescanPresetFiles();

    // The kit's buttons whose work belongs to the processor or the model.
    buttons[undoButton]->onClick = [this]
    { post (Ids::qkZVEq::undo); };
    buttons[redoButton]->onClick = [this]
    { post (Ids::qkZVEq::redo); };
    buttons[copyButton]->onClick = [this]
    { post (Ids::qkZVEq::copy); };
    buttons[pasteButton]->onClick = [this]
    { post (Ids::qkZVEq::paste); };
    buttons[resetButton]->onClick = [this]
    { post (Ids::qkZVEq::resetPreset); };

    // The bar's own toggles.
    auto prepare = [this] (IconButton& button, ShapeButtonId shape, int hintParamId, int hintId)
    {
        // Clicking flips the button's state before onClick runs, so each handler reads the new
        // state.
        setButtonShape (shape, button);
        button.setClickingTogglesState (true);
        button.setHintParamId (params, hintParamId, hintId);
    };

    prepare (analyserButton, analyserShape, NON_AUTOMATABLE_PARAM_ID, ANALYSER_ON_OFF);
    analyserButton.onClick = [this]
    { params.setNonAutomatableParamValue (this, ANALYSER_ON_OFF, analyserButton.getToggleState()); };
    addAndMakeVisible (analyserButton);

    prepare (analyserSettingsButton, analyserSettingsShape, NON_AUTOMATABLE_PARAM_ID, ANALYSER_SETTINGS_WINDOW_OPEN);
    analyserSettingsButton.onClick = [this]
    {
        // The window is opened or closed here directly, not through the ANALYSER SETTINGS WINDOW
        // OPEN report.
        const bool open = analyserSettingsButton.getToggleState();
        params.setNonAutomatableParamValue (this, ANALYSER_SETTINGS_WINDOW_OPEN, open);
        openFftSettingsWindow (open);
    };
    addAndMakeVisible (analyserSettingsButton);

    prepare (auditionButton, auditionShape, NON_AUTOMATABLE_PARAM_ID, AUDITING_OPTION);
    auditionButton.onClick = [this]
    { params.setNonAutomatableParamValue (this, AUDITING_OPTION, auditionButton.getToggleState()); };
    addAndMakeVisible (auditionButton);

    // The kit's snapshot selector writes SNAPSHOT as a gesture through the binding, and the bar
    // shows the value again from paramValueChanged.
    onSnapshotNumberChange = [this] (int index)
    { snapshotBinding.setValueInGesture ((float) index); };

    prepare (linkButton, linkShape, AUTOMATABLE_PARAM_ID, CHANNEL_LINKED);
    prepare (leftChannelButton, leftChannelShape, NON_AUTOMATABLE_PARAM_ID, SELECTED_CHANNEL);
    prepare (rightChannelButton, rightChannelShape, NON_AUTOMATABLE_PARAM_ID, SELECTED_CHANNEL);
    prepare (doublePanelButton, doublePanelShape, NON_AUTOMATABLE_PARAM_ID, DOUBLE_WINDOW);

    // The three buttons share one radio group, so turning one on turns the other two off.
    for (auto* b : { &linkButton, &leftChannelButton, &rightChannelButton })
        b->setRadioGroupId (channelRadioGroup);

    for (auto* b : { &linkButton, &leftChannelButton, &rightChannelButton, &doublePanelButton })
        addAndMakeVisible (b);

    // The initial reports set every button up from the stored values. The settings window is never opened
    // by a new bar.
    params.addNonAutomatableParamListener (this, PROCESSOR_BUS_COUNT, juce::QkParamsManager::sendInitialValue);
    snapshotBinding.bind (params, SNAPSHOT, juce::QkParamsManager::sendInitialValue);

    for (int id : { IS_CONNECTED, CAN_UNDO, CAN_REDO, CAN_PASTE, AUDITING_OPTION, ANALYSER_ON_OFF })
        params.addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);

    params.addNonAutomatableParamListener (this, ANALYSER_SETTINGS_WINDOW_OPEN, juce::QkParamsManager::noInitialValue);
    params.addNonAutomatableParamListener (this, SELECTED_PRESET, juce::QkParamsManager::sendInitialValue);

    processor.addCommandListener (this);

    if (processor.hidManager != nullptr)
        processor.hidManager->addConnectionListListener (this);

    // Neither the USB blinking nor the button colours has been set by any report yet, so both are
    // set here once.
    connectionListChanged();
    lookAndFeelChanged();
}

MenuBar::~MenuBar()
{
    // Open popups are dismissed first, so no popup calls back while the bar is being torn down.
    if (mainMenu != nullptr || presetMenu != nullptr || deviceMenu != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    snapshotBinding.unbind();
    linkBinding.unbind();

    // Covers every id the bar may listen to, including those that only the stereo set or only the
    // mono set registers.
    for (int id : { IS_CONNECTED, CONNECTED_DEV_CHANNEL, PROCESSOR_BUS_COUNT, CAN_UNDO, CAN_REDO, CAN_PASTE, SELECTED_PRESET, ANALYSER_ON_OFF, ANALYSER_SETTINGS_WINDOW_OPEN, SELECTED_CHANNEL, DOUBLE_WINDOW, AUDITING_OPTION })
        params.removeNonAutomatableParamListener (this, id);

    processor.removeCommandListener (this);

    if (processor.hidManager != nullptr)
        processor.hidManager->removeConnectionListListener (this);

    // Closing the editor is no user's choice to close the window: ANALYSER SETTINGS WINDOW OPEN stays.
    delete settingsWindow.getComponent();

    if (deviceMenu != nullptr)
    {
        // Device rows hold a raw pointer to this bar, so the menu is emptied before it is
        // released.
        deviceMenu->clear();
        deviceMenu->setLookAndFeel (nullptr);
        deviceMenu.reset();
    }

    if (presetMenu != nullptr)
    {
        presetMenu->setLookAndFeel (nullptr);
        presetMenu.reset();
    }

    if (mainMenu != nullptr)
    {
        mainMenu->setLookAndFeel (nullptr);
        mainMenu.reset();
    }
}

//==============================================================================
void MenuBar::setButtonShape (ShapeButtonId id, juce::MenuBarShapeButton& button)
{
    struct Blob
    {
        const char* data;
        int size;
    };

    // The rows follow ShapeButtonId's order, because the id indexes this table directly.
    static const Blob blobs[] = {
        { QkArtworkData::menuBarDoubleView_path, QkArtworkData::menuBarDoubleView_pathSize },
        { QkArtworkData::menuBarAnalyserSettings_path, QkArtworkData::menuBarAnalyserSettings_pathSize },
        { QkArtworkData::menuBarAnalyser_path, QkArtworkData::menuBarAnalyser_pathSize },
        { QkArtworkData::menuBarLeftChannel_path, QkArtworkData::menuBarLeftChannel_pathSize },
        { QkArtworkData::menuBarRightChannel_path, QkArtworkData::menuBarRightChannel_pathSize },
        { QkArtworkData::menuBarLink_path, QkArtworkData::menuBarLink_pathSize },
        { QkArtworkData::menuBarAudition_path, QkArtworkData::menuBarAudition_pathSize },
    };

    const auto& blob = blobs[(size_t) id];
    juce::Path path;
    path.loadPathFromData (blob.data, (size_t) blob.size);
    button.setShape (path);
}

//==============================================================================
juce::var MenuBar::value (int nonAutomatableId) const
{
    return params.getNonAutomatableParamValue (nonAutomatableId);
}

bool MenuBar::isLinked() const
{
    // The value is rounded, so 0.6 reads as linked and 0.4 as not. NaN or infinity reads as not
    // linked.
    const auto linked = params.getParamValue (CHANNEL_LINKED);
    return std::isfinite (linked) && std::round (linked) != 0.0f;
}

void MenuBar::toggle (int nonAutomatableId, juce::QkParamsManager::NonAutomatableParamListener* source)
{
    // Writes the negation of the stored value, for example false becomes true. The source is
    // passed on to the params manager as the origin of the write.
    params.setNonAutomatableParamValue (source, nonAutomatableId, !static_cast<bool> (value (nonAutomatableId)));
}

void MenuBar::post (const juce::Identifier& command)
{
    processor.addCommand (new juce::QkCommand (command));
}

//==============================================================================
void MenuBar::lookAndFeelChanged()
{
    const auto* kitLaf = dynamic_cast<juce::QkLookAndFeel*> (&getLookAndFeel());
    // Under a kit look-and-feel the bar takes that look-and-feel's main-menu colours; under any
    // other it uses ownColours.
    const auto colours = kitLaf != nullptr ? kitLaf->mainMenuColours : ownColours();

    for (juce::MenuBarButton* b : { static_cast<juce::MenuBarButton*> (&doublePanelButton), static_cast<juce::MenuBarButton*> (&linkButton), static_cast<juce::MenuBarButton*> (&leftChannelButton), static_cast<juce::MenuBarButton*> (&rightChannelButton), static_cast<juce::MenuBarButton*> (&auditionButton), static_cast<juce::MenuBarButton*> (&analyserButton), static_cast<juce::MenuBarButton*> (&analyserSettingsButton), static_cast<juce::MenuBarButton*> (&previousPresetButton), static_cast<juce::MenuBarButton*> (&presetNameButton), static_cast<juce::MenuBarButton*> (&nextPresetButton) })
    {
        b->setColours (colours);
        b->repaint();
    }

    juce::QkMainMenu::lookAndFeelChanged();
}

void MenuBar::paint (juce::Graphics& g)
{
    juce::QkMainMenu::paint (g);
}

void MenuBar::resized()
{
    // The base lays out its own buttons first, and the bar's buttons are then placed relative to
    // the USB, main-menu and undo buttons.
    juce::QkMainMenu::resized();

    const int H = getHeight();
    const auto h = (double) H;
    const int u = buttons[usbButton]->getX();
    // With H = 40, the values are a = 24, b = 52, c = 64 and k = 32. The double-panel button is
    // then 64 px wide and ends 16 px left of the USB button.
    const int a = juce::roundToInt (0.6 * h), b = juce::roundToInt (1.3 * h), c = juce::roundToInt (1.6 * h);
    const int k = (int) (0.8 * h);

    auto place = [H] (juce::MenuBarButton& button, int x, int width, double contentHeight)
    {
        button.setBounds (x, 0, width, H);
        button.setContentHeight ((float) contentHeight);
    };

    // Buttons are placed from right to left, each from the previous one's x, so the order of these
    // calls matters.
    place (doublePanelButton, u - c - (H - a), c, 0.65 * h);
    place (analyserSettingsButton, doublePanelButton.getX() - b - H, H, 0.5 * h);
    place (analyserButton, analyserSettingsButton.getX() - c, c, 0.65 * h);
    place (rightChannelButton, analyserButton.getX() - b - H, H, 0.65 * h);
    place (linkButton, rightChannelButton.getX() - k, k, 0.7 * h);
    place (leftChannelButton, linkButton.getX() - H, H, 0.65 * h);
    place (auditionButton, leftChannelButton.getX() - b - c, H, 0.8 * h);

    // The preset group, centred between the main-menu button and undo.
    const int e = buttons[mainMenuButton]->getRight();
    const int x1 = buttons[undoButton]->getX();
    const auto n = 0.2 * (double) getWidth();
    // With a width of 1000, the main-menu button ending at 100 and undo at 700, n = 200 and the
    // name button sits at x = 300, centred in the 600-px gap.
    place (presetNameButton, (int) ((double) e + ((double) (x1 - e) - n) / 2.0), (int) n, 0.6 * h);
    place (previousPresetButton, presetNameButton.getX() - H, H, 0.4 * h);
    place (nextPresetButton, presetNameButton.getRight(), H, 0.4 * h);
}

//==============================================================================
void MenuBar::paramValueChanged (int id, float v)
{
    // SNAPSHOT arrives as a float: 3.7 shows snapshot 3, 40 shows 31 and NaN shows 0.
    if (id == SNAPSHOT)
    {
        // A stray value (not a number, far out of range) shows as the nearest snapshot, never as garbage.
        showSnapshot (std::isfinite (v) ? (int) juce::jlimit (0.0f, 31.0f, std::trunc (v)) : 0);
    }
    else if (id == CHANNEL_LINKED)
    {
        const bool linked = std::isfinite (v) && std::round (v) != 0.0f;
        linkButton.setToggleState (linked, juce::dontSendNotification);

        for (auto* b : { &leftChannelButton, &rightChannelButton })
        {
            b->highlighted = linked;
            b->repaint();
        }

        // On unlinking, the L and R toggles are set again from the stored SELECTED CHANNEL,
        // because the link button held the radio group until now.
        if (!linked)
        {
            const int selected = static_cast<int> (value (SELECTED_CHANNEL));
            leftChannelButton.setToggleState (selected == 0, juce::dontSendNotification);
            rightChannelButton.setToggleState (selected == 1, juce::dontSendNotification);
        }
    }
}

void MenuBar::nonAutomatableParamValueChanged (int id, juce::var v)
{
    switch (id)
    {
        case IS_CONNECTED:
            // A bar built with another kind of button in the USB place has no USB reactions.
            if (auto* usb = dynamic_cast<juce::MenuBarUsbButton*> (buttons[usbButton]))
                usb->setActive (static_cast<bool> (v));

            // In mono, L and R show the unit channel this instance is bound to. In stereo they
            // select the edited channel and are not tied to the connection.
            if (!params.hasTwoChannels())
            {
                if (static_cast<bool> (v))
                    showBoundChannel (static_cast<int> (value (CONNECTED_DEV_CHANNEL)));
                else
                    showNoBoundChannel();
            }
            break;

        // This listener is registered only in mono. While disconnected, a channel change waits for
        // the next IS CONNECTED report.
        case CONNECTED_DEV_CHANNEL:
            if (static_cast<bool> (value (IS_CONNECTED)))
                showBoundChannel (static_cast<int> (v));
            break;

        case PROCESSOR_BUS_COUNT:
            // Swaps listener sets. Stereo listens to CHANNEL LINKED, SELECTED CHANNEL and DOUBLE
            // WINDOW; mono listens to CONNECTED DEV CHANNEL instead. Each add sends its current
            // value at once, so the buttons match at the moment of the switch.
            isStereo = ZVEqParamsManager::hasTwoChannels (static_cast<int> (v));

            if (isStereo)
            {
                linkBinding.bind (params, CHANNEL_LINKED, juce::QkParamsManager::sendInitialValue);
                params.addNonAutomatableParamListener (this, SELECTED_CHANNEL, juce::QkParamsManager::sendInitialValue);
                params.addNonAutomatableParamListener (this, DOUBLE_WINDOW, juce::QkParamsManager::sendInitialValue);
                params.removeNonAutomatableParamListener (this, CONNECTED_DEV_CHANNEL);
            }
            else
            {
                linkBinding.unbind();
                params.removeNonAutomatableParamListener (this, SELECTED_CHANNEL);
                params.removeNonAutomatableParamListener (this, DOUBLE_WINDOW);
                params.addNonAutomatableParamListener (this, CONNECTED_DEV_CHANNEL, juce::QkParamsManager::sendInitialValue);

                // Unbound, "L" and "R" show no channel, whatever the stereo view had lit.
                if (!static_cast<bool> (value (IS_CONNECTED)))
                    showNoBoundChannel();
            }

            // Installs the click handlers for the new mode and enables or disables the four
            // channel buttons, then refreshes the USB blinking.
            prepareStereoComponents (isStereo);
            connectionListChanged();
            break;

        case CAN_UNDO:
            buttons[undoButton]->setEnabled (static_cast<bool> (v));
            break;

        case CAN_REDO:
            buttons[redoButton]->setEnabled (static_cast<bool> (v));
            break;

        case CAN_PASTE:
            buttons[pasteButton]->setEnabled (static_cast<bool> (v));
            break;

        case SELECTED_PRESET:
            followSelectedPreset (v.toString());
            break;

        case ANALYSER_ON_OFF:
            analyserButton.setToggleState (static_cast<bool> (v), juce::dontSendNotification);
            break;

        case ANALYSER_SETTINGS_WINDOW_OPEN:
            openFftSettingsWindow (static_cast<bool> (v));
            analyserSettingsButton.setToggleState (static_cast<bool> (v), juce::dontSendNotification);
            break;

        case SELECTED_CHANNEL:
            // In mono, or while linked, the L and R toggles are left as they are.
            if (!params.hasTwoChannels() || isLinked())
                break;

            leftChannelButton.setToggleState (static_cast<int> (v) == 0, juce::dontSendNotification);
            rightChannelButton.setToggleState (static_cast<int> (v) == 1, juce::dontSendNotification);
            break;

        case DOUBLE_WINDOW:
            doublePanelButton.setToggleState (static_cast<bool> (v), juce::dontSendNotification);
            break;

        case AUDITING_OPTION:
            auditionButton.setToggleState (static_cast<bool> (v), juce::dontSendNotification);
            break;

        default:
            break;
    }
}

void MenuBar::showBoundChannel (int channel)
{
    // Only channel 0 or 1 lights a button and disables the other. Any other value, for example a
    // stereo binding's 2, changes nothing.
    if (channel != 0 && channel != 1)
        return;

    auto& bound = channel == 0 ? leftChannelButton : rightChannelButton;
    auto& other = channel == 0 ? rightChannelButton : leftChannelButton;
    bound.setEnabled (true);
    bound.setToggleState (true, juce::dontSendNotification);
    other.setEnabled (false);
}

void MenuBar::showNoBoundChannel()
{
    // Without a connection no channel of a unit is this instance's.
    for (auto* b : { &leftChannelButton, &rightChannelButton })
    {
        b->setToggleState (false, juce::dontSendNotification);
        b->setEnabled (false);
    }
}

void MenuBar::prepareStereoComponents (bool stereo)
{
    if (stereo)
    {
        // In stereo each radio handler acts only when its button ends up on.
        linkButton.onClick = [this]
        {
            if (linkButton.getToggleState())
                setChannelsLinked (true);
        };
        leftChannelButton.onClick = [this]
        {
            if (leftChannelButton.getToggleState())
                selectChannel (0);
        };
        rightChannelButton.onClick = [this]
        {
            if (rightChannelButton.getToggleState())
                selectChannel (1);
        };
        doublePanelButton.onClick = [this]
        {
            const bool open = doublePanelButton.getToggleState();
            // The editor is the source of this write, and the panel is opened or closed here
            // directly.
            params.setNonAutomatableParamValue (&editor, DOUBLE_WINDOW, open);
            editor.openDoublePanel (open, true);
        };
    }
    else
    {
        // Mono replaces the handlers with empty ones, so these buttons never write a parameter.
        for (auto* b : { &linkButton, &leftChannelButton, &rightChannelButton, &doublePanelButton })
            b->onClick = [] {};
    }

    for (auto* b : { &linkButton, &leftChannelButton, &rightChannelButton, &doublePanelButton })
        b->setEnabled (stereo);
}

void MenuBar::setChannelsLinked (bool linked)
{
    // Written as a gesture through the binding. L and R are highlighted here at once, without
    // waiting for the CHANNEL LINKED report.
    linkBinding.setValueInGesture (linked ? 1.0f : 0.0f);

    for (auto* b : { &leftChannelButton, &rightChannelButton })
    {
        b->highlighted = linked;
        b->repaint();
    }
}

void MenuBar::selectChannel (int channel)
{
    // Unlinks first, so the CHANNEL LINKED report hands the radio state back to SELECTED CHANNEL
    // before the new channel is written.
    setChannelsLinked (false);
    params.setNonAutomatableParamValue (this, SELECTED_CHANNEL, channel);
}

void MenuBar::connectionListChanged()
{
    auto* usb = dynamic_cast<juce::MenuBarUsbButton*> (buttons[usbButton]);

    if (usb == nullptr)
        return;

    // Any entry in the list, even one this instance cannot open, makes the button blink. A missing
    // HID manager counts as an empty list.
    const bool anyUnit = processor.hidManager != nullptr && !processor.hidManager->getConnectionList()->isEmpty();
    usb->setBlinking (anyUnit);
}

bool MenuBar::commandListenerCallback (juce::QkCommand* command)
{
    // Only the device-selector command is claimed. A null command or any other command returns
    // false.
    if (command == nullptr || command->identifier != Ids::qkZVEq::showDeviceSelector)
        return false;

    openDeviceSelector();
    return true;
}

//==============================================================================
// Main menu.

void MenuBar::openMenu()
{
    // The shift key is read when the menu opens; holding it adds the preset-file items.
    const bool withShift = juce::ModifierKeys::currentModifiers.isShiftDown();

    // Replaces any earlier menu object. Only the latest one is kept for the destructor to dismiss.
    mainMenu = std::make_unique<juce::PopupMenu>();
    auto& menu = *mainMenu;

    const bool hintsOn = static_cast<bool> (value (HINTS_VISIBLE));
    const bool analyserOn = static_cast<bool> (value (ANALYSER_ON_OFF));
    const auto scale = (float) static_cast<double> (value (SCALE_FACTOR));
    // Rounded to hundredths, so a stored 1.249 still ticks the 125% item.
    const auto rounded = std::round (scale * 100.0f) / 100.0f;

    menu.addItem (hints, juce::String (hintsOn ? "Hide" : "Show") + " hints", true, hintsOn);
    menu.addSeparator();
    menu.addItem (quantizeKnobs, "Quantize knobs", true, static_cast<bool> (value (QUANTIZE_KNOBS)));
    menu.addItem (autoAudition, "Auto audition", true, static_cast<bool> (value (AUDITING_OPTION)));
    menu.addItem (recallHardwareSettings, "Recall hardware settings", true, false);
    menu.addSeparator();
    menu.addItem (analyserOnOff, juce::String ("Analyser ") + (analyserOn ? "Off" : "On"), true, analyserOn);
    menu.addItem (analyserSettings, "Analyser settings", true, false);
    menu.addSeparator();
    menu.addSectionHeader ("GUI SIZE:");
    menu.addItem (scale75, "75%", true, rounded == 0.75f);
    menu.addItem (scale100, "100%", true, rounded == 1.0f);
    menu.addItem (scale125, "125%", true, rounded == 1.25f);
    menu.addItem (scale150, "150%", true, rounded == 1.5f);

    if (withShift)
    {
        menu.addSeparator();
        menu.addItem (savePresetToFileItem, "Save preset to file...", true, false);
        menu.addItem (loadPresetFromFileItem, "Load preset from file...", true, false);
    }

    menu.addSeparator();
    menu.addItem (versionLine, juce::String ("Plugin version: ") + JucePlugin_VersionString, false, false);

    menu.setLookAndFeel (&laf);
    // The SafePointer drops results that arrive after the bar is gone. Dismissing the menu yields
    // 0, which menuClosed ignores.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (buttons[mainMenuButton]),
                        [safe = juce::Component::SafePointer<MenuBar> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->menuClosed (result);
                        });
}

void MenuBar::menuClosed (int itemId)
{
    switch (itemId)
    {
        case scale75:
        case scale100:
        case scale125:
        case scale150:
        {
            const double scales[] = { 0.75, 1.0, 1.25, 1.5 };
            // For example, scale125 is 11, which gives index 2 and a scale of 1.25.
            params.setNonAutomatableParamValue (this, SCALE_FACTOR, scales[itemId - scale75]);

            // A window sized for the old scale closes as if the user had closed it.
            if (auto* window = settingsWindow.getComponent())
                window->closeButtonPressed();
            break;
        }

        case recallHardwareSettings:
            post (Ids::qkZVEq::revertHardwareSettings);
            break;

        case quantizeKnobs:
            // The bar itself is the source here, and it has no control that shows this setting.
            toggle (QUANTIZE_KNOBS, this);
            break;

        case autoAudition:
            toggle (AUDITING_OPTION, nullptr); // no source: the bar's own audition button follows
            break;

        case analyserSettings:
            // Opens whenever no window is open, also when a closed editor left the setting on.
            if (!hasLiveSettingsWindow())
            {
                params.setNonAutomatableParamValue (this, ANALYSER_SETTINGS_WINDOW_OPEN, true);
                openFftSettingsWindow (true);
                analyserSettingsButton.setToggleState (true, juce::dontSendNotification);
            }
            break;

        case analyserOnOff:
            // Passing no source lets the bar's analyser toggle follow through the ANALYSER ON OFF
            // report.
            toggle (ANALYSER_ON_OFF, nullptr);
            break;

        case hints:
            toggle (HINTS_VISIBLE, nullptr);
            break;

        case savePresetToFileItem:
            post (savePresetCommand);
            break;

        case loadPresetFromFileItem:
            post (loadPresetCommand);
            break;

        default:
            break;
    }
}

//==============================================================================
// Analyser settings window.

bool MenuBar::hasLiveSettingsWindow() const
{
    // A window that closed itself is hidden until it is deleted, right after the event that closed it.
    return settingsWindow != nullptr && settingsWindow->isVisible();
}

void MenuBar::openFftSettingsWindow (bool open)
{
    // Any existing window is deleted first, so true always gives a fresh window and false only
    // closes.
    delete settingsWindow.getComponent();
    settingsWindow = nullptr;

    if (!open)
        return;

    // The size the editor shows itself at, so a stray SCALE FACTOR never makes an unusable window.
    const auto s = (float) ZVEqAudioProcessorEditor::appliedScale (value (SCALE_FACTOR));

    auto* window = new ZVE_FFT_SettingsWindow (params, analyserView);
    window->onCloseButtonClick = [this]
    {
        params.setNonAutomatableParamValue (this, ANALYSER_SETTINGS_WINDOW_OPEN, false);
        analyserSettingsButton.setToggleState (false, juce::dontSendNotification);
    };

    // The resolution knob takes the same reset and fine modifier keys as the bar.
    if (auto* resolution = window->getSettingsPanel().resolutionKnob)
    {
        resolution->resetModifiers = resetModifiers;
        resolution->fineModifiers = fineModifiers;
    }

    settingsWindow = window;
    // The window is 720 x 200 times the applied scale, for example 900 x 250 at 1.25, and is
    // centred on the editor.
    window->centreAroundComponent (&editor, juce::roundToInt (720.0f * s), juce::roundToInt (200.0f * s));
    window->setVisible (true);
    window->setAlwaysOnTop (true);
}

//==============================================================================
// Presets.

void MenuBar::rescanPresetFiles()
{
    // This flat list is what the arrows step through and what indexOf searches. It is rebuilt each
    // time the preset menu opens.
    presetFiles.clear();
    ZVEqPluginInstance::addPresetFilesFromDirectory (presetFolder, presetFiles);
}

void MenuBar::openPresetMenu()
{
    rescanPresetFiles();

    presetMenu = std::make_unique<juce::PopupMenu>();
    // The menu is built after the rescan, so the menu and the arrows see the same files.
    addPresetFiles (presetMenu.get(), presetFolder);
    presetMenu->addSeparator();

    const auto safe = juce::Component::SafePointer<MenuBar> (this);
    presetMenu->addItem ("Save as...", [safe]
                         {
                             if (safe != nullptr)
                                 safe->post (savePresetCommand); });
    presetMenu->addItem ("Open preset from file...", [safe]
                         {
                             if (safe != nullptr)
                                 safe->post (loadPresetCommand); });
    // Captures a copy of the folder rather than the bar, so it needs no SafePointer.
    presetMenu->addItem ("Show preset folder...", [folder = presetFolder]
                         { folder.revealToUser(); });

    presetMenu->setLookAndFeel (&laf);
    // The item callbacks act on their own, so showMenuAsync needs no result callback.
    presetMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetNameButton));
}

void MenuBar::addPresetFiles (juce::PopupMenu* menu, juce::File folder)
{
    if (menu == nullptr)
        return;

    // Holds the canonical paths of the folders on the current way down.
    std::set<juce::String> descent;
    addPresetFolder (*menu, folder, descent);
}

void MenuBar::addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, std::set<juce::String>& descent)
{
    // A folder reached again through a link on the way down is left out, as the preset scan leaves it out.
    const auto canonical = canonicalPath (folder);

    if (!descent.insert (canonical).second)
        return;

    // Subfolders come first, then files, each in sortedChildren's order.
    for (const auto& sub : sortedChildren (folder, juce::File::findDirectories, "*"))
    {
        juce::PopupMenu subMenu;
        addPresetFolder (subMenu, sub, descent);

        // A subfolder with no preset anywhere beneath it is left out.
        if (holdsAnyItem (subMenu))
            menu.addSubMenu (sub.getFileName(), subMenu, true);
    }

    const auto safe = juce::Component::SafePointer<MenuBar> (this);

    for (const auto& file : sortedChildren (folder, juce::File::findFiles, presetPattern))
        menu.addItem (file.getFileNameWithoutExtension(), [safe, file]
                      {
                          if (safe != nullptr)
                              safe->loadPresetFromFile (file); });

    // Erased on the way back up, so only a loop back to an ancestor is cut. The same folder
    // reached through two sibling branches appears under both.
    descent.erase (canonical);
}

void MenuBar::loadPresetFromFile (juce::File file)
{
    // The index moves even when the load then fails, so the arrows step on from this file.
    const int index = presetFiles.indexOf (file);

    if (index >= 0)
        currentPresetIndex = index;

    // Only a preset that was applied becomes the selected one: an unreadable, empty or foreign file is
    // never shown as the current preset.
    if (processor.loadPresetFile (file) != ZVEqPluginInstance::PresetLoadResult::applied)
        return;

    // A file that is not in presetFiles still renames the button but is not stored as SELECTED
    // PRESET.
    if (index >= 0)
        params.setNonAutomatableParamValue (this, SELECTED_PRESET, file.getFullPathName());

    presetNameButton.setText (file.getFileNameWithoutExtension());
}

void MenuBar::loadPreviousPreset()
{
    const int n = presetFiles.size();
    const int i = currentPresetIndex;
    // i = 3 gives 2. i = 0 gives 0 and returns. i = -1 (nothing selected) gives 0 and loads the
    // first file. i = 9 with five files gives 8, then 4.
    int j = i > 0 ? i - 1 : 0;

    // A list that shrank since the index was set: its last file, as the next button does.
    if (n > 0 && j > n - 1)
        j = n - 1;

    if (j == i)
        return;

    currentPresetIndex = j;

    // With no files, the index still moves but nothing is loaded.
    if (n > 0)
        loadPresetFromFile (presetFiles[j]);
}

void MenuBar::loadNextPreset()
{
    const int n = presetFiles.size();
    const int i = currentPresetIndex;

    // Stays put when already at the last file, and also when the index is -1 and the list is
    // empty.
    if (i == n - 1)
        return;

    // i = -1 gives 0. An index left beyond a shrunken list, for example 9 with five files, gives
    // 4.
    const int j = i < n - 1 ? i + 1 : n - 1;
    currentPresetIndex = j;

    if (n > 0)
        loadPresetFromFile (presetFiles[j]);
}

void MenuBar::followSelectedPreset (const juce::String& selected)
{
    // "Default", a relative path, or a file no longer in presetFiles all fall back to Default with
    // index -1, so either arrow then goes to the first file.
    if (selected != defaultPresetName && juce::File::isAbsolutePath (selected))
    {
        const juce::File file (selected);
        const int index = presetFiles.indexOf (file);

        if (index >= 0)
        {
            currentPresetIndex = index;
            presetNameButton.setText (file.getFileNameWithoutExtension());
            return;
        }
    }

    currentPresetIndex = -1;
    presetNameButton.setText (defaultPresetName);
}

//==============================================================================
// Device selector.

MenuBar::DeviceRow::DeviceRow (MenuBar* o, juce::int64 serial, int ch, bool isConnected, bool isEnabled)
    : juce::PopupMenu::CustomComponent (false), serialNumber (serial), channel (ch), owner (o)
{
    // A row is enabled while connected only when the unit is bound to this instance, so only that
    // row is drawn in the bound colour.
    connectedHere = isConnected && isEnabled;
    refuseKeyboardFocus (button);
    button.setButtonText (isConnected ? "DISCONNECT" : "CONNECT");
    button.setEnabled (isEnabled);

    // A unit whose serial is not known cannot be chosen: CONNECT would record nothing to bind.
    if (isEnabled && (isConnected || serialNumber > 0))
        addAndMakeVisible (button);

    // isConnected is captured when the row is built, so the row's action stays fixed until the
    // menu is rebuilt.
    button.onClick = [this, isConnected]
    {
        if (owner == nullptr)
            return;

        if (isConnected)
            owner->disconnect();
        else
            owner->connect (serialNumber, channel);
    };
}

// Channel 2 marks a stereo row, which has no channel suffix and an ideal width of 600.
MenuBar::DeviceComponentStereo::DeviceComponentStereo (MenuBar* o, juce::int64 serial, bool isConnected, bool isEnabled)
    : DeviceRow (o, serial, 2, isConnected, isEnabled)
{
}

MenuBar::DeviceComponentMono::DeviceComponentMono (MenuBar* o, juce::int64 serial, int ch, bool isConnected, bool isEnabled)
    : DeviceRow (o, serial, ch, isConnected, isEnabled)
{
}

juce::String MenuBar::DeviceRow::getText() const
{
    // Serial 42 on channel 0 gives a text ending in "connection ID: 42, CHL". A stereo row gives
    // no suffix.
    auto text = "QK xZVE, connection ID: " + juce::String (serialNumber);

    if (channel == 0 || channel == 1)
        text << ", CH" << (channel == 0 ? "L" : "R");

    return text;
}

void MenuBar::DeviceRow::paint (juce::Graphics& g)
{
    paintRowBackground (g, *this);
    g.setFont (juce::Font (28.0f));
    g.setColour (connectedHere ? rowBoundColour : rowTextColour);
    g.drawText (getText(), 10, 0, getWidth() - 10, getHeight(), juce::Justification::centredLeft, true);
}

void MenuBar::DeviceRow::resized()
{
    // The button sits in the right-hand 130 px, inset 5 px from the top, bottom and right edges.
    button.setBounds (getWidth() - 130, 5, 125, getHeight() - 10);
}

void MenuBar::DeviceRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = channel == 2 ? 600 : 650;
    idealHeight = 50;
}

MenuBar::NoAccessRow::NoAccessRow()
    : juce::PopupMenu::CustomComponent (false)
{
}

void MenuBar::NoAccessRow::paint (juce::Graphics& g)
{
    paintRowBackground (g, *this);
    g.setColour (rowTextColour);
    g.setFont (juce::Font (28.0f));
    // Two lines in an 80-px row: a 28-point heading at the top and a 20-point hint below it.
    g.drawText ("QK xZVE: no access to this unit", 10, 5, getWidth() - 20, 40, juce::Justification::centredLeft, true);
    g.setFont (juce::Font (20.0f));
    g.drawText ("The udev rule in the README grants it.", 10, 45, getWidth() - 20, 30, juce::Justification::centredLeft, true);
}

void MenuBar::NoAccessRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 600;
    idealHeight = 80;
}

MenuBar::ConnectedDeviceInfoComponent::ConnectedDeviceInfoComponent (const juce::String& info)
    : juce::PopupMenu::CustomComponent (false), infoText (info)
{
    refuseKeyboardFocus (copyButton);
    copyButton.setButtonText ("COPY TO CLIPBOARD");
    addAndMakeVisible (copyButton);
    // The click handler captures its own copy of the text.
    copyButton.onClick = [text = infoText]
    { MenuBar::copyToClipboard (text); };
}

void MenuBar::ConnectedDeviceInfoComponent::paint (juce::Graphics& g)
{
    paintRowBackground (g, *this);
    g.setFont (juce::Font (28.0f));
    g.setColour (rowTextColour);
    // The text wraps onto at most five lines.
    g.drawFittedText (infoText, 10, 10, getWidth() - 20, getHeight() - 20, juce::Justification::topLeft, 5);
}

void MenuBar::ConnectedDeviceInfoComponent::resized()
{
    // The button sits in the bottom-right corner, below the text.
    copyButton.setBounds (getWidth() - 305, getHeight() - 45, 300, 40);
}

void MenuBar::ConnectedDeviceInfoComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 600;
    idealHeight = 200;
}

void MenuBar::openDeviceSelector()
{
    // Without a HID manager the list is empty, so only the info section can appear.
    std::unique_ptr<juce::OwnedArray<ZVEqHidManager::ConnectionInfo>> list;

    if (processor.hidManager != nullptr)
        list = processor.hidManager->getConnectionList();
    else
        list = std::make_unique<juce::OwnedArray<ZVEqHidManager::ConnectionInfo>>();

    // The menu and its look-and-feel are set up once. Later opens close any popup and empty the
    // menu before rebuilding it.
    if (deviceMenu == nullptr)
    {
        deviceMenu = std::make_unique<juce::PopupMenu>();
        deviceMenuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF303030));
        deviceMenuLookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF1E1E1E));
        deviceMenu->setLookAndFeel (&deviceMenuLookAndFeel);
    }
    else
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deviceMenu->clear();
    }

    const bool stereo = params.hasTwoChannels();
    auto* stereoBridge = processor.hidBridgeStereo.get();
    auto* channelBridge = processor.hidBridgeChannel.get();

    for (const auto* entry : *list)
    {
        // A menu item id of 0 means "no item" to the popup menu, so a serial whose low half is 0 gets -1.
        const auto lowHalf = (int) (juce::uint32) (entry->serialNumber & 0xFFFFFFFF);
        // For example, serial 0x100000005 gives 5 and 0x100000000 gives -1.
        const int itemId = lowHalf != 0 ? lowHalf : -1;

        // An entry this process cannot open gets a notice row, in stereo and mono alike.
        if (entry->accessDenied)
        {
            deviceMenu->addCustomItem (itemId, std::make_unique<NoAccessRow>(), nullptr, {});
            continue;
        }

        if (stereo)
        {
            // Stereo gives one row per unit. Status 1 is connected, and the row is enabled only
            // when listener0 is this instance's stereo bridge. Status 2 gives an enabled CONNECT
            // row.
            const bool isConnected = entry->status == 1;
            const bool isEnabled = entry->status == 2 || (isConnected && stereoBridge != nullptr && entry->listener0 == stereoBridge);
            deviceMenu->addCustomItem (itemId, std::make_unique<DeviceComponentStereo> (this, entry->serialNumber, isConnected, isEnabled), nullptr, {});
            continue;
        }

        // Mono gives two rows per unit, one per channel. A channel offers CONNECT when the status
        // is 2 or its slot is empty. A taken slot shows as connected and offers DISCONNECT only
        // when it holds this instance's channel bridge.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* slot = ch == 0 ? entry->listener0 : entry->listener1;
            bool isConnected = false, isEnabled = false;

            if (entry->status == 2 || (entry->status == 1 && slot == nullptr))
            {
                isEnabled = true;
            }
            else if (entry->status == 1)
            {
                isConnected = true;
                isEnabled = channelBridge != nullptr && slot == channelBridge;
            }

            deviceMenu->addCustomItem (itemId, std::make_unique<DeviceComponentMono> (this, entry->serialNumber, ch, isConnected, isEnabled), nullptr, {});
        }
    }

    // The info row and its copy button appear only while this instance is connected.
    if (static_cast<bool> (value (IS_CONNECTED)))
    {
        deviceMenu->addSeparator();
        deviceMenu->addCustomItem (1, std::make_unique<ConnectedDeviceInfoComponent> (value (CONNECTED_DEVICE_INFO).toString()), nullptr, {});
    }

    deviceMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (buttons[usbButton]));
}

void MenuBar::connect (juce::int64 serialNumber, int channel)
{
    // The processor records the choice (SHOULD BE CONNECTED, CONNECTED DEV SN, CONNECTED DEV CHANNEL), lets go
    // of any bridge it holds and binds at once when it can, else at its next tick.
    processor.connectToUnit (serialNumber, channel);
    // The rows are rebuilt from the processor's list on the next open.
    closeDeviceSelector();
}

void MenuBar::disconnect()
{
    processor.disconnectFromUnit();
    closeDeviceSelector();
}

void MenuBar::closeDeviceSelector()
{
    // If the selector was never opened, there is nothing to close.
    if (deviceMenu == nullptr)
        return;

    juce::PopupMenu::dismissAllActiveMenus();
    // Emptied so that rows holding a pointer to the bar do not linger in a closed menu.
    deviceMenu->clear();
}

void MenuBar::copyToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}
