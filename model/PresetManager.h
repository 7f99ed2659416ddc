#pragma once

#include <qk_core/qk_core.h>

#include "ParamData.h"

class ZVEqParamsManager;

/** The 32 snapshot rows of the automatable values and the clipboard of "copy" and "paste".

    Row r holds the values of snapshot r (shown to the user as r + 1); the row of the current snapshot
    follows the live values, and entry SNAPSHOT of every row holds the selected index. Rows are written on
    the message thread; the state writer may copy them from a host thread, so the rows sit behind a short
    lock. */
class ZVEqPresetManager
{
public:
    using Row = std::array<float, ParamData::numAutomatableParams>;
    using Rows = std::array<Row, ParamData::numSnapshots>;

    explicit ZVEqPresetManager (ZVEqParamsManager& manager);

    float getSnapshotValue (int snapshot, int id) const;
    void setSnapshotValue (int snapshot, int id, float value);

    /** Writes a value into entry id of every row. */
    void setValueInAllSnapshots (int id, float value);

    /** Any thread: a consistent copy of all rows. */
    Rows getAllSnapshots() const;

    /** Message thread: takes the 31 current values into the clipboard. */
    void copy();

    /** Message thread: writes the clipboard back, every id but SNAPSHOT, each inside its own gesture. */
    void paste();

    bool canPaste() const noexcept { return clipboardFilled; }
    const Row& getClipboard() const noexcept { return clipboard; }

private:
    ZVEqParamsManager& manager;
    Row clipboard{};
    Rows snapshots{};
    bool clipboardFilled = false;
    mutable juce::SpinLock snapshotLock;

    JUCE_DECLARE_NON_COPYABLE (ZVEqPresetManager)
};
