#pragma once

#include "GraphRootComponent.h"

/** The mouse surface of the curve chart: it covers the chart, holds the graph root and turns the mouse into
    the chart's hover state (the band of the nearest handle and the parameters it shows) and into drags,
    double-clicks and wheel steps of the hovered handle. It draws nothing itself. While a line of a value
    box is being typed into, the panel ignores the mouse completely. Message thread only. */
class ChartPanel : public juce::Component
{
public:
    explicit ChartPanel (ZVEqParamsManager& manager);
    ~ChartPanel() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override {}
    void paint (juce::Graphics&) override {}
    void resized() override;

    /** MOUSE OVER PARAM for a hovered band: its frequency, amount and shape parameters, of both channels
        while linked; 0x80000000 for no band. */
    static int hoverParamMask (int handleId, bool linked) noexcept;

    /** The channel node the chart shows, or nullptr before the first selection. */
    ChannelGraphNode* shownChannel() const;

    /** The handle of a band of the shown channel, or nullptr. */
    ChartHandle* shownHandle (int bandId) const;

    static constexpr float hoverDistance = 200.0f;

    ZVEqParamsManager& paramsManager;
    int hoveredHandleId = -1;
    GraphRootComponent graphRoot;

private:
    bool isEditingAValue() const;
    void publish (int id, juce::var value);

    /** Finds the handle nearest to m (chart coordinates) and publishes the hovered band when it changed. */
    void updateHover (juce::Point<float> m);

    /** Ends the drag of the pressed handle, if one is still under way, and forgets the handle. */
    void endPressedDrag();

    /** The handle a press began a drag on: its release ends that drag whatever the chart shows by then. */
    ChartHandle* pressedHandle = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPanel)
};

/** Builds the chart's node tree in the panel's graph root: for each channel a curve node with its six part
    nodes, handles and value boxes; subscribes the root and the shown channel; sets the chart's ranges
    (10 to 35000 Hz, -20 to +20 dB) and lays the panel out if it has a size. Called once per panel. */
void buildChartTree (ChartPanel& panel, ZVEqParamsManager& manager);
