/*
 * Draws the part curve of one passive band (low boost, low cut, high boost or high cut) of one
 * channel, with the Band value choosing the parameter ids, the network setter and the handle type.
 * Parameter changes reach the node through the bindings and the drag listener, are cached in knob,
 * frequency and curve, go into the node's copy of the network, and then rebuild the path and move
 * the handle. A drag arrives as an array of values, which is checked, clamped, applied to the
 * model and written out again through the bindings. The node subscribes only while its channel is
 * the one shown, and recallAllParams reads every value at once when it comes into view.
 */
#include "PassivePartGraphNodes.h"

#include "ChartHandle.h"

#include <cmath>

using namespace ParamData;

namespace
{
using Band = PassiveBandPartGraphNode::Band;

// The channel index is added to the channel 1 id, so channel 0 gives LO_BOOST_CH1 and channel 1
// the id after it.
int knobIdOf (Band band, int channel)
{
    switch (band)
    {
        case Band::loBoost:
            return LO_BOOST_CH1 + channel;
        case Band::loCut:
            return LO_CUT_CH1 + channel;
        case Band::hiBoost:
            return HI_BOOST_CH1 + channel;
        case Band::hiCut:
            return HI_CUT_CH1 + channel;
    }

    // Reached only for a Band value outside the four enumerators.
    return -1;
}

// Both low bands share the LO_HZ parameter, while each high band has its own frequency parameter.
int frequencyIdOf (Band band, int channel)
{
    switch (band)
    {
        case Band::loBoost:
        case Band::loCut:
            return LO_HZ_CH1 + channel;
        case Band::hiBoost:
            return HI_BOOST_KHZ_CH1 + channel;
        case Band::hiCut:
            return HI_CUT_KHZ_CH1 + channel;
    }

    return -1;
}

/** The band's drag parameter of channel 1; channel 2's is the next id. */
int leftDragIdOf (Band band)
{
    switch (band)
    {
        case Band::loBoost:
            return HANDLE_XY_DRAG_LO_BOOST_LEFT;
        case Band::loCut:
            return HANDLE_XY_DRAG_LO_CUT_LEFT;
        case Band::hiBoost:
            return HANDLE_XYQ_DRAG_HI_BOOST_LEFT;
        case Band::hiCut:
            return HANDLE_XY_DRAG_HI_CUT_LEFT;
    }

    return -1;
}

// Knob and curve values are held to 0 .. 10, so 12.3 gives 10 and -1 gives 0.
float knobValue (float v) noexcept
{
    return juce::jlimit (0.0f, 10.0f, v);
}
} // namespace

//==============================================================================
PassiveBandPartGraphNode::PassiveBandPartGraphNode (ZVEqParamsManager& p, int ch, juce::Colour bandColour, FilterHandleId id, Band b)
    : PassivePartGraphNode (p, ch, bandColour, id), band (b), knobId (knobIdOf (b, ch)), curveId (b == Band::hiBoost ? HI_BOOST_CURVE_CH1 + ch : -1), frequencyId (frequencyIdOf (b, ch)), dragId (leftDragIdOf (b) + ch)
{
}

LoBoostPartGraphNode::LoBoostPartGraphNode (ZVEqParamsManager& p, int ch, juce::Colour bandColour, FilterHandleId id)
    : PassiveBandPartGraphNode (p, ch, bandColour, id, Band::loBoost)
{
}

LoCutPartGraphNode::LoCutPartGraphNode (ZVEqParamsManager& p, int ch, juce::Colour bandColour, FilterHandleId id)
    : PassiveBandPartGraphNode (p, ch, bandColour, id, Band::loCut)
{
}

HiBoostPartGraphNode::HiBoostPartGraphNode (ZVEqParamsManager& p, int ch, juce::Colour bandColour, FilterHandleId id)
    : PassiveBandPartGraphNode (p, ch, bandColour, id, Band::hiBoost)
{
}

HiCutPartGraphNode::HiCutPartGraphNode (ZVEqParamsManager& p, int ch, juce::Colour bandColour, FilterHandleId id)
    : PassiveBandPartGraphNode (p, ch, bandColour, id, Band::hiCut)
{
}

