#pragma once

#include "GraphNode.h"

#include <map>

/** The whole response of one channel: its digital high-pass and low-pass (by their slope choice) times its
    passive network, in dB, one point per pixel, as a pale outline with a faint fill against 0 dB.

    It is the parent of the channel's six part nodes and decides their painting order (the hovered band
    last, on top). Every change of one of its thirteen parameters is applied to its own model copy and the
    curve recomputed inside the callback; unchanged values are skipped. Only the shown channel's node is
    subscribed. While ENGAGE is off the curve is drawn flat, whatever the filters and knobs say: the chart
    shows the equaliser as bypassed. Message thread only. */
class ChannelGraphNode : public GraphMainNode,
                         public juce::QkParamsManager::AutomatableParamListener,
                         public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    ChannelGraphNode (ZVEqParamsManager& params, int channel);
    ~ChannelGraphNode() override;

    void addNode (std::unique_ptr<GraphNode> node) override;
    void setChartFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setGraphSize (int width, int height, bool propagate) override;
    void recalculatePath() override;
    void recallAllParams() override;
    void paintGraph (juce::Graphics& g) override;
    void updateListenersImplementation (bool add) override;
    void performAnimation (double elapsedMs) override;
    void onAnimationEnd() override;
    void setNodeHighlighted (bool h) override;
    void setNodeEngaged (bool e) override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** The curve's values in dB after the last recalculation, one per pixel. */
    const std::vector<float>& getCurveValues() const noexcept { return curveValues; }

    /** The hertz each pixel of the curve stands for. */
    const std::vector<float>& getHertzGrid() const noexcept { return hertzGrid; }

    std::map<int, XZVE_GraphPartNode*> parts;
    std::vector<int> paintOrder;
    ZVEqParamsManager* params;
    const int channel;

    HPFDataCPP highPass{ 10.0f, 0.707f };
    LPFDataCPP lowPass{ 10.0f, 0.707f };
    TormelStructCPP network;
    FilterGraphDataCPP filterGraph;
    FilterGraphDataCPP networkGraph;

    int selectedChannel = 0;
    bool engage = false;

    enum Cache
    {
        loBoostCache,
        loCutCache,
        loHzCache,
        hiBoostCache,
        hiBoostCurveCache,
        hiBoostKhzCache,
        hiCutCache,
        hiCutKhzCache,
        hpfFrequencyCache,
        lpfFrequencyCache,
        numCaches
    };

    float caches[numCaches] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    int hpfSlopeChoice = 0;
    int lpfSlopeChoice = 0;

    float fillRate = 0.0f, lineRate = 0.0f;
    float fillTarget = 0.0f, lineTarget = 0.0f;

    /** The band ids a channel's part nodes may carry, and NO_HANDLE. */
    static constexpr int channelMask (int channel) noexcept { return channel == 0 ? 0x403F : 0x4FC0; }

private:
    /** The channel's id of a channel-1 id of the table. */
    int idFor (int channel1Id) const noexcept;

    /** Applies the knob or frequency of a cache slot to the model. */
    void applyRule (Cache slot);

    void buildGrids();
    void setFadeTargets();
    void paintOrderFor (int hoveredMask);

    std::vector<float> curveValues;
    std::vector<float> angularGrid;
    std::vector<float> hertzGrid;
};
