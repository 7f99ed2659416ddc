/*
 * Gives a filter's cutoff knob frequency text and builds the digital filter panel that holds two
 * such knobs with their slope switches. The knob installs Hz/kHz text conversion only for the four
 * frequency IDs and takes one slot from its panel's look-and-feel. The panel sets that
 * look-and-feel on its children before binding them to parameters and enables each knob from its
 * slope parameter. It paints a background rendered at twice its size and kept in the image cache.
 */
#include "XZVE_FilterSlider.h"

#include "GuiTheme.h"

#include <qk_gui/qk_gui.h>

using namespace ParamData;

namespace
{
int roundEven (double x) noexcept
{
    return ZVEqParamsManager::roundHalfEven (x);
}

// These are both channels' high- and low-pass cutoffs; any other ID keeps the base slider's text
// conversion.
bool isFrequencyId (int id) noexcept
{
    return id == DSP_HPF_FREQUENCY_CH1 || id == DSP_HPF_FREQUENCY_CH2 || id == DSP_LPF_FREQUENCY_CH1 || id == DSP_LPF_FREQUENCY_CH2;
}
} // namespace

//==============================================================================
ZVEq_FilterSlider::~ZVEq_FilterSlider()
{
    // Drops the panel's look-and-feel before the slider goes, so nothing still refers to it from
    // here.
    setLookAndFeel (nullptr);
}

juce::String ZVEq_FilterSlider::frequencyText (double value)
{
    // The check uses the magnitude. 250 gives "250.0 Hz", while 4500 becomes 4500 / 1000 = 4.5 and
    // so "4.5 kHz".
    const auto v = (float) value;

    if (std::abs (v) < 1000.0f)
        return juce::String (v, 1) + " Hz";

    return juce::String (v / 1000.0f, 1) + " kHz";
}

double ZVEq_FilterSlider::valueFromTypedText (const juce::String& text)
{
    auto number = text;

    if (juce::isFormattedToNumber (number, "Hz"))
        return (double) number.getFloatValue();

    // Not a frequency: the value stays and the box shows it again.
    valueChanged();
    return getValue();
}

void ZVEq_FilterSlider::defineSliderParam (ZVEqParamsManager& m, const int& id)
{
    ZVEq_Slider::defineSliderParam (m, id);

    if (isFrequencyId (id))
    {
        textFromValueFunction = [] (double value)
        { return frequencyText (value); };
        valueFromTextFunction = [this] (const juce::String& text)
        { return valueFromTypedText (text); };
    }

    // Runs after the text functions are in place, so the value box shows the current value in the
    // new format at once.
    valueChanged();
}

void ZVEq_FilterSlider::lookAndFeelChanged()
{
    // This is null when the look-and-feel is not the filter one; the value box and the slot index
    // are then left as they were.
    lookAndFeel = dynamic_cast<ZVEq_FilterSlider_LAF*> (&getLookAndFeel());

    if (lookAndFeel != nullptr)
    {
        valueBox.setLookAndFeel (lookAndFeel);

        // Once taken, knobIndex keeps its slot, so later look-and-feel changes register no second
        // one.
        if (knobIndex < 0)
            knobIndex = lookAndFeel->addSliderId();
    }
}

void ZVEq_FilterSlider::resized()
{
    ZVEq_Slider::resized();

    const auto width = getWidth();
    // Sizes scale from an 80 px knob. At width 80, s is 1 and the box is 0.85 × 80 = 68 wide, 20
    // high, 6 px in from the knob's left, with a 15.6 font.
    const auto s = (double) width / 80.0;

    if (lookAndFeel != nullptr)
        lookAndFeel->sliderSizeUpdated (width);

    valueBox.setFont (GuiTheme::calibriFont.withHeight ((float) (15.6 * s)));

    const auto boxWidth = roundEven (0.85 * width);
    // getX and getY are added because the box is positioned in the parent's coordinates. The
    // negative term lifts its top above the knob's bottom edge.
    valueBox.setBounds (getX() + roundEven ((width - boxWidth) / 2.0), getY() + getHeight() + roundEven (-12.5 * s), boxWidth, roundEven (20.0 * s));
}

