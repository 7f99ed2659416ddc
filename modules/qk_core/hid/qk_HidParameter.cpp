namespace juce
{

bool HidAutomatableParameter::Exchange::send (std::atomic<bool>& flag, std::atomic<int>& pending, std::atomic<int>& inFlight, const UpdateFrame& write, char* frame)
{
    if (!flag.exchange (false))
        return false;

    const auto value = pending.load();
    write (frame, value);
    inFlight.store (value);
    return true;
}

HidAutomatableParameter::Exchange::Outcome HidAutomatableParameter::Exchange::check (int fieldValue, std::atomic<int>& device, std::atomic<int>& received, std::atomic<int>& inFlight)
{
    if (fieldValue == device.load())
        return Outcome::nothing;

    auto sent = inFlight.load();

    if (sent == -1)
    {
        device.store (fieldValue);
        received.store (fieldValue);
        return Outcome::changedOnUnit;
    }

    if (sent == fieldValue)
    {
        device.store (fieldValue);
        inFlight.compare_exchange_strong (sent, -1);
        return Outcome::echo;
    }

    // The unit has not taken the sent value yet: its own reading is not news.
    return Outcome::nothing;
}

bool HidAutomatableParameter::Exchange::echoTimeout (std::atomic<bool>& flag, std::atomic<int>& pending, std::atomic<int>& inFlight, std::atomic<int>& device)
{
    auto sent = inFlight.load();

    if (sent == -1)
        return true;

    if (sent == device.load())
    {
        // The unit already showed the value before it was sent, so no echo can come. A resend queued for this
        // same value is dropped; a newer model value that waits is kept.
        inFlight.compare_exchange_strong (sent, -1);

        if (pending.load() == sent)
            flag.store (false);

        return true;
    }

    if (!flag.load())
    {
        pending.store (sent);
        flag.store (true);
    }

    return false;
}

void HidAutomatableParameter::Exchange::takeReverted (int fieldValue, std::atomic<bool>& flag, std::atomic<int>& inFlight, std::atomic<int>& device, std::atomic<int>& received)
{
    flag.store (false);
    inFlight.store (-1);
    device.store (fieldValue);
    received.store (fieldValue);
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
    pendingValue.store (floatToInt (value));
    pendingFlag.store (true);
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
    if (!Exchange::send (pendingFlag, pendingValue, inFlightValue, updateFrame, frame))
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
    const auto outcome = Exchange::check (fieldValue, deviceValue, receivedValue, inFlightValue);

    if (outcome == Exchange::Outcome::changedOnUnit)
        triggerAsyncUpdate();
    else if (outcome == Exchange::Outcome::echo)
        stopEchoTimer();
}

void HidAutomatableParameter::takeRevertedValue (int fieldValue)
{
    Exchange::takeReverted (fieldValue, pendingFlag, inFlightValue, deviceValue, receivedValue);
    stopEchoTimer();
}

void HidAutomatableParameter::applyRevertedValue()
{
    lastModelValue = intToFloat (receivedValue.load());
    paramsManager.beginParamGesture (this, paramId);
    paramsManager.setParamValue (this, paramId, lastModelValue);
    paramsManager.endParamGesture (this, paramId);
}

void HidAutomatableParameter::handleAsyncUpdate()
{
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

    lastModelValue = intToFloat (receivedValue.load());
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
        if (Exchange::echoTimeout (pendingFlag, pendingValue, inFlightValue, deviceValue))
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

void HidNonAutomatableParameter::nonAutomatableParamValueChanged (int, var value)
{
    if (value.equalsWithSameType (lastValue))
        return;

    lastValue = value;
    pendingValue.store (floatToInt ((float) (double) value));
    pendingFlag.store (true);
}

void HidNonAutomatableParameter::paramInit (const var& value)
{
    pendingValue.store (floatToInt ((float) (double) value));
    pendingFlag.store (true);
}

bool HidNonAutomatableParameter::shouldUpdate (char* frame)
{
    if (!HidAutomatableParameter::Exchange::send (pendingFlag, pendingValue, inFlightValue, updateFrame, frame))
        return false;

    startTimer (HidAutomatableParameter::echoTimeoutMs);
    return true;
}

void HidNonAutomatableParameter::checkAndSendHidChanges (int fieldValue)
{
    using Exchange = HidAutomatableParameter::Exchange;
    const auto outcome = Exchange::check (fieldValue, deviceValue, receivedValue, inFlightValue);

    if (outcome == Exchange::Outcome::changedOnUnit)
        triggerAsyncUpdate();
    else if (outcome == Exchange::Outcome::echo)
        stopEchoTimer();
}

void HidNonAutomatableParameter::takeRevertedValue (int fieldValue)
{
    HidAutomatableParameter::Exchange::takeReverted (fieldValue, pendingFlag, inFlightValue, deviceValue, receivedValue);
    stopEchoTimer();
}

void HidNonAutomatableParameter::applyRevertedValue()
{
    handleAsyncUpdate();
}

void HidNonAutomatableParameter::handleAsyncUpdate()
{
    const auto f = intToFloat (receivedValue.load());
    lastValue = var ((double) f);
    paramsManager.setNonAutomatableParamValue (this, paramId, lastValue);
}

void HidNonAutomatableParameter::timerCallback()
{
    if (HidAutomatableParameter::Exchange::echoTimeout (pendingFlag, pendingValue, inFlightValue, deviceValue))
        stopEchoTimer();
}

void HidNonAutomatableParameter::stopEchoTimer()
{
    stopTimer();

    if (inFlightValue.load() != -1)
        startTimer (HidAutomatableParameter::echoTimeoutMs);
}

} // namespace juce
