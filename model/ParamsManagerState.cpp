// The state reader of the parameter manager and what the state writer reads.

#include "ParamsManager.h"
#include "StateFormat.h"
#include "StateStream.h"

#include <optional>

using namespace ParamData;

namespace
{
const juce::Identifier snapshotType{ StateFormat::snapshotType };
const juce::Identifier settingsType{ StateFormat::settingsType };
const juce::Identifier paramType{ StateFormat::paramType };
const juce::Identifier snapNoProperty{ StateFormat::snapNoProperty };
const juce::Identifier nameProperty{ StateFormat::nameProperty };
const juce::Identifier paramIdProperty{ StateFormat::paramIdProperty };
const juce::Identifier valueProperty{ StateFormat::valueProperty };

/** IS CONNECTED describes this moment, and CAN UNDO, CAN REDO and CAN PASTE a history and a clipboard
    that the state does not hold: written, never restored. */
bool isRestoredSetting (int id) noexcept
{
    return id != IS_CONNECTED && id != CAN_UNDO && id != CAN_REDO && id != CAN_PASTE && isNonAutomatableSaved (id);
}

/** What a preset file leaves as it is: which preset is selected, and how the window is laid out (its scale,
    the double view, the snapshot bar, the analyser shown, its height and the channel it shows, the hints).
    A preset is a sound; a host state restores all of it. */
bool isKeptFromPresetFile (int id) noexcept
{
    switch (id)
    {
        case SELECTED_PRESET:
        case SCALE_FACTOR:
        case DOUBLE_WINDOW:
        case SNAPSHOT_VISIBLE:
        case ANALYSER_ON_OFF:
        case ANALYSER_HEIGHT:
        case ANALYSER_CHANNEL:
        case HINTS_VISIBLE:
            return true;
        default:
            return false;
    }
}

bool isNumber (const juce::var& v) noexcept
{
    return v.isBool() || v.isInt() || v.isInt64() || v.isDouble();
}

/** A restored automatable value: not finite takes the default; otherwise held to the range, unsnapped
    (host automation stores values between the steps, and they must come back as saved). SNAPSHOT keeps
    its own rule, applied when the state is applied. */
float checkRestoredValue (int id, double value)
{
    if (!std::isfinite (value))
        return automatableDefault[id];

    if (id == SNAPSHOT)
        return (float) juce::jlimit (-1.0e9, 1.0e9, value);

    const auto range = ZVEqParamsManager::getRangeForId (id);
    return (float) juce::jlimit (range.start, range.end, value);
}

/** An index property as an int: a missing one gives the fallback, one that cannot be an index -1. JUCE's
    own conversions overflow on huge numbers and long digit strings. */
int readIndex (const juce::ValueTree& tree, const juce::Identifier& property, int fallback)
{
    if (!tree.hasProperty (property))
        return fallback;

    const auto& v = tree.getProperty (property);

    if (v.isString())
        return v.toString().length() <= 9 ? v.toString().getIntValue() : -1;

    if (v.isInt() || v.isBool())
        return (int) v;

    if (v.isInt64() || v.isDouble())
    {
        const auto d = (double) v;
        return std::isfinite (d) && std::abs (d) < 1.0e9 ? (int) d : -1;
    }

    return -1;
}

int findSettingId (const juce::String& name)
{
    for (int id = 0; id < numNonAutomatableParams; ++id)
        if (name == naParamName[id])
            return id;

    return -1;
}
} // namespace

juce::var ZVEqParamsManager::checkRestoredSetting (int id, const juce::var& value)
{
    const auto defaultValue = getNonAutomatableDefault (id);

    // CONNECTED DEVICE INFO holds the unit's text, or a number while there is none.
    if (id == CONNECTED_DEVICE_INFO)
        return value.isString() ? value : isNumber (value) && std::isfinite ((double) value) ? juce::var ((int) juce::jlimit (-1.0e9, 1.0e9, (double) value))
                                                                                             : juce::var();

    if (defaultValue.isString())
        return value.isString() ? value : juce::var();

    if (!isNumber (value))
        return {};

    const auto number = (double) value;

    if (!std::isfinite (number))
        return {};

    // Limits of the ids whose listeners can hold only some numbers.
    if (id == ANALYSER_RESOLUTION && (number < 6.0 || number > 10.0))
        return {};

    if (id == SCALE_FACTOR && (number < 0.5 || number > 2.0))
        return {};

    // A unit channel (2 for a whole unit) and an editor channel: the registry and the editor index by them.
    if (id == CONNECTED_DEV_CHANNEL && (number < 0.0 || number > 2.0))
        return {};

    if (id == SELECTED_CHANNEL && (number < 0.0 || number > 1.0))
        return {};

    if (defaultValue.isBool())
        return number != 0.0;

    if (defaultValue.isInt())
        return number >= (double) std::numeric_limits<int>::min() && number <= (double) std::numeric_limits<int>::max()
                   ? juce::var ((int) number)
                   : juce::var();

    if (defaultValue.isInt64())
    {
        if (value.isInt64() || value.isInt())
            return juce::var ((juce::int64) value);

        return std::abs (number) < 9.0e18 ? juce::var ((juce::int64) number) : juce::var();
    }

    return number;
}

