#include "ChartHandle.h"

#include <cmath>

using namespace ParamData;

//==============================================================================
// The fits turn the gain under the pointer into the knob value whose curve peaks (or dips) at that gain.
// Powers are formed in single precision and the terms with the double coefficients, which is the precision
// the fits were made at; results are not limited to the knob's range (the part node limits what it
// applies, and the release snaps).
namespace
{
struct Powers
{
    explicit Powers (float g) noexcept
        : p1 (g), p2 (g * g), p3 (p2 * g), p4 (p2 * p2), p5 (p4 * g) {}

    float p1, p2, p3, p4, p5;
};

float quinticTimesTenth (const Powers& x, const double (&c)[6]) noexcept
{
    const double sum = c[0] * (double) x.p5 + c[1] * (double) x.p4 + c[2] * (double) x.p3
                       + c[3] * (double) x.p2 + c[4] * (double) x.p1 + c[5];
    return (float) (sum * 0.1);
}
} // namespace

float HandleFits::loBoostKnob (float g)
{
    static constexpr double gentle[6] = { 0.000270344, -0.00231583, 0.018768, 0.197506, 2.77105, -0.0659709 };
    static constexpr double steep[6] = { 0.0174244, -1.08019, 26.7611, -330.733, 2041.49, -4967.06 };

    return quinticTimesTenth (Powers (g), g <= 10.495f ? gentle : steep);
}

float HandleFits::loCutKnob (float g)
{
    static constexpr double shallow[6] = { -5.22798e-05, 0.00198664, -0.00760372, 0.276758, 3.39323, 0.153589 };
    static constexpr double deep[6] = { -0.00192271, 0.138451, -3.94324, 55.5949, -385.29, 1121.87 };

    // In the cut depth h = -g; its even powers equal those of g exactly.
    const Powers h (-g);

    return quinticTimesTenth (h, g >= -10.822f ? shallow : deep);
}

float HandleFits::hiBoostKnob (float g, float curve)
{
    // The boost's series leg r solves r^2 + t r + t (Rc + 100) = 0, with Rc the curve resistor the knob
    // mapping gives; the knob whose boost resistance is r follows from it. The frequency plays no part.
    const auto curveResistance = (167.0f * curve / 10.0f) * 78.0f + 1.0f;
    const auto q = std::pow (10.0f, (g - 41.958f) / 20.0f);
    const auto t = (float) (175.0 / (double) q - 1925.0 - 20002.0);
    const auto d = (t - 4.0f * (curveResistance + 100.0f)) * t;

    if (!(d >= 0.0f))
        return 0.0f;

    const auto x = (-0.5f * (t - std::sqrt (d)) - 1.0f) / 78.0f;

    if (x < 0.0f)
        return 0.0f;

    return std::min (x, 255.0f) * 10.0f / 255.0f;
}

float HandleFits::hiCutKnob (float g)
{
    if (g <= -0.1f)
        return 10.7845f * std::log10 ((float) (0.486281 * (2.24253 - (double) g)));

    return (float) (-6.38 * (double) g);
}

//==============================================================================
DigitalFilterHandle::DigitalFilterHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour)
    : ChartHandle (manager, id, ch, colour)
{
    updateGraphAlphaColour();
    DigitalFilterHandle::setDefaultSize (12.0f, 12.0f);
}

void DigitalFilterHandle::setDefaultSize (float width, float height)
{
    applyDefaultSize (width, height, bodyImageKeyFor (handleId));
}

void DigitalFilterHandle::updateListeners (bool add)
{
    subscribeToSettings (add);
}

void DigitalFilterHandle::setHandleFreq (const float& hz)
{
    // While held, the handle follows the pointer, not the part node's reports.
    if (hz != freq && !isDragging)
    {
        freq = hz;
        updateHandlePosition();
    }
}

void DigitalFilterHandle::setHandleCurv (const float& slope)
{
    const auto choice = ZVEqParamsManager::getIdFromChoiceValue (slopeParamId, slope);
    const auto engageId = channel == 0 ? ENGAGE_CH1 : ENGAGE_CH2;

    engaged = choice != 0 && juce::roundToInt (currentValue (engageId)) != 0;
    updateGraphAlphaColour();

    if (choice != 0)
        lastSlopeChoice = choice;
}

void DigitalFilterHandle::recallPositionForAllParams (const float& hz, const float&, const float& slope)
{
    freq = hz;
    setHandleCurv (slope);
    updateHandlePosition();
}

