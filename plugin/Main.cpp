#include "Main.h"

#include "editor/PluginEditor.h"
#include "hardware/HidManager.h"

#include <optional>

using namespace ParamData;

juce::AudioProcessor::BusesProperties ZVEqPluginInstance::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// The manager is made first: the base registers its host parameters with the host in id order.
ZVEqPluginInstance::ZVEqPluginInstance()
    : juce::QkPluginInstance (new ZVEqParamsManager (*this), makeBusesProperties()), paramsManager (static_cast<ZVEqParamsManager*> (&getParamsManager())), isConnectedBarrier (getParamsManager(), IS_CONNECTED), busCountBarrier (getParamsManager(), PROCESSOR_BUS_COUNT), digitalEq (*this), digitalEqManager (*paramsManager, digitalEq)
{
    inputStreamId = fftProcessor.createStream();
    outputStreamId = fftProcessor.createStream();

    hidManager = ZVEqHidManager::acquireUser();

    addCommandListener (paramsManager);
    paramsManager->onBusCountChanged = [this]
    { hardwareLayoutChanged(); };

    ZVEqPluginInstance::numChannelsChanged();

    restartConnectionTimer();

    installFactoryPresets();
}

ZVEqPluginInstance::~ZVEqPluginInstance()
{
    // Hosts delete the instance on their own thread, while the message thread may still be working for it
    // (a snapshot recall, a host write or a restored state being applied, a command). The message thread
    // is held until nothing of ours is queued for it or running on it, and nothing reaches the host from
    // then on: its edit controller may be terminated already.
    std::optional<juce::MessageManagerLock> messageThread;

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && !mm->isThisTheMessageThread())
        messageThread.emplace();

    beginTeardown();
    stopTimer();
    cancelCommandDispatch();
    isConnectedBarrier.cancel();
    busCountBarrier.cancel();

    // The model outlives this part of the processor.
    paramsManager->onBusCountChanged = nullptr;

    // The registry lets go of a bridge before it is deleted, so it never calls a deleted one.
    releaseBridges();
    stopTimer();

    if (hidManager != nullptr)
        std::exchange (hidManager, nullptr)->releaseUser();

    removeCommandListener (paramsManager);
}

void ZVEqPluginInstance::releaseBridges()
{
    if (hidBridgeStereo != nullptr)
    {
        if (hidManager != nullptr)
            hidManager->disconnect (hidBridgeStereo.get());

        hidBridgeStereo.reset();
    }

    if (hidBridgeChannel != nullptr)
    {
        if (hidManager != nullptr)
            hidManager->disconnect (hidBridgeChannel.get());

        hidBridgeChannel.reset();
    }
}

int ZVEqPluginInstance::getPublishedBusCount() const
{
    auto channelsOf = [this] (bool isInput)
    {
        auto* bus = getBus (isInput, 0);
        return bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
    };

    return juce::jmax (channelsOf (true), channelsOf (false));
}

void ZVEqPluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());

    fftProcessor.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock, numChannels);
    rmsProcessor.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock, numChannels);
    digitalEq.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    publishBusCount();
}

void ZVEqPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    digitalEqManager.followHostValues();
    fftProcessor.addBuffer (buffer); // inputStreamId: the unfiltered audio
    digitalEq.processBlock (buffer);
    fftProcessor.addBuffer (buffer); // outputStreamId: the filtered audio
    rmsProcessor.addBuffer (buffer);
}

juce::AudioProcessorEditor* ZVEqPluginInstance::createEditor()
{
    auto* editor = new ZVEqAudioProcessorEditor (*this, *paramsManager);

    if (heldCommand != nullptr)
        addCommand (heldCommand.release());

    return editor;
}

void ZVEqPluginInstance::getStateInformation (juce::MemoryBlock& destData)
{
    paramsManager->writeState (destData);
}

void ZVEqPluginInstance::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    getStateInformation (destData);
}

void ZVEqPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    paramsManager->setStateInformation (data, sizeInBytes, false);
}

void ZVEqPluginInstance::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

void ZVEqPluginInstance::numChannelsChanged()
{
    publishBusCount();
}

void ZVEqPluginInstance::publishBusCount()
{
    const auto busCount = getPublishedBusCount();
    paramsManager->setLayoutBusCount (busCount);
    busCountBarrier.setValue (busCount);
}

void ZVEqPluginInstance::commandFallback (std::unique_ptr<juce::QkCommand> command)
{
    if (command == nullptr)
        return;

    handlePresetCommand (command->identifier);

    // Nobody showed the device selector: the next editor gets the request, once however often it came.
    if (command->identifier == Ids::qkZVEq::showDeviceSelector)
        heldCommand = std::move (command);
}

void ZVEqPluginInstance::postDeviceSelectorRequest()
{
    addCommand (new juce::QkCommand (Ids::qkZVEq::showDeviceSelector));
}

