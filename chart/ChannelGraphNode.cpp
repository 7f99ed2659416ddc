/*
 * Draws one channel's combined response curve on the chart and keeps it in step with that
 * channel's parameters. Parameter reports arrive through paramValueChanged, are clamped into cache
 * slots and pushed by applyRule into the network model or the high- and low-pass settings.
 * recalculatePath then evaluates the whole response over a per-pixel log-frequency grid built by
 * buildGrids, giving a stroked line and a closed fill. setGraphSize sizes the grids and values to
 * the width; until it has run with a positive width, no curve is built, and each resize or
 * frequency-range change rebuilds the grids and recalls every parameter. Part nodes added through
 * addNode paint beneath the curve and their handles above it, and fill and line opacity fade
 * toward targets set by highlight and engage state.
 */
#include "ChannelGraphNode.h"

#include "ChartHandle.h"
#include "controls/GuiTheme.h"

#include <cmath>

using namespace ParamData;

namespace
{
// Describes one cache slot: the channel-1 parameter id that feeds it and whether the value is
// clamped as a knob.
struct CacheSource
{
    int channel1Id;
    bool isKnob; // limited to 0 .. 10
};

// The channel-1 id behind each cache slot, in the order of ChannelGraphNode::Cache.
constexpr CacheSource cacheSources[] = {
    { LO_BOOST_CH1, true },
    { LO_CUT_CH1, true },
    { LO_HZ_CH1, false },
    { HI_BOOST_CH1, true },
    { HI_BOOST_CURVE_CH1, true },
    { HI_BOOST_KHZ_CH1, false },
    { HI_CUT_CH1, true },
    { HI_CUT_KHZ_CH1, false },
    { DSP_HPF_FREQUENCY_CH1, false },
    { DSP_LPF_FREQUENCY_CH1, false },
};

// The network rules, in the order a recall applies them.
constexpr ChannelGraphNode::Cache recallOrder[] = { ChannelGraphNode::loCutCache,
                                                    ChannelGraphNode::loBoostCache,
                                                    ChannelGraphNode::loHzCache,
                                                    ChannelGraphNode::hiCutCache,
                                                    ChannelGraphNode::hiCutKhzCache,
                                                    ChannelGraphNode::hiBoostCache,
                                                    ChannelGraphNode::hiBoostCurveCache,
                                                    ChannelGraphNode::hiBoostKhzCache };

// Subscription order of the channel-1 ids.
constexpr int subscribedIds[] = { DSP_HPF_SLOPE_CH1, DSP_HPF_FREQUENCY_CH1, DSP_LPF_SLOPE_CH1, DSP_LPF_FREQUENCY_CH1, ENGAGE_CH1, LO_CUT_CH1, LO_BOOST_CH1, LO_HZ_CH1, HI_CUT_CH1, HI_CUT_KHZ_CH1, HI_BOOST_CH1, HI_BOOST_CURVE_CH1, HI_BOOST_KHZ_CH1 };

// These settings are shared by both channels, so they are subscribed by id as is, without the
// idFor offset.
constexpr int subscribedSettings[] = { SELECTED_CHANNEL, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, SCALE_FACTOR };

// Used only for slots marked isKnob: a report of 12.3 is stored as 10, and one of -1 as 0.
float knobValue (float value) noexcept
{
    return juce::jlimit (0.0f, 10.0f, value);
}

// Ids at or beyond the automatable count are not asked of the manager and read as 0.
float readParam (const ZVEqParamsManager& m, int id)
{
    return id < m.getNumAutomatableParams() ? m.getParamValue (id) : 0.0f;
}

juce::var readSetting (const ZVEqParamsManager& m, int id)
{
    return m.getNonAutomatableParamValue (id);
}
} // namespace

//==============================================================================
ChannelGraphNode::ChannelGraphNode (ZVEqParamsManager& p, int ch)
    : params (&p), channel (ch)
{
    fillAlpha = 0.0f;
    // The fill starts invisible; the line starts at the opacity setFadeTargets would choose for
    // the engage parameter as it stands, 1 when engaged and 0.7 otherwise.
    lineAlpha = juce::roundToInt (readParam (p, idFor (ENGAGE_CH1))) != 0 ? 1.0f : 0.7f;
    networkGraph.sampleRate = filterGraph.sampleRate = 88200.0;
}

ChannelGraphNode::~ChannelGraphNode()
{
    // The maps hold raw pointers to children owned by the base node, so they are emptied before
    // listeners are removed.
    parts.clear();
    paintOrder.clear();
    updateListeners (false);
}

// Assumes each channel-2 id lies channel places after its channel-1 id; channel 1 reads ENGAGE_CH1
// + 1.
int ChannelGraphNode::idFor (int channel1Id) const noexcept
{
    return channel1Id + channel;
}

