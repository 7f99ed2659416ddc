#pragma once

#include "GraphNode.h"
#include "controls/ZVEq_ParamBinding.h"

/** What the four passive band part nodes share: the band's own curve in a network of its own where only the
    band's components follow its parameters, its handle on that curve at the band's frequency, and the
    values its handle publishes while dragged turned into the band's automatable parameters.
    Message thread only. */
class PassiveBandPartGraphNode : public PassivePartGraphNode
{
public:
    enum class Band
    {
        loBoost,
        loCut,
        hiBoost,
        hiCut
    };

    ~PassiveBandPartGraphNode() override;

    void recallAllParams() override;
    void updateListenersImplementation (bool add) override;
    void recalculateNodeHandle() override;
    void defineHandle() override;

    using PassivePartGraphNode::paramGestureChanged;
    using PassivePartGraphNode::paramValueChanged;
    void paramValueChanged (int id, float value) override;
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    const Band band;
    const int knobId;      // LO BOOST, LO CUT, HI BOOST or HI CUT of the channel
    const int curveId;     // HI BOOST CURVE of the channel; -1 for the other bands
    const int frequencyId; // LO Hz, HI BOOST KHz or HI CUT KHz of the channel
    const int dragId;      // the channel's HANDLE ... DRAG

    /** The knob and frequency last applied; -1 until the first report. */
    float knob = -1.0f;
    float curve = -1.0f;
    float frequency = -1.0f;

protected:
    PassiveBandPartGraphNode (ZVEqParamsManager& params, int channel, juce::Colour colour, ParamData::FilterHandleId bandId, Band band);

private:
    void applyKnob (float v);
    void applyCurve (float v);
    void applyFrequency (float hz);

    /** The band's frequency as the model holds it: where the handle sits. */
    float modelFrequency() const noexcept;

    bool isOwnDragId (int id) const noexcept;

    // Bound while the node follows its channel: they register the node and write what its handle's drag
    // publishes, which the node has applied already and so is not told about.
    ZVEq_ParamBinding knobBinding{ *this };
    ZVEq_ParamBinding curveBinding{ *this };
    ZVEq_ParamBinding frequencyBinding{ *this };
};

class LoBoostPartGraphNode : public PassiveBandPartGraphNode
{
public:
    LoBoostPartGraphNode (ZVEqParamsManager& params, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
};

class LoCutPartGraphNode : public PassiveBandPartGraphNode
{
public:
    LoCutPartGraphNode (ZVEqParamsManager& params, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
};

class HiBoostPartGraphNode : public PassiveBandPartGraphNode
{
public:
    HiBoostPartGraphNode (ZVEqParamsManager& params, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
};

class HiCutPartGraphNode : public PassiveBandPartGraphNode
{
public:
    HiCutPartGraphNode (ZVEqParamsManager& params, int channel, juce::Colour colour, ParamData::FilterHandleId bandId);
};
