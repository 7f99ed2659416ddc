#pragma once

#include "FilterGraphData.h"
#include "TormelStructCPP.h"
#include "model/ParamsManager.h"

#include <memory>
#include <vector>

class ChartHandle;

/** Where the chart draws a gain of exactly 0 or one whose logarithm is not a number: far below any chart. */
constexpr float chartFloorDb = -10000.0f;

/** A linear gain in dB for the chart, single precision. */
float gainToChartDb (float gain) noexcept;

/** A node of the curve chart: not a component, but a piece of the tree that the chart's one component (the
    graph root) owns, sizes, animates and paints. Every node knows the chart's gain range (dB, vertical),
    frequency range (Hz, logarithmic horizontal), size in pixels and scale factor, and passes changes of
    them on to its children.

    Message thread only: parameter callbacks, layout, painting and the display-refresh fades. */
class GraphNode
{
public:
    GraphNode() = default;

    /** Deletes the children, last first. */
    virtual ~GraphNode();

    /** Takes the node over as the last child. */
    virtual void addNode (std::unique_ptr<GraphNode> node);

    virtual void setChartGainRange (juce::Range<float> range, bool propagate);
    virtual void setChartFrequencyRange (juce::Range<float> range, bool propagate);
    virtual void setGraphSize (int width, int height, bool propagate);

    /** A node below changed what it draws: passed up to the root, which repaints. */
    virtual void childGraphChanged (GraphNode* child);

    virtual void recalculatePath() = 0;
    virtual void recallAllParams() {}
    virtual void paintGraph (juce::Graphics& g) = 0;
    virtual void updateListenersImplementation (bool /*add*/) {}
    virtual void performAnimation (double elapsedMs);
    virtual void onAnimationEnd();

    /** A node below aimed its opacities at new targets: passed up to the root, which (re)starts its fade so
        that the new targets are reached whatever caused them. */
    virtual void fadeTargetsChanged();

    /** This node, then every child depth first, joins (or leaves) the listener lists it needs. */
    void updateListeners (bool add);

    /** SCALE FACTOR as the editor takes it: a value that is not a finite number gives 1, anything else is
        held to 0.5 .. 2. */
    static float scaleFromSetting (const juce::var& value);

    GraphNode* parentNode = nullptr;
    std::vector<std::unique_ptr<GraphNode>> children;
    juce::Range<float> chartGainRange{ 0.0f, 0.0f };
    juce::Range<float> chartFreqRange{ 10.0f, 50000.0f };
    int graphWidth = 0;
    int graphHeight = 0;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE (GraphNode)
};

//==============================================================================
/** A node with two paths kept in dB-by-pixel coordinates and one affine map onto the chart's pixels. */
class GraphNodeWithPath : public GraphNode
{
public:
    void setChartGainRange (juce::Range<float> range, bool propagate) override;
    void setGraphSize (int width, int height, bool propagate) override;

    /** The chart's map is known: the node has a height and a gain range of some length. */
    bool hasChartTransform() const noexcept;

    juce::Path firstPath;
    juce::Path secondPath;

    /** The fills of the two paths, which keep their scanline tables from one paint to the next while the
        paths stay put. */
    juce::QkCachedPathFill firstFill, secondFill;

    /** x' = x; y' = (top - y) height / (top - bottom); the identity until the node has a height and a gain
        range, so nothing divides by zero before layout. */
    juce::AffineTransform chartTransform;

protected:
    void updateChartTransform();
};

//==============================================================================
/** A band-coloured curve: the area between the band's curve and 0 dB (first path) and the curve's outline
    (second path), each with an opacity that fades towards the targets of one of seven display states. */
class GraphColouredNode : public GraphNodeWithPath
{
public:
    explicit GraphColouredNode (juce::Colour bandColour)
        : colour (bandColour) {}

    void recalculatePath() override;
    void paintGraph (juce::Graphics& g) override;
    void performAnimation (double elapsedMs) override;
    void onAnimationEnd() override;

    /** Picks the display state from the four flags and, when it changed, aims both opacities at its targets
        to be reached in 250 ms. */
    virtual void updateGraphAlphaColour();

    /** Fills the curve values with the band's response in dB, one per pixel. */
    virtual void applyFilterToGraphData() = 0;

    /** Places the band's handle; called while the second path still holds the untransformed curve. */
    virtual void recalculateNodeHandle() = 0;

    /** The state's targets: { fill, line }. */
    static std::pair<float, float> targetsForState (int state) noexcept;

    /** The colour with an opacity replacing its alpha: 0 at or below 0, 255 at or above 1. */
    static juce::Colour withOpacity (juce::Colour c, float alpha) noexcept;

