#include "Main.h"

#include "editor/PluginEditor.h"

using namespace ParamData;

juce::AudioProcessor::BusesProperties ZVEqPluginInstance::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// The manager is made first: the base registers its host parameters with the host in id order.
ZVEqPluginInstance::ZVEqPluginInstance()
    : juce::QkPluginInstance (new ZVEqParamsManager (*this), makeBusesProperties()),
      paramsManager (static_cast<ZVEqParamsManager*> (&getParamsManager())),
      isConnectedBarrier (getParamsManager(), IS_CONNECTED),
      busCountBarrier (getParamsManager(), PROCESSOR_BUS_COUNT),
      digitalEq (*this),
      digitalEqManager (*paramsManager, digitalEq)
{
    inputStreamId = fftProcessor.createStream();
    outputStreamId = fftProcessor.createStream();

    addCommandListener (paramsManager);

    ZVEqPluginInstance::numChannelsChanged();

    startTimer (connectionTimerIntervalMs);

    installFactoryPresets();
}

ZVEqPluginInstance::~ZVEqPluginInstance()
{
    stopTimer();
    removeCommandListener (paramsManager);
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

    busCountBarrier.setValue (getPublishedBusCount());
}

void ZVEqPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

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
    const auto saved = paramsManager->getStateToSave();
    juce::ValueTree root (ZVEqParamsManager::currentRootType);

    for (int s = 0; s < numSnapshots; ++s)
    {
        juce::ValueTree snapshot ("SNAPSHOT");
        snapshot.setProperty ("SNAP_NO", s, nullptr);

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("NAME", juce::String (paramName[id]), nullptr);
            param.setProperty ("PARAM_ID", id, nullptr);
            param.setProperty ("VALUE", (double) saved.rows[(size_t) s][(size_t) id], nullptr);
            snapshot.appendChild (param, nullptr);
        }

        root.appendChild (snapshot, nullptr);
    }

    juce::ValueTree settings ("SETTINGS");

    for (int id = 0; id < numNonAutomatableParams; ++id)
    {
        if (! isNonAutomatableSaved (id))
            continue;

        juce::ValueTree setting ("NA_PARAM");
        setting.setProperty ("NAME", juce::String (naParamName[id]), nullptr);
        setting.setProperty ("PARAM_ID", id, nullptr);
        setting.setProperty ("VALUE", saved.settings[(size_t) id], nullptr);
        settings.appendChild (setting, nullptr);
    }

    root.appendChild (settings, nullptr);

    juce::MemoryOutputStream output (destData, false);
    root.writeToStream (output);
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
    busCountBarrier.setValue (getPublishedBusCount());
}

void ZVEqPluginInstance::commandFallback (std::unique_ptr<juce::QkCommand> command)
{
    if (command == nullptr)
        return;

    handlePresetCommand (command->identifier);
}

void ZVEqPluginInstance::timerCallback()
{
}

void ZVEqPluginInstance::connectionLost()
{
    isConnectedBarrier.setValue (false);
    startTimer (connectionTimerIntervalMs);
}

void ZVEqPluginInstance::hardwareLayoutChanged()
{
    startTimer (connectionTimerIntervalMs);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZVEqPluginInstance();
}
