#include "HidBridgeChannel.h"

#include "HidManager.h"
#include "model/ParamsManager.h"

using namespace ParamData;

namespace
{
void finishReply (char* reply, int& replyLength)
{
    reply[HidFrame::marker] = HidFrame::settingsMarker;
    // A unit driven by one-channel instances is never linked: each instance owns its channel.
    reply[HidFrame::flags] = (char) ((juce::uint8) reply[HidFrame::flags] & ~HidFrame::channelLinkedMask);
    replyLength = HidFrame::size;
}

/** The unit's selected channel as a one-channel instance has it: every change on the unit reaches the
    model, and the model reaches the unit only when it selects the bound channel, which a click in the
    window does. Binding sends nothing: the unit's selection belongs to the unit and to the clicks in the
    windows of its channels, not to a state or a preset this instance holds. */
class BoundChannelSelection final : public juce::HidNonAutomatableParameter
{
public:
    BoundChannelSelection (juce::QkParamsManager& m, int boundChannel)
        : HidNonAutomatableParameter (m, SELECTED_CHANNEL, HidBridgeShared::getNonAutomatableLambdaHidIntToVar (SELECTED_CHANNEL), HidBridgeShared::getNonAutomatableLambdaHidVarToInt (SELECTED_CHANNEL), HidBridgeShared::getNonAutomatableLambdaUpdateFrame (SELECTED_CHANNEL)), bound (boundChannel)
    {
        lastValue = m.getNonAutomatableParamValue (SELECTED_CHANNEL);
    }

    void nonAutomatableParamValueChanged (int id, juce::var value) override
    {
        if ((int) value == bound)
            HidNonAutomatableParameter::nonAutomatableParamValueChanged (id, value);
        else
            lastValue = value;
    }

private:
    const int bound;
};
} // namespace

//==============================================================================
void ZVEqHidBridgeHeader::hidDeviceReceiveCallback (char* report, int length, char*& reply, int& replyLength)
{
    if (length < HidFrame::size)
        return;

    const auto now = juce::hidMonotonicMs();
    auto current = state.load();
    auto next = current;

    auto passToChannels = [&]
    {
        for (auto* bridge : channelBridge)
            if (bridge != nullptr)
                bridge->handleHeaderReport (current, report, reply, replyLength);

        if (replyLength > 0)
        {
            finishReply (reply, replyLength);
            return true;
        }

        return false;
    };

    switch (current)
    {
        case revertRequested:
            if (hasCapturedFrame)
            {
                // The captured settings go to the unit, and each channel takes its own part of them as
                // what the unit now holds.
                std::memcpy (reply, capturedFrame.data(), HidFrame::size);
                finishReply (reply, replyLength);

                for (auto* bridge : channelBridge)
                    if (bridge != nullptr)
                        bridge->takeRevertedFrame (capturedFrame.data());

                next = revertSent;
                break;
            }

            // Nothing captured yet: nothing to revert to, and never an empty frame.
            JUCE_FALLTHROUGH;

        case captureFirstFrame:
            std::memcpy (capturedFrame.data(), report, HidFrame::size);
            hasCapturedFrame = true;
            next = pushAll;
            break;

        case pushAll:
        case pushAllRequested:
            if (passToChannels())
                next = running;
            break;

        case running:
            passToChannels();
            break;

        case revertSent:
            next = running;
            break;

        case paused:
        default:
            break;
    }

    if (next != current)
        state.compare_exchange_strong (current, next);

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
}

void ZVEqHidBridgeHeader::hidConnectionCallback (bool connected)
{
    for (auto* bridge : channelBridge)
        if (bridge != nullptr)
            bridge->hidConnectionCallback (connected);

    // A unit opened again is pushed to at once, not captured again.
    if (!connected)
        state.store (pushAll);
}

//==============================================================================
ZVEqHidBridgeChannel::ZVEqHidBridgeChannel (HidBridgeOwner& o, ZVEqParamsManager& m)
    : owner (o), paramsManager (m)
{
}

ZVEqHidBridgeChannel::~ZVEqHidBridgeChannel()
{
    removeAdapters();
}