void ChannelGraphNode::addNode (std::unique_ptr<GraphNode> node)
{
    // The cast is taken before the move, since node is empty afterwards; the base node keeps
    // ownership and the pointer stays valid.
    auto* part = dynamic_cast<XZVE_GraphPartNode*> (node.get());
    GraphMainNode::addNode (std::move (node));

    if (part != nullptr)
    {
        parts[(int) part->bandId] = part;
        paintOrder.push_back ((int) part->bandId);
    }
}

//==============================================================================
void ChannelGraphNode::buildGrids()
{
    const auto fmin = (int) chartFreqRange.getStart();
    const auto fmax = (int) chartFreqRange.getEnd();
    const auto count = (int) curveValues.size();

    // Both graphs write into the same magnitude buffer; the filter graph is evaluated at
    // frequencies in hertz, the network graph at angular frequencies.
    for (auto* g : { &filterGraph, &networkGraph })
    {
        g->minimumFrequency = fmin;
        g->maximumFrequency = fmax;
        g->count = count;
        g->magnitudes = curveValues.data();
    }

    filterGraph.frequencies = hertzGrid.data();
    networkGraph.frequencies = angularGrid.data();
    filterGraph.sampleRate = 88200.0;

    // With zero width the grids stay empty and recalculatePath draws nothing.
    if (count == 0)
        return;

    // With fmin 20, fmax 20000 and count 1000, step is 0.003; point 500 lies at 20 * 10^1.5, about
    // 632 Hz, or about 3974 rad/s on the angular grid. Dividing by count keeps the last point just
    // below fmax.
    const auto logMin = std::log10 ((float) fmin);
    const auto step = (std::log10 ((float) fmax) - logMin) / (float) count;

    for (int i = 0; i < count; ++i)
    {
        angularGrid[(size_t) i] = 2.0f * std::pow (10.0f, (float) i * step + logMin) * 3.1415927f;
        hertzGrid[(size_t) i] = (float) fmin * std::pow (10.0f, (float) i * step);
    }
}

void ChannelGraphNode::setChartFrequencyRange (juce::Range<float> range, bool propagate)
{
    GraphMainNode::setChartFrequencyRange (range, propagate);

    // No width yet: there are no grids to rebuild.
    if (curveValues.empty())
        return;

    buildGrids();
    recallAllParams();
}

void ChannelGraphNode::setGraphSize (int width, int height, bool propagate)
{
    GraphMainNode::setGraphSize (width, height, propagate);

    // A negative width is treated as zero.
    const auto n = (size_t) juce::jmax (0, width);
    curveValues.resize (n);
    angularGrid.resize (n);
    hertzGrid.resize (n);
    buildGrids();
    recallAllParams();
}

//==============================================================================
void ChannelGraphNode::applyRule (Cache slot)
{
    const auto v = caches[slot];

    switch (slot)
    {
        case loBoostCache:
            network.setLoBoost (v);
            break;
        case loCutCache:
            network.setLoCut (v);
            break;
        case loHzCache:
            network.setLoFreq (v);
            break;
        case hiBoostCache:
            network.setHiBoost (v);
            break;
        case hiBoostCurveCache:
            network.setHiBoostCurve (v);
            break;
        case hiBoostKhzCache:
            network.setHiBoostFreq (v);
            break;
        case hiCutCache:
            network.setHiCut (v);
            break;
        case hiCutKhzCache:
            network.setHiCutFreq (v);
            break;
        // The high- and low-pass curves always use a Q of 0.707.
        case hpfFrequencyCache:
            highPass = { v, 0.707f };
            break;
        case lpfFrequencyCache:
            lowPass = { v, 0.707f };
            break;
        case numCaches:
            break;
    }
}

void ChannelGraphNode::paramValueChanged (int id, float value)
{
    // Reports for a channel other than the one set by SELECTED_CHANNEL are dropped.
    if (selectedChannel != channel)
        return;

    if (id == idFor (ENGAGE_CH1))
    {
        const auto e = juce::roundToInt (value) != 0;

        if (e == engage)
            return;

        engage = e;
        setNodeEngaged (e);
        recalculatePath();
        return;
    }

    if (id == idFor (DSP_HPF_SLOPE_CH1) || id == idFor (DSP_LPF_SLOPE_CH1))
    {
        auto& choice = id == idFor (DSP_HPF_SLOPE_CH1) ? hpfSlopeChoice : lpfSlopeChoice;
        // Only choices 1 and 2 put a filter into the curve; any other choice leaves it out.
        const auto c = ZVEqParamsManager::getIdFromChoiceValue (id, value);

        if (c == choice)
            return;

        choice = c;
        recalculatePath();
        return;
    }

    // Knobs are clamped before comparing, so a report moving from 11 to 12 leaves the cached 10
    // unchanged and costs no recalculation.
    for (int slot = 0; slot < numCaches; ++slot)
    {
        if (id != idFor (cacheSources[slot].channel1Id))
            continue;

        const auto v = cacheSources[slot].isKnob ? knobValue (value) : value;

        if (v == caches[slot])
            return;

        caches[slot] = v;
        applyRule ((Cache) slot);
        recalculatePath();
        return;
    }
}

