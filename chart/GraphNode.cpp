/*
 * Provides the tree of chart curve nodes. A plain node passes sizes, ranges, animation ticks and
 * listener registration down to its children and reports changes up to its parent. Path nodes map
 * dB to pixels through a transform built from the gain range and height. Coloured nodes build a
 * fill and a stroke from a per-pixel dB curve and fade their opacity toward targets chosen from
 * the shown, hovered, dragged and engaged flags. Part nodes add a handle that follows the same
 * ranges and ticks; the passive part node draws a network model, and a switch node paints one
 * child.
 */
#include "GraphNode.h"

#include "ChartHandle.h"

#include <cmath>

using namespace ParamData;

float gainToChartDb (float gain) noexcept
{
    // Zero and negative gains (whose log is NaN) both map to the chart floor; a gain of 0.5 gives
    // about −6.02 dB.
    if (gain == 0.0f)
        return chartFloorDb;

    const auto db = 20.0f * std::log10 (gain);
    return std::isnan (db) ? chartFloorDb : db;
}

//==============================================================================
GraphNode::~GraphNode()
{
    // Children are destroyed last-added first.
    while (!children.empty())
        children.pop_back();
}

void GraphNode::addNode (std::unique_ptr<GraphNode> node)
{
    // A null node is ignored; any other node becomes owned here, with this node as its parent.
    if (node == nullptr)
        return;

    node->parentNode = this;
    children.push_back (std::move (node));
}

void GraphNode::setChartGainRange (juce::Range<float> range, bool propagate)
{
    chartGainRange = range;

    // With propagate set, the whole subtree takes the same range.
    if (propagate)
        for (auto& child : children)
            child->setChartGainRange (chartGainRange, true);
}

void GraphNode::setChartFrequencyRange (juce::Range<float> range, bool propagate)
{
    chartFreqRange = range;

    if (propagate)
        for (auto& child : children)
            child->setChartFrequencyRange (chartFreqRange, true);
}

void GraphNode::setGraphSize (int width, int height, bool propagate)
{
    graphWidth = width;
    graphHeight = height;

    if (propagate)
        for (auto& child : children)
            child->setGraphSize (width, height, true);
}

void GraphNode::childGraphChanged (GraphNode*)
{
    // Changes bubble up the tree until a node overrides this or the root is reached.
    if (parentNode != nullptr)
        parentNode->childGraphChanged (this);
}

void GraphNode::fadeTargetsChanged()
{
    if (parentNode != nullptr)
        parentNode->fadeTargetsChanged();
}

void GraphNode::performAnimation (double elapsedMs)
{
    // Each child gets the same elapsed time.
    for (auto& child : children)
        child->performAnimation (elapsedMs);
}

void GraphNode::onAnimationEnd()
{
    for (auto& child : children)
        child->onAnimationEnd();
}

void GraphNode::updateListeners (bool add)
{
    // This node registers or unregisters before its children do.
    updateListenersImplementation (add);

    for (auto& child : children)
        child->updateListeners (add);
}

float GraphNode::scaleFromSetting (const juce::var& value)
{
    return ChartTextBox::scaleFromSetting (value);
}

//==============================================================================
bool GraphNodeWithPath::hasChartTransform() const noexcept
{
    // Both a positive height and a positive gain span are required, so updateChartTransform never
    // divides by zero.
    return graphHeight > 0 && chartGainRange.getEnd() - chartGainRange.getStart() > 0.0f;
}

void GraphNodeWithPath::updateChartTransform()
{
    if (!hasChartTransform())
        return;

    const auto top = chartGainRange.getEnd();
    const auto k = (float) graphHeight / (top - chartGainRange.getStart());
    // x passes through unchanged, one unit per pixel; y goes from dB to pixels as −k·dB + top·k.
    // With −30..+10 dB over 400 pixels, k is 10: +10 dB maps to 0, 0 dB to 100 and −30 dB to 400.
    chartTransform = juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -k, top * k);
}

void GraphNodeWithPath::setChartGainRange (juce::Range<float> range, bool propagate)
{
    GraphNode::setChartGainRange (range, propagate);
    updateChartTransform();
}

