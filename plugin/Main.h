#pragma once

#include <qk_core/qk_core.h>
#include <qk_meters/qk_meters.h>

#include "hardware/HidBridgeOwner.h"
#include "model/ParamsManager.h"

class ZVEqHidManager;
class ZVEqHidBridgeStereo;
class ZVEqHidBridgeChannel;
#include "dsp/XZVE_DspEqManager.h"

/** The processor the host creates: one per plug-in instance. Owns the parameter model, the audio
    engines, the command queue and the connection timer, and holds the binding to a hardware unit. */
class ZVEqPluginInstance : public juce::QkPluginInstance,
                           public juce::CommandManager,
                           public juce::Timer,
                           public HidBridgeOwner
{
public:
    ZVEqPluginInstance();
    ~ZVEqPluginInstance() override;

    /** Host's preparation thread. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::QkPluginInstance::processBlock;
    /** Audio thread: runs the engines in place. Never locks, allocates or waits. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** Host thread that changes the layout: publishes the bus count. */
    void numChannelsChanged() override;

    /** Message thread: the commands no listener took. Performs the preset commands ("resetPreset",
        "revertHardwareSettings", "Save preset", "Load preset"). */
    void commandFallback (std::unique_ptr<juce::QkCommand> command) override;

    //==============================================================================
    // Presets (message thread unless said otherwise).

    /** The user's preset folder; its sub-folders are preset groups. */
    static juce::File getPresetFolder();

    /** Appends the preset files of a folder tree in menu order: each level's sub-folders first, depth first,
        then its own ".qkrp" files, each level sorted by path without regard to case. Caller's thread. */
    static void addPresetFilesFromDirectory (juce::File folder, juce::Array<juce::File>& files);

    /** Writes every factory preset whose file is missing; never replaces a file. Returns the number of
        files written. Called last in the constructor. */
    int installFactoryPresets();

    /** Writes the presets of a bank stream into a folder where their files are missing; entries whose
        folder or name is absolute or climbs out with ".." are skipped. Returns the number written. */
    static int installPresetBank (const void* data, size_t size, const juce::File& folder);

    enum class PresetLoadResult
    {
        applied,
        unreadable, ///< the file could not be read: nothing happens
        noTree,     ///< no tree in the file: nothing happens
        foreignRoot ///< another root type: the caller warns the user; nothing is applied
    };

    /** Loads a preset file chosen from the preset menu: checks its root type, pauses the bound bridge,
        applies it as a preset file and lets the bridge send what changed. */
    PresetLoadResult loadPresetFile (const juce::File& file, bool warnUser = true);

    /** Default values for every control but SNAPSHOT, SELECTED CHANNEL 0 (two-channel instances) and
        SELECTED PRESET "Default"; a bound unit then receives the full state. */
    void resetPreset();

    /** Asks the bound unit's bridge to send back the settings captured when it was bound. */
    void revertHardwareSettings();

    /** Where "Save preset" writes for a chosen file: the same name with the ".qkrp" extension. */
    static juce::File presetFileFor (const juce::File& chosen);

    /** Writes the current state to a preset file through a temporary file; false when that fails. */
    bool writePresetFile (const juce::File& target);

    /** Applies a preset file picked with "Load preset": read as a preset file, so it never chooses this
        instance's unit. Returns false when the file cannot be read. */
    bool loadPresetFromChosenFile (const juce::File& file);

    /** The most recent save or load dialog. */
    std::unique_ptr<juce::FileChooser> fileChooser;

    /** The 1000 ms connection timer (message thread). */
    void timerCallback() override;

    /** Stops the connection timer: the processor outlives the framework (see the base). */
    void frameworkShuttingDown() override;

    /** Called by a bridge when its unit closes or goes away (HID thread), or when the registry unbinds it
        (message thread): IS CONNECTED turns false and the connection timer starts again. */
    void connectionLost() override;

    /** Message thread: PROCESSOR BUS COUNT changed. Lets go of the hardware binding of the old layout and
        restarts the connection timer so that a binding of the new kind is made. */
    void hardwareLayoutChanged();

    /** The larger of the main input and output channel counts; a missing or disabled bus counts 0. */
    int getPublishedBusCount() const;

    /** Any thread but the audio thread: tells the model the layout's bus count at once, and sets
        PROCESSOR BUS COUNT to it on the message thread. */
    void publishBusCount();

    /** The device selector's CONNECT action (message thread): chooses the unit (channel 2 for the whole unit,
        0 or 1 for one of its channels), lets go of any bridge still held and tries to bind at once. */
    void connectToUnit (juce::int64 serialNumber, int channel);

    /** The device selector's DISCONNECT action (message thread): no binding wanted, the bridge let go. */
    void disconnectFromUnit();

    ZVEqParamsManager* paramsManager = nullptr;

    /** The process-wide registry of units, one user per instance. */
    ZVEqHidManager* hidManager = nullptr;
    /** The binding of a two-channel instance to a whole unit, or of a one-channel one to one channel. */
    std::unique_ptr<ZVEqHidBridgeStereo> hidBridgeStereo;
    std::unique_ptr<ZVEqHidBridgeChannel> hidBridgeChannel;

    juce::ThreadBarierNonAutomatableParameter isConnectedBarrier;
    juce::ThreadBarierNonAutomatableParameter busCountBarrier;

    /** A "showDeviceSelector" parked while no editor listens; createEditor posts it again. */
    std::unique_ptr<juce::QkCommand> heldCommand;

    juce::QK_RmsProcessor rmsProcessor;
    /** The spectrum engine; the editor hands it to the analyser display. */
    juce::QK_FFT_Processor fftProcessor;

    /** The digital high-pass and low-pass filters of both channels, and what drives them. */
    XZVE_DspEq<float> digitalEq;
    XZVE_DspEqManager digitalEqManager;

    /** The analyser streams of fftProcessor: the unfiltered and the filtered audio. */
    int inputStreamId = -1;
    int outputStreamId = -1;

private:
    static BusesProperties makeBusesProperties();

    /** Unbinds and deletes whichever bridge the instance holds. Message thread. */
    void releaseBridges();
    void postDeviceSelectorRequest();

    /** A connection tick, message thread: false (the timer restarted) when no binding could succeed. */
    bool canBindNow();

    /** Performs a preset command; false for any other command. */
    bool handlePresetCommand (const juce::Identifier& command);

    void launchSavePresetDialog();
    void launchLoadPresetDialog();

    // The hardware side of preset loading: pausing the bound bridge before new values are applied, and
    // asking it to push every value or to send back the unit's own settings.
    void pauseBoundBridgeForPreset();
    void requestBoundBridgePushAll();
    void requestBoundBridgeRevert();

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZVEqPluginInstance)

    static constexpr int connectionTimerIntervalMs = 1000;

    /** Starts (or restarts) the connection timer: its next tick comes about one to two seconds from now, on
        a clock that every instance of the process shares. Any thread. */
    void restartConnectionTimer();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEqPluginInstance)
};