namespace
{
// Every instance of the process ticks on one clock with a tick each second: a restarted connection timer
// runs until the first tick of that clock at least about a second away (ticks come a little late, or early
// by as much: JUCE's timer thread counts whole milliseconds from the start of its pass). Timers restarted
// in one pass of that thread keep equal countdowns from then on, so instances searching for a unit, once
// they have ticked together, wake the message thread once a second in all instead of once each.
int msUntilSharedConnectionTick (int intervalMs)
{
    constexpr double lateness = 100.0;

    static juce::SpinLock lock;
    static double firstTickMs = -1.0, lastAskedMs = -1.0;
    static int lastAnswer = 0;

    const juce::SpinLock::ScopedLockType sl (lock);
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (firstTickMs < 0.0)
        firstTickMs = now;

    // Restarts made within one pass get one countdown, even across a millisecond boundary.
    if (now - lastAskedMs < 0.5)
    {
        lastAskedMs = now;
        return lastAnswer;
    }

    const auto ticksAhead = std::ceil ((now + intervalMs - lateness - firstTickMs) / intervalMs);
    lastAskedMs = now;
    lastAnswer = (int) std::lround (firstTickMs + ticksAhead * intervalMs - now);
    return lastAnswer;
}
} // namespace

void ZVEqPluginInstance::restartConnectionTimer()
{
    startTimer (msUntilSharedConnectionTick (connectionTimerIntervalMs));
}

void ZVEqPluginInstance::frameworkShuttingDown()
{
    stopTimer();
}

void ZVEqPluginInstance::timerCallback()
{
    auto& m = *paramsManager;

    if (m.getNonAutomatableParamValue (SHOULD_BE_CONNECTED) == juce::var (false))
    {
        // Nothing to do, but the ticks go on once a second, on the shared clock.
        restartConnectionTimer();
        return;
    }

    stopTimer();
    const int busCount = (int) m.getNonAutomatableParamValue (PROCESSOR_BUS_COUNT);

    if (m.getNonAutomatableParamValue (IS_CONNECTED) != juce::var (false) || hidManager == nullptr)
    {
        restartConnectionTimer();
        return;
    }

    const auto serial = (juce::int64) m.getNonAutomatableParamValue (CONNECTED_DEV_SN);
    const int channel = (int) m.getNonAutomatableParamValue (CONNECTED_DEV_CHANNEL);

    if (ZVEqParamsManager::bindsOneChannelOfAUnit (busCount))
    {
        if (channel != 0 && channel != 1)
            return;

        // A bridge still held is not bound to an open unit (IS CONNECTED is false): let it go first, so
        // the registry never keeps a deleted bridge and its slot is free for the new one.
        releaseBridges();
        stopTimer(); // letting an attached bridge go reports a lost connection, which restarts the timer

        if (!canBindNow())
            return;

        auto bridge = std::make_unique<ZVEqHidBridgeChannel> (*this, m);

        if (hidManager->connect (bridge.get(), serial, channel))
        {
            hidBridgeChannel = std::move (bridge);
            return;
        }

        if (serial == 0 && hidManager->freeChannelCount() > 0)
            postDeviceSelectorRequest();

        restartConnectionTimer();
    }
    else if (ZVEqParamsManager::hasTwoChannels (busCount))
    {
        if (serial != 0 && channel != 2)
            return;

        releaseBridges();
        stopTimer();

        if (!canBindNow())
            return;

        auto bridge = std::make_unique<ZVEqHidBridgeStereo> (*this, m);

        if (hidManager->connect (bridge.get(), serial, channel))
        {
            hidBridgeStereo = std::move (bridge);
            return;
        }

        if (serial == 0 && hidManager->freeUnitCount() > 0)
            postDeviceSelectorRequest();

        restartConnectionTimer();
    }
}

bool ZVEqPluginInstance::canBindNow()
{
    // Without an identified unit every binding fails and no unit or channel counts as free: the tick ends
    // as such an attempt would, without building a bridge (31 adapters, each with its timers) only to
    // delete it again, once a second in every instance of the process.
    if (hidManager->hasIdentifiedUnit())
        return true;

    restartConnectionTimer();
    return false;
}

void ZVEqPluginInstance::connectToUnit (juce::int64 serialNumber, int channel)
{
    // A unit whose serial is not known yet (or a channel that no unit has) is never recorded: the
    // instance would otherwise wait for it for ever, or fall back to binding any free unit.
    if (serialNumber <= 0 || channel < 0 || channel > 2)
        return;

    auto& m = *paramsManager;
    m.setNonAutomatableParamValue (nullptr, SHOULD_BE_CONNECTED, true);
    m.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_SN, serialNumber);
    m.setNonAutomatableParamValue (nullptr, CONNECTED_DEV_CHANNEL, channel);

    // Whether or not IS CONNECTED turned true yet: a bridge is never deleted while the HID thread uses it.
    if (hidBridgeStereo != nullptr || hidBridgeChannel != nullptr)
    {
        releaseBridges();
        restartConnectionTimer();
    }

    timerCallback();
}

void ZVEqPluginInstance::disconnectFromUnit()
{
    paramsManager->setNonAutomatableParamValue (nullptr, SHOULD_BE_CONNECTED, false);
    releaseBridges();
    restartConnectionTimer();
}

void ZVEqPluginInstance::connectionLost()
{
    if (isTearingDown())
        return;

    isConnectedBarrier.setValue (false);
    restartConnectionTimer();
}

void ZVEqPluginInstance::hardwareLayoutChanged()
{
    releaseBridges();
    restartConnectionTimer();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZVEqPluginInstance();
}
