#pragma once

#include <qk_gui/qk_gui.h>
#include <qk_meters/qk_meters.h>

#include "controls/ZVEq_ParamBinding.h"
#include "hardware/HidManager.h"

#include <memory>
#include <set>

class ZVEqAudioProcessorEditor;
class ZVEqPluginInstance;
class ZVEqParamsManager;
class ZVEq_LAF;

/** The editor's top bar, on the kit bar: main menu, preset group (previous, name, next), undo, redo, the
    snapshot stepper, copy, paste, reset, and the bar's own buttons (audition, "L", link, "R", analyser,
    analyser settings, double view) before the USB icon.

    Every button shows a parameter of the model and writes it, or posts a command to the processor's queue.
    The bar follows the model as a listener, the registry's list of units for the USB icon, and takes the
    command "showDeviceSelector". It owns its popup menus (main menu, preset menu, device selector) and the
    analyser settings window, which it deletes with itself.

    Everything runs on the message thread: construction, destruction, clicks, the parameter, command and
    unit-list callbacks, and the popup menus' results. */
class MenuBar : public juce::QkMainMenu,
                public juce::QkParamsManager::AutomatableParamListener,
                public juce::QkParamsManager::NonAutomatableParamListener,
                public ZVEqHidManager::ConnectionListListener,
                public juce::CommandListener
{
public:
    MenuBar (ZVEqAudioProcessorEditor& editor, ZVEqPluginInstance& processor, ZVEqParamsManager& params, juce::QK_FFT_AnalyserView& analyserView, ZVEq_LAF& laf);
    ~MenuBar() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Builds the main menu anew (ticks and texts from the model as they are now; two preset-file items
        more while Shift is held) and shows it under the main-menu button. */
    void openMenu() override;
    /** Applies the item chosen in the main menu; 0 (dismissed) and unknown ids do nothing. */
    void menuClosed (int itemId) override;
    /** Builds the device selector from the registry's list as it is now and shows it under the USB icon. */
    void openDeviceSelector() override;

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;
    void connectionListChanged() override;
    bool commandListenerCallback (juce::QkCommand* command) override;

    //==============================================================================
    /** Deletes a live analyser settings window (without its close action) and, when open is true, opens a
        new one centred on the editor, sized by the scale the editor applies. */
    void openFftSettingsWindow (bool open);

    /** The live analyser settings window, or null. */
    juce::DocumentWindow* getSettingsWindow() const noexcept { return settingsWindow.getComponent(); }

    //==============================================================================
    // Presets.

    /** The preset files of the preset folder, in menu order. */
    void rescanPresetFiles();
    /** Rescans, builds the preset menu and shows it under the preset name. */
    void openPresetMenu();
    /** Adds one folder's part of the preset tree: non-empty sub-folders as sub-menus, then its preset files.
        A folder already on the way down (a link back up the tree) is not entered again. */
    void addPresetFiles (juce::PopupMenu* menu, juce::File folder);
    /** Loads a preset file; once it was applied it becomes the selected preset (SELECTED PRESET and the
        shown name). A listed file moves the index even when it cannot be applied, so stepping passes it. */
    void loadPresetFromFile (juce::File file);
    void loadPreviousPreset();
    void loadNextPreset();

    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }
    juce::PopupMenu* getPresetMenu() const noexcept { return presetMenu.get(); }
    juce::PopupMenu* getMainMenu() const noexcept { return mainMenu.get(); }

    //==============================================================================
    // Device selector.

    /** The DISCONNECT action: lets go of the unit, then closes the selector. */
    void disconnect();
    /** The CONNECT action (channel 0 or 1 of a unit, or 2 for a whole unit), then closes the selector. */
    void connect (juce::int64 serialNumber, int channel);
    /** The "COPY TO CLIPBOARD" action: the text on the system clipboard; the selector stays open. */
    static void copyToClipboard (const juce::String& text);

    juce::PopupMenu* getDeviceMenu() const noexcept { return deviceMenu.get(); }

    /** A unit row of the device selector, for a whole unit (channel 2) or one of its channels (0, 1). */
    class DeviceRow : public juce::PopupMenu::CustomComponent
    {
    public:
        void paint (juce::Graphics& g) override;
        void resized() override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;

        /** "QK xZVE, connection ID: <serial>", with ", CHL" or ", CHR" for a channel row. */
        juce::String getText() const;

        const juce::int64 serialNumber;
        /** 0 or 1 for a channel row, 2 for a whole unit. */
        const int channel;
        /** True when the unit (or channel) is bound to this instance. */
        bool connectedHere = false;
        juce::TextButton button;

    protected:
        DeviceRow (MenuBar* owner, juce::int64 serialNumber, int channel, bool isConnected, bool isEnabled);

    private:
        juce::Component::SafePointer<MenuBar> owner;
    };

    /** A whole unit, in a two-channel instance. */
    class DeviceComponentStereo : public DeviceRow
    {
    public:
        DeviceComponentStereo (MenuBar* owner, juce::int64 serialNumber, bool isConnected, bool isEnabled);
    };

    /** One channel of a unit, in a one-channel instance. */
    class DeviceComponentMono : public DeviceRow
    {
    public:
        DeviceComponentMono (MenuBar* owner, juce::int64 serialNumber, int channel, bool isConnected, bool isEnabled);
    };

    /** A unit the user may not open: says so and what grants access. No button. */
    class NoAccessRow : public juce::PopupMenu::CustomComponent
    {
    public:
        NoAccessRow();

        void paint (juce::Graphics& g) override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;
    };

    /** The bound unit's information text with a button that copies it. */
    class ConnectedDeviceInfoComponent : public juce::PopupMenu::CustomComponent
    {
    public:
        explicit ConnectedDeviceInfoComponent (const juce::String& info);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;

        const juce::String infoText;
        juce::TextButton copyButton;
    };

    //==============================================================================
    /** The knobs' reset and fine modifiers of the plug-in format (juce::ModifierKeys flags), written by the
        editor right after construction and handed on to the analyser settings panel's RESOLUTION knob. */
    int resetModifiers = 0;
    int fineModifiers = 0;

    enum ShapeButtonId
    {
        doublePanelShape = 0,
        analyserSettingsShape,
        analyserShape,
        leftChannelShape,
        rightChannelShape,
        linkShape,
        auditionShape
    };

    /** Gives a button one of the bar's own icons. */
    static void setButtonShape (ShapeButtonId id, juce::MenuBarShapeButton& button);

    using IconButton = juce::Qk_ComponentWithHint<juce::MenuBarShapeButton>;

    /** The link, "L" and "R" buttons' radio group. */
    static constexpr int channelRadioGroup = 345;

    // The bar's own buttons; the editor and the tests read them.
    IconButton doublePanelButton, linkButton, leftChannelButton, rightChannelButton, auditionButton, analyserButton, analyserSettingsButton;
    juce::MenuBarShapeButton previousPresetButton;
    juce::MenuBarTextButton presetNameButton;
    juce::MenuBarShapeButton nextPresetButton;

    bool isStereoInstance() const noexcept { return isStereo; }

