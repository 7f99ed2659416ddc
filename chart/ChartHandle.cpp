/*
 * Implements what every chart handle shares: display-state fades, layout against the chart, the
 * cached body image, the mapping from pointer to values, drag gestures and band audition. Settings
 * callbacks set the scale and the shown, hovered and dragged flags. updateGraphAlphaColour folds
 * those flags into one of seven states and aims three alphas at that state's row, which
 * performAnimation steps linearly and onAnimationEnd snaps. Changes of size or range reposition
 * the handle through the subclass's updateHandlePosition, but only once both ranges are non-empty
 * and the chart has area. Gestures are opened once through lazily bound writers, and audition is
 * driven through the FILTER AUDITION settings.
 */
#include "ChartHandle.h"

#include "controls/GuiTheme.h"

#include <cmath>

using namespace ParamData;

namespace
{
// Display state -> (ring, body, backing) alphas once the fade has ended.
constexpr float stateAlphas[7][3] = {
    { 0.0f, 0.0f, 0.0f }, // not shown
    { 0.0f, 0.8f, 1.0f }, // engaged, idle
    { 1.0f, 1.0f, 1.0f }, // engaged, dragged
    { 0.0f, 1.0f, 1.0f }, // engaged, hovered
    { 0.0f, 0.5f, 1.0f }, // not engaged, idle
    { 0.8f, 0.8f, 1.0f }, // not engaged, dragged
    { 0.0f, 0.8f, 1.0f }, // not engaged, hovered
};

// All four digital handles share this one image key; bodyImageKeyFor gives the passive bands 28 to
// 31.
constexpr juce::int64 digitalBodyImageKey = 27;

bool isDigitalBand (FilterHandleId id) noexcept
{
    // The ids are tested as bit flags, as the MOUSE OVER FILTER and MOUSE DRAG FILTER masks are,
    // so any one of the four digital ids gives true.
    return (id & (HPF_LEFT | LPF_LEFT | HPF_RIGHT | LPF_RIGHT)) != 0;
}

bool isHiBoostBand (FilterHandleId id) noexcept
{
    return id == HI_BOOST_LEFT || id == HI_BOOST_RIGHT;
}

/** Below the low limit gives the low limit, anything else at most the high limit. */
double clampToLimits (double value, const double (&limits)[2]) noexcept
{
    // With limits {10, 50000}: 5 gives 10, 60000 gives 50000, and 440 stays 440.
    return value < limits[0] ? limits[0] : std::min (value, limits[1]);
}
} // namespace

//==============================================================================
ChartHandle::ChartHandle (ZVEqParamsManager& manager, FilterHandleId id, int ch, juce::Colour colour)
    : paramsManager (manager), handleId (id), channel (ch), bandColour (colour)
{
}

ChartHandle::~ChartHandle()
{
    // Leaving the lists first stops settings callbacks from reaching a handle that is being
    // destroyed.
    subscribeToSettings (false);
    // The timer is stopped before any audition is ended, so a pending fire cannot start an
    // audition after stopFilterAudition has run.
    auditionDelay.stop();

    if (dragGesturesOpen)
    {
        endDragGestures();
        stopFilterAudition();
    }
}

//==============================================================================
void ChartHandle::nonAutomatableParamValueChanged (int id, juce::var value)
{
    switch (id)
    {
        case SCALE_FACTOR:
        {
            scale = ChartTextBox::scaleFromSetting (value);
            // Digital discs are 12 units and passive ones 16, times the scale: at scale 1.5 that
            // is 18 or 24.
            const auto size = (isDigitalBand (handleId) ? 12.0f : 16.0f) * scale;
            setDefaultSize (size, size);
            break;
        }

        case MOUSE_OVER_EDITOR:
            shown = (bool) value;
            updateGraphAlphaColour();
            break;

        case MOUSE_OVER_FILTER:
            // The setting holds a mask of handle ids, so more than one handle can be hovered at
            // once.
            hovered = ((int) value & handleId) != 0;
            updateGraphAlphaColour();

            if (valueBox != nullptr)
                valueBox->setVisible (hovered && (bool) paramsManager.getNonAutomatableParamValue (MOUSE_OVER_CHART));

            break;

        case MOUSE_DRAG_FILTER:
            dragged = ((int) value & handleId) != 0;
            updateGraphAlphaColour();
            break;

        default:
            break;
    }
}

void ChartHandle::leaveView()
{
    if (isDragging)
    {
        // skipNextDrag is cleared before performDragEnd, and isDragging is reset after it, so the
        // drag end runs exactly once here.
        skipNextDrag = false;
        performDragEnd();
        isDragging = false;
    }

    if (valueBox == nullptr)
        return;

    for (int i = 0; i < valueBox->getNumLines(); ++i)
        if (auto* line = valueBox->getLine (i))
            line->hideEditor (true);

    valueBox->setVisible (false);
}

