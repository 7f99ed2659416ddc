#include "ChartTextBox.h"

#include "controls/GuiTheme.h"

#include <qk_gui/qk_gui.h>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace ParamData;

namespace
{
/** The shortest plain form of a number: up to six significant digits, no trailing zeros (12, 12.5, 0). */
juce::String shortestForm (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

constexpr float lineFontHeight = 12.0f;
constexpr juce::uint32 backgroundFill = 0xBF242528;
constexpr float backgroundCornerSize = 12.0f;
} // namespace

//==============================================================================
ChartTextBox::ChartTextBox (ZVEqParamsManager& manager, int ch)
    : paramsManager (manager), channel (ch)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

ChartTextBox::~ChartTextBox()
{
    paramsManager.removeNonAutomatableParamListener (this, SCALE_FACTOR);
}

void ChartTextBox::createLines (std::initializer_list<LineDescription> lineDescriptions, juce::int64 backgroundCacheKey)
{
    cacheKey = backgroundCacheKey;

    for (auto& description : lineDescriptions)
        lines.push_back ({ description.channel1Id + channel, description.format, std::make_unique<ZVEq_ParamBinding> (*this) });

    const auto numLines = (int) lines.size();

    for (int i = 0; i < numLines; ++i)
    {
        auto* label = labels.add (new HandleValueTextBox());
        // An edit left by a click elsewhere or a loss of focus is taken as typed, as the knobs' value boxes
        // take it; only Escape drops it.
        label->setEditable (false, true, false);
        // Being editable makes a label want the keyboard focus; only its editor may hold it. A window that gets
        // the focus back from the window manager hands it to the component that held it last, and a line
        // holding it in place of the editor it opens would swallow what is typed.
        label->setWantsKeyboardFocus (false);
        label->setMouseClickGrabsKeyboardFocus (false);
        label->setColour (juce::Label::textColourId, GuiTheme::labelColour);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

        // The texts gather around the middle of the box.
        label->setJustificationType (i == 0              ? juce::Justification::centredBottom
                                     : i == numLines - 1 ? juce::Justification::centredTop
                                                         : juce::Justification::centred);

        label->onTextChange = [this, i]
        { applyTypedText (i); };
        addAndMakeVisible (label);
    }

    for (auto& line : lines)
    {
        if (line.format == LineFormat::amount)
            amountParamId = line.id;
        else if (line.format == LineFormat::slope || line.format == LineFormat::curve)
            shapeParamId = line.id;
        else
            freqParamId = line.id;
    }

    paramsManager.addNonAutomatableParamListener (this, SCALE_FACTOR, juce::QkParamsManager::sendInitialValue);

    for (auto& line : lines)
        line.binding->bind (paramsManager, line.id, juce::QkParamsManager::sendInitialValue);
}

//==============================================================================
float ChartTextBox::scaleFromSetting (const juce::var& value)
{
    // As the editor takes it: no value, or one that is not finite, gives 1; any other is held to 0.5..2.
    const auto scale = value.isVoid() || value.isUndefined() ? std::numeric_limits<double>::quiet_NaN() : (double) value;
    return std::isfinite (scale) ? (float) juce::jlimit (0.5, 2.0, scale) : 1.0f;
}

void ChartTextBox::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (id != SCALE_FACTOR)
        return;

    scaleFactor = scaleFromSetting (value);
    resized();
}

void ChartTextBox::paramValueChanged (int id, float value)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].id == id)
            labels.getUnchecked ((int) i)->setText (textFor (lines[i].format, value, TextUse::shown), juce::dontSendNotification);
}

void ChartTextBox::parentHierarchyChanged()
{
    if (getParentComponent() != nullptr)
        setVisible (false);
}

//==============================================================================
void ChartTextBox::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (width < 1 || height < 1)
        return;

    const juce::Font font (lineFontHeight * scaleFactor);

    for (auto* label : labels)
        label->setFont (font);

    if (labels.size() == 3)
    {
        const auto third = juce::roundToInt ((float) height / 3.0f);

        for (int i = 0; i < 3; ++i)
            labels.getUnchecked (i)->setBounds (0, i * third, width, third);
    }
    else if (labels.size() == 2)
    {
        const auto half = juce::roundToInt ((float) height * 0.5f);
        labels.getUnchecked (0)->setBounds (0, 0, width, half);
        labels.getUnchecked (1)->setBounds (0, half, width, half);
    }

    backgroundImage = juce::ImageCache::getFromHashCode (cacheKey);

    // An image found in the cache is used at whatever size it was first rendered: painting stretches it.
    if (!backgroundImage.isValid())
        renderBackground();
}

void ChartTextBox::renderBackground()
{
    const auto imageWidth = getWidth() * 2;
    const auto imageHeight = getHeight() * 2;

    backgroundImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (backgroundImage);

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, (float) imageWidth, (float) imageHeight, backgroundCornerSize);

    g.setColour (juce::Colour (backgroundFill));
    g.fillPath (outline);

    // A faint light edge inside the panel lifts it off the curves behind it.
    juce::FigmaShadow{ juce::Colours::white.withAlpha ((juce::uint8) 0x40), { 0, 0 }, 5, 0 }.drawInnerShadowForPath (g, outline);

    juce::ImageCache::addImageToCache (backgroundImage, cacheKey);
}