// Passing false unbinds the bindings, removes the drag listener and takes the handle off its lists
// while the members still exist.
PassiveBandPartGraphNode::~PassiveBandPartGraphNode()
{
    PassiveBandPartGraphNode::updateListenersImplementation (false);
}

//==============================================================================
void PassiveBandPartGraphNode::applyKnob (float v)
{
    switch (band)
    {
        case Band::loBoost:
            network.setLoBoost (v);
            break;
        case Band::loCut:
            network.setLoCut (v);
            break;
        case Band::hiBoost:
            network.setHiBoost (v);
            break;
        case Band::hiCut:
            network.setHiCut (v);
            break;
    }
}

// Only the high boost has a curve, so the other bands can call this unconditionally, as the drag
// path does.
void PassiveBandPartGraphNode::applyCurve (float v)
{
    if (band == Band::hiBoost)
        network.setHiBoostCurve (v);
}

void PassiveBandPartGraphNode::applyFrequency (float hz)
{
    switch (band)
    {
        case Band::loBoost:
        case Band::loCut:
            network.setLoFreq (hz);
            break;
        case Band::hiBoost:
            network.setHiBoostFreq (hz);
            break;
        case Band::hiCut:
            network.setHiCutFreq (hz);
            break;
    }
}

// The frequency the network model holds now, which places the handle on the curve.
float PassiveBandPartGraphNode::modelFrequency() const noexcept
{
    switch (band)
    {
        case Band::loBoost:
        case Band::loCut:
            return network.loFreq;
        case Band::hiBoost:
            return network.hiBoostFreq;
        case Band::hiCut:
            return network.hiCutFreq;
    }

    return 0.0f;
}

// Accepts the band's drag id of either channel, not only this node's dragId.
bool PassiveBandPartGraphNode::isOwnDragId (int id) const noexcept
{
    const auto left = leftDragIdOf (band);
    return id == left || id == left + 1;
}

//==============================================================================
void PassiveBandPartGraphNode::recallAllParams()
{
    // Reads the values directly rather than waiting for callbacks, as when the channel switch
    // brings this channel into view.
    knob = params->getParamValue (knobId);
    frequency = params->getParamValue (frequencyId);
    applyKnob (knob);
    applyFrequency (frequency);

    if (curveId >= 0)
    {
        curve = params->getParamValue (curveId);
        applyCurve (curve);
    }

    // The path is rebuilt before the handle is repositioned, and that rebuild places handlePoint.
    recalculatePath();

    // Going through changeHandle starts the chart's fade when the recall moves the handle to
    // another display state.
    changeHandle ([this] (ChartHandle& h)
                  { h.recallPositionForAllParams (frequency, knob, curveId >= 0 ? curve : 0.0f); });
}

void PassiveBandPartGraphNode::recalculateNodeHandle()
{
    // secondPath still holds the curve in dB by pixel, so the crossing point is mapped into chart
    // pixels with chartTransform.
    handlePoint = getPointOnCurveForFreq (modelFrequency(), secondPath).transformedBy (chartTransform);
}

void PassiveBandPartGraphNode::paramValueChanged (int id, float value)
{
    // ENGAGE is applied whichever channel is selected.
    if (id == ENGAGE_CH1 || id == ENGAGE_CH2)
    {
        applyEngage (value);
        return;
    }

    // Other values are followed only while this node's channel is the selected one.
    if (selectedChannel != channel)
        return;

    if (id == frequencyId)
    {
        // An unchanged value, such as an initial value that matches the cache, skips the path
        // rebuild.
        if (value == frequency)
            return;

        frequency = value;
        applyFrequency (value);
        recalculatePath();

        if (handle != nullptr)
            handle->setHandleFreq (frequency);

        return;
    }

    if (id == knobId || id == curveId)
    {
        // The value is clamped before it is compared, so 10.5 arriving after 10 stops at the
        // equality check.
        const auto v = knobValue (value);
        // A reference to whichever cache applies, so one branch updates either knob or curve.
        auto& cached = id == knobId ? knob : curve;

        if (v == cached)
            return;

        cached = v;

        if (id == knobId)
            applyKnob (v);
        else
            applyCurve (v);

        recalculatePath();

        if (handle != nullptr)
        {
            if (id == knobId)
                handle->setHandleGain (v);
            else
                handle->setHandleCurv (v);
        }
    }
}

