#pragma once

#include "ChartTextBox.h"
#include "controls/AuditionDelay.h"

#include <memory>

/** What every band of the curve chart has in common: a small drawn disc the user grabs, not a component.

    The channel curve node paints it, the chart panel hit-tests it and feeds it the pointer, and the band's
    part node owns it and reports the band's parameter values to it. The handle fades between seven display
    states as the pointer hovers and presses it, keeps the band's value box beside it, turns pointer
    positions into values that it publishes in the band's drag setting (the part node applies them), and
    auditions its band while it is held.

    Everything here runs on the message thread: parameter callbacks, the audition timer, mouse events,
    layout and painting. */
class ChartHandle : public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    ChartHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour);

    /** Leaves the settings' listener lists and ends what an unfinished drag began (its gestures and any
        audition), so an editor closed in the middle of a drag leaves the host and the filters as a release
        would, without publishing a last value. */
    ~ChartHandle() override;

    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    virtual void setChartGainRange (juce::Range<float> range);
    virtual void setChartFreqRange (juce::Range<float> range);
    virtual void updateListeners (bool /*add*/) {}
    virtual void performAnimation (double elapsedMs);
    virtual void onAnimationEnd();
    virtual void setHandleFreq (const float& hz) = 0;
    virtual void setHandleGain (const float& value) = 0;
    virtual void setHandleCurv (const float& value) = 0;
    virtual void recallPositionForAllParams (const float& freq, const float& gain, const float& curv) = 0;
    virtual void setDefaultSize (float width, float height) = 0;
    virtual void performDragging (const juce::Point<float>& position) = 0;
    virtual void updateHandlePosition() = 0;
    virtual void performDragStart() {}
    virtual void performDragEnd() {}
    virtual void doubleClicked (const juce::MouseEvent&) {}
    virtual void wheelMoved (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
    virtual void paintHandle2 (juce::Graphics& g);

    /** Ends a drag under way as a release would (the last value published and applied, gestures and
        audition closed) and hides the value box, dropping what a line of it was being typed. For the
        channel switch, before the handle's channel goes out of view and stops listening. */
    void leaveView();

    /** Works out the display state from the flags and, when it changed, aims the fade at its alphas. */
    void updateGraphAlphaColour();
    void setChartSize (int width, int height);

    /** Solos the band on the handle's channel (and the other one while the channels are linked), only while
        AUDITING OPTION is on. */
    void startFilterAudition (ParamData::AuditionFilterId band);

    /** Ends any audition on both channels, whatever AUDITING OPTION says. */
    void stopFilterAudition();

    bool isAuditionTimerRunning() const noexcept { return auditionDelay.isRunning(); }

    enum AlphaIndex
    {
        ringAlpha = 0,
        bodyAlpha,
        backingAlpha
    };

    static constexpr int auditionDelayMs = AuditionDelay::delayMs;
    static constexpr double fadeMs = 250.0;

    //==============================================================================
    juce::Rectangle<float> bounds;
    float valueBoxGap = 0.0f;
    ZVEqParamsManager& paramsManager;
    const ParamData::FilterHandleId handleId;
    const int channel;
    juce::Image handleImage;
    int dragParamId = -1;
    int freqParamId = -1;
    int gainParamId = -1;
    int curvParamId = -1;
    int slopeParamId = -1;
    float freq = -1.0f;
    float gain = -1.0f;
    float curv = -1.0f;
    juce::Range<float> chartGainRange{ -20.0f, 20.0f };
    juce::Range<float> chartFreqRange{ 10.0f, 50000.0f };
    double gainLimits[2] = { -20.0, 20.0 };
    double freqLimits[2] = { 10.0, 50000.0 };
    juce::NormalisableRange<double> curvRange{ 0.0, 1.0 };
    int chartWidth = 0;
    int chartHeight = 0;
    juce::Point<float> hitOffset;
    const juce::Colour bandColour;
    float alpha[3] = {};
    float alphaTarget[3] = {};
    float alphaRate[3] = {};
    juce::int64 lastWheelTime = 0;
    float scale = 1.0f;
    juce::Point<float> dragStartMouse;
    juce::Rectangle<float> dragStartBounds;
    int displayState = 0;
    bool dragged = false;
    bool engaged = false;
    bool hovered = false;
    bool shown = false;
    bool isDragging = false;
    bool skipNextDrag = false;
    std::unique_ptr<ChartTextBox> valueBox;

    /** The wait between a press and the audition of the band: a press held that long solos it. */
    AuditionDelay auditionDelay{ [this]
                                 { startFilterAudition (auditionBandFor (handleId)); } };

protected:
    /** The body image and size shared by both channels' handles of a band (and by both digital bands):
        taken from the image cache under the key, or rendered there at twice the size. A key below 0 leaves
        the handle without an image. */
    void applyDefaultSize (float width, float height, juce::int64 cacheKey);

    /** Centres the handle on p and puts the value box beside it: above p first or below p first, moved to
        the other side where the chart's edge leaves no room, and kept inside the chart's width. */
    void placeAround (juce::Point<float> p, bool boxAboveFirst);

    /** The pointer position turned into chart values, clamped to the band's limits. */
    float frequencyAt (float x) const;
    float gainAt (float y) const;

    /** The chart has no area to map a pointer onto yet (a drag before the first layout would divide by 0). */
    bool chartHasNoArea() const noexcept { return chartWidth <= 0 || chartHeight <= 0; }

    /** Opens the editor of the value-box line under the event, testing from the top; false when none. */
    bool openValueBoxLineAt (const juce::MouseEvent& e);

    /** Begins the gestures of a drag (the frequency, then the amount when the band has one) and remembers
        them so they are ended once, by the release or by the destructor. */
    void beginDragGestures();
    void endDragGestures();

    /** The band values the handle writes itself. */
    enum class BandParam
    {
        frequency,
        amount,
        curve,
        slope
    };

    /** The binding that writes one of the band's values, bound to the id its field names now: the builders
        set the ids after construction. Its writes carry no source, so the part node hears them. */
    ZVEq_ParamBinding& writerFor (BandParam param);

    /** Registers for SCALE FACTOR, MOUSE OVER EDITOR, MOUSE OVER FILTER and MOUSE DRAG FILTER, each
        reporting its value at once, or leaves their lists. */
    void subscribeToSettings (bool add);

    void startAuditionTimerIfEnabled();
    void stopAuditionTimer() { auditionDelay.stop(); }

    float currentValue (int id) const;
    float snapped (int id, float value) const;

    /** The body image's cache key: one for both digital bands, one per passive band; -1 for no band. */
    static juce::int64 bodyImageKeyFor (ParamData::FilterHandleId id);

private:
    static ParamData::AuditionFilterId auditionBandFor (ParamData::FilterHandleId id);

    bool dragGesturesOpen = false;

    // Writing only: the part node listens to the band's ids and reports their values to the handle, so the
    // handle registers for none of them.
    ZVEq_ParamBinding writers[4];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartHandle)
};