void DigitalFilterHandle::updateHandlePosition()
{
    if (anchor != nullptr)
        placeAround (*anchor, true);
}

void DigitalFilterHandle::publish()
{
    paramsManager.setNonAutomatableParamValue (this, dragParamId, juce::var ((double) freq));
}

void DigitalFilterHandle::performDragStart()
{
    beginDragGestures();
    freq = currentValue (freqParamId);
    publish();
    updateHandlePosition();
    startAuditionTimerIfEnabled();
}

void DigitalFilterHandle::performDragging (const juce::Point<float>& position)
{
    if (chartHasNoArea())
        return;

    freq = frequencyAt (position.x);
    publish();
    updateHandlePosition();
}

void DigitalFilterHandle::performDragEnd()
{
    freq = snapped (freqParamId, freq);
    publish();
    endDragGestures();
    updateHandlePosition();
    stopAuditionTimer();
    stopFilterAudition();
}

void DigitalFilterHandle::doubleClicked (const juce::MouseEvent& e)
{
    // JUCE sends the double-click after the second release, which has stopped the audition timer already;
    // stopping it here too keeps a double-click from ever starting a hearing of its own.
    stopAuditionTimer();

    if (openValueBoxLineAt (e))
        return;

    const auto choice = ZVEqParamsManager::getIdFromChoiceValue (slopeParamId, currentValue (slopeParamId));
    const auto newChoice = choice == 0 ? lastSlopeChoice : 0;

    writerFor (BandParam::slope).setValueInGesture (ZVEqParamsManager::getValueFromChoiceId (slopeParamId, newChoice));
}

//==============================================================================
TormelHandle::TormelHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour)
    : ChartHandle (manager, id, ch, colour)
{
    updateGraphAlphaColour();
    TormelHandle::setDefaultSize (16.0f, 16.0f);
}

void TormelHandle::setDefaultSize (float width, float height)
{
    applyDefaultSize (width, height, bodyImageKeyFor (handleId));
}

void TormelHandle::updateListeners (bool add)
{
    subscribeToSettings (add);
}

void TormelHandle::setHandleFreq (const float& hz)
{
    if (hz == lastParamFreq)
        return;

    lastParamFreq = hz;

    if (!isDragging)
    {
        freq = hz;
        updateHandlePosition();
    }
}

void TormelHandle::setHandleGain (const float& knob)
{
    if (knob != gain && !isDragging)
    {
        gain = knob;
        updateHandlePosition();
    }
}

void TormelHandle::recallPositionForAllParams (const float& hz, const float& knob, const float& curve)
{
    freq = hz;
    lastParamFreq = hz;
    gain = knob;

    if (curvParamId >= 0)
        curv = curve;

    updateHandlePosition();
}

void TormelHandle::updateHandlePosition()
{
    if (anchor != nullptr)
        placeAround (*anchor, boxAboveFirst);
}

void TormelHandle::publish()
{
    juce::Array<juce::var> values{ (double) freq, (double) gain };

    if (curvParamId >= 0)
        values.add ((double) curv);

    paramsManager.setNonAutomatableParamValue (this, dragParamId, values);
}

void TormelHandle::performDragStart()
{
    beginDragGestures();
    freq = currentValue (freqParamId);
    gain = currentValue (gainParamId);

    if (curvParamId >= 0)
        curv = currentValue (curvParamId);

    publish();
    updateHandlePosition();
    startAuditionTimerIfEnabled();
}

void TormelHandle::performDragging (const juce::Point<float>& position)
{
    if (chartHasNoArea())
        return;

    freq = frequencyAt (position.x);
    gain = knobForGain (gainAt (position.y));
    publish();
    updateHandlePosition();
}

void TormelHandle::performDragEnd()
{
    freq = snapped (freqParamId, freq);
    gain = snapped (gainParamId, gain);

    if (curvParamId >= 0)
        curv = snapped (curvParamId, curv);

    publish();
    endDragGestures();
    updateHandlePosition();
    stopAuditionTimer();
    stopFilterAudition();
}

void TormelHandle::doubleClicked (const juce::MouseEvent& e)
{
    // The double-click comes after the second release: a second press held long enough was heard until
    // that release, as any press is.
    openValueBoxLineAt (e);
}

