/*
 * Connects one two-channel model instance to a whole hardware unit through one adapter per
 * parameter. The constructor builds an adapter for every automatable id, two flag adapters and the
 * barriers that publish connection, level and device-information values to the model. On the HID
 * thread, each report moves the shared atomic state: the unit's first report is captured, every
 * pending value is pushed over it, and then the unit's changes are followed and only pending
 * values are sent. The message thread writes paused, pushAllRequested or revertRequested, and
 * applyRevert runs there after takeRevertedFrame has queued it.
 */
#include "HidBridgeStereo.h"

#include "model/ParamsManager.h"

using namespace ParamData;

ZVEqHidBridgeStereo::ZVEqHidBridgeStereo (HidBridgeOwner& o, ZVEqParamsManager& m)
    : owner (o), paramsManager (m)
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        // Adapters are appended in id order, so adapters[id] is the adapter of parameter id;
        // readHidFrame, takeRevertedFrame and applyRevert index it that way.
        auto* adapter = adapters.add (new juce::HidAutomatableParameter (m, id, getLambdaHidIntToFloat (id), getLambdaHidFloatToInt (id), getLambdaUpdateFrame (id)));
        // An id with no model parameter still gets an adapter, which keeps the indexing aligned,
        // but it gets no listener and starts at 0.
        const bool inTable = m.getAutomatableParameter (id) != nullptr;

        if (inTable)
            m.addParamListener (adapter, id, juce::QkParamsManager::noInitialValue);

        adapter->paramInit (inTable ? m.getParamValue (id) : 0.0f);
    }

    isConnectedBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, IS_CONNECTED);

    // Each flag adapter is loaded with the model's current value before it starts listening, so it
    // has a value from the start.
    auto makeFlagAdapter = [&m] (int naId)
    {
        auto adapter = std::make_unique<juce::HidNonAutomatableParameter> (m, naId, getNonAutomatableLambdaHidIntToVar (naId), getNonAutomatableLambdaHidVarToInt (naId), getNonAutomatableLambdaUpdateFrame (naId));
        adapter->paramInit (m.getNonAutomatableParamValue (naId));
        m.addNonAutomatableParamListener (adapter.get(), naId, juce::QkParamsManager::noInitialValue);
        return adapter;
    };

    quantizeKnobsAdapter = makeFlagAdapter (QUANTIZE_KNOBS);
    selectedChannelAdapter = makeFlagAdapter (SELECTED_CHANNEL);

    inLevelLBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, HARDWARE_IN_LEVEL_L);
    inLevelRBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, HARDWARE_IN_LEVEL_R);
    outLevelLBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, HARDWARE_OUT_LEVEL_L);
    outLevelRBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, HARDWARE_OUT_LEVEL_R);
    deviceInfoBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, CONNECTED_DEVICE_INFO);
}

ZVEqHidBridgeStereo::~ZVEqHidBridgeStereo()
{
    for (auto* adapter : adapters)
        paramsManager.removeParamListener (adapter, adapter->paramId);

    paramsManager.removeNonAutomatableParamListener (quantizeKnobsAdapter.get(), QUANTIZE_KNOBS);
    paramsManager.removeNonAutomatableParamListener (selectedChannelAdapter.get(), SELECTED_CHANNEL);
}

bool ZVEqHidBridgeStereo::writePending (char* frame)
{
    bool wrote = false;

    // The call comes before || so every adapter is asked even after one has written; with wrote
    // first, the rest would be skipped and their values left pending.
    for (auto* adapter : adapters)
        wrote = adapter->shouldUpdate (frame) || wrote;

    wrote = quantizeKnobsAdapter->shouldUpdate (frame) || wrote;
    wrote = selectedChannelAdapter->shouldUpdate (frame) || wrote;
    return wrote;
}