void GraphNodeWithPath::setGraphSize (int width, int height, bool propagate)
{
    GraphNode::setGraphSize (width, height, propagate);

    // Without a transform the paths are left alone.
    if (!hasChartTransform())
        return;

    // Rebuilt in place on every change: room for one point per pixel and a closing, reserved once.
    const auto extra = juce::roundToInt ((float) width * 3.2f);
    firstPath.preallocateSpace (extra);
    secondPath.preallocateSpace (extra);
    updateChartTransform();
}

//==============================================================================
std::pair<float, float> GraphColouredNode::targetsForState (int state) noexcept
{
    // Returns the (fill, line) opacity targets for a state from updateGraphAlphaColour. The states
    // are 1 engaged, 2 dragged while engaged, 3 hovered while engaged, 4 off, 5 dragged while off
    // and 6 hovered while off; 0 and any other value hide both.
    switch (state)
    {
        case 1:
            return { 0.0f, 0.45f };
        case 2:
            return { 0.7f, 0.0f };
        case 3:
            return { 0.2f, 0.75f };
        case 4:
            return { 0.0f, 0.3f };
        case 5:
            return { 0.4f, 0.0f };
        case 6:
            return { 0.15f, 0.5f };
        default:
            return { 0.0f, 0.0f };
    }
}

juce::Colour GraphColouredNode::withOpacity (juce::Colour c, float alpha) noexcept
{
    // The alpha is clamped to one byte: 0.2 gives 51, and anything from 1 up gives 255.
    const auto byte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255
                                                        : juce::roundToInt (alpha * 255.0f);
    return c.withAlpha ((juce::uint8) byte);
}

