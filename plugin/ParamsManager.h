#pragma once

#include <qk_core/qk_core.h>

#include "ParamData.h"

class ZVEqPluginInstance;

/** The product's parameter model: the framework store filled with the equaliser's vocabulary, the host
    parameter adapters, one thread barrier per non-automatable id, and the side effects of the device
    values IS CONNECTED and PROCESSOR BUS COUNT. Message thread only. */
class ZVEqParamsManager : public juce::QkParamsManager,
                          public juce::CommandListener
{
public:
    explicit ZVEqParamsManager (ZVEqPluginInstance& processor);
    ~ZVEqParamsManager() override;

    void setParamValue (AutomatableParamListener* source, int id, float value) override;
    void beginParamGesture (AutomatableParamListener* source, int id) override;
    void endParamGesture (AutomatableParamListener* source, int id) override;
    void setNonAutomatableParamValue (NonAutomatableParamListener* source, int id, juce::var value) override;

    bool commandListenerCallback (juce::QkCommand* command) override;

    /** Applies a host state or preset stream. */
    void setStateInformation (const void* data, int size, bool fromPresetFile);

    //==============================================================================
    // The vocabulary: ranges in real units, choice texts and choice conversions.
    static juce::NormalisableRange<double> getRangeForId (int id);
    static juce::StringArray getChoicesForId (int id);
    static int getIdFromChoiceValue (int id, float value);
    static float getValueFromChoiceId (int id, int index);

    /** Rounds to the nearest integer, halves to even. */
    static int roundHalfEven (double x) noexcept;

    //==============================================================================
    /** The thread barrier of a non-automatable id, or nullptr outside the table. */
    juce::ThreadBarierNonAutomatableParameter* getThreadBarrier (int id) const noexcept { return threadBarriers[id]; }

    /** The host adapter of an automatable id, or nullptr outside the table. */
    juce::QkDawParameter* getHostParameter (int id) const noexcept;

    ZVEqPluginInstance& getPluginInstance() const noexcept { return processor; }

    /** True while a restored state is being applied. */
    std::atomic<bool> restoringState { false };

private:
    juce::QkDawParameter* createHostParameter (int id);

    /** Mono names for a one-channel processor, the per-channel names otherwise. */
    void renameHostParameters (bool mono);

    ZVEqPluginInstance& processor;
    juce::OwnedArray<juce::ThreadBarierNonAutomatableParameter> threadBarriers;
    std::array<juce::QkDawParameter*, ParamData::numAutomatableParams> hostParameters {};

    JUCE_DECLARE_NON_COPYABLE (ZVEqParamsManager)
};