std::unique_ptr<ZVEqParamsManager::RestoredState> ZVEqParamsManager::readState (const void* data, int size, bool fromPresetFile)
{
    if (size <= 0)
        return nullptr;

    const auto root = StateStream::readTree (data, (size_t) size);

    if (!root.isValid())
        return nullptr;

    const auto& type = root.getType();

    if (!StateFormat::isKnownRootType (type))
        return nullptr;

    const auto storesChoiceIndices = StateFormat::storesChoiceIndices (type);

    auto state = std::make_unique<RestoredState>();
    state->fromPresetFile = fromPresetFile;

    for (const auto& child : root)
    {
        if (child.hasType (snapshotType))
        {
            const auto s = readIndex (child, snapNoProperty, 0);

            for (int p = 0; p < child.getNumChildren(); ++p)
            {
                const auto param = child.getChild (p);

                if (!param.hasType (paramType))
                    continue;

                const auto id = readIndex (param, paramIdProperty, 0);
                const auto fallback = p < numAutomatableParams ? (double) automatableDefault[p] : 0.0;
                auto value = (double) param.getProperty (valueProperty, fallback);

                if (!juce::isPositiveAndBelow (s, numSnapshots) || !juce::isPositiveAndBelow (id, numAutomatableParams))
                    continue;

                if (storesChoiceIndices && StateFormat::isStoredAsChoiceIndex (id) && std::isfinite (value))
                {
                    const auto numChoices = getChoicesForId (id).size();
                    value = getRangeForId (id).convertFrom0to1 (juce::jlimit (0.0, 1.0, value / (numChoices - 1)));
                }

                state->values[(size_t) s][(size_t) id] = checkRestoredValue (id, value);
                state->present[(size_t) s].set ((size_t) id);
            }
        }
        else if (child.hasType (settingsType))
        {
            for (const auto& setting : child)
            {
                const auto id = findSettingId (setting.getProperty (nameProperty).toString());

                if (id < 0 || !isRestoredSetting (id) || !setting.hasProperty (valueProperty)
                    || (fromPresetFile && isKeptFromPresetFile (id)))
                    continue;

                const auto checked = checkRestoredSetting (id, setting.getProperty (valueProperty));

                if (!checked.isVoid())
                    state->settings.emplace_back (id, checked);
            }
        }
    }

    return state;
}

std::pair<int, float> ZVEqParamsManager::restoredSelection (const ZVEqPresetManager::Rows& rows) const
{
    // The snapshot saved in record 0; an index outside 0..31 applies the current snapshot.
    const auto saved = rows[0][SNAPSHOT];
    auto s = getCurrentSnapshot();

    if (std::isfinite (saved) && saved > -1.0f && saved < (float) numSnapshots)
        s = (int) saved;

    // Normally the record holds s itself; a value that would select another snapshot is replaced by s.
    const auto value = rows[(size_t) s][SNAPSHOT];
    return { s, snapshotIndexForValue (value) == s ? value : (float) s };
}

void ZVEqParamsManager::setStateInformation (const void* data, int size, bool fromPresetFile)
{
    auto state = readState (data, size, fromPresetFile);

    if (state == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            // A newer state replaces one still waiting for the message thread.
            const juce::ScopedLock lock (pendingRestoreLock);
            pendingRestore.reset();
        }

        applyRestoredState (*state, false);
        return;
    }

    // A host that reads the parameters back as soon as this returns sees the restored values; the model
    // takes them on the message thread, and they do not move again then.
    const auto rows = rowsAfterRestore (*state);
    const auto [s, selection] = restoredSelection (rows);

    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* adapter = hostParameters[(size_t) id])
            adapter->showRestoredValue (id == SNAPSHOT ? selection : rows[(size_t) s][(size_t) id]);

    // A snapshot recall still waiting would report the values it is about to replace.
    cancelPendingUpdate();

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        pendingRestore = std::move (state);
    }

    pendingRestoreApplier.triggerAsyncUpdate();
}

ZVEqPresetManager::Rows ZVEqParamsManager::rowsAfterRestore (const RestoredState& state) const
{
    auto rows = presetStore.getAllSnapshots();

    for (int s = 0; s < numSnapshots; ++s)
        for (int id = 0; id < numAutomatableParams; ++id)
            if (state.present[(size_t) s][(size_t) id])
                rows[(size_t) s][(size_t) id] = state.values[(size_t) s][(size_t) id];

    return rows;
}

