#pragma once

#include <qk_core/qk_core.h>

#include "CommandIds.h"
#include "ParamData.h"
#include "PresetManager.h"
#include "UndoManager.h"

#include <bitset>
#include <functional>
#include <vector>

/** The product's parameter model: the framework store filled with the equaliser's vocabulary, the host
    parameter adapters, the stereo linkers, 32 snapshots with their recall, the channel copy when the
    channels are linked, undo/redo and copy/paste, one thread barrier per non-automatable id, and the side
    effects of the device values IS CONNECTED and PROCESSOR BUS COUNT. Message thread only. */
class ZVEqParamsManager : public juce::QkParamsManager,
                          public juce::CommandListener,
                          public juce::AsyncUpdater
{
public:
    explicit ZVEqParamsManager (juce::QkPluginInstance& processor);
    ~ZVEqParamsManager() override;

    void setParamValue (AutomatableParamListener* source, int id, float value) override;
    void beginParamGesture (AutomatableParamListener* source, int id) override;
    void endParamGesture (AutomatableParamListener* source, int id) override;
    void setNonAutomatableParamValue (NonAutomatableParamListener* source, int id, juce::var value) override;

    bool commandListenerCallback (juce::QkCommand* command) override;

    /** Message thread: the snapshot recall scheduled by a SNAPSHOT change. */
    void handleAsyncUpdate() override;

    //==============================================================================
    /** A state stream read and checked, ready to be applied. */
    struct RestoredState
    {
        ZVEqPresetManager::Rows values{};
        std::array<std::bitset<ParamData::numAutomatableParams>, ParamData::numSnapshots> present{};
        std::vector<std::pair<int, juce::var>> settings;
        bool fromPresetFile = false;
    };

    /** What the state writer writes: the snapshot rows and the saved settings. */
    struct StateToSave
    {
        ZVEqPresetManager::Rows rows{};
        std::array<juce::var, ParamData::numNonAutomatableParams> settings;
    };

    /** Applies a host state or preset stream. On the message thread the values are applied at once; on any
        other thread (a Linux host calls from its own thread) the checked state is handed to the message
        thread, and the writer reports it as if applied until then. */
    void setStateInformation (const void* data, int size, bool fromPresetFile);

    /** Any thread: reads and checks a stream; nullptr for a stream that is refused or of a foreign root. */
    static std::unique_ptr<RestoredState> readState (const void* data, int size, bool fromPresetFile);

    /** Any thread: the state as the writer must write it, including values still on their way to the
        message thread. */
    StateToSave getStateToSave();

    /** Any thread: today's state stream (StateFormat) of the snapshot records and the saved settings. */
    void writeState (juce::MemoryBlock& destination);

    /** A restored non-automatable value converted to the id's own type, or a void var when the value
        does not suit the id. */
    static juce::var checkRestoredSetting (int id, const juce::var& value);

    /** A bus count of two channels: 2. Every other bus count (0 included) is one channel, edited on the
        first panel. */
    static bool hasTwoChannels (int busCount) noexcept { return busCount == 2; }

    /** A bus count of one channel that binds one channel of a unit: 1. Any count but 1 and 2 binds no unit. */
    static bool bindsOneChannelOfAUnit (int busCount) noexcept { return busCount == 1; }

    /** A two-channel instance as the window shows it: PROCESSOR BUS COUNT 2, which it also is until the
        processor has published another. */
    bool hasTwoChannels() const;

    /** Any thread, whenever the processor's layout changes: its bus count, at once. PROCESSOR BUS COUNT
        follows on the message thread. */
    void setLayoutBusCount (int busCount) noexcept { layoutBusCount.store (busCount, std::memory_order_release); }

    /** Any thread: a two-channel instance as the processor's layout has it now. What a restored state or a
        preset reset does to SELECTED CHANNEL is decided by it, so that a state a host restores right after
        setting a layout (before the message loop has run) is read for that layout. */
    bool layoutHasTwoChannels() const noexcept { return hasTwoChannels (layoutBusCount.load (std::memory_order_acquire)); }

    /** The channel a window shows and edits: the selected one in a two-channel instance, channel 0 (the
        instance's only channel) for any other bus count. In a one-channel instance SELECTED CHANNEL is the
        unit's selection, which may be the unit's other channel. */
    static int shownChannel (int busCount, int selectedChannel) noexcept;

    /** The same for this instance's bus count and a SELECTED CHANNEL value (the one being reported to a
        listener), and for the current one. */
    int shownChannel (const juce::var& selectedChannel) const;
    int shownChannel() const;

    //==============================================================================
    // The vocabulary: ranges in real units, choice texts and choice conversions.
    static juce::NormalisableRange<double> getRangeForId (int id);
    static juce::StringArray getChoicesForId (int id);
    static int getIdFromChoiceValue (int id, float value);
    static float getValueFromChoiceId (int id, int index);

    /** Rounds to the nearest integer, halves to even. */
    static int roundHalfEven (double x) noexcept;

    //==============================================================================
    /** The thread barrier of a non-automatable id, or nullptr outside the table. */
    juce::ThreadBarierNonAutomatableParameter* getThreadBarrier (int id) const noexcept { return threadBarriers[id]; }

    /** The host adapter of an automatable id, or nullptr outside the table. */
    juce::QkDawParameter* getHostParameter (int id) const noexcept;

    /** Called on the message thread when PROCESSOR BUS COUNT changes, after the host parameters took their
        new names and before the new count is stored and told to the listeners: the processor lets go of the
        hardware binding of the old layout here. */
    std::function<void()> onBusCountChanged;

    ZVEqUndoManager& getUndoManager() noexcept { return undoHistory; }
    ZVEqPresetManager& getPresetManager() noexcept { return presetStore; }
    const ZVEqPresetManager& getPresetManager() const noexcept { return presetStore; }

    /** The snapshot that receives changes and is recalled, 0 to 31. */
    int getCurrentSnapshot() const noexcept { return currentSnapshot.load (std::memory_order_relaxed); }

    /** The snapshot a SNAPSHOT value selects: truncated toward zero and held to 0..31; not finite gives 0. */
    static int snapshotIndexForValue (float value) noexcept;

    /** The non-automatable recall flag that governs an automatable id in a snapshot recall, or -1 when
        the id is always recalled. */
    static int recallFlagForId (int id) noexcept;

    /** A one-channel instance has no second channel to mirror onto: its CH2 ids are not processed, not sent
        to a unit and nameless in the host, so linking copies nothing there whatever CHANNEL LINKED holds. */
    bool channelsMayMirror() const noexcept override { return !oneChannelLayout.load (std::memory_order_relaxed); }

    int getNumStereoLinkers() const noexcept { return stereoLinkers.size(); }
    juce::QkStereoParameterLinker* getStereoLinker (int index) const noexcept { return stereoLinkers[index]; }

    /** True while a writer that sets both channels itself applies its values (a restored state, a revert to
        the unit's captured settings): switching CHANNEL LINKED on then copies no channel. */
    std::atomic<bool> restoringState{ false };

private:
    std::atomic<bool> oneChannelLayout{ false };
    std::atomic<int> layoutBusCount{ 2 };

    juce::QkDawParameter* createHostParameter (int id);

    /** Mono names for a one-channel processor, the per-channel names otherwise. */
    void renameHostParameters (bool mono);

    /** CHANNEL LINKED is being switched on: copies the selected channel onto the other one. */
    void copySelectedChannel();

    /** Message thread. alreadyShown: the host parameters show the values since the state was read on a
        host thread. */
    void applyRestoredState (const RestoredState& state, bool alreadyShown);
    void applyPendingRestore();
    void applyPendingHostState() override { applyPendingRestore(); }
    void cancelPendingMessageThreadWork() override;

    /** Whether applying a state leaves this restored setting as the instance holds it: the unit chosen in
        this instance (a preset file never chooses one), and the unit's selected channel in a one-channel
        instance. Any thread. */
    bool keepsOwnSetting (const RestoredState& state, int id) const;

    /** The snapshot rows as applying a state will leave them. Any thread. */
    ZVEqPresetManager::Rows rowsAfterRestore (const RestoredState& state) const;

    /** The snapshot a restored state applies, and the SNAPSHOT value that selects it. */
    std::pair<int, float> restoredSelection (const ZVEqPresetManager::Rows& rows) const;

    struct PendingRestoreApplier : juce::AsyncUpdater
    {
        explicit PendingRestoreApplier (ZVEqParamsManager& m)
            : manager (m) {}
        ~PendingRestoreApplier() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { manager.applyPendingRestore(); }
        ZVEqParamsManager& manager;
    };

    ZVEqUndoManager undoHistory;
    ZVEqPresetManager presetStore;
    std::atomic<int> currentSnapshot{ 0 };
    juce::OwnedArray<juce::ThreadBarierNonAutomatableParameter> threadBarriers;
    juce::OwnedArray<juce::QkStereoParameterLinker> stereoLinkers;

    juce::CriticalSection pendingRestoreLock;
    std::shared_ptr<const RestoredState> pendingRestore;
    PendingRestoreApplier pendingRestoreApplier{ *this };
    std::array<juce::QkDawParameter*, ParamData::numAutomatableParams> hostParameters{};

    JUCE_DECLARE_NON_COPYABLE (ZVEqParamsManager)
};