void GraphColouredNode::recalculatePath()
{
    // There is no curve before setGraphSize, so there is nothing to draw.
    if (curveValues.empty())
        return;

    applyFilterToGraphData();

    secondPath.clear();
    // The curve starts in chart units: x is the pixel index and y is dB.
    secondPath.startNewSubPath (0.0f, curveValues[0]);

    for (size_t i = 1; i < curveValues.size(); ++i)
        secondPath.lineTo ((float) i, curveValues[i]);

    // secondPath still holds the untransformed curve here, before it is turned into a stroke.
    recalculateNodeHandle();

    // The area between the curve and 0 dB.
    firstPath = secondPath;
    // Copied before stroking, then closed along the 0 dB line (y 0) back to the left edge.
    firstPath.lineTo ((float) graphWidth, 0.0f);
    firstPath.lineTo (0.0f, 0.0f);
    firstPath.closeSubPath();
    firstPath.applyTransform (chartTransform);

    // Replaces the curve with its outline, stroked scale pixels wide after the chart transform.
    juce::PathStrokeType (scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (secondPath, secondPath, chartTransform, 1.0f);

    if (parentNode != nullptr)
        parentNode->childGraphChanged (this);
}

void GraphColouredNode::paintGraph (juce::Graphics& g)
{
    // Children paint first, so this node's fill and line lie over them.
    for (auto& child : children)
        child->paintGraph (g);

    if (fillAlpha > 0.0f)
    {
        g.setColour (withOpacity (colour, fillAlpha));
        firstFill.fill (g, firstPath);
    }

    if (lineAlpha > 0.0f)
    {
        g.setColour (withOpacity (colour, lineAlpha));
        secondFill.fill (g, secondPath);
    }
}

void GraphColouredNode::updateGraphAlphaColour()
{
    int state = 0;

    // Not shown gives state 0, which fades both parts out; dragging outranks hovering.
    if (shown)
    {
        if (dragged)
            state = engaged ? 2 : 5;
        else if (engaged)
            state = hovered ? 3 : 1;
        else
            state = hovered ? 6 : 4;
    }

    // An unchanged state returns early, so a fade in progress keeps its rate.
    if (state == displayState)
        return;

    displayState = state;
    std::tie (fillTarget, lineTarget) = targetsForState (state);
    // Rates are per millisecond, so each alpha reaches its target fadeMs after the state change,
    // starting from where it stands now.
    fillRate = (fillTarget - fillAlpha) / fadeMs;
    lineRate = (lineTarget - lineAlpha) / fadeMs;

    if (parentNode != nullptr)
        parentNode->childGraphChanged (this);

    fadeTargetsChanged();
}

void GraphColouredNode::performAnimation (double elapsedMs)
{
    // Each tick keeps the alphas within 0..1.
    fillAlpha = juce::jlimit (0.0f, 1.0f, fillAlpha + fillRate * (float) elapsedMs);
    lineAlpha = juce::jlimit (0.0f, 1.0f, lineAlpha + lineRate * (float) elapsedMs);
    GraphNodeWithPath::performAnimation (elapsedMs);
}

void GraphColouredNode::onAnimationEnd()
{
    // Snaps both alphas to their targets and stops the fade, whatever the ticks reached.
    fillAlpha = juce::jlimit (0.0f, 1.0f, fillTarget);
    lineAlpha = juce::jlimit (0.0f, 1.0f, lineTarget);
    fillRate = lineRate = 0.0f;
    GraphNodeWithPath::onAnimationEnd();
}

//==============================================================================
XZVE_GraphPartNode::XZVE_GraphPartNode (juce::Colour bandColour, FilterHandleId id)
    : GraphColouredNode (bandColour), bandId (id)
{
}

XZVE_GraphPartNode::~XZVE_GraphPartNode()
{
    // The handle is destroyed first, while the rest of the node still exists.
    handle.reset();
}

int XZVE_GraphPartNode::handleDisplayState() const
{
    // Gives −1 when no handle has been defined.
    return handle != nullptr ? handle->displayState : -1;
}

void XZVE_GraphPartNode::setChartGainRange (juce::Range<float> range, bool propagate)
{
    // Goes through GraphNodeWithPath so the chart transform is rebuilt; the handle follows
    // afterwards.
    GraphNodeWithPath::setChartGainRange (range, propagate);

    if (handle != nullptr)
        handle->setChartGainRange (range);
}

void XZVE_GraphPartNode::setChartFrequencyRange (juce::Range<float> range, bool propagate)
{
    GraphNode::setChartFrequencyRange (range, propagate);

    if (handle != nullptr)
        handle->setChartFreqRange (range);
}

void XZVE_GraphPartNode::setGraphSize (int width, int height, bool propagate)
{
    GraphNodeWithPath::setGraphSize (width, height, propagate);

    if (handle != nullptr)
        handle->setChartSize (width, height);
}

void XZVE_GraphPartNode::performAnimation (double elapsedMs)
{
    GraphColouredNode::performAnimation (elapsedMs);

    if (handle != nullptr)
        handle->performAnimation (elapsedMs);
}

void XZVE_GraphPartNode::onAnimationEnd()
{
    GraphColouredNode::onAnimationEnd();

    if (handle != nullptr)
        handle->onAnimationEnd();
}

int XZVE_GraphPartNode::currentSelectedChannel (const ZVEqParamsManager& manager)
{
    return manager.shownChannel();
}

bool XZVE_GraphPartNode::applyDisplaySetting (int id, const juce::var& value)
{
    // Returns true when the id is a display setting. SCALE_FACTOR changes the stroke width and
    // redraws without touching the fade. The other settings change a flag and pick the fade state
    // again.
    switch (id)
    {
        case SCALE_FACTOR:
            scale = scaleFromSetting (value);
            recalculatePath();
            return true;
        case MOUSE_OVER_EDITOR:
            shown = (bool) value;
            break;
        case MOUSE_OVER_FILTER:
            // Hover and drag values are bit masks of bands: with value 6, a band whose id is 4 is
            // hovered (6 & 4 = 4) and one whose id is 1 is not.
            hovered = ((int) value & bandId) != 0;
            break;
        case MOUSE_DRAG_FILTER:
            dragged = ((int) value & bandId) != 0;
            break;
        default:
            return false;
    }

    updateGraphAlphaColour();
    return true;
}

//==============================================================================
PassivePartGraphNode::PassivePartGraphNode (ZVEqParamsManager& p, int ch, juce::Colour bandColour, FilterHandleId id)
    : XZVE_GraphPartNode (bandColour, id), params (&p), channel (ch)
{
    updateGraphAlphaColour();
}

PassivePartGraphNode::~PassivePartGraphNode()
{
    // The qualified call removes only this node's own registrations, not its children's.
    PassivePartGraphNode::updateListenersImplementation (false);
}

void PassivePartGraphNode::rebuildGrid()
{
    const auto fmin = (int) chartFreqRange.getStart();
    const auto fmax = (int) chartFreqRange.getEnd();
    const auto count = (int) curveValues.size();

    graph.minimumFrequency = fmin;
    graph.maximumFrequency = fmax;
    graph.count = count;
    graph.magnitudes = curveValues.data();
    graph.frequencies = angularGrid.data();

    if (count == 0)
        return;

    const auto logMin = std::log10 ((float) fmin);
    const auto step = (std::log10 ((float) fmax) - logMin) / (float) count;

    // Same log grid as the digital nodes, but in radians per second (2π·f), so a 20 Hz first point
    // becomes about 125.7 rad/s.
    for (int i = 0; i < count; ++i)
        angularGrid[(size_t) i] = 2.0f * std::pow (10.0f, (float) i * step + logMin) * 3.1415927f;
}

void PassivePartGraphNode::setChartFrequencyRange (juce::Range<float> range, bool propagate)
{
    XZVE_GraphPartNode::setChartFrequencyRange (range, propagate);

    // Before setGraphSize there is no curve, so the grid is not built.
    if (curveValues.empty())
        return;

    rebuildGrid();
    recalculatePath();
}

void PassivePartGraphNode::setGraphSize (int width, int height, bool propagate)
{
    XZVE_GraphPartNode::setGraphSize (width, height, propagate);

    curveValues.resize ((size_t) juce::jmax (0, width));
    angularGrid.resize (curveValues.size());
    rebuildGrid();
    recallAllParams();
}

void PassivePartGraphNode::applyFilterToGraphData()
{
    std::fill (curveValues.begin(), curveValues.end(), 1.0f);
    // The network model's response is multiplied into the unit magnitudes.
    applyTormelToGraphData (&graph, &network.model);

    for (auto& v : curveValues)
        v = gainToChartDb (v);
}

void PassivePartGraphNode::applyEngage (float value)
{
    engaged = juce::roundToInt (value) != 0;
    updateGraphAlphaColour();

    changeHandle ([this] (ChartHandle& h)
                  {
                      h.engaged = engaged;
                      h.updateGraphAlphaColour(); });
}

void PassivePartGraphNode::paramValueChanged (int id, float value)
{
    // The engage ids of both channels are accepted.
    if (id == ENGAGE_CH1 || id == ENGAGE_CH2)
        applyEngage (value);
}

void PassivePartGraphNode::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (applyDisplaySetting (id, value))
        return;

    if (id == SELECTED_CHANNEL)
        selectedChannel = params->shownChannel (value);
}