void ChannelGraphNode::recallAllParams()
{
    // Children recall first, so part nodes hold fresh values before this curve is rebuilt.
    for (auto& child : children)
        child->recallAllParams();

    const auto& m = *params;

    for (int slot = 0; slot < numCaches; ++slot)
    {
        const auto value = readParam (m, idFor (cacheSources[slot].channel1Id));
        caches[slot] = cacheSources[slot].isKnob ? knobValue (value) : value;
    }

    hpfSlopeChoice = ZVEqParamsManager::getIdFromChoiceValue (idFor (DSP_HPF_SLOPE_CH1), readParam (m, idFor (DSP_HPF_SLOPE_CH1)));
    lpfSlopeChoice = ZVEqParamsManager::getIdFromChoiceValue (idFor (DSP_LPF_SLOPE_CH1), readParam (m, idFor (DSP_LPF_SLOPE_CH1)));
    engage = juce::roundToInt (readParam (m, idFor (ENGAGE_CH1))) != 0;
    // The filter settings are applied first, then the network rules in recallOrder.
    applyRule (hpfFrequencyCache);
    applyRule (lpfFrequencyCache);

    for (auto slot : recallOrder)
        applyRule (slot);

    recalculatePath();
    setNodeEngaged (engage);
}

//==============================================================================
void ChannelGraphNode::recalculatePath()
{
    if (curveValues.empty())
        return;

    // The curve starts at unity; with the channel disengaged it stays flat at these values.
    std::fill (curveValues.begin(), curveValues.end(), 1.0f);

    if (engage)
    {
        // Choice 1 passes 0 and choice 2 passes 1 as the filter's variant.
        if (hpfSlopeChoice == 1 || hpfSlopeChoice == 2)
            applyHpfToGraphDataCPP (&filterGraph, &highPass, hpfSlopeChoice - 1);

        if (lpfSlopeChoice == 1 || lpfSlopeChoice == 2)
            applyLpfToGraphDataCPP (&filterGraph, &lowPass, lpfSlopeChoice - 1);

        applyTormelToGraphData (&networkGraph, &network.model);
    }

    for (auto& v : curveValues)
        v = gainToChartDb (v);

    firstPath.clear();
    thirdPath.clear();
    // The fill path runs from the zero line down to the first value, along the curve, and back to
    // the zero line at graphWidth, enclosing the area between curve and zero line.
    thirdPath.startNewSubPath (0.0f, 0.0f);
    thirdPath.lineTo (0.0f, curveValues[0]);
    firstPath.startNewSubPath (0.0f, curveValues[0]);

    for (size_t x = 1; x < curveValues.size(); ++x)
    {
        firstPath.lineTo ((float) x, curveValues[x]);
        thirdPath.lineTo ((float) x, curveValues[x]);
    }

    thirdPath.lineTo ((float) graphWidth, 0.0f);
    thirdPath.closeSubPath();

    // The chart's map is the identity until there is a height and a gain range: nothing divides before layout.
    firstPath.applyTransform (chartTransform);
    // Stroked after the transform, so the 2.5 * scale width is in screen pixels, 3.75 at scale
    // 1.5; the stroke outline replaces the open line.
    juce::PathStrokeType (2.5f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (firstPath, firstPath, {}, 1.0f);
    thirdPath.applyTransform (chartTransform);

    if (parentNode != nullptr)
        parentNode->childGraphChanged (this);
}

void ChannelGraphNode::paintGraph (juce::Graphics& g)
{
    // Band curves paint first, then this node's fill and line, then every handle in the same
    // order, so the hovered band's curve and handle end up on top.
    for (auto id : paintOrder)
        if (auto it = parts.find (id); it != parts.end())
            it->second->paintGraph (g);

    // Skipped while fully transparent.
    if (fillAlpha > 0.0f)
    {
        g.setColour (GraphColouredNode::withOpacity (GuiTheme::chartMainNodeColour, fillAlpha));
        thirdFill.fill (g, thirdPath);
    }

    g.setColour (GraphColouredNode::withOpacity (GuiTheme::chartMainNodeColour, lineAlpha));
    firstFill.fill (g, firstPath);

    for (auto id : paintOrder)
        if (auto it = parts.find (id); it != parts.end() && it->second->handle != nullptr)
            it->second->handle->paintHandle2 (g);
}

//==============================================================================
void ChannelGraphNode::paintOrderFor (int hoveredMask)
{
    // The map iterates in ascending band id; the hovered band is moved to the end, and a hovered
    // id of NO_HANDLE or one with no part leaves plain ascending order.
    paintOrder.clear();

    for (auto& [id, part] : parts)
        if (id != hoveredMask)
            paintOrder.push_back (id);

    if (hoveredMask != NO_HANDLE && parts.count (hoveredMask) != 0)
        paintOrder.push_back (hoveredMask);
}

void ChannelGraphNode::nonAutomatableParamValueChanged (int id, juce::var value)
{
    switch (id)
    {
        case SCALE_FACTOR:
            scale = scaleFromSetting (value);
            recalculatePath();
            break;

        case MOUSE_OVER_EDITOR:
            if ((bool) value != mouseOverEditor)
            {
                mouseOverEditor = (bool) value;

                if (parentNode != nullptr)
                    parentNode->childGraphChanged (this);
            }
            break;

        case MOUSE_OVER_FILTER:
        {
            // In the double window only the selected channel's node reacts to hover.
            if ((bool) readSetting (*params, DOUBLE_WINDOW) && selectedChannel != channel)
                break;

            const auto h = (int) value;
            // The hovered id is masked for this channel before lookup, and this node is
            // highlighted only while no handle is hovered.
            paintOrderFor (h & channelMask (channel));
            setNodeHighlighted (h == NO_HANDLE);
            break;
        }

        case SELECTED_CHANNEL:
            selectedChannel = params->shownChannel (value);
            break;

        default:
            break;
    }
}

void ChannelGraphNode::updateListenersImplementation (bool add)
{
    // Listeners are added only while this channel is selected; sendInitialValue delivers current
    // values at once, filling the caches.
    if (add && XZVE_GraphPartNode::currentSelectedChannel (*params) == channel)
    {
        for (auto id : subscribedIds)
            params->addParamListener (this, idFor (id), juce::QkParamsManager::sendInitialValue);

        for (auto id : subscribedSettings)
            params->addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);

        return;
    }

    // Removal uses both id and id + 1, covering the ids of either channel without relying on the
    // channel field.
    for (auto id : subscribedIds)
    {
        params->removeParamListener (this, id);
        params->removeParamListener (this, id + 1);
    }

    for (auto id : subscribedSettings)
        params->removeNonAutomatableParamListener (this, id);
}

