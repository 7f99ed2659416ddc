namespace juce
{

namespace
{
    /** The unit's reading that waits to be set in the model, in one word so that both threads always see a
        value with its own stamp: bit 63 set while it waits, a serial number of the reading in bits 48-62
        (two readings of the same value and stamp stay apart), the field value in bits 32-47 and the count
        of model changes when it arrived in bits 0-31. */
    namespace WaitingReading
    {
        constexpr uint64 waitingBit = (uint64) 1 << 63;

        uint64 make (int fieldValue, uint32 changesSeen, uint64 previous) noexcept
        {
            const auto serial = ((previous >> 48) + 1) & 0x7fff;
            return waitingBit | (serial << 48) | ((uint64) (uint16) fieldValue << 32) | changesSeen;
        }

        bool isWaiting (uint64 r) noexcept { return (r & waitingBit) != 0; }
        int valueOf (uint64 r) noexcept { return (int) (uint16) (r >> 32); }
        uint32 changesOf (uint64 r) noexcept { return (uint32) r; }
    } // namespace WaitingReading
} // namespace

void HidAutomatableParameter::Exchange::markModelChange (int value, Link link)
{
    // The count before the flag: whoever takes the flag also sees this change counted.
    link.pending.store (value);
    link.changes.fetch_add (1);
    link.flag.store (true);
}

bool HidAutomatableParameter::Exchange::isOlderThanWaitingReading (Link link) noexcept
{
    const auto r = link.reading.load();
    return WaitingReading::isWaiting (r) && WaitingReading::changesOf (r) == link.changes.load();
}

bool HidAutomatableParameter::Exchange::send (Link link, const UpdateFrame& write, char* frame)
{
    if (!link.flag.exchange (false))
        return false;

    // A value the model took before the unit's waiting reading arrived is older than that reading, which the
    // model is about to take: it is not sent over what the unit shows.
    if (isOlderThanWaitingReading (link))
        return false;

    const auto value = link.pending.load();
    write (frame, value);
    link.inFlight.store (value);
    return true;
}

HidAutomatableParameter::Exchange::Outcome HidAutomatableParameter::Exchange::check (int fieldValue, Link link)
{
    auto sent = link.inFlight.load();

    if (sent != -1)
    {
        // The echo, or a report showing a value the unit held already when it was sent: either way the unit
        // has it, so it is confirmed now rather than by the timeout.
        if (sent == fieldValue)
        {
            link.device.store (fieldValue);
            link.inFlight.compare_exchange_strong (sent, -1);
            return Outcome::echo;
        }

        // The unit has not taken the sent value yet: its own reading is not news. Every report is checked
        // while a value is in flight, so a reading passed over here is looked at again once the value is
        // confirmed or dropped, whether or not the report changes again.
        return Outcome::nothing;
    }

    if (fieldValue == link.device.load())
        return Outcome::nothing;

    link.device.store (fieldValue);
    link.received.store (fieldValue);
    link.reading.store (WaitingReading::make (fieldValue, link.changes.load(), link.reading.load()));
    return Outcome::changedOnUnit;
}

int HidAutomatableParameter::Exchange::takeReading (Link link)
{
    const auto r = link.reading.load();

    if (!WaitingReading::isWaiting (r))
        return -1;

    auto taken = r;
    const auto mine = WaitingReading::changesOf (r) == link.changes.load();

    if (mine)
    {
        // Nothing of the model's is newer than the reading: a value that went out (or was drained by a
        // preset load) before it arrived must not be sent again over what the unit shows. The reading stays
        // marked waiting until this is done, so the HID thread sends none of it meanwhile.
        link.flag.store (false);
        link.inFlight.store (-1);
    }

    // A newer reading that came meanwhile keeps waiting: its own update follows.
    link.reading.compare_exchange_strong (taken, r & ~WaitingReading::waitingBit);
    return mine ? WaitingReading::valueOf (r) : -1;
}

bool HidAutomatableParameter::Exchange::echoTimeout (Link link)
{
    auto sent = link.inFlight.load();

    if (sent == -1)
        return true;

    if (sent == link.device.load())
    {
        // The unit already showed the value before it was sent, so no echo can come. A resend queued for this
        // same value is dropped; a newer model value that waits is kept.
        link.inFlight.compare_exchange_strong (sent, -1);

        if (link.pending.load() == sent)
            link.flag.store (false);

        return true;
    }

    if (!link.flag.load())
    {
        link.pending.store (sent);
        link.flag.store (true);
    }

    return false;
}

void HidAutomatableParameter::Exchange::takeReverted (int fieldValue, Link link)
{
    link.flag.store (false);
    link.inFlight.store (-1);
    link.device.store (fieldValue);
    link.received.store (fieldValue);
    link.reading.store (WaitingReading::make (fieldValue, link.changes.load(), link.reading.load()));
}

//==============================================================================
HidAutomatableParameter::HidAutomatableParameter (QkParamsManager& manager, int id, IntToFloat i2f, FloatToInt f2i, UpdateFrame update)
    : paramsManager (manager), paramId (id), intToFloat (i2f ? std::move (i2f) : IntToFloat ([] (int v)
                                                                                             { return (float) v; }))
    , floatToInt (f2i ? std::move (f2i) : FloatToInt ([] (float v)
                                                      { return (int) v; }))
    , updateFrame (update ? std::move (update) : UpdateFrame ([] (char*, int) {}))
{
    // Creates both timers here, on the message thread, so that starting one from the HID thread never allocates.
    startTimer (gestureTimer, 1000000);
    stopTimer (gestureTimer);
    startTimer (echoTimer, 1000000);
    stopTimer (echoTimer);
}

HidAutomatableParameter::~HidAutomatableParameter()
{
    cancelPendingUpdate();
    stopTimer (gestureTimer);
    stopTimer (echoTimer);

    if (gestureOpen)
    {
        gestureOpen = false;
        paramsManager.endParamGesture (this, paramId);
    }
}

void HidAutomatableParameter::paramValueChanged (int, float value)
{
    if (value == lastModelValue) // NaN on either side counts as a change
        return;

    lastModelValue = value;
    Exchange::markModelChange (floatToInt (value), link());
}

void HidAutomatableParameter::paramInit (float value)
{
    pendingValue.store (floatToInt (value));
    pendingFlag.store (true);
}

float HidAutomatableParameter::getValue()
{
    return lastModelValue;
}

bool HidAutomatableParameter::shouldUpdate (char* frame)
{
    if (!Exchange::send (link(), updateFrame, frame))
        return false;

    startTimer (echoTimer, echoTimeoutMs);
    return true;
}

void HidAutomatableParameter::forcedUpdate (char* frame)
{
    pendingFlag.store (true);
    shouldUpdate (frame);
}

void HidAutomatableParameter::checkAndSendHidChanges (int fieldValue)
{
    const auto outcome = Exchange::check (fieldValue, link());

    if (outcome == Exchange::Outcome::changedOnUnit)
        triggerAsyncUpdate();
    else if (outcome == Exchange::Outcome::echo)
        stopEchoTimer();
}

void HidAutomatableParameter::takeRevertedValue (int fieldValue)
{
    Exchange::takeReverted (fieldValue, link());
    stopEchoTimer();
}

void HidAutomatableParameter::applyRevertedValue()
{
    // A model change made since the revert went out is newer, and is on its way to the unit.
    const auto fieldValue = Exchange::takeReading (link());

    if (fieldValue < 0)
        return;

    stopEchoTimer();
    lastModelValue = intToFloat (fieldValue);
    paramsManager.beginParamGesture (this, paramId);
    paramsManager.setParamValue (this, paramId, lastModelValue);
    paramsManager.endParamGesture (this, paramId);
}

void HidAutomatableParameter::handleAsyncUpdate()
{
    // The model was changed after the reading arrived: that change is the newer one, and it goes to the
    // unit, so the reading is dropped.
    const auto fieldValue = Exchange::takeReading (link());

    if (fieldValue < 0)
        return;

    stopEchoTimer();
    stopTimer (gestureTimer);
    const auto now = clock();
    int delay = firstGestureEndMs;

    if (!gestureOpen)
    {
        gestureOpen = true;
        paramsManager.beginParamGesture (this, paramId);
    }
    else
    {
        delay = jlimit (minGestureEndMs, maxGestureEndMs, 3 * (int) jlimit ((int64) 0, (int64) maxGestureEndMs, now - lastChangeTime));
    }

    lastChangeTime = now;
    startTimer (gestureTimer, delay);

    lastModelValue = intToFloat (fieldValue);
    paramsManager.setParamValue (this, paramId, lastModelValue);
}

void HidAutomatableParameter::timerCallback (int timerId)
{
    if (timerId == gestureTimer)
    {
        stopTimer (gestureTimer);

        if (gestureOpen)
            paramsManager.endParamGesture (this, paramId);

        gestureOpen = false;
    }
    else if (timerId == echoTimer)
    {
        if (Exchange::echoTimeout (link()))
            stopEchoTimer();
    }
}

void HidAutomatableParameter::stopEchoTimer()
{
    stopTimer (echoTimer);

    // The send stores the value in flight before it starts the timer: seen here, its timer may just have
    // been stopped with the old one's.
    if (inFlightValue.load() != -1)
        startTimer (echoTimer, echoTimeoutMs);
}

//==============================================================================
HidNonAutomatableParameter::HidNonAutomatableParameter (QkParamsManager& manager, int id, std::function<var (int)> intToVar, std::function<int (var)> varToInt, HidAutomatableParameter::UpdateFrame update)
    : paramsManager (manager), paramId (id), intToFloat ([f = std::move (intToVar)] (int v)
                                                         { return f ? (float) (double) f (v) : (float) v; })
    , floatToInt ([f = std::move (varToInt)] (float v)
                  { return f ? f (var ((double) v)) : (int) v; })
    , updateFrame (update ? std::move (update) : HidAutomatableParameter::UpdateFrame ([] (char*, int) {}))
{
}

HidNonAutomatableParameter::~HidNonAutomatableParameter()
{
    cancelPendingUpdate();
    stopTimer();
}

namespace
{
    bool isNumber (const var& v) noexcept
    {
        return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
    }

    /** The model holds these flags as whatever type its writer stored (a click stores an int, the unit a
        double): the same number is the same value. */
    bool isSameValue (const var& a, const var& b)
    {
        if (isNumber (a) && isNumber (b))
            return (double) a == (double) b;

        return a.equalsWithSameType (b);
    }
} // namespace

void HidNonAutomatableParameter::nonAutomatableParamValueChanged (int, var value)
{
    if (isSameValue (value, lastValue))
        return;

    lastValue = value;
    HidAutomatableParameter::Exchange::markModelChange (floatToInt ((float) (double) value), link());
}

void HidNonAutomatableParameter::paramInit (const var& value)
{
    pendingValue.store (floatToInt ((float) (double) value));
    pendingFlag.store (true);
}

bool HidNonAutomatableParameter::shouldUpdate (char* frame)
{
    if (!HidAutomatableParameter::Exchange::send (link(), updateFrame, frame))
        return false;

    startTimer (HidAutomatableParameter::echoTimeoutMs);
    return true;
}

void HidNonAutomatableParameter::checkAndSendHidChanges (int fieldValue)
{
    using Exchange = HidAutomatableParameter::Exchange;
    const auto outcome = Exchange::check (fieldValue, link());

    if (outcome == Exchange::Outcome::changedOnUnit)
        triggerAsyncUpdate();
    else if (outcome == Exchange::Outcome::echo)
        stopEchoTimer();
}

void HidNonAutomatableParameter::takeRevertedValue (int fieldValue)
{
    HidAutomatableParameter::Exchange::takeReverted (fieldValue, link());
    stopEchoTimer();
}

void HidNonAutomatableParameter::applyRevertedValue()
{
    handleAsyncUpdate();
}

void HidNonAutomatableParameter::handleAsyncUpdate()
{
    const auto fieldValue = HidAutomatableParameter::Exchange::takeReading (link());

    if (fieldValue < 0)
        return;

    stopEchoTimer();
    const auto f = intToFloat (fieldValue);
    lastValue = var ((double) f);
    paramsManager.setNonAutomatableParamValue (this, paramId, lastValue);
}

void HidNonAutomatableParameter::timerCallback()
{
    if (HidAutomatableParameter::Exchange::echoTimeout (link()))
        stopEchoTimer();
}

void HidNonAutomatableParameter::stopEchoTimer()
{
    stopTimer();

    if (inFlightValue.load() != -1)
        startTimer (HidAutomatableParameter::echoTimeoutMs);
}

} // namespace juce