void PassiveBandPartGraphNode::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (!isOwnDragId (id))
    {
        PassivePartGraphNode::nonAutomatableParamValueChanged (id, value);
        return;
    }

    // A high boost drag carries frequency, knob and curve, and the other bands carry frequency and
    // knob; any other length, or a value that is not an array, is ignored.
    const auto expected = band == Band::hiBoost ? 3 : 2;
    const auto* values = value.getArray();

    if (values == nullptr || values->size() != expected)
        return;

    float v[3] = {};

    for (int i = 0; i < expected; ++i)
    {
        v[i] = (float) (double) values->getReference (i);

        // A value that is not a number would reach the host and the unit as one.
        if (!std::isfinite (v[i]))
            return;
    }

    // The frequency is held to its parameter's range; jmax turns a range whose end lies below its
    // start into the single value at start.
    const auto range = ZVEqParamsManager::getRangeForId (frequencyId);
    frequency = juce::jlimit ((float) range.start, (float) juce::jmax (range.start, range.end), v[0]);
    knob = knobValue (v[1]);

    if (band == Band::hiBoost)
        curve = knobValue (v[2]);

    // The model takes the new values before they are written out to the parameters.
    applyFrequency (frequency);
    applyKnob (knob);
    applyCurve (curve);

    // Each band writes out only the parameters it has, in its own order; the low bands have no
    // curve.
    switch (band)
    {
        case Band::loBoost:
        case Band::loCut:
            frequencyBinding.setValue (frequency);
            knobBinding.setValue (knob);
            break;
        case Band::hiBoost:
            knobBinding.setValue (knob);
            curveBinding.setValue (curve);
            frequencyBinding.setValue (frequency);
            break;
        case Band::hiCut:
            knobBinding.setValue (knob);
            frequencyBinding.setValue (frequency);
            break;
    }

    // The handle is moved here at once, along with the path rebuild that follows.
    if (handle != nullptr)
    {
        handle->setHandleGain (knob);
        handle->setHandleFreq (frequency);

        if (band == Band::hiBoost)
            handle->setHandleCurv (curve);
    }

    recalculatePath();
}

void PassiveBandPartGraphNode::updateListenersImplementation (bool add)
{
    // Subscribes only when asked to and when this channel is the shown one; in every other case
    // everything is dropped, even with add true.
    const auto subscribe = add && currentSelectedChannel (*params) == channel;
    PassivePartGraphNode::updateListenersImplementation (subscribe);

    if (subscribe)
    {
        knobBinding.bind (*params, knobId, juce::QkParamsManager::sendInitialValue);

        // Only the high boost has a curve parameter to bind.
        if (curveId >= 0)
            curveBinding.bind (*params, curveId, juce::QkParamsManager::sendInitialValue);

        frequencyBinding.bind (*params, frequencyId, juce::QkParamsManager::sendInitialValue);
        params->addNonAutomatableParamListener (this, dragId, juce::QkParamsManager::noInitialValue);
    }
    else
    {
        knobBinding.unbind();
        curveBinding.unbind();
        frequencyBinding.unbind();
        params->removeNonAutomatableParamListener (this, dragId);
    }

    if (handle != nullptr)
        handle->updateListeners (subscribe);
}

// Each handle keeps a reference to handlePoint, so recalculateNodeHandle moves it without further
// calls.
void PassiveBandPartGraphNode::defineHandle()
{
    switch (band)
    {
        case Band::loBoost:
            handle = std::make_unique<PassiveLoBoostFilterHandle> (*params, bandId, channel, colour, handlePoint);
            break;
        case Band::loCut:
            handle = std::make_unique<PassiveLoCutFilterHandle> (*params, bandId, channel, colour, handlePoint);
            break;
        case Band::hiBoost:
            handle = std::make_unique<PassiveHiBoostFilterHandle> (*params, bandId, channel, colour, handlePoint);
            break;
        case Band::hiCut:
            handle = std::make_unique<PassiveHiCutFilterHandle> (*params, bandId, channel, colour, handlePoint);
            break;
    }
}