void ZVEqHidBridgeChannel::removeAdapters()
{
    // A revert taken by the adapters that go here has nothing left to apply.
    revertApplier.cancelPendingUpdate();

    for (auto* adapter : adapters)
        if (dynamic_cast<juce::HidAutomatableParameterDummy*> (adapter) == nullptr)
            paramsManager.removeParamListener (adapter, adapter->paramId);

    if (quantizeKnobsAdapter != nullptr)
        paramsManager.removeNonAutomatableParamListener (quantizeKnobsAdapter.get(), QUANTIZE_KNOBS);

    if (selectedChannelAdapter != nullptr)
        paramsManager.removeNonAutomatableParamListener (selectedChannelAdapter.get(), SELECTED_CHANNEL);

    adapters.clear();
    quantizeKnobsAdapter.reset();
    selectedChannelAdapter.reset();
}

void ZVEqHidBridgeChannel::setChannel (int c)
{
    if (c != 0 && c != 1)
        return;

    removeAdapters();
    channel = c;

    auto& m = paramsManager;

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const juce::String name (paramName[id]);

        // CHANNEL LINKED never reaches a unit driven by one-channel instances (the header clears it), so an
        // adapter for it would wait for an echo that cannot come and resend it every second.
        if (name.contains ("CH2") || id == CHANNEL_LINKED)
        {
            adapters.add (new juce::HidAutomatableParameterDummy (m, id));
            continue;
        }

        // A channel-1 id drives the field of the bound hardware channel.
        const int codecId = name.contains ("CH1") ? id + c : id;
        auto* adapter = adapters.add (new juce::HidAutomatableParameter (m, id, getLambdaHidIntToFloat (codecId), getLambdaHidFloatToInt (codecId), getLambdaUpdateFrame (codecId)));
        m.addParamListener (adapter, id, juce::QkParamsManager::noInitialValue);
        adapter->paramInit (m.getParamValue (id));
    }

    if (isConnectedBarrier == nullptr)
        isConnectedBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, IS_CONNECTED);

    auto makeFlagAdapter = [&m] (int naId)
    {
        auto adapter = std::make_unique<juce::HidNonAutomatableParameter> (m, naId, getNonAutomatableLambdaHidIntToVar (naId), getNonAutomatableLambdaHidVarToInt (naId), getNonAutomatableLambdaUpdateFrame (naId));
        adapter->paramInit (m.getNonAutomatableParamValue (naId));
        m.addNonAutomatableParamListener (adapter.get(), naId, juce::QkParamsManager::noInitialValue);
        return adapter;
    };

    quantizeKnobsAdapter = makeFlagAdapter (QUANTIZE_KNOBS);
    selectedChannelAdapter = std::make_unique<BoundChannelSelection> (m, c);
    m.addNonAutomatableParamListener (selectedChannelAdapter.get(), SELECTED_CHANNEL, juce::QkParamsManager::noInitialValue);

    if (inLevelLBarrier == nullptr)
    {
        inLevelLBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, HARDWARE_IN_LEVEL_L);
        outLevelLBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, HARDWARE_OUT_LEVEL_L);
        deviceInfoBarrier = std::make_unique<juce::ThreadBarierNonAutomatableParameter> (m, CONNECTED_DEVICE_INFO);
    }
}

bool ZVEqHidBridgeChannel::writePending (char* frame)
{
    bool wrote = false;

    for (auto* adapter : adapters)
        wrote = adapter->shouldUpdate (frame) || wrote;

    wrote = quantizeKnobsAdapter->shouldUpdate (frame) || wrote;
    wrote = selectedChannelAdapter->shouldUpdate (frame) || wrote;
    return wrote;
}

void ZVEqHidBridgeChannel::decode (const char* report, int c)
{
    // The controls are checked in every report, changed or not: a reading passed over while a value was in
    // flight must be seen once that value is confirmed, even when the unit's report stays the same.
    adapters[VALVE_ENGAGE]->checkAndSendHidChanges (HidFrame::readField (report, VALVE_ENGAGE));

    for (int id = ENGAGE_CH1; id <= GAIN_CH1; id += 2)
        adapters[id]->checkAndSendHidChanges (HidFrame::readField (report, id + c));

    const auto flags = (juce::uint8) report[HidFrame::flags];
    quantizeKnobsAdapter->checkAndSendHidChanges (flags & HidFrame::quantizeKnobsMask);
    selectedChannelAdapter->checkAndSendHidChanges (flags & HidFrame::selectedChannelMask);

    // Levels are published only when the report changed.
    if (std::memcmp (report, lastFrame.data(), HidFrame::size) == 0)
        return;

    inLevelLBarrier->setValue ((double) HidFrame::readLevel (report, HidFrame::inLevel[c]));
    outLevelLBarrier->setValue ((double) HidFrame::readLevel (report, HidFrame::outLevel[c]));
    std::memcpy (lastFrame.data(), report, HidFrame::size);
}