//==============================================================================
void ChannelGraphNode::setFadeTargets()
{
    // Fill opacity is 0.1 when highlighted and engaged, 0.05 when highlighted but disengaged,
    // otherwise 0; the line is 1 engaged and 0.7 not.
    const auto fill = highlighted ? (engaged ? 0.1f : 0.05f) : 0.0f;
    const auto line = engaged ? 1.0f : 0.7f;

    // Unchanged targets keep a running fade as it is instead of restarting it.
    if (fill == fillTarget && line == lineTarget)
        return;

    fillTarget = fill;
    lineTarget = line;
    // Rates are per millisecond so each fade takes fadeMs; going from 0 to 0.1 moves 0.1 / fadeMs
    // per ms.
    fillRate = (fillTarget - fillAlpha) / GraphColouredNode::fadeMs;
    lineRate = (lineTarget - lineAlpha) / GraphColouredNode::fadeMs;

    if (parentNode != nullptr)
        parentNode->childGraphChanged (this);

    fadeTargetsChanged();
}

void ChannelGraphNode::setNodeHighlighted (bool h)
{
    highlighted = h;
    setFadeTargets();
}

void ChannelGraphNode::setNodeEngaged (bool e)
{
    engaged = e;
    setFadeTargets();
}

void ChannelGraphNode::performAnimation (double elapsedMs)
{
    GraphMainNode::performAnimation (elapsedMs);
    // Each frame is clamped to 0 .. 1 so an overshooting step never paints out of range.
    fillAlpha = juce::jlimit (0.0f, 1.0f, fillAlpha + fillRate * (float) elapsedMs);
    lineAlpha = juce::jlimit (0.0f, 1.0f, lineAlpha + lineRate * (float) elapsedMs);
}

void ChannelGraphNode::onAnimationEnd()
{
    GraphMainNode::onAnimationEnd();
    // The end snaps to the targets and zeroes the rates, so no leftover drift continues after the
    // fade.
    fillAlpha = juce::jlimit (0.0f, 1.0f, fillTarget);
    lineAlpha = juce::jlimit (0.0f, 1.0f, lineTarget);
    fillRate = lineRate = 0.0f;
}
