/*
 * Keeps the snapshot table, one row of automatable values per snapshot, and a one-row clipboard
 * for copy and paste. Every table access takes snapshotLock, so the state reader and writer can
 * use it from any thread. The constructor fills each row with the defaults. Copy reads the
 * manager's current values and raises CAN_PASTE; paste writes them back through the manager as
 * gestures.
 */
#include "PresetManager.h"

#include "ParamsManager.h"

using namespace ParamData;

ZVEqPresetManager::ZVEqPresetManager (ZVEqParamsManager& m)
    : manager (m)
{
    for (auto& row : snapshots)
        std::copy (std::begin (automatableDefault), std::end (automatableDefault), row.begin());
}

float ZVEqPresetManager::getSnapshotValue (int snapshot, int id) const
{
    // A snapshot or id out of range reads 0, not that id's default.
    if (!juce::isPositiveAndBelow (snapshot, numSnapshots) || !juce::isPositiveAndBelow (id, numAutomatableParams))
        return 0.0f;

    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    return snapshots[(size_t) snapshot][(size_t) id];
}

void ZVEqPresetManager::setSnapshotValue (int snapshot, int id, float value)
{
    // Writes out of range are dropped without notice.
    if (!juce::isPositiveAndBelow (snapshot, numSnapshots) || !juce::isPositiveAndBelow (id, numAutomatableParams))
        return;

    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    snapshots[(size_t) snapshot][(size_t) id] = value;
}

void ZVEqPresetManager::setValueInAllSnapshots (int id, float value)
{
    if (!juce::isPositiveAndBelow (id, numAutomatableParams))
        return;

    const juce::SpinLock::ScopedLockType lock (snapshotLock);

    for (auto& row : snapshots)
        row[(size_t) id] = value;
}

ZVEqPresetManager::Rows ZVEqPresetManager::getAllSnapshots() const
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    // Returns a copy made under the lock, so a caller sees every row as it stood at one moment.
    return snapshots;
}

void ZVEqPresetManager::copy()
{
    for (int id = 0; id < numAutomatableParams; ++id)
        clipboard[(size_t) id] = manager.getParamValue (id);

    clipboardFilled = true;
    manager.setNonAutomatableParamValue (nullptr, CAN_PASTE, true);
}

void ZVEqPresetManager::paste()
{
    // Pasting before any copy does nothing.
    if (!clipboardFilled)
        return;

    // Sets both channels itself; CHANNEL LINKED comes last, so switching it on copies the selected
    // channel over the pasted values as it does for the user.
    const juce::QkParamsManager::ScopedUnmirroredWrite unmirrored (manager);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        // Skipped so that pasting never selects another snapshot.
        if (id == SNAPSHOT)
            continue;

        manager.beginParamGesture (nullptr, id);
        manager.setParamValue (nullptr, id, clipboard[(size_t) id]);
        manager.endParamGesture (nullptr, id);
    }
}