void PassivePartGraphNode::updateListenersImplementation (bool add)
{
    // Channel 0 follows ENGAGE_CH1 and any other channel ENGAGE_CH2. Unlike the digital nodes,
    // this node registers whichever channel is shown.
    const auto engageId = channel == 0 ? ENGAGE_CH1 : ENGAGE_CH2;

    if (add)
    {
        params->addParamListener (this, engageId, juce::QkParamsManager::sendInitialValue);

        for (auto id : settingsIds)
            params->addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);
    }
    else
    {
        params->removeParamListener (this, engageId);

        for (auto id : settingsIds)
            params->removeNonAutomatableParamListener (this, id);
    }
}

juce::Point<float> PassivePartGraphNode::getPointOnCurveForFreq (const float& hz, const juce::Path& line) const
{
    const auto fmin = chartFreqRange.getStart();
    const auto fmax = chartFreqRange.getEnd();
    // Uses the same pixel mapping as the handle position.
    const auto x = (float) juce::roundToInt ((float) graphWidth * std::log10 (hz / fmin) / std::log10 (fmax / fmin));

    // A vertical probe that reaches 200 pixels beyond both edges, so it also meets curves drawn
    // outside the graph.
    const juce::Line<float> probe (x, -200.0f, x, (float) graphHeight + 200.0f);
    // The path is flattened into segments. The first segment crossing the probe gives the point,
    // and (0, 0) is returned if none does.
    juce::PathFlatteningIterator it (line, {}, 0.36f);

    while (it.next())
    {
        juce::Point<float> crossing;

        if (juce::Line<float> (it.x1, it.y1, it.x2, it.y2).intersects (probe, crossing))
            return crossing;
    }

    return {};
}

//==============================================================================
void GraphSwitchNode::paintGraph (juce::Graphics& g)
{
    // Only the selected child paints; an index outside the children paints nothing.
    if (juce::isPositiveAndBelow (selectedIndex, (int) children.size()))
        children[(size_t) selectedIndex]->paintGraph (g);
}