//==============================================================================
namespace
{
/** The band ids of one channel, and the band's frequency limits from its parameter's range. */
void setBandIds (TormelHandle& handle, int dragChannel1Id, int freqChannel1Id, int gainChannel1Id)
{
    handle.dragParamId = dragChannel1Id + handle.channel;
    handle.freqParamId = freqChannel1Id + handle.channel;
    handle.gainParamId = gainChannel1Id + handle.channel;

    const auto range = ZVEqParamsManager::getRangeForId (handle.freqParamId);
    handle.freqLimits[0] = range.start;
    handle.freqLimits[1] = std::max (range.start, range.end);
}
} // namespace

PassiveLoBoostFilterHandle::PassiveLoBoostFilterHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour, juce::Point<float>& anchorPoint)
    : TormelHandle (manager, id, ch, colour)
{
    anchor = &anchorPoint;
    valueBox = std::make_unique<PassiveLobChartTextBox> (manager, ch);
    hitOffset = { 0.0f, 5.0f };
    setBandIds (*this, HANDLE_XY_DRAG_LO_BOOST_LEFT, LO_HZ_CH1, LO_BOOST_CH1);
}

float PassiveLoBoostFilterHandle::knobForGain (float gainDb) const
{
    return HandleFits::loBoostKnob (gainDb);
}

PassiveLoCutFilterHandle::PassiveLoCutFilterHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour, juce::Point<float>& anchorPoint)
    : TormelHandle (manager, id, ch, colour)
{
    anchor = &anchorPoint;
    valueBox = std::make_unique<PassiveLocChartTextBox> (manager, ch);
    hitOffset = { 0.0f, -5.0f };
    boxAboveFirst = false;
    setBandIds (*this, HANDLE_XY_DRAG_LO_CUT_LEFT, LO_HZ_CH1, LO_CUT_CH1);
}

float PassiveLoCutFilterHandle::knobForGain (float gainDb) const
{
    return HandleFits::loCutKnob (gainDb);
}

PassiveHiBoostFilterHandle::PassiveHiBoostFilterHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour, juce::Point<float>& anchorPoint)
    : TormelHandle (manager, id, ch, colour)
{
    anchor = &anchorPoint;
    valueBox = std::make_unique<PassiveHibChartTextBox> (manager, ch);
    setBandIds (*this, HANDLE_XYQ_DRAG_HI_BOOST_LEFT, HI_BOOST_KHZ_CH1, HI_BOOST_CH1);
    curvParamId = HI_BOOST_CURVE_CH1 + ch;
    curvRange = ZVEqParamsManager::getRangeForId (curvParamId);
}

float PassiveHiBoostFilterHandle::knobForGain (float gainDb) const
{
    return HandleFits::hiBoostKnob (gainDb, curv);
}

void PassiveHiBoostFilterHandle::setHandleCurv (const float& curve)
{
    // Also while held: a wheel step during a drag changes the curve the next drag step uses.
    if (curve != curv)
    {
        curv = curve;
        updateHandlePosition();
    }
}

void PassiveHiBoostFilterHandle::wheelMoved (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Some hosts deliver one wheel event twice.
    const auto time = e.eventTime.toMilliseconds();

    if (time == lastWheelTime)
        return;

    lastWheelTime = time;

    const auto current = currentValue (curvParamId);
    auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        delta = -delta;

    if (delta == 0.0f)
        return;

    const auto position = juce::jlimit (0.0f, 1.0f, (float) curvRange.convertTo0to1 ((double) current));
    const auto newPosition = juce::jlimit (0.0f, 1.0f, position + delta * 0.15f);

    // However small the wheel's delta, a notch moves the curve by at least one step.
    const auto step = std::max ((double) std::abs ((float) curvRange.convertFrom0to1 ((double) newPosition) - current), curvRange.interval);
    const auto target = delta > 0.0f ? (double) current + step : (double) current - step;

    writerFor (BandParam::curve).setValueInGesture ((float) curvRange.snapToLegalValue (target));
}

PassiveHiCutFilterHandle::PassiveHiCutFilterHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour, juce::Point<float>& anchorPoint)
    : TormelHandle (manager, id, ch, colour)
{
    anchor = &anchorPoint;
    valueBox = std::make_unique<PassiveHicChartTextBox> (manager, ch);
    boxAboveFirst = false;
    setBandIds (*this, HANDLE_XY_DRAG_HI_CUT_LEFT, HI_CUT_KHZ_CH1, HI_CUT_CH1);
}

float PassiveHiCutFilterHandle::knobForGain (float gainDb) const
{
    return HandleFits::hiCutKnob (gainDb);
}