void ChartHandle::updateGraphAlphaColour()
{
    int state = 0;

    // When not shown the state stays 0 whatever the other flags say. Dragged wins over hovered: an
    // engaged handle that is both dragged and hovered is state 2.
    if (shown)
    {
        if (engaged)
            state = dragged ? 2 : hovered ? 3
                                          : 1;
        else
            state = dragged ? 5 : hovered ? 6
                                          : 4;
    }

    // Repeating a state keeps the fade that is running.
    if (state == displayState)
        return;

    displayState = state;

    for (int i = 0; i < 3; ++i)
    {
        alphaTarget[i] = stateAlphas[state][i];
        // The rate is taken from the current alpha, so a fade redirected midway still lasts 250
        // ms. For example, a body going from 0.8 to 1.0 moves 0.2 / 250 = 0.0008 per ms.
        alphaRate[i] = (alphaTarget[i] - alpha[i]) / (float) fadeMs;
    }
}

void ChartHandle::performAnimation (double elapsedMs)
{
    for (int i = 0; i < 3; ++i)
        alpha[i] = juce::jlimit (0.0f, 1.0f, alpha[i] + alphaRate[i] * (float) elapsedMs);
}

void ChartHandle::onAnimationEnd()
{
    for (int i = 0; i < 3; ++i)
    {
        // Snapping to the target removes any drift left by frame timing, and a rate of 0 keeps
        // later frames from moving it.
        alpha[i] = juce::jlimit (0.0f, 1.0f, alphaTarget[i]);
        alphaRate[i] = 0.0f;
    }
}

//==============================================================================
void ChartHandle::setChartGainRange (juce::Range<float> range)
{
    // The range is stored even while it is unusable; positioning waits until both ranges and the
    // chart's size are valid.
    chartGainRange = range;

    if (!chartGainRange.isEmpty() && !chartFreqRange.isEmpty() && !chartHasNoArea())
        updateHandlePosition();
}

void ChartHandle::setChartFreqRange (juce::Range<float> range)
{
    chartFreqRange = range;

    if (!chartGainRange.isEmpty() && !chartFreqRange.isEmpty() && !chartHasNoArea())
        updateHandlePosition();
}

void ChartHandle::setChartSize (int width, int height)
{
    chartWidth = width;
    chartHeight = height;

    if (valueBox != nullptr)
        valueBox->setSize (juce::roundToInt (85.0f * scale), juce::roundToInt ((isHiBoostBand (handleId) ? 54.0f : 36.0f) * scale));

    if (!chartGainRange.isEmpty() && !chartFreqRange.isEmpty() && !chartHasNoArea())
        updateHandlePosition();
}

void ChartHandle::placeAround (juce::Point<float> p, bool boxAboveFirst)
{
    bounds.setPosition (p.x - bounds.getWidth() / 2.0f, p.y - bounds.getHeight() / 2.0f);

    if (valueBox == nullptr)
        return;

    const auto boxWidth = valueBox->getWidth();
    const auto boxHeight = valueBox->getHeight();

    const auto x0 = juce::roundToInt (p.x - (float) boxWidth / 2.0f);
    // The box is kept within the chart's width. For example, with chartWidth 400, a box 85 wide
    // and p.x 390: x0 is 348 and is limited to 315.
    const auto x = x0 < 0 ? 0 : std::min (x0, chartWidth - boxWidth);

    // Both candidates clear the disc by valueBoxGap; at scale 1 with a 16-high disc that gap is 5
    // + 8 = 13.
    const auto above = juce::roundToInt (p.y - valueBoxGap - (float) boxHeight);
    const auto below = juce::roundToInt (p.y + valueBoxGap);
    int y;

    // Above-first keeps the box above unless its top would reach 0 or less. Below-first moves it
    // above once its top would sit at or past chartHeight - boxHeight.
    if (boxAboveFirst)
        y = above > 0 ? above : below;
    else
        y = below >= chartHeight - boxHeight ? above : below;

    valueBox->setBounds (x, y, boxWidth, boxHeight);
}

//==============================================================================
juce::int64 ChartHandle::bodyImageKeyFor (FilterHandleId id)
{
    switch (id)
    {
        case HPF_LEFT:
        case HPF_RIGHT:
        case LPF_LEFT:
        case LPF_RIGHT:
            return digitalBodyImageKey;
        case LO_BOOST_LEFT:
        case LO_BOOST_RIGHT:
            return 28;
        case LO_CUT_LEFT:
        case LO_CUT_RIGHT:
            return 29;
        case HI_BOOST_LEFT:
        case HI_BOOST_RIGHT:
            return 30;
        case HI_CUT_LEFT:
        case HI_CUT_RIGHT:
            return 31;
        case NO_HANDLE:
        default:
            return -1;
    }
}