void ZVEqHidBridgeStereo::hidDeviceReceiveCallback (char* report, int length, char*& reply, int& replyLength)
{
    // A short report gets no reply at all, not even a keep-alive, and it does not refresh the
    // information text.
    if (length < HidFrame::size)
        return;

    const auto now = juce::hidMonotonicMs();
    // The state is read once; the step chosen from it is stored at the end only if nobody changed
    // it meanwhile.
    auto current = state.load();
    auto next = current;

    auto sendFrame = [&] (const char* frame)
    {
        std::memcpy (reply, frame, HidFrame::size);
        reply[HidFrame::marker] = HidFrame::settingsMarker;
        replyLength = HidFrame::size;
    };

    switch (current)
    {
        case revertRequested:
            if (hasCapturedFrame)
            {
                takeRevertedFrame (capturedFrame.data());
                sendFrame (capturedFrame.data());
                next = revertSent;
                break;
            }

            // Nothing was captured yet, so there is nothing to revert to: never send an empty frame.
            // The report is taken as the unit's settings instead, as at binding.
            JUCE_FALLTHROUGH;

        // The unit's own settings are kept for a later revert. No reply is sent in this cycle; the
        // next report is the one that gets the push.
        case captureFirstFrame:
            std::memcpy (capturedFrame.data(), report, HidFrame::size);
            hasCapturedFrame = true;
            next = pushAll;
            break;

        case pushAll:
        case pushAllRequested:
            // The push starts from the unit's current report, so fields with no pending value keep
            // the unit's settings. It is sent even when nothing was pending.
            std::memcpy (workFrame.data(), report, HidFrame::size);
            writePending (workFrame.data());
            sendFrame (workFrame.data());
            next = running;
            break;

        case running:
            // The unit's changes are read before pending values are written, and a reply goes out
            // only when at least one value was pending.
            readHidFrame (report, length);
            std::memcpy (workFrame.data(), report, HidFrame::size);

            if (writePending (workFrame.data()))
                sendFrame (workFrame.data());

            break;

        // Nothing is sent in the cycle right after a revert; the next one runs normally.
        case revertSent:
            next = running;
            break;

        case paused:
        default:
            break;
    }

    // A pause, push or revert written meanwhile on the message thread wins over this cycle's step.
    if (next != current)
        state.compare_exchange_strong (current, next);

    // A full replyLength means a frame went out in this cycle. Otherwise a zeroed keep-alive is
    // sent, for example when the last send was at 1000 ms and now is 1101 ms (more than 100 ms);
    // at exactly 1100 ms nothing is sent.
    if (replyLength == HidFrame::size)
    {
        lastSendTime = now;
        hasSent = true;
    }
    else if (!hasSent || now - lastSendTime > HidBridgeTiming::keepAliveMs)
    {
        std::memset (reply, 0, HidFrame::size);
        replyLength = HidFrame::size;
        lastSendTime = now;
        hasSent = true;
    }

    // The information text is published on the first report after a connection and then at most
    // once every 60000 ms.
    if (!hasInfo || now - lastInfoTime > HidBridgeTiming::infoTextMs)
    {
        hasInfo = true;
        lastInfoTime = now;
        deviceInfoBarrier->setValue (HidFrame::describeUnit (report));
    }
}

void ZVEqHidBridgeStereo::readHidFrame (const char* frame, int length)
{
    if (length < HidFrame::size)
        return;

    // The controls are checked in every report, changed or not: a reading passed over while a value was in
    // flight must be seen once that value is confirmed, even when the unit's report stays the same.
    adapters[VALVE_ENGAGE]->checkAndSendHidChanges (HidFrame::readField (frame, VALVE_ENGAGE));
    adapters[CHANNEL_LINKED]->checkAndSendHidChanges (HidFrame::readField (frame, CHANNEL_LINKED));

    // Every id from ENGAGE_CH1 through GAIN_CH2 inclusive is read from the frame by its own id.
    for (int id = ENGAGE_CH1; id <= GAIN_CH2; ++id)
        adapters[id]->checkAndSendHidChanges (HidFrame::readField (frame, id));

    // The masked bits are passed unshifted, so each flag adapter sees either 0 or its mask value.
    const auto flags = (juce::uint8) frame[HidFrame::flags];
    quantizeKnobsAdapter->checkAndSendHidChanges (flags & HidFrame::quantizeKnobsMask);
    selectedChannelAdapter->checkAndSendHidChanges (flags & HidFrame::selectedChannelMask);

    // Levels and the rest are published only when the report changed.
    if (std::memcmp (frame, lastFrame.data(), HidFrame::size) == 0)
        return;

    inLevelLBarrier->setValue ((double) HidFrame::readLevel (frame, HidFrame::inLevel[0]));
    inLevelRBarrier->setValue ((double) HidFrame::readLevel (frame, HidFrame::inLevel[1]));
    outLevelLBarrier->setValue ((double) HidFrame::readLevel (frame, HidFrame::outLevel[0]));
    outLevelRBarrier->setValue ((double) HidFrame::readLevel (frame, HidFrame::outLevel[1]));

    // lastFrame moves on only when the report changed, so the memcmp above compares with the last
    // published report.
    std::memcpy (lastFrame.data(), frame, HidFrame::size);
}

