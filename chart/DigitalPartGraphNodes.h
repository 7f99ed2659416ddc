#pragma once

#include "GraphNode.h"
#include "controls/ZVEq_ParamBinding.h"

/** What the high-pass and low-pass part nodes share: the curve of one digital filter alone, at 88200 Hz
    whatever the host's rate, with its handle on the 0 dB line at the cutoff, and the cutoff its handle
    publishes while dragged turned into the automatable frequency. A band switched OFF dims but keeps the
    shape of its last slope. Message thread only. */
class DigitalPartGraphNode : public XZVE_GraphPartNode,
                             public juce::QkParamsManager::AutomatableParamListener,
                             public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    ~DigitalPartGraphNode() override;

    void setChartFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setGraphSize (int width, int height, bool propagate) override;
    void recallAllParams() override;
    void updateListenersImplementation (bool add) override;
    void applyFilterToGraphData() override;
    void recalculateNodeHandle() override;
    void defineHandle() override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    ZVEqParamsManager& manager;
    const int channel;
    const bool isLowPass;
    const int engageId, frequencyId, slopeId, dragId;

    int selectedChannel = 0;
    float cutoff = 10.0f;
    float q = 0.707f;
    FilterGraphDataCPP graph;
    std::vector<float> frequencyGrid;
    float cachedFrequency = -1.0f;
    int slopeChoice = 0;
    int drawnSlope = 1;

protected:
    DigitalPartGraphNode (ZVEqParamsManager& manager, int channel, juce::Colour colour, ParamData::FilterHandleId bandId, bool lowPass);

private:
    void rebuildGrid();
    int choiceOf (float slopeValue) const;
    bool isEngageOn() const;

    // Bound while the node follows its channel: registers the node and writes the cutoff its handle's
    // drag publishes, which the node has applied already and so is not told about.
    ZVEq_ParamBinding frequencyBinding{ *this };
};

class HpfPartGraphNode : public DigitalPartGraphNode
{
public:
    HpfPartGraphNode (ZVEqParamsManager& manager, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
};

class LpfPartGraphNode : public DigitalPartGraphNode
{
public:
    LpfPartGraphNode (ZVEqParamsManager& manager, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
};
