/*
 * Draws one digital high-pass or low-pass band on the chart and keeps it in step with the model.
 * setGraphSize sets up a log-spaced grid with one point per pixel, and setChartFrequencyRange
 * rebuilds it. Parameter callbacks update the cutoff, slope and engage state, then redraw through
 * recalculatePath, which calls back into applyFilterToGraphData and recalculateNodeHandle. A drag
 * of the handle arrives as a non-automatable value; it is clamped and written to the frequency
 * parameter through the binding. Listeners are held only while the node's channel is the one
 * shown, and no curve exists until setGraphSize has run.
 */
#include "DigitalPartGraphNodes.h"

#include "ChartHandle.h"

#include <cmath>

using namespace ParamData;

// Every id is its channel-1 id plus the channel index, so channel index 1 reads the ids one above
// index 0's; updateListenersImplementation relies on the same layout to reach both channels.
DigitalPartGraphNode::DigitalPartGraphNode (ZVEqParamsManager& m, int ch, juce::Colour bandColour, FilterHandleId id, bool lowPass)
    : XZVE_GraphPartNode (bandColour, id), manager (m), channel (ch), isLowPass (lowPass), engageId (ENGAGE_CH1 + ch), frequencyId ((lowPass ? DSP_LPF_FREQUENCY_CH1 : DSP_HPF_FREQUENCY_CH1) + ch), slopeId ((lowPass ? DSP_LPF_SLOPE_CH1 : DSP_HPF_SLOPE_CH1) + ch), dragId ((lowPass ? HANDLE_X_DRAG_LPF_LEFT : HANDLE_X_DRAG_HPF_LEFT) + ch)
{
    // The curve is evaluated as if at 88200 Hz whatever the host's rate; rebuildGrid sets the same
    // rate again.
    graph.sampleRate = 88200.0;
    // Sets the first fade targets from the initial flags, before any parameter has been read.
    updateGraphAlphaColour();
}

HpfPartGraphNode::HpfPartGraphNode (ZVEqParamsManager& m, int ch, juce::Colour bandColour, FilterHandleId id)
    : DigitalPartGraphNode (m, ch, bandColour, id, false)
{
}

LpfPartGraphNode::LpfPartGraphNode (ZVEqParamsManager& m, int ch, juce::Colour bandColour, FilterHandleId id)
    : DigitalPartGraphNode (m, ch, bandColour, id, true)
{
}

DigitalPartGraphNode::~DigitalPartGraphNode()
{
    // Unregisters this node and its children; inside this destructor the virtual call resolves to
    // this class's updateListenersImplementation.
    updateListeners (false);
}

//==============================================================================
void DigitalPartGraphNode::rebuildGrid()
{
    // Point i gets fmin·10^(i·step), so it lies at pixel i of the same log scale
    // recalculateNodeHandle uses, and the last point stops one step short of fmax. Example:
    // 20..20000 Hz over 3 points gives step 1 and the grid 20, 200, 2000 Hz. Both range ends are
    // truncated to whole hertz.
    const auto fmin = (int) chartFreqRange.getStart();
    const auto fmax = (int) chartFreqRange.getEnd();
    const auto count = (int) curveValues.size();

    graph.minimumFrequency = fmin;
    graph.maximumFrequency = fmax;
    graph.count = count;
    // The record only points into the vectors, so it has to be refreshed after every resize.
    graph.magnitudes = curveValues.data();
    graph.frequencies = frequencyGrid.data();
    graph.sampleRate = 88200.0;

    // An empty grid leaves count at 0, which the curve functions skip.
    if (count == 0)
        return;

    const auto step = (std::log10 ((float) fmax) - std::log10 ((float) fmin)) / (float) count;

    for (int i = 0; i < count; ++i)
        frequencyGrid[(size_t) i] = (float) fmin * std::pow (10.0f, (float) i * step);
}

void DigitalPartGraphNode::setChartFrequencyRange (juce::Range<float> range, bool propagate)
{
    XZVE_GraphPartNode::setChartFrequencyRange (range, propagate);

    // Before setGraphSize there is no grid, so there is nothing to redraw.
    if (frequencyGrid.empty())
        return;

    rebuildGrid();
    recalculatePath();
}

void DigitalPartGraphNode::setGraphSize (int width, int height, bool propagate)
{
    XZVE_GraphPartNode::setGraphSize (width, height, propagate);

    // One curve value per pixel; a negative width gives an empty curve.
    curveValues.resize ((size_t) juce::jmax (0, width));
    frequencyGrid.resize (curveValues.size());
    rebuildGrid();
    // Reads every parameter again so the curve is redrawn at the new size.
    recallAllParams();
}