void ChartHandle::applyDefaultSize (float width, float height, juce::int64 cacheKey)
{
    bounds.setSize (width, height);
    // The gap is set before the cache lookup, so placement is right even when no image is made.
    valueBoxGap = scale * 5.0f + height * 0.5f;

    if (cacheKey < 0)
        return;

    // An image found in the cache is used at whatever size it was first rendered: painting stretches it.
    handleImage = juce::ImageCache::getFromHashCode (cacheKey);

    if (handleImage.isValid())
        return;

    // The image is rendered at twice the size so that painting scales it down rather than up.
    handleImage = juce::Image (juce::Image::ARGB, juce::roundToInt (width) * 2, juce::roundToInt (height) * 2, true);

    const auto w = 2.0f * width;
    const auto h = 2.0f * height;
    const juce::Rectangle<float> disc (0.0f, 0.0f, w, h);

    juce::Graphics g (handleImage);
    // The background is filled first, so a band colour that is not fully opaque blends over it
    // instead of over transparent pixels.
    g.setColour (GuiTheme::backgroundColour);
    g.fillEllipse (disc);
    g.setColour (bandColour);
    g.fillEllipse (disc);

    juce::Path outline;
    outline.addEllipse (disc);
    // Clipping to the disc keeps the fillAll gradient inside the ellipse.
    g.reduceClipRegion (outline);

    // A faint shade in the middle and a light rim give the flat disc some depth.
    juce::ColourGradient shade (juce::Colours::black.withAlpha ((juce::uint8) 0x1A), w / 2.0f, h / 2.0f, juce::Colours::white.withAlpha ((juce::uint8) 0x66), 0.0f, h / 2.0f, true);
    shade.addColour (0.45, juce::Colours::black.withAlpha ((juce::uint8) 0));
    shade.addColour (0.82, juce::Colours::white.withAlpha ((juce::uint8) 0));
    g.setGradientFill (shade);
    g.fillAll();

    juce::ImageCache::addImageToCache (handleImage, cacheKey);
}

void ChartHandle::paintHandle2 (juce::Graphics& g)
{
    const auto s = scale;

    // The backing alpha is 1 in all six shown states, so a dimmed body blends with the background
    // colour rather than with the curve underneath it.
    g.setColour (GuiTheme::backgroundColour.withAlpha (alpha[backingAlpha]));
    g.fillEllipse (bounds);

    g.setOpacity (alpha[bodyAlpha]);

    // The image is scaled from its own size to the bounds, which also stretches an image cached at
    // another scale.
    if (handleImage.isValid())
        g.drawImageTransformed (handleImage,
                                juce::AffineTransform::scale (bounds.getWidth() / (float) handleImage.getWidth(),
                                                              bounds.getHeight() / (float) handleImage.getHeight())
                                    .translated (bounds.getX(), bounds.getY()));

    g.setOpacity (1.0f);

    if (alpha[ringAlpha] > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha[ringAlpha]));
        // The ring is a flattened white ellipse drawn 1.5 wide with a thinner black one inside it.
        // For 16 x 16 bounds at scale 1, the white one is 17.5 x 14.5 starting 0.75 left of and
        // 0.75 below the corner.
        g.drawEllipse (bounds.getX() - 0.75f * s,
                       bounds.getY() + 0.75f * s,
                       std::max (0.0f, bounds.getWidth() + 1.5f * s),
                       std::max (0.0f, bounds.getHeight() - 1.5f * s),
                       1.5f * s);

        g.setColour (juce::Colours::black.withAlpha (alpha[ringAlpha]));
        g.drawEllipse (bounds.getX() + 0.25f * s,
                       bounds.getY() + 1.75f * s,
                       std::max (0.0f, bounds.getWidth() - 0.5f * s),
                       std::max (0.0f, bounds.getHeight() - 3.5f * s),
                       0.5f * s);
    }
}

//==============================================================================
float ChartHandle::frequencyAt (float x) const
{
    const auto lowest = std::log10 (chartFreqRange.getStart());
    const auto highest = std::log10 (chartFreqRange.getEnd());
    // The mapping is logarithmic: x = 0 gives the start and x = chartWidth gives the end. With 10
    // to 50000 Hz, the middle pixel gives 10^2.85, about 707 Hz. It needs a positive start and a
    // positive width.
    const auto f = std::pow (10.0f, lowest + (highest - lowest) * x / (float) chartWidth);
    return (float) clampToLimits ((double) f, freqLimits);
}

