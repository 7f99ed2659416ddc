/*
 * Stacks the analyser view and an optional chart panel over this component's whole area and sizes
 * what depends on SCALE FACTOR. The constructor fixes the frequency range at 10 Hz to 35 kHz on
 * both the ruler and the analyser, and sets the colours and which edges fade. resized() then
 * recomputes the fades, the label margin and the curve widths on every layout. A panel given later
 * follows this component's visibility and bounds and, like the analyser, passes its own and its
 * children's mouse events to this component.
 */
#include "ZveqChartView.h"

#include "chart/ChartTextBox.h"

#include <cmath>

ZveqChartView::ZveqChartView (juce::QK_FFT_Processor& engine, int inputStream, int outputStream, ZVEqParamsManager& paramsManager)
    : inputStreamId (inputStream), outputStreamId (outputStream), params (paramsManager), analyserView (engine, paramsManager)
{
    auto& ruler = analyserView.getCustomRuler();
    ruler.minHz = 10.0f;
    ruler.maxHz = 35000.0f;

    auto& analyser = analyserView.getAnalyser();
    analyser.setHzRange (10.0f, 35000.0f);

    auto& mask = analyserView.gradientMask;
    mask.maskBottom = true;
    mask.maskLeft = true;
    mask.maskTop = false;
    mask.maskRight = false;

    analyserView.backgroundColour = juce::Colour (0xFF0F0A0F);
    ruler.colour = juce::Colour (0xFF575757);

    // A stream id outside strokeColours is skipped, and that stream keeps its default stroke and
    // fill.
    const auto style = [&analyser] (int stream, juce::uint32 stroke, juce::uint32 fill)
    {
        if (juce::isPositiveAndBelow (stream, (int) analyser.strokeColours.size()))
        {
            analyser.strokeColours[(size_t) stream] = juce::Colour (stroke);
            analyser.fillColours[(size_t) stream] = juce::Colour (fill);
        }
    };

    style (inputStreamId, 0xC85A5A5A, 0x643C323C);
    style (outputStreamId, 0xFF969696, 0x645A505A);

    // Shown whatever ANALYSER ON/OFF said at registration, as the hardware does when an editor opens.
    analyserView.setVisible (true);
    // addChildComponent keeps the visibility set just above.
    addChildComponent (analyserView);
    analyserView.addMouseListener (this, true);
}

ZveqChartView::~ZveqChartView()
{
    chartPanel.reset();
}

void ZveqChartView::setChartPanel (std::unique_ptr<juce::Component> panel)
{
    // The old panel leaves the child list before the assignment below deletes it.
    if (chartPanel != nullptr)
        removeChildComponent (chartPanel.get());

    chartPanel = std::move (panel);

    if (chartPanel != nullptr)
    {
        addChildComponent (*chartPanel);
        // Shown or hidden to match this component; visibilityChanged keeps the two in step
        // afterwards.
        chartPanel->setVisible (isVisible());
        chartPanel->addMouseListener (this, true);
        chartPanel->setBounds (getLocalBounds());
    }
}

void ZveqChartView::visibilityChanged()
{
    if (chartPanel != nullptr)
        chartPanel->setVisible (isVisible());
}

float ZveqChartView::getScaleFactor() const
{
    return ChartTextBox::scaleFromSetting (params.getNonAutomatableParamValue (ParamData::SCALE_FACTOR));
}

void ZveqChartView::resized()
{
    const auto s = getScaleFactor();
    auto& mask = analyserView.gradientMask;
    // Fades are 80 px at scale 1, rounded half to even: a factor of 0.5 gives 40 px and a factor
    // of 2 gives 160 px.
    const auto fade = ZVEqParamsManager::roundHalfEven ((double) (80.0f * s));

    if (fade > 0)
    {
        mask.bottomFade = mask.topFade = mask.leftFade = mask.rightFade = fade;
    }
    else
    {
        mask.maskBottom = mask.maskTop = mask.maskLeft = mask.maskRight = false;
    }

    // The solid band under the dB labels.
    mask.bottomMargin = 0;
    mask.topMargin = 0;
    // 30 px at scale 1, so 60 px at a factor of 2.
    mask.leftMargin = ZVEqParamsManager::roundHalfEven ((double) (30.0f * s));
    mask.rightMargin = 0;
    mask.width = analyserView.getWidth();
    mask.height = analyserView.getHeight();

    analyserView.setBounds (getLocalBounds());

    auto& analyser = analyserView.getAnalyser();

    // The input curve is 0.6 px and the output curve 1.5 px at scale 1; an id outside the list is
    // skipped.
    if (juce::isPositiveAndBelow (inputStreamId, (int) analyser.strokeThickness.size()))
        analyser.strokeThickness[(size_t) inputStreamId] = 0.6f * s;

    if (juce::isPositiveAndBelow (outputStreamId, (int) analyser.strokeThickness.size()))
        analyser.strokeThickness[(size_t) outputStreamId] = 1.5f * s;

    // The widths and the mask change the picture even where the size stays.
    analyserView.repaint();

    if (chartPanel != nullptr)
        chartPanel->setBounds (getLocalBounds());
}