int DigitalPartGraphNode::choiceOf (float slopeValue) const
{
    // Low-pass slope values are rounded to a whole number before the choice lookup; high-pass
    // values are looked up as they are. Choice 0 is treated as the band switched off throughout
    // this class.
    return ZVEqParamsManager::getIdFromChoiceValue (slopeId, isLowPass ? (float) juce::roundToInt (slopeValue) : slopeValue);
}

bool DigitalPartGraphNode::isEngageOn() const
{
    return juce::roundToInt (manager.getParamValue (engageId)) != 0;
}

void DigitalPartGraphNode::recallAllParams()
{
    const auto engageOn = isEngageOn();
    const auto slope = manager.getParamValue (slopeId);
    const auto f = manager.getParamValue (frequencyId);

    cachedFrequency = f;
    slopeChoice = choiceOf (slope);

    // drawnSlope keeps the last non-zero choice, so a band switched off dims but keeps its last
    // shape.
    if (slopeChoice != 0)
        drawnSlope = slopeChoice;

    engaged = engageOn && slopeChoice != 0;
    cutoff = f;
    updateGraphAlphaColour();
    recalculatePath();

    // The handle gets the frequency, a gain of 0 and the raw slope value.
    changeHandle ([&] (ChartHandle& h)
                  { h.recallPositionForAllParams (f, 0.0f, slope); });
}

//==============================================================================
void DigitalPartGraphNode::applyFilterToGraphData()
{
    // The curve functions multiply in place, so the magnitudes start at unity to give this
    // filter's response alone.
    std::fill (curveValues.begin(), curveValues.end(), 1.0f);

    if (isLowPass)
    {
        LPFDataCPP settings{ cutoff, q };
        // Slope choice 2 applies the biquad twice (one extra stage); any other choice applies it
        // once.
        applyLpfToGraphDataCPP (&graph, &settings, drawnSlope == 2 ? 1 : 0);
    }
    else
    {
        HPFDataCPP settings{ cutoff, q };
        applyHpfToGraphDataCPP (&graph, &settings, drawnSlope == 2 ? 1 : 0);
    }

    // Linear gain to chart dB; zero or negative gains become the chart's floor.
    for (auto& v : curveValues)
        v = gainToChartDb (v);
}

void DigitalPartGraphNode::recalculateNodeHandle()
{
    const auto fmin = chartFreqRange.getStart();
    const auto fmax = chartFreqRange.getEnd();
    const auto gmin = chartGainRange.getStart();
    const auto gmax = chartGainRange.getEnd();

    // Log-scale position of the cutoff, rounded to a whole pixel. With width 600 over 20..20000
    // Hz, 632 Hz gives 600·1.5/3 ≈ 300.
    const auto x = (float) juce::roundToInt ((float) graphWidth * std::log10 (cachedFrequency / fmin) / std::log10 (fmax / fmin));

    // Before the chart has a gain range there is no 0 dB line to sit on.
    const auto y = hasChartTransform() ? (float) graphHeight * gmax / (gmax - gmin) : 0.0f;
    // y is where 0 dB falls under the chart transform. With a gain range of −30..+10 dB and height
    // 400 it is 400·10/40 = 100.
    handlePoint = { x, y };
}

//==============================================================================
void DigitalPartGraphNode::paramValueChanged (int id, float value)
{
    // Only the node of the channel currently shown reacts; the others keep their last drawn state.
    if (selectedChannel != channel)
        return;

    if (id == engageId)
    {
        // Engage also requires the slope parameter to be at least 6; the result is pushed to the
        // handle as well.
        engaged = juce::roundToInt (value) != 0 && manager.getParamValue (slopeId) >= 6.0f;
        updateGraphAlphaColour();

        changeHandle ([this] (ChartHandle& h)
                      {
                          h.engaged = engaged;
                          h.updateGraphAlphaColour(); });
        return;
    }

    if (id == frequencyId)
    {
        // A value equal to the one already applied is skipped, so the path is not rebuilt for
        // nothing.
        if (value == cachedFrequency)
            return;

        cachedFrequency = value;
        cutoff = value;
        recalculatePath();

        if (handle != nullptr)
            handle->setHandleFreq (value);

        return;
    }

    if (id == slopeId)
    {
        // The slope arrives as a raw value and is compared as a choice, so values that map to the
        // same choice change nothing.
        const auto choice = choiceOf (value);

        if (choice == slopeChoice)
            return;

        slopeChoice = choice;
        const auto nowEngaged = isEngageOn() && choice != 0;

        // The fade restarts only when the engaged state actually flips.
        if (nowEngaged != engaged)
        {
            engaged = nowEngaged;
            updateGraphAlphaColour();
        }

        // Switching to OFF keeps the drawn shape; only a different non-zero choice redraws.
        if (choice != 0 && choice != drawnSlope)
        {
            drawnSlope = choice;
            recalculatePath();
        }

        changeHandle ([value] (ChartHandle& h)
                      { h.setHandleCurv (value); });
    }
}

