/*
 * Extends the base slider into a channel-panel knob with a stacked name label, quantised dragging
 * and, for HI BOOST CURVE, two clickable curve icons. defineSliderParam reads QUANTIZE KNOBS, sets
 * the words and registers once for changes. Each change lands in setQuantizedRange, which rebuilds
 * the range that snapDraggedValue snaps against. resized() places the label, value box and icons
 * as siblings in the parent, scaled by the knob width over 117 design units. lookAndFeelChanged
 * enables the rotation slots only under ZVEq_LAF.
 */
#include "ZVEq_Encoder.h"

#include "GuiTheme.h"
#include "ZVEq_LAF.h"

#include <cmath>

using namespace ParamData;

namespace
{
// Ties go to the even integer, so 2.5 rounds to 2 and 3.5 to 4.
int roundEven (double x) noexcept
{
    return ZVEqParamsManager::roundHalfEven (x);
}

// Every second stop of the HI CUT scale, in tenths of a knob unit, and its end.
constexpr int hiCutQuantisedStops[] = { 0, 7, 14, 22, 29, 37, 44, 51, 59, 66, 74, 79, 83, 87, 90, 94, 100 };

/** The largest quantised HI CUT stop (in tenths) not above x rounded; 100 from 100 up. */
int hiCutStopAtOrBelow (double x) noexcept
{
    const auto n = juce::roundToInt (x);

    if (n >= 100)
        return 100;

    int stop = hiCutQuantisedStops[0];

    // The table ascends and the loop does not break, so the last stop not above n wins. For x =
    // 50.3, n = 50 and the result is 44. A negative n keeps the first stop, 0.
    for (auto s : hiCutQuantisedStops)
        if (s <= n)
            stop = s;

    return stop;
}

bool isHiCut (int id) noexcept
{
    return id == HI_CUT_CH1 || id == HI_CUT_CH2;
}

bool isHiBoostCurve (int id) noexcept
{
    return id == HI_BOOST_CURVE_CH1 || id == HI_BOOST_CURVE_CH2;
}

struct CurveShape
{
    float a, b, y0, y1, y2, cornerRadius, lineWidth;
};

juce::Image drawBoostCurve (int width, int height, const CurveShape& c)
{
    // Clamped to 1 px so a zero-size icon still gets a valid image; the scale below still uses the
    // real width.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);

    // Curves are designed 60 units wide, so a 30 px icon gives s = 0.5.
    const auto s = (float) width / 60.0f;
    const auto cx = (float) width / 2.0f;

    juce::Path line;
    // A flat run from 8.5 units in to a units before the centre, a slope to b units before it,
    // then the apex at height y2, mirrored on the right. Smaller y values lie higher.
    line.startNewSubPath (8.5f * s, c.y0 * s);
    line.lineTo (cx - c.a * s, c.y0 * s);
    line.lineTo (cx - c.b * s, c.y1 * s);
    line.lineTo (cx, c.y2 * s);
    line.lineTo (cx + c.b * s, c.y1 * s);
    line.lineTo (cx + c.a * s, c.y0 * s);
    line.lineTo ((float) width - 8.5f * s, c.y0 * s);

    g.setColour (GuiTheme::logoColour);
    g.strokePath (line.createPathWithRoundedCorners (c.cornerRadius * s),
                  juce::PathStrokeType (c.lineWidth * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}
} // namespace

//==============================================================================
void ZVEqPictogram::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

void BoostCurveWide::preparePictogram()
{
    image = drawBoostCurve (getWidth(), getHeight(), { 16.0f, 6.33f, 22.5f, 15.635f, 13.5f, 3.5f, 3.0f });
}

void BoostCurveNarrow::preparePictogram()
{
    image = drawBoostCurve (getWidth(), getHeight(), { 11.5f, 4.1f, 28.0f, 9.0f, 4.5f, 6.0f, 3.5f });
}

void BoostCurveWide::mouseDown (const juce::MouseEvent&)
{
    encoder.setValueInOneGesture (encoder.getMaximum());
}

void BoostCurveNarrow::mouseDown (const juce::MouseEvent&)
{
    encoder.setValueInOneGesture (encoder.getMinimum());
}

//==============================================================================
ZVEq_Encoder::ZVEq_Encoder()
{
    nameLabel.setOwner (this);
    nameLabel.setTextColour (GuiTheme::labelColour);
}

ZVEq_Encoder::~ZVEq_Encoder()
{
    // Removes the listener only if defineSliderParam added it, so an unbound knob makes no call.
    if (manager != nullptr && registeredForQuantise)
        manager->removeNonAutomatableParamListener (this, QUANTIZE_KNOBS);

    setLookAndFeel (nullptr);
    narrowPictogram.reset();
    widePictogram.reset();
}

float ZVEq_Encoder::labelOffsetFor (int id) noexcept
{
    switch (id)
    {
        case LO_BOOST_CH1:
        case LO_BOOST_CH2:
            return 39.3f;
        case LO_CUT_CH1:
        case LO_CUT_CH2:
            return 33.0f;
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_CURVE_CH2:
            return 39.6f;
        case HI_BOOST_CH1:
        case HI_BOOST_CH2:
            return 39.9f;
        case HI_CUT_CH1:
        case HI_CUT_CH2:
        case GAIN_CH1:
        case GAIN_CH2:
            return 31.8f;
        default:
            return 33.0f;
    }
}

void ZVEq_Encoder::defineSliderParam (ZVEqParamsManager& m, const int& id)
{
    ZVEq_Slider::defineSliderParam (m, id);

    // Applies the stored setting now. The registration below, with sendInitialValue, reports it
    // once more.
    setQuantizedRange ((bool) m.getNonAutomatableParamValue (QUANTIZE_KNOBS));

    juce::StringArray lines;

    // Only automatable ids have a name here; any other id leaves the label with no words, and
    // resized() still gives it one line of height.
    if (juce::isPositiveAndBelow (id, numAutomatableParams))
    {
        // A name like "X Y (CH2)" splits on spaces into the lines X and Y; empty tokens and
        // channel tags are dropped.
        for (auto& word : juce::StringArray::fromTokens (paramName[id], " ", {}))
            if (word.isNotEmpty() && !word.equalsIgnoreCase ("(CH1)") && !word.equalsIgnoreCase ("(CH2)"))
                lines.add (word);
    }

    nameLabel.setWords (lines);

    // Guarded so that a second call does not register the listener twice.
    if (!registeredForQuantise)
    {
        registeredForQuantise = true;
        m.addNonAutomatableParamListener (this, QUANTIZE_KNOBS, juce::QkParamsManager::sendInitialValue);
    }
}

void ZVEq_Encoder::addSliderToParent (juce::Component* parent, const bool& visible)
{
    ZVEq_Slider::addSliderToParent (parent, visible);

    if (parent == nullptr)
        return;

    // An invisible knob leaves its label hidden, because addChildComponent does not change
    // visibility.
    if (visible)
        nameLabel.setVisible (true);

    parent->addChildComponent (nameLabel);
    nameLabel.addMouseListener (parent, true);

    // Icons built before the knob had a parent are added here. buildPictograms adds them itself
    // when a parent already exists.
    if (pictogramsBuilt)
        addPictogramsTo (*parent);
}

void ZVEq_Encoder::addPictogramsTo (juce::Component& parent)
{
    for (auto* icon : { narrowPictogram.get(), widePictogram.get() })
    {
        if (icon == nullptr)
            continue;

        // Icons follow the knob's visibility as it stands when they are added.
        if (isVisible())
            icon->setVisible (true);

        parent.addChildComponent (icon);
        // A click on an icon sets the knob and is, like the name label, also a press on the panel.
        icon->addMouseListener (&parent, true);
    }
}

void ZVEq_Encoder::buildPictograms()
{
    // Only HI BOOST CURVE gets icons; every other id leaves pictogramsBuilt false, so resized()
    // skips them.
    if (!isHiBoostCurve (paramId))
        return;

    narrowPictogram = std::make_unique<BoostCurveNarrow> (*this);
    widePictogram = std::make_unique<BoostCurveWide> (*this);
    pictogramsBuilt = true;

    if (auto* parent = getParentComponent())
    {
        addPictogramsTo (*parent);
        resized();
    }
}

//==============================================================================
void ZVEq_Encoder::lookAndFeelChanged()
{
    // Any other look-and-feel gives nullptr, which clears registered, so getRotationSlots returns
    // nullptr.
    lookAndFeel = dynamic_cast<ZVEq_LAF*> (&getLookAndFeel());

    if (lookAndFeel != nullptr)
    {
        valueBox.setLookAndFeel (lookAndFeel);
        registered = true;

        // A slot is taken only while knobIndex is negative, so a later look-and-feel change keeps
        // the knob's first index.
        if (knobIndex < 0)
            knobIndex = lookAndFeel->addSliderId();
    }
    else
    {
        registered = false;
    }
}

void ZVEq_Encoder::resized()
{
    ZVEq_Slider::resized();

    const auto width = getWidth();
    const auto height = getHeight();
    // At 117 px wide, s = 1: lines are round(9.9) = 10 px and the label is round(47.4) = 47 px
    // wide.
    const auto s = (double) width / 117.0;

    if (registered && lookAndFeel != nullptr)
        lookAndFeel->sliderSizeUpdated (width);

    const auto lineHeight = roundEven (9.900001 * s);
    const auto labelHeight = lineHeight * juce::jmax (1, nameLabel.getWords().size());
    const auto labelWidth = roundEven (47.4 * s);
    nameLabel.setFont (GuiTheme::calibriFontBold.withHeight ((float) (12.096001 * s)));
    // Centred against a square of the knob's width, then moved down 2.5 units. With width 117 and
    // two words, labelHeight = 20 and y = getY() + 48.5 + 2, which truncates to getY() + 50.
    nameLabel.setBounds (getX() - roundEven (labelOffsetFor (paramId) * s),
                         (int) (getY() + (width - labelHeight) / 2.0 + roundEven (2.5 * s)),
                         labelWidth,
                         labelHeight);

    // Half the knob wide and centred. It starts 15 units above the bottom and is 20 tall, so it
    // overhangs the knob by 5 units.
    const auto boxWidth = roundEven (width / 2.0);
    valueBox.setBounds (getX() + roundEven ((width - boxWidth) / 2.0), getY() + height - roundEven (15.0 * s), boxWidth, roundEven (20.0 * s));

    if (pictogramsBuilt)
    {
        // Both icons sit at 87.5 % of the knob height: the narrow one 5 units left of the knob,
        // the wide one 91 units right of its left edge.
        const auto iconWidth = roundEven (30.0 * s);
        const auto iconHeight = roundEven (17.0 * s);
        const auto iconY = roundEven (getY() + 0.875 * height);

        if (narrowPictogram != nullptr)
            narrowPictogram->setBounds (roundEven (getX() - 5.0 * s), iconY, iconWidth, iconHeight);

        if (widePictogram != nullptr)
            widePictogram->setBounds (roundEven (getX() + 91.0 * s), iconY, iconWidth, iconHeight);
    }
}

void ZVEq_Encoder::nonAutomatableParamValueChanged (int id, juce::var value)
{
    // QUANTIZE_KNOBS is handled here; every other id goes to the base slider.
    if (id == QUANTIZE_KNOBS)
        setQuantizedRange ((bool) value);
    else
        ZVEq_Slider::nonAutomatableParamValueChanged (id, value);
}

//==============================================================================
void ZVEq_Encoder::setQuantizedRange (bool quantise)
{
    const auto& r = paramRange;

    if (isHiCut (paramId))
    {
        if (!quantise)
        {
            // Without quantising, HI CUT snaps like the parameter's own range.
            quantisationRange = r;
            return;
        }

        // A fixed 0 .. 10 range in which all three mappings land on a stop. A value of 5.03 gives
        // 50.3, then stop 44, then 4.4; a proportion of 0.5 gives 4.4 as well.
        quantisationRange = juce::NormalisableRange<double> (
            0.0,
            10.0,
            [] (double, double, double proportion)
            { return hiCutStopAtOrBelow (proportion * 100.0) / 10.0; },
            [] (double, double, double value)
            { return hiCutStopAtOrBelow (value * 10.0) / 100.0; },
            [] (double, double, double value)
            { return hiCutStopAtOrBelow (value * 10.0) / 10.0; });
        return;
    }

    // 16 equal steps give 17 positions: a 0 .. 10 range snaps every 0.625.
    quantisationRange = juce::NormalisableRange<double> (r.start, r.end, quantise ? (r.end - r.start) * 0.0625 : r.interval);
}

double ZVEq_Encoder::snapDraggedValue (double v)
{
    // The range's own snapping is the quantisation: the HI CUT stops, or its interval, held to its ends.
    const auto& q = quantisationRange;
    v = q.snapToLegalValue (v);

    // An empty or inverted range collapses to its start.
    if (v <= q.start || q.end <= q.start)
        return q.start;

    return juce::jmin (v, q.end);
}
