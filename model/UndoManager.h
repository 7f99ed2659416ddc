#pragma once

#include <qk_core/qk_core.h>

#include "ParamData.h"

#include <functional>
#include <vector>

class ZVEqParamsManager;

/** Gesture-based undo of whole value sets. Keeps complete sets of the 31 automatable values, oldest first;
    the entry at the index follows the live values, and a gesture that starts while none is open and more
    than the merge window after the last gesture opens a new step. Message thread only. */
class ZVEqUndoManager : public juce::QkParamsManager::AutomatableParamListener
{
public:
    using ValueSet = std::array<float, ParamData::numAutomatableParams>;

    /** Milliseconds of a monotonic clock. */
    using Clock = std::function<juce::int64()>;

    explicit ZVEqUndoManager (ZVEqParamsManager& manager);
    ~ZVEqUndoManager() override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void paramGestureChanged (int id, bool starting) override;

    /** Writes an id's value into the first entry; the manager fills it with the defaults. */
    void setInitialValue (int id, float value);

    /** Writes the previous (undo) or the next (redo) entry back into the model; no-ops at either end. */
    void undo();
    void redo();

    bool canUndo() const noexcept { return index > 0; }
    bool canRedo() const noexcept { return index + 1 < (int) entries.size(); }
    int getNumEntries() const noexcept { return (int) entries.size(); }
    int getIndex() const noexcept { return index; }
    const ValueSet& getEntry (int entryIndex) const { return entries[(size_t) entryIndex]; }

    /** Replaces the clock (tests) and restarts the merge window from its current time. */
    void setClock (Clock newClock);

    static constexpr int mergeWindowMs = 500;
    static constexpr int maximumEntries = 33;

private:
    void moveTo (int newIndex);
    void publishAvailability();

    static juce::int64 monotonicMilliseconds();

    ZVEqParamsManager& manager;
    Clock clock{ &ZVEqUndoManager::monotonicMilliseconds };
    int openGestures = 0;
    bool applying = false;
    int index = 0;
    juce::int64 lastGestureTime = 0;
    std::vector<ValueSet> entries;

    JUCE_DECLARE_NON_COPYABLE (ZVEqUndoManager)
};