void ZVEqHidBridgeStereo::takeRevertedFrame (const char* frame)
{
    adapters[VALVE_ENGAGE]->takeRevertedValue (HidFrame::readField (frame, VALVE_ENGAGE));
    adapters[CHANNEL_LINKED]->takeRevertedValue (HidFrame::readField (frame, CHANNEL_LINKED));

    for (int id = ENGAGE_CH1; id <= GAIN_CH2; ++id)
        adapters[id]->takeRevertedValue (HidFrame::readField (frame, id));

    const auto flags = (juce::uint8) frame[HidFrame::flags];
    quantizeKnobsAdapter->takeRevertedValue (flags & HidFrame::quantizeKnobsMask);
    selectedChannelAdapter->takeRevertedValue (flags & HidFrame::selectedChannelMask);

    // The model is not touched on the HID thread; several triggers before the update runs give a
    // single applyRevert call.
    revertApplier.triggerAsyncUpdate();
}

void ZVEqHidBridgeStereo::applyRevert()
{
    const juce::QkParamsManager::ScopedUnmirroredWrite unmirrored (paramsManager);
    // The old flag is kept and put back afterwards rather than cleared, so a restore already under
    // way stays marked.
    const auto wasRestoring = paramsManager.restoringState.exchange (true);

    adapters[VALVE_ENGAGE]->applyRevertedValue();
    adapters[CHANNEL_LINKED]->applyRevertedValue();

    for (int id = ENGAGE_CH1; id <= GAIN_CH2; ++id)
        adapters[id]->applyRevertedValue();

    // The flag is restored before the two flag adapters are applied, so those two are applied with
    // restoringState at its earlier value.
    paramsManager.restoringState.store (wasRestoring);

    quantizeKnobsAdapter->applyRevertedValue();
    selectedChannelAdapter->applyRevertedValue();
}

void ZVEqHidBridgeStereo::hidConnectionCallback (bool connected)
{
    isConnectedBarrier->setValue (connected);

    if (connected)
        return;

    // The next connection starts again by capturing the unit's settings.
    state.store (captureFirstFrame);

    // A unit that comes back publishes its levels and information text again at once.
    lastFrame.fill (0);
    hasInfo = false;
    // A revert requested before the next capture falls through to a capture instead of sending
    // stale settings.
    hasCapturedFrame = false;

    owner.connectionLost();
}

void ZVEqHidBridgeStereo::beginLoadingPreset()
{
    // The state is paused before pending values are drained, so no push can pick them up in
    // between.
    state.store (paused);

    if ((bool) paramsManager.getNonAutomatableParamValue (IS_CONNECTED))
    {
        // Pending values are written into a throwaway frame, which clears them without sending
        // anything; this happens only when the model says a unit is connected.
        std::array<char, HidFrame::size> scratch{};

        for (auto* adapter : adapters)
            adapter->shouldUpdate (scratch.data());

        quantizeKnobsAdapter->shouldUpdate (scratch.data());
        selectedChannelAdapter->shouldUpdate (scratch.data());
    }
}