//==============================================================================
/** The digital high-pass and low-pass handles: 12 x 12 at scale 1, sitting on the 0 dB line at the cutoff.
    Dragging moves the cutoff along the chart's logarithmic axis, a double-click toggles the slope between
    OFF and the last slope in use (or opens a line of the value box), and a press held 200 ms auditions the
    filter. The builder gives the ids, the frequency limits, the anchor point and the value box. */
class DigitalFilterHandle : public ChartHandle
{
public:
    DigitalFilterHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour);

    void setDefaultSize (float width, float height) override;

    void updateListeners (bool add) override;
    void setHandleFreq (const float& hz) override;
    void setHandleGain (const float&) override {}
    void setHandleCurv (const float& slope) override;
    void recallPositionForAllParams (const float& hz, const float& gain, const float& slope) override;
    void performDragging (const juce::Point<float>& position) override;
    void updateHandlePosition() override;
    void performDragStart() override;
    void performDragEnd() override;
    void doubleClicked (const juce::MouseEvent& e) override;

    /** The part node's handle point; the handle only reads it. */
    const juce::Point<float>* anchor = nullptr;
    int lastSlopeChoice = 1;

private:
    void publish();
};

class HpfFilterHandle : public DigitalFilterHandle
{
public:
    using DigitalFilterHandle::DigitalFilterHandle;
};

class LpfFilterHandle : public DigitalFilterHandle
{
public:
    using DigitalFilterHandle::DigitalFilterHandle;
};

//==============================================================================
/** The passive bands' handles: 16 x 16 at scale 1, each band with its own body image. Dragging sideways
    moves the band's frequency selector, up and down its amount knob, through the band's conversion from
    the gain under the pointer; a double-click opens a line of the value box; a press held 200 ms auditions
    the band. Each band class builds its own value box. */
class TormelHandle : public ChartHandle
{
public:
    TormelHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour);

    void setDefaultSize (float width, float height) override;

    void updateListeners (bool add) override;
    void setHandleFreq (const float& hz) override;
    void setHandleGain (const float& knob) override;
    void setHandleCurv (const float&) override {}
    void recallPositionForAllParams (const float& hz, const float& knob, const float& curve) override;
    void performDragging (const juce::Point<float>& position) override;
    void updateHandlePosition() override;
    void performDragStart() override;
    void performDragEnd() override;
    void doubleClicked (const juce::MouseEvent& e) override;

    /** The part node's handle point; the handle only reads it. */
    const juce::Point<float>* anchor = nullptr;

    /** The last frequency the part node reported, followed during drags too. */
    float lastParamFreq = -1.0f;

protected:
    /** The band's knob value for a gain in dB under the pointer; not limited to the knob's range. */
    virtual float knobForGain (float gainDb) const = 0;

    void publish();

    bool boxAboveFirst = true;
};

class PassiveLoBoostFilterHandle : public TormelHandle
{
public:
    PassiveLoBoostFilterHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour, juce::Point<float>& anchorPoint);

protected:
    float knobForGain (float gainDb) const override;
};

class PassiveLoCutFilterHandle : public TormelHandle
{
public:
    PassiveLoCutFilterHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour, juce::Point<float>& anchorPoint);

protected:
    float knobForGain (float gainDb) const override;
};

/** Also turns the boost's curve with the mouse wheel. */
class PassiveHiBoostFilterHandle : public TormelHandle
{
public:
    PassiveHiBoostFilterHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour, juce::Point<float>& anchorPoint);

    void setHandleCurv (const float& curve) override;
    void wheelMoved (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

protected:
    float knobForGain (float gainDb) const override;
};

class PassiveHiCutFilterHandle : public TormelHandle
{
public:
    PassiveHiCutFilterHandle (ZVEqParamsManager& manager, ParamData::FilterHandleId id, int channel, juce::Colour colour, juce::Point<float>& anchorPoint);

protected:
    float knobForGain (float gainDb) const override;
};

/** The fitted conversions from a gain in dB under the pointer to a passive band's knob value. */
namespace HandleFits
{
float loBoostKnob (float gainDb);
float loCutKnob (float gainDb);
float hiBoostKnob (float gainDb, float curve);
float hiCutKnob (float gainDb);
} // namespace HandleFits