void ZVEqHidBridgeChannel::takeRevertedFrame (const char* frame)
{
    const int c = channel.load();

    if (header == nullptr || (c != 0 && c != 1) || adapters.isEmpty())
        return;

    adapters[VALVE_ENGAGE]->takeRevertedValue (HidFrame::readField (frame, VALVE_ENGAGE));

    for (int id = ENGAGE_CH1; id <= GAIN_CH1; id += 2)
        adapters[id]->takeRevertedValue (HidFrame::readField (frame, id + c));

    const auto flags = (juce::uint8) frame[HidFrame::flags];
    quantizeKnobsAdapter->takeRevertedValue (flags & HidFrame::quantizeKnobsMask);
    selectedChannelAdapter->takeRevertedValue (flags & HidFrame::selectedChannelMask);

    revertApplier.triggerAsyncUpdate();
}

void ZVEqHidBridgeChannel::applyRevert()
{
    if (adapters.isEmpty())
        return;

    adapters[VALVE_ENGAGE]->applyRevertedValue();

    for (int id = ENGAGE_CH1; id <= GAIN_CH1; id += 2)
        adapters[id]->applyRevertedValue();

    quantizeKnobsAdapter->applyRevertedValue();
    selectedChannelAdapter->applyRevertedValue();
}

void ZVEqHidBridgeChannel::handleHeaderReport (int headerState, const char* report, char*& reply, int& replyLength)
{
    const int c = channel.load();

    if (header == nullptr || (c != 0 && c != 1) || adapters.isEmpty())
        return;

    // When the other channel already answered this report, its fields stay: this channel adds its own.
    auto prepareWorkFrame = [&]
    {
        if (replyLength != HidFrame::size)
            std::memcpy (reply, report, HidFrame::size);
    };

    if (headerState == pushAll || headerState == pushAllRequested)
    {
        prepareWorkFrame();
        writePending (reply);
        finishReply (reply, replyLength);
    }
    else if (headerState == running)
    {
        if (!firstRunDone.exchange (true))
            selectedChannelAdapter->checkAndSendHidChanges ((juce::uint8) report[HidFrame::flags] & HidFrame::selectedChannelMask);
        else
            decode (report, c);

        const bool answered = replyLength == HidFrame::size;
        prepareWorkFrame();

        if (writePending (reply))
            finishReply (reply, replyLength);
        else if (!answered)
            replyLength = -1;
    }
    else
    {
        return;
    }

    const auto now = juce::hidMonotonicMs();

    if (!hasInfo || now - lastInfoTime > HidBridgeTiming::infoTextMs)
    {
        hasInfo = true;
        lastInfoTime = now;
        deviceInfoBarrier->setValue (HidFrame::describeUnit (report));
    }
}

void ZVEqHidBridgeChannel::hidConnectionCallback (bool connected)
{
    if (isConnectedBarrier != nullptr)
        isConnectedBarrier->setValue (connected);

    if (connected)
        return;

    firstRunDone = false;
    lastFrame.fill (0);
    hasInfo = false;
    owner.connectionLost();
}

void ZVEqHidBridgeChannel::setHeaderState (int newState)
{
    if (auto* registry = ZVEqHidManager::getInstanceWithoutCreating())
    {
        const juce::ScopedLock sl (registry->getLock());

        if (header != nullptr)
            header->state.store (newState);
    }
}

void ZVEqHidBridgeChannel::beginLoadingPreset()
{
    setHeaderState (paused);

    if ((bool) paramsManager.getNonAutomatableParamValue (IS_CONNECTED) && !adapters.isEmpty())
    {
        std::array<char, HidFrame::size> scratch{};
        writePending (scratch.data());
    }
}
