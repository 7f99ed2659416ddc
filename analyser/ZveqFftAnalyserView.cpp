/*
 * Applies the analyser settings to the display, and lays out and draws the product's ruler. The
 * view registers for ten non-automatable settings, each delivering its current value at once. The
 * limits, zoom, channel visibility, the engine's active state and the view's own visibility are
 * therefore set before the constructor returns; later changes arrive through
 * nonAutomatableParamValueChanged. The ruler scales its fonts and label boxes from a 1182 px
 * reference width, and draws the analyser's dB labels beside the chart's fixed level lines and
 * labels.
 */
#include "ZveqFftAnalyserView.h"

#include "ZveqFilterBinPlot.h"
#include "controls/GuiTheme.h"

#include <cmath>

namespace
{
using namespace ParamData;

// In the order the settings are applied at registration; the destructor leaves them in the same order.
constexpr int followedIds[] = { IS_CONNECTED, ANALYSER_ON_OFF, ANALYSER_RESOLUTION, ANALYSER_SPEED, ANALYSER_FREEZE, ANALYSER_SLOPE, ANALYSER_ZOOM, ANALYSER_CHANNEL, SCALE_FACTOR, ANALYSER_HEIGHT };

// Indices into the display's per-stream lists: 0 is the input curve and 1 the output curve.
constexpr int inputStream = 0;
constexpr int outputStream = 1;

/** A number setting, or the id's default when the value is no finite number. */
double readNumber (int id, const juce::var& value)
{
    // Void and undefined read as NaN, so they fall back to the default along with NaN and infinite
    // numbers.
    const auto number = value.isVoid() || value.isUndefined() ? std::numeric_limits<double>::quiet_NaN() : (double) value;
    return std::isfinite (number) ? number : (double) getNonAutomatableDefault (id);
}

int roundHalfEven (float x)
{
    return ZVEqParamsManager::roundHalfEven ((double) x);
}
} // namespace

//==============================================================================
void ZveqFftAnalyserView::CustomRuller::setSize (const int& width, const int& height)
{
    // At width 591, s is 0.5: the font is 5 and the label box is 12 x 6 (12.5 rounds to even).
    // dbLabelX is -2 and its y offset -3. The chart box is 14 x 7 at x 10, with a y offset of -4
    // (3.5 rounds to 4).
    const auto s = (float) width / 1182.0f;

    rulerWidth = (float) width;
    rulerHeight = (float) height;
    fontHeight = 10.0f * s;
    hzLabelY = rulerHeight - 1.35f * 12.0f * s;
    labelWidth = (float) roundHalfEven (25.0f * s);
    labelHeight = (float) roundHalfEven (12.0f * s);
    dbLabelX = (float) roundHalfEven (-4.0f * s);
    // Centred on its level.
    dbLabelYOffset = (float) -roundHalfEven (0.5f * labelHeight);
    chartLabelWidth = roundHalfEven (1.2f * labelWidth);
    chartLabelHeight = roundHalfEven (1.2f * labelHeight);
    chartLabelX = roundHalfEven (labelWidth + dbLabelX);
    chartLabelYOffset = -roundHalfEven (0.5f * (float) chartLabelHeight);
    chartFontHeight = 12.0f * s;
    lineThickness = 0.2f * s;
}

void ZveqFftAnalyserView::CustomRuller::drawRuller (juce::Graphics& g, const Options& options)
{
    if (options == onlyLines)
        drawRullerOnlyLines (g);
    else if (options == onlyText)
        drawRullerOnlyText (g);
}

void ZveqFftAnalyserView::CustomRuller::drawRullerOnlyLines (juce::Graphics& g)
{
    g.setColour (colour);

    // The chart's level lines: they stay put whatever the analyser's dB range.
    std::vector<juce::Line<float>> levels;

    // Seven lines, for k = 35 down to 5; at a height of 400 they sit at y 50, 100, ... 350.
    for (int k = 35; k >= 5; k -= 5)
        levels.emplace_back (0.0f, chartLineY (k), rulerWidth, chartLineY (k));

    fillLines (g, LineSet::levels, levels, lineThickness);

    drawFrequencyLines (g);
}

std::vector<juce::QK_FFT_Ruler::Label> ZveqFftAnalyserView::CustomRuller::analyserDbLabels() const
{
    auto labels = dbLabels();

    // Only the first label moves; setY keeps its box's height.
    if (!labels.empty())
        labels.front().box.setY (2);

    return labels;
}

std::vector<juce::QK_FFT_Ruler::Label> ZveqFftAnalyserView::CustomRuller::chartLabels() const
{
    std::vector<Label> labels;

    for (int k = 35; k >= 5; k -= 5)
    {
        // k 35 shows "15", k 20 shows "0" and k 5 shows "-15".
        const auto value = k - 20;
        // The negative offset centres the box on its line; the cast truncates toward zero.
        const auto y = (int) (chartLineY (k) + (float) chartLabelYOffset);
        labels.push_back ({ juce::String (value), { chartLabelX, y, chartLabelWidth, chartLabelHeight }, juce::Justification::centredRight });
    }

    return labels;
}