void ChartTextBox::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
juce::String ChartTextBox::unitFor (LineFormat format)
{
    switch (format)
    {
        case LineFormat::hertz:
        case LineFormat::lowPassKilohertz:
        case LineFormat::kilohertz:
            return "Hz";
        case LineFormat::slope:
            return "dB";
        case LineFormat::curve:
            return "BW";
        case LineFormat::amount:
            break;
    }

    return {};
}

bool ChartTextBox::takesKilohertz (LineFormat format) noexcept
{
    return format == LineFormat::lowPassKilohertz || format == LineFormat::kilohertz;
}

juce::String ChartTextBox::textFor (LineFormat format, float value, TextUse use)
{
    const auto v = (double) value;

    switch (format)
    {
        case LineFormat::hertz:
            return oneDecimal (v) + " Hz";

        case LineFormat::lowPassKilohertz:
            return (use == TextUse::restored ? shortestForm (v / 1000.0) : oneDecimal (v / 1000.0)) + " kHz";

        case LineFormat::kilohertz:
            return oneDecimal (v / 1000.0) + " kHz";

        case LineFormat::slope:
            if (use == TextUse::shown)
            {
                const auto n = juce::roundToInt (v);
                return n == 0 ? juce::String ("OFF") : juce::String (n) + " dB/oct";
            }

            return shortestForm (v) + " dB/oct";

        case LineFormat::amount:
            return oneDecimal (v);

        case LineFormat::curve:
            return oneDecimal (v) + " BW";
    }

    return {};
}

void ChartTextBox::applyTypedText (int lineIndex)
{
    auto* label = labels[lineIndex];

    if (label == nullptr)
        return;

    const auto& line = lines[(size_t) lineIndex];
    auto text = label->getText();
    float value = 0.0f;

    if (line.format == LineFormat::slope && text.trim().equalsIgnoreCase ("off"))
    {
        label->setText ("OFF", juce::dontSendNotification);
    }
    else
    {
        if (!juce::isFormattedToNumber (text, unitFor (line.format)))
        {
            label->setText (textFor (line.format, paramsManager.getParamValue (line.id), TextUse::restored), juce::dontSendNotification);
            return;
        }

        value = (float) text.getDoubleValue();

        // A small number on a frequency line in kHz means kilohertz; 30 and above are taken as hertz.
        if (takesKilohertz (line.format) && value < 30.0f)
            value *= 1000.0f;

        value = (float) ZVEqParamsManager::getRangeForId (line.id).snapToLegalValue ((double) value);
        label->setText (textFor (line.format, value, TextUse::typed), juce::dontSendNotification);
    }

    // A typed value is one edit of its own, as a knob's is: the host records it and undo keeps it apart.
    line.binding->setValueInGesture (value);
}

//==============================================================================
HpfChartTextBox::HpfChartTextBox (ZVEqParamsManager& manager, int ch)
    : ChartTextBox (manager, ch)
{
    createLines ({ { DSP_HPF_FREQUENCY_CH1, LineFormat::hertz }, { DSP_HPF_SLOPE_CH1, LineFormat::slope } }, 32);
}

LpfChartTextBox::LpfChartTextBox (ZVEqParamsManager& manager, int ch)
    : ChartTextBox (manager, ch)
{
    createLines ({ { DSP_LPF_FREQUENCY_CH1, LineFormat::lowPassKilohertz }, { DSP_LPF_SLOPE_CH1, LineFormat::slope } }, 32);
}

PassiveLobChartTextBox::PassiveLobChartTextBox (ZVEqParamsManager& manager, int ch)
    : ChartTextBox (manager, ch)
{
    createLines ({ { LO_HZ_CH1, LineFormat::hertz }, { LO_BOOST_CH1, LineFormat::amount } }, 33);
}

PassiveLocChartTextBox::PassiveLocChartTextBox (ZVEqParamsManager& manager, int ch)
    : ChartTextBox (manager, ch)
{
    createLines ({ { LO_HZ_CH1, LineFormat::hertz }, { LO_CUT_CH1, LineFormat::amount } }, 34);
}

PassiveHibChartTextBox::PassiveHibChartTextBox (ZVEqParamsManager& manager, int ch)
    : ChartTextBox (manager, ch)
{
    createLines ({ { HI_BOOST_KHZ_CH1, LineFormat::kilohertz }, { HI_BOOST_CH1, LineFormat::amount }, { HI_BOOST_CURVE_CH1, LineFormat::curve } }, 35);
}

PassiveHicChartTextBox::PassiveHicChartTextBox (ZVEqParamsManager& manager, int ch)
    : ChartTextBox (manager, ch)
{
    createLines ({ { HI_CUT_KHZ_CH1, LineFormat::kilohertz }, { HI_CUT_CH1, LineFormat::amount } }, 36);
}