//==============================================================================
ZVEq_DspPanel::ZVEq_DspPanel (ZVEqParamsManager& m, int channel)
    : manager (&m), hpfFrequencyId (channel == 0 ? DSP_HPF_FREQUENCY_CH1 : DSP_HPF_FREQUENCY_CH2), hpfSlopeId (channel == 0 ? DSP_HPF_SLOPE_CH1 : DSP_HPF_SLOPE_CH2), lpfFrequencyId (channel == 0 ? DSP_LPF_FREQUENCY_CH1 : DSP_LPF_FREQUENCY_CH2), lpfSlopeId (channel == 0 ? DSP_LPF_SLOPE_CH1 : DSP_LPF_SLOPE_CH2)
{
    // Each child gets the look-and-feel before it is parented or bound. The switches drop it again
    // in the panel's destructor.
    hpfKnob.setLookAndFeel (&lookAndFeel);
    hpfSwitch.setLookAndFeel (&lookAndFeel);
    lpfKnob.setLookAndFeel (&lookAndFeel);
    lpfSwitch.setLookAndFeel (&lookAndFeel);

    const char* positions[] = { "off", "12", "24" };

    for (auto* s : { &hpfSwitch, &lpfSwitch })
    {
        s->nameLabel.setText (s == &hpfSwitch ? "HPF" : "LPF", juce::dontSendNotification);

        for (int i = 0; i < s->diodeLabels.size() && i < 3; ++i)
            s->diodeLabels[i]->setText (positions[i], juce::dontSendNotification);
    }

    hpfKnob.addSliderToParent (this, true);
    lpfKnob.addSliderToParent (this, true);
    hpfSwitch.addButtonToParent (this);
    lpfSwitch.addButtonToParent (this);

    hpfKnob.defineSliderParam (m, hpfFrequencyId);
    lpfKnob.defineSliderParam (m, lpfFrequencyId);
    hpfSwitch.defineButtonParam (m, hpfSlopeId);
    lpfSwitch.defineButtonParam (m, lpfSlopeId);

    // 100 Hz at mid travel: the high-pass's useful settings sit at the bottom of its range.
    hpfKnob.setSkewFactorFromMidPoint (100.0);

    // sendInitialValue delivers each slope at once, so both knobs start enabled or disabled to
    // match.
    m.addParamListener (this, hpfSlopeId, juce::QkParamsManager::sendInitialValue);
    m.addParamListener (this, lpfSlopeId, juce::QkParamsManager::sendInitialValue);
}

ZVEq_DspPanel::~ZVEq_DspPanel()
{
    manager->removeParamListener (this, hpfSlopeId);
    manager->removeParamListener (this, lpfSlopeId);

    hpfSwitch.setLookAndFeel (nullptr);
    lpfSwitch.setLookAndFeel (nullptr);
}

void ZVEq_DspPanel::paramValueChanged (int id, float value)
{
    // Slope position 0 is "off". Rounding makes 0.4 count as off and 0.6 as on.
    if (id == hpfSlopeId)
        hpfKnob.setEnabled (juce::roundToInt (value) != 0);
    else if (id == lpfSlopeId)
        lpfKnob.setEnabled (juce::roundToInt (value) != 0);
}

juce::Image ZVEq_DspPanel::renderPanelImage (float s) const
{
    const auto w = 2 * getWidth();
    const auto h = 2 * getHeight();
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);

    const auto r = (float) (2 * roundEven (10.0 * s));

    juce::Path body;
    body.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, r);
    g.setColour (juce::Colour (0xFF141617));
    g.fillPath (body);

    juce::FigmaShadow{ juce::Colours::black, { 0, 0 }, (int) r, 0 }.drawInnerShadowForPath (g, body);

    const auto b = 1.2f * s;
    juce::Path border;
    border.addRoundedRectangle (b / 2.0f, b / 2.0f, (float) w - b, (float) h - b, r - b / 2.0f);
    g.setColour (juce::Colours::white.withBrightness (0.2f));
    g.strokePath (border, juce::PathStrokeType (b, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    auto font = GuiTheme::calibriFontBold.withHeight (26.0f * s);
    const auto titleY = 2 * roundEven (12.5 * s);
    const auto titleHeight = 2 * roundEven (13.0 * s);

    g.setColour (GuiTheme::labelColour);
    g.setFont (font);
    g.drawText ("DIGITAL", 0, titleY, w, titleHeight, juce::Justification::centred, false);
    g.setFont (font.withHeight (font.getHeight() * 0.9f));
    g.drawText ("FILTER", 0, titleY + titleHeight, w, titleHeight, juce::Justification::centred, false);

    return image;
}

void ZVEq_DspPanel::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto s = (float) getHeight() / 177.0f;

    // An image cached for another panel size is not taken: the panels of one editor share one size, and a
    // picture stretched from another would blur.
    panelImage = juce::ImageCache::getFromHashCode (panelImageKey);

    // The picture is rendered again only when the cached one is missing or of another size. The
    // new picture replaces the cache entry under the same key.
    if (!panelImage.isValid() || panelImage.getWidth() != 2 * getWidth() || panelImage.getHeight() != 2 * getHeight())
    {
        panelImage = renderPanelImage (s);
        juce::ImageCache::addImageToCache (panelImage, panelImageKey);
    }

    const auto k = roundEven (80.0 * s);
    const auto switchWidth = roundEven (63.0 * s);
    const auto switchHeight = roundEven (37.5 * s);
    const auto switchY = roundEven (123.0 * s);
    const auto width = getWidth();

    // The high-pass column is centred at width / 3.5 and the low-pass controls mirror it about the
    // middle. With width 350 and k 80, the hpf knob x is 60 and the lpf knob x is 350 - 60 - 80 =
    // 210.
    hpfKnob.setBounds (roundEven (width / 3.5 - k / 2.0), roundEven (35.5 * s), k, k);
    hpfSwitch.setBounds (roundEven (width / 3.5 - switchWidth / 2.0), switchY, switchWidth, switchHeight);
    lpfKnob.setBounds (width - hpfKnob.getX() - hpfKnob.getWidth(), hpfKnob.getY(), k, k);
    lpfSwitch.setBounds (width - switchWidth - hpfSwitch.getX(), switchY, switchWidth, switchHeight);
}

void ZVEq_DspPanel::paint (juce::Graphics& g)
{
    if (panelImage.isValid())
        g.drawImageTransformed (panelImage, juce::AffineTransform::scale (0.5f));
}