void ZveqFftAnalyserView::CustomRuller::drawRullerOnlyText (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (g.getCurrentFont().withHeight (fontHeight));
    drawLabels (g, analyserDbLabels());

    g.setColour (GuiTheme::chartMainNodeColour);
    g.setFont (g.getCurrentFont().withHeight (chartFontHeight));
    drawLabels (g, chartLabels());

    g.setColour (colour);
    // The frequency labels keep the chart font height set above; only the colour returns to the
    // ruler's.
    drawLabels (g, frequencyLabels (juce::Justification::centredBottom));
}

//==============================================================================
ZveqFftAnalyserView::ZveqFftAnalyserView (juce::QK_FFT_Processor& engine, ZVEqParamsManager& paramsManager)
    : juce::QK_FFT_AnalyserView (engine, nullptr, new CustomRuller()), params (paramsManager)
{
    drawMode = 2;

    auto& display = getAnalyser();
    display.setFilterSpectralPlot (std::make_unique<ZveqFilterSpectralPlot> (params));

    // The output curve's mode is fixed here, while IS_CONNECTED sets the input's.
    if ((int) display.streamModes.size() > outputStream)
        display.streamModes[(size_t) outputStream] = 0;

    // sendInitialValue delivers each current value during registration, in followedIds order, so
    // ANALYSER ON/OFF has already shown or hidden the view by the time the constructor returns.
    for (int id : followedIds)
        params.addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);
}

ZveqFftAnalyserView::~ZveqFftAnalyserView()
{
    for (int id : followedIds)
        params.removeNonAutomatableParamListener (this, id);
}

float ZveqFftAnalyserView::zoomSpan (double zoomValue)
{
    // A span of 0 would make the scale infinite.
    return juce::jlimit (30.0f, 120.0f, (float) std::abs (zoomValue));
}

int ZveqFftAnalyserView::dbStepForSpan (float span)
{
    // With spans from zoomSpan, 30 gives 5, 60 gives 10 and 120 gives 20.
    return span < 40.0f ? 5 : (std::abs (span) < 100.0f ? 10 : 20);
}

void ZveqFftAnalyserView::nonAutomatableParamValueChanged (int id, juce::var value)
{
    auto& display = getAnalyser();

    switch (id)
    {
        case IS_CONNECTED:
            // While a unit shapes the input, the input curve shows what reaches it before the equaliser.
            if ((int) display.streamModes.size() > inputStream)
                display.streamModes[(size_t) inputStream] = (bool) value ? 2 : 0;

            display.markChanged();
            break;

        case ANALYSER_RESOLUTION:
            // Only the sizes the engine builds: above them a frame would be read past the buffers.
            display.setResolution ((juce::FFT_Resolution) (int) juce::jlimit ((double) juce::fft512, (double) juce::fft8192, readNumber (id, value)));
            break;

        case ANALYSER_SPEED:
            display.setSpeed (juce::jlimit (0.0f, 1.0f, (float) readNumber (id, value)));
            break;

        case ANALYSER_SLOPE:
            display.setSlope (juce::jlimit (-6.0f, 6.0f, (float) readNumber (id, value)));
            break;

        case ANALYSER_ZOOM:
        {
            const auto span = zoomSpan (readNumber (id, value));
            auto& grid = getCustomRuler();
            // maxDb stays put and the floor moves, so maxDb - minDb equals the span passed to
            // dbStepForSpan; the display receives the span negated.
            grid.minDb = grid.maxDb - span;
            grid.dbStep = dbStepForSpan (grid.maxDb - grid.minDb);
            display.setZoom (-span);
            repaint();
            break;
        }

        case ANALYSER_FREEZE:
            display.setFreeze ((bool) value);
            break;

        case ANALYSER_ON_OFF:
        {
            const bool on = (bool) value;
            // The engine's active state and this view's visibility follow the same value.
            getProcessor().setActive (on);
            setVisible (on);
            break;
        }

        case ANALYSER_CHANNEL:
        {
            const auto number = readNumber (id, value);

            // Values below 0 or at 3 and above are ignored, as is a list holding fewer than two
            // flags.
            if (number < 0.0 || number >= 3.0 || display.streamVisible.size() < 2)
                break;

            // Truncated: 0 shows only the input, 1 only the output and 2 both; 1.7 counts as 1.
            const auto channel = (int) number;

            display.streamVisible[inputStream]->exchange (channel != 1);
            display.streamVisible[outputStream]->exchange (channel != 0);
            repaint();
            break;
        }

        default:
            // SCALE FACTOR and ANALYSER HEIGHT: the chart view's layout acts on them.
            break;
    }
}