void ZVEqParamsManager::cancelPendingMessageThreadWork()
{
    cancelPendingUpdate(); // a snapshot recall
    pendingRestoreApplier.cancelPendingUpdate();

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        pendingRestore.reset();
    }

    for (auto* barrier : threadBarriers)
        barrier->cancel();
}

void ZVEqParamsManager::applyPendingRestore()
{
    std::shared_ptr<const RestoredState> state;

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        state = pendingRestore;
    }

    if (state == nullptr)
        return;

    // The state stays pending until the model holds all of it, so that a host saving meanwhile (on its own
    // thread) writes the restored state rather than a half-applied one.
    applyRestoredState (*state, true);

    const juce::ScopedLock lock (pendingRestoreLock);

    if (pendingRestore == state)
        pendingRestore.reset();
}

bool ZVEqParamsManager::keepsOwnSetting (const RestoredState& state, int id) const
{
    // A unit chosen in this instance is kept; a preset file never chooses one.
    if (id == CONNECTED_DEV_SN || id == CONNECTED_DEV_CHANNEL)
        return state.fromPresetFile || (juce::int64) getNonAutomatableParamValue (CONNECTED_DEV_SN) != 0;

    // In a one-channel instance the unit's selection, which only a click in the window changes (and then
    // to the bound channel). A two-channel instance takes it from a preset as from a host state. The layout
    // the processor has now decides, not the bus count still on its way to the model.
    if (id == SELECTED_CHANNEL)
        return !layoutHasTwoChannels();

    return false;
}

void ZVEqParamsManager::applyRestoredState (const RestoredState& state, bool alreadyShown)
{
    for (int s = 0; s < numSnapshots; ++s)
        for (int id = 0; id < numAutomatableParams; ++id)
            if (state.present[(size_t) s][(size_t) id])
                presetStore.setSnapshotValue (s, id, state.values[(size_t) s][(size_t) id]);

    for (const auto& [id, value] : state.settings)
        if (!keepsOwnSetting (state, id))
            threadBarriers[id]->setValue (value);

    // Sets both channels itself: the stereo linkers must not mirror any of it.
    const ScopedUnmirroredWrite unmirrored (*this);
    std::optional<ScopedAlreadyShownWrite> shown;

    if (alreadyShown)
        shown.emplace (*this);
    else
        for (auto* adapter : hostParameters)
            if (adapter != nullptr)
                adapter->stopShowingRestoredValue();

    restoringState = true;

    const auto rows = presetStore.getAllSnapshots();
    const auto [s, selection] = restoredSelection (rows);

    auto apply = [this] (int id, float value)
    {
        beginParamGesture (nullptr, id);
        setParamValue (nullptr, id, value);
        endParamGesture (nullptr, id);
    };

    apply (SNAPSHOT, selection);
    cancelPendingUpdate(); // the values of the selected record follow here, not in a recall

    const auto& row = rows[(size_t) s];
    apply (CHANNEL_LINKED, row[CHANNEL_LINKED]);

    for (int id = 0; id < SNAPSHOT; ++id)
        apply (id, row[(size_t) id]);

    restoringState = false;
}

void ZVEqParamsManager::writeState (juce::MemoryBlock& destination)
{
    const auto saved = getStateToSave();
    juce::MemoryOutputStream output (destination, false);
    StateFormat::write (saved.rows, saved.settings).writeToStream (output);
}

ZVEqParamsManager::StateToSave ZVEqParamsManager::getStateToSave()
{
    // A restore being applied stays pending until the model holds all of it: looked at first, so that one
    // finished between the two looks is never written half-applied.
    std::shared_ptr<const RestoredState> pending;

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        pending = pendingRestore;
    }

    StateToSave result;
    result.rows = presetStore.getAllSnapshots();

    for (int id = 0; id < numNonAutomatableParams; ++id)
    {
        if (!isNonAutomatableSaved (id))
            continue;

        // A value on its way through a barrier is the one the model is about to hold.
        if (!threadBarriers[id]->getPendingValue (result.settings[(size_t) id]))
            result.settings[(size_t) id] = getNonAutomatableParamValue (id);
    }

    if (pending == nullptr)
        return result;

    // A state read on a host thread and not yet applied: write what applying it will leave.
    result.rows = rowsAfterRestore (*pending);

    const auto selection = restoredSelection (result.rows).second;

    for (auto& row : result.rows)
        row[SNAPSHOT] = selection;

    for (const auto& [id, value] : pending->settings)
        if (!keepsOwnSetting (*pending, id))
            result.settings[(size_t) id] = value;

    return result;
}