private:
    bool isLinked() const;
    juce::var value (int nonAutomatableId) const;
    void toggle (int nonAutomatableId, juce::QkParamsManager::NonAutomatableParamListener* source);
    void post (const juce::Identifier& command);
    bool hasLiveSettingsWindow() const;

    void prepareStereoComponents (bool stereo);
    void showBoundChannel (int channel);
    void showNoBoundChannel();
    void selectChannel (int channel);
    void setChannelsLinked (bool linked);
    void followSelectedPreset (const juce::String& selected);
    void addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, std::set<juce::String>& descent);
    void closeDeviceSelector();

    ZVEq_LAF& laf;
    ZVEqAudioProcessorEditor& editor;
    ZVEqPluginInstance& processor;
    ZVEqParamsManager& params;
    juce::QK_FFT_AnalyserView& analyserView;

    std::unique_ptr<juce::PopupMenu> deviceMenu;
    juce::LookAndFeel_V4 deviceMenuLookAndFeel;
    std::unique_ptr<juce::PopupMenu> presetMenu;
    std::unique_ptr<juce::PopupMenu> mainMenu;
    juce::Component::SafePointer<juce::DocumentWindow> settingsWindow;

    // The bar writes SNAPSHOT from its stepper and CHANNEL LINKED from the link and channel buttons, and
    // follows both. CHANNEL LINKED only while the instance has two channels.
    ZVEq_ParamBinding snapshotBinding{ *this };
    ZVEq_ParamBinding linkBinding{ *this };

    const juce::File presetFolder;
    juce::Array<juce::File> presetFiles;
    int currentPresetIndex = -1;

    bool isStereo = true;

    JUCE_DECLARE_NON_COPYABLE (MenuBar)
};