    static constexpr float fadeMs = 250.0f;

    int displayState = 0;
    std::vector<float> curveValues;
    juce::Colour colour;
    float fillAlpha = 0.0f, lineAlpha = 0.0f;
    float fillRate = 0.0f, lineRate = 0.0f;
    float fillTarget = 0.0f, lineTarget = 0.0f;
    bool engaged = false;
    bool hovered = false;
    bool shown = false;
    bool dragged = false;
};

//==============================================================================
/** The part curve of one band of one channel, with the band's handle placed on it. A part node gets its
    handle from defineHandle() right after it is built, before any range, size or fade step reaches it. */
class XZVE_GraphPartNode : public GraphColouredNode
{
public:
    XZVE_GraphPartNode (juce::Colour bandColour, ParamData::FilterHandleId id);
    ~XZVE_GraphPartNode() override;

    void setChartGainRange (juce::Range<float> range, bool propagate) override;
    void setChartFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setGraphSize (int width, int height, bool propagate) override;
    void performAnimation (double elapsedMs) override;
    void onAnimationEnd() override;

    virtual void defineHandle() = 0;

    /** The channel the chart shows now: the window's (ZVEqParamsManager::shownChannel). */
    static int currentSelectedChannel (const ZVEqParamsManager& manager);

    const ParamData::FilterHandleId bandId;
    std::unique_ptr<ChartHandle> handle;

    /** Where the handle sits, in chart pixels; the handle keeps a pointer to it. */
    juce::Point<float> handlePoint;

protected:
    /** Runs a change that may move the handle to another display state, and starts the chart's fade when it
        did: the handle's own triggers (hover, press, editor) start it anyway, a slope or ENGAGE change
        would not. */
    template <class Change>
    void changeHandle (Change&& change);

    /** The handle's display state, -1 without a handle. */
    int handleDisplayState() const;

    /** Parameters that the part nodes react to, for their subscriptions. */
    static constexpr int settingsIds[] = { ParamData::SELECTED_CHANNEL,
                                           ParamData::MOUSE_OVER_EDITOR,
                                           ParamData::MOUSE_OVER_FILTER,
                                           ParamData::MOUSE_DRAG_FILTER,
                                           ParamData::SCALE_FACTOR };

    /** A shared handling of SCALE FACTOR, MOUSE OVER EDITOR, MOUSE OVER FILTER and MOUSE DRAG FILTER;
        false for other ids. */
    bool applyDisplaySetting (int id, const juce::var& value);
};

//==============================================================================
/** The part node of a passive band: its own copy of the network model, evaluated on its own angular grid,
    in which only the band's components follow the band's parameters. */
class PassivePartGraphNode : public XZVE_GraphPartNode,
                             public juce::QkParamsManager::AutomatableParamListener,
                             public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    PassivePartGraphNode (ZVEqParamsManager& params, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
    ~PassivePartGraphNode() override;

    void setChartFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setGraphSize (int width, int height, bool propagate) override;
    void updateListenersImplementation (bool add) override;
    void applyFilterToGraphData() override;

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** Where a vertical line at hz crosses the curve `line` (x in pixels, y in dB); (0, 0) when it does not. */
    juce::Point<float> getPointOnCurveForFreq (const float& hz, const juce::Path& line) const;

    ZVEqParamsManager* params;
    const int channel;
    TormelStructCPP network;
    FilterGraphDataCPP graph;
    std::vector<float> angularGrid;
    int selectedChannel = 0;

protected:
    void applyEngage (float value);

private:
    void rebuildGrid();
};

//==============================================================================
/** A channel's whole curve: a stroked outline (first path) and a faint fill (third path). */
class GraphMainNode : public GraphNodeWithPath
{
public:
    virtual void setNodeHighlighted (bool h) { highlighted = h; }
    virtual void setNodeEngaged (bool e) { engaged = e; }

    juce::Path thirdPath;
    juce::QkCachedPathFill thirdFill;
    bool mouseOverEditor = false;
    bool highlighted = false;
    bool engaged = false;
    float fillAlpha = 0.0f;
    float lineAlpha = 0.0f;
};

//==============================================================================
/** Paints only one of its children, the selected one. */
class GraphSwitchNode : public GraphNode
{
public:
    void recalculatePath() override {}
    void paintGraph (juce::Graphics& g) override;

    int selectedIndex = -1;
};

//==============================================================================
template <class Change>
void XZVE_GraphPartNode::changeHandle (Change&& change)
{
    if (handle == nullptr)
        return;

    const auto before = handleDisplayState();
    change (*handle);

    if (handleDisplayState() != before)
        fadeTargetsChanged();
}
