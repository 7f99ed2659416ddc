#include "UndoManager.h"

#include "ParamsManager.h"

using namespace ParamData;

juce::int64 ZVEqUndoManager::monotonicMilliseconds()
{
    // Monotonic and without the 32-bit wrap of the plain millisecond counter.
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

ZVEqUndoManager::ZVEqUndoManager (ZVEqParamsManager& m)
    : manager (m), lastGestureTime (clock()), entries (1)
{
    entries.front().fill (0.0f);
}

ZVEqUndoManager::~ZVEqUndoManager() = default;

void ZVEqUndoManager::setClock (Clock newClock)
{
    clock = std::move (newClock);
    lastGestureTime = clock();
}

void ZVEqUndoManager::setInitialValue (int id, float value)
{
    if (juce::isPositiveAndBelow (id, numAutomatableParams))
        entries.front()[(size_t) id] = value;
}

void ZVEqUndoManager::paramValueChanged (int id, float value)
{
    if (juce::isPositiveAndBelow (id, numAutomatableParams))
        entries[(size_t) index][(size_t) id] = value;
}

void ZVEqUndoManager::paramGestureChanged (int, bool starting)
{
    if (applying)
        return;

    const auto now = clock();

    if (starting && openGestures == 0 && now - lastGestureTime > mergeWindowMs)
    {
        // The redo tail goes; the old entry keeps the values from before the gesture.
        const auto current = entries[(size_t) index];
        entries.resize ((size_t) index + 1);
        entries.push_back (current);
        ++index;

        if ((int) entries.size() > maximumEntries)
        {
            entries.erase (entries.begin());
            --index;
        }
    }

    lastGestureTime = now;
    openGestures = juce::jmax (0, openGestures + (starting ? 1 : -1));
    publishAvailability();
}

void ZVEqUndoManager::undo()
{
    if (canUndo())
        moveTo (index - 1);

    publishAvailability();
}

void ZVEqUndoManager::redo()
{
    if (canRedo())
        moveTo (index + 1);

    publishAvailability();
}

void ZVEqUndoManager::moveTo (int newIndex)
{
    // Sets both channels of every pair itself: the stereo linkers must not mirror any of it.
    const juce::QkParamsManager::ScopedUnmirroredWrite unmirrored (manager);
    const juce::ScopedValueSetter<bool> applyingScope (applying, true);

    index = newIndex;
    const auto target = entries[(size_t) index];

    // The snapshot comes first, so that the values below land in the row they belong to rather than in the
    // row being left; its recall is dropped because those values follow here (and a recall arriving after
    // this step would open a new step and lose the redo history).
    if (const auto snapshot = target[(size_t) SNAPSHOT]; snapshot != manager.getParamValue (SNAPSHOT))
    {
        manager.beginParamGesture (nullptr, SNAPSHOT);
        manager.setParamValue (nullptr, SNAPSHOT, snapshot);
        manager.endParamGesture (nullptr, SNAPSHOT);
        manager.cancelPendingUpdate();
    }

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const auto value = target[(size_t) id];

        // A NaN never equals anything, so it is always written.
        if (value == manager.getParamValue (id))
            continue;

        manager.beginParamGesture (nullptr, id);
        manager.setParamValue (nullptr, id, value);
        manager.endParamGesture (nullptr, id);
    }
}

void ZVEqUndoManager::publishAvailability()
{
    manager.setNonAutomatableParamValue (nullptr, CAN_UNDO, canUndo());
    manager.setNonAutomatableParamValue (nullptr, CAN_REDO, canRedo());
}
