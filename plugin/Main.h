#pragma once

#include <qk_core/qk_core.h>
#include <qk_meters/qk_meters.h>

#include "ParamsManager.h"
#include "dsp/XZVE_DspEqManager.h"

/** The processor the host creates: one per plug-in instance. Owns the parameter model, the audio
    engines, the command queue and the connection timer, and holds the binding to a hardware unit. */
class ZVEqPluginInstance : public juce::QkPluginInstance,
                           public juce::CommandManager,
                           public juce::Timer
{
public:
    ZVEqPluginInstance();
    ~ZVEqPluginInstance() override;

    /** Host's preparation thread. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: runs the engines in place. Never locks, allocates or waits. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** Host thread that changes the layout: publishes the bus count. */
    void numChannelsChanged() override;

    void commandFallback (std::unique_ptr<juce::QkCommand> command) override;

    /** The 1000 ms connection timer (message thread). */
    void timerCallback() override;

    /** Called by a bridge when its unit closes or goes away (HID thread), or when the registry unbinds it
        (message thread): IS CONNECTED turns false and the connection timer starts again. */
    void connectionLost();

    /** Message thread: PROCESSOR BUS COUNT changed. Lets go of the hardware binding of the old layout and
        restarts the connection timer so that a binding of the new kind is made. */
    void hardwareLayoutChanged();

    /** The larger of the main input and output channel counts; a missing or disabled bus counts 0. */
    int getPublishedBusCount() const;

    ZVEqParamsManager* paramsManager = nullptr;

    juce::ThreadBarierNonAutomatableParameter isConnectedBarrier;
    juce::ThreadBarierNonAutomatableParameter busCountBarrier;

    /** A "showDeviceSelector" parked while no editor listens; createEditor posts it again. */
    std::unique_ptr<juce::QkCommand> heldCommand;

    juce::QK_RmsProcessor rmsProcessor;
    /** The spectrum engine; the editor hands it to the analyser display. */
    juce::QK_FFT_Processor fftProcessor;

    /** The digital high-pass and low-pass filters of both channels, and what drives them. */
    XZVE_DspEq<float> digitalEq;
    XZVE_DspEqManager digitalEqManager;

    /** The analyser streams of fftProcessor: the unfiltered and the filtered audio. */
    int inputStreamId = -1;
    int outputStreamId = -1;

private:
    static BusesProperties makeBusesProperties();

    static constexpr int connectionTimerIntervalMs = 1000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEqPluginInstance)
};