float ChartHandle::gainAt (float y) const
{
    const auto lowest = chartGainRange.getStart();
    const auto highest = chartGainRange.getEnd();
    // The top pixel gives the highest gain. With -20 to 20 dB and a height of 400, y = 100 gives
    // 20 - 40 x 0.25 = 10 dB.
    const auto g = highest - (highest - lowest) * (y / (float) chartHeight);
    return (float) clampToLimits ((double) g, gainLimits);
}

bool ChartHandle::openValueBoxLineAt (const juce::MouseEvent& e)
{
    if (valueBox == nullptr)
        return false;

    const juce::Point<int> position (e.x, e.y);

    for (int i = 0; i < valueBox->getNumLines(); ++i)
    {
        auto* line = valueBox->getLine (i);

        // Line bounds are relative to the box, so they are offset by the box's position before the
        // test against the event.
        if ((line->getBounds() + valueBox->getPosition()).contains (position))
        {
            line->showEditor();
            return true;
        }
    }

    return false;
}

float ChartHandle::currentValue (int id) const
{
    return paramsManager.getParamValue (id);
}

float ChartHandle::snapped (int id, float value) const
{
    // Brings the value onto the id's legal steps, as its range defines them.
    return (float) ZVEqParamsManager::getRangeForId (id).snapToLegalValue ((double) value);
}

ZVEq_ParamBinding& ChartHandle::writerFor (BandParam param)
{
    // These ids follow the order of BandParam. Binding again on each call picks up ids that were
    // set after construction.
    const int ids[] = { freqParamId, gainParamId, curvParamId, slopeParamId };
    auto& writer = writers[(size_t) param];
    writer.bind (paramsManager, ids[(size_t) param], juce::QkParamsManager::noInitialValue);
    return writer;
}

void ChartHandle::beginDragGestures()
{
    if (dragGesturesOpen)
        return;

    // The flag is set before the gestures begin, so a second call while a drag is open does
    // nothing.
    dragGesturesOpen = true;
    writerFor (BandParam::frequency).beginGesture();
    writerFor (BandParam::amount).beginGesture(); // nothing for a band without an amount
}

void ChartHandle::endDragGestures()
{
    if (!dragGesturesOpen)
        return;

    dragGesturesOpen = false;
    // The same bindings that began the gestures are used here, without binding them again.
    writers[(size_t) BandParam::frequency].endGesture();
    writers[(size_t) BandParam::amount].endGesture();
}

//==============================================================================
void ChartHandle::subscribeToSettings (bool add)
{
    for (auto id : { SCALE_FACTOR, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER })
    {
        if (add)
            paramsManager.addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);
        else
            paramsManager.removeNonAutomatableParamListener (this, id);
    }
}

void ChartHandle::startAuditionTimerIfEnabled()
{
    // startFilterAudition checks the option again when the timer fires, so turning it off during
    // the delay prevents the audition.
    if ((bool) paramsManager.getNonAutomatableParamValue (AUDITING_OPTION))
        auditionDelay.start();
}

AuditionFilterId ChartHandle::auditionBandFor (FilterHandleId id)
{
    switch (id)
    {
        case HPF_LEFT:
        case HPF_RIGHT:
            return AUDITION_HPF;
        case LPF_LEFT:
        case LPF_RIGHT:
            return AUDITION_LPF;
        case LO_BOOST_LEFT:
        case LO_BOOST_RIGHT:
            return AUDITION_LO_BOOST;
        case LO_CUT_LEFT:
        case LO_CUT_RIGHT:
            return AUDITION_LO_CUT;
        case HI_BOOST_LEFT:
        case HI_BOOST_RIGHT:
            return AUDITION_HI_BOOST;
        case HI_CUT_LEFT:
        case HI_CUT_RIGHT:
            return AUDITION_HI_CUT;
        case NO_HANDLE:
        default:
            return AUDITION_OFF;
    }
}

void ChartHandle::startFilterAudition (AuditionFilterId band)
{
    if (!(bool) paramsManager.getNonAutomatableParamValue (AUDITING_OPTION))
        return;

    // Channel 0 uses the left setting.
    paramsManager.setNonAutomatableParamValue (this, channel == 0 ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT, (int) band);

    if (paramsManager.getParamValue (CHANNEL_LINKED) != 0.0f)
        paramsManager.setNonAutomatableParamValue (this, channel == 0 ? FILTER_AUDITION_RIGHT : FILTER_AUDITION_LEFT, (int) band);
}

void ChartHandle::stopFilterAudition()
{
    // Both channels are cleared whatever the link says, so a link changed during an audition
    // leaves no band soloed.
    paramsManager.setNonAutomatableParamValue (this, FILTER_AUDITION_LEFT, (int) AUDITION_OFF);
    paramsManager.setNonAutomatableParamValue (this, FILTER_AUDITION_RIGHT, (int) AUDITION_OFF);
}