void DigitalPartGraphNode::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (id == dragId)
    {
        // The dragged cutoff arrives as a var; anything not finite is ignored.
        const auto draggedHz = (float) (double) value;

        if (!std::isfinite (draggedHz))
            return;

        const auto range = ZVEqParamsManager::getRangeForId (frequencyId);
        // Clamped to the frequency parameter's range; jmax keeps the upper limit no lower than the
        // lower one. With a range of 20..20000, a drag to 25000 Hz gives 20000.
        const auto f = juce::jlimit ((float) range.start, (float) juce::jmax (range.start, range.end), draggedHz);

        if (f == cachedFrequency)
            return;

        cachedFrequency = f;
        cutoff = f;
        // Written to the frequency parameter through the binding. The node has already applied the
        // value, so it does not wait for a change report.
        frequencyBinding.setValue (f);

        if (handle != nullptr)
            handle->setHandleFreq (f);

        recalculatePath();
        return;
    }

    // The base handles scale, editor hover, band hover and drag settings; only the selected
    // channel is left to this node.
    if (applyDisplaySetting (id, value))
        return;

    if (id == SELECTED_CHANNEL)
        selectedChannel = manager.shownChannel (value);
}

void DigitalPartGraphNode::updateListenersImplementation (bool add)
{
    // Registers only when this node's channel is the one shown. An add for any other channel falls
    // through and unregisters instead.
    if (add && currentSelectedChannel (manager) == channel)
    {
        // Each of these registrations reports the current value at once, so the node is in step
        // straight away. The drag id does not, so registering never moves the cutoff.
        manager.addParamListener (this, engageId, juce::QkParamsManager::sendInitialValue);
        frequencyBinding.bind (manager, frequencyId, juce::QkParamsManager::sendInitialValue);
        manager.addParamListener (this, slopeId, juce::QkParamsManager::sendInitialValue);

        manager.addNonAutomatableParamListener (this, dragId, juce::QkParamsManager::noInitialValue);

        for (auto id : settingsIds)
            manager.addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);

        if (handle != nullptr)
            handle->updateListeners (true);

        return;
    }

    // Removal covers the engage, slope and drag ids of both channels, since id − channel + c runs
    // over the channel-1 and channel-2 ids.
    frequencyBinding.unbind();

    for (int c = 0; c < 2; ++c)
    {
        for (auto id : { engageId, slopeId })
            manager.removeParamListener (this, id - channel + c);

        manager.removeNonAutomatableParamListener (this, dragId - channel + c);
    }

    for (auto id : settingsIds)
        manager.removeNonAutomatableParamListener (this, id);

    if (handle != nullptr)
        handle->updateListeners (false);
}

//==============================================================================
void DigitalPartGraphNode::defineHandle()
{
    // Builds the handle that matches the band kind and wires it to this node's anchor point and
    // ids.
    std::unique_ptr<DigitalFilterHandle> h;

    if (isLowPass)
        h = std::make_unique<LpfFilterHandle> (manager, bandId, channel, colour);
    else
        h = std::make_unique<HpfFilterHandle> (manager, bandId, channel, colour);

    h->anchor = &handlePoint;
    // A fresh handle starts on slope choice 1.
    h->lastSlopeChoice = 1;
    h->dragParamId = dragId;
    h->freqParamId = frequencyId;
    h->slopeParamId = slopeId;

    // The handle's frequency limits match the clamp applied to dragged values in
    // nonAutomatableParamValueChanged.
    const auto range = ZVEqParamsManager::getRangeForId (frequencyId);
    h->freqLimits[0] = range.start;
    h->freqLimits[1] = juce::jmax (range.start, range.end);

    // The value box is created for this channel and owned by the handle.
    if (isLowPass)
        h->valueBox = std::make_unique<LpfChartTextBox> (manager, channel);
    else
        h->valueBox = std::make_unique<HpfChartTextBox> (manager, channel);

    handle = std::move (h);
}
