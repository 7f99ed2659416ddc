/*
 * The analyser settings panel: a power button, four knobs, a freeze toggle, and two radio groups
 * for channel and panel height. Each user action goes to a base-class setter or to a
 * non-automatable parameter. Model changes come back through nonAutomatableParamValueChanged and
 * are shown without notification, so nothing is written back. HINTS_VISIBLE creates or destroys a
 * custom tooltip window. Every size derives from the scale parameter, which resized() re-reads
 * before laying out children so their painters render at the current scale. The constructor must
 * create the knobs before defineSliderTextBoxes, and the destructor removes every listener the
 * constructor added.
 */
#include "ZVE_FFT_SettingsComponent.h"

#include "controls/GuiTheme.h"
#include "model/ParamData.h"

#include <cmath>

namespace
{
// Same value as ZVE_FFT_Button::textColour, so labels match the button faces.
const juce::Colour textColour{ 0xFFB3B6BD };

// The two ids differ, so choosing a channel never switches off a height button; JUCE treats 0 as
// no group.
constexpr int channelRadioGroup = 234;
constexpr int heightRadioGroup = 123;

/** A setting as a knob's start value; one that is no number starts the knob at its reset value. */
double startValue (const juce::var& value, float fallback)
{
    const auto v = (double) value;
    // A NaN or infinite conversion falls back to the given value.
    return std::isfinite (v) ? v : (double) fallback;
}
} // namespace

//==============================================================================
ZVE_FFT_SettingsComponent::ToolTipWindow_LAF::ToolTipWindow_LAF (const float* scaleToFollow)
    : scaleSource (scaleToFollow)
{
}

// The text uses a 14-point font times the scale and wraps by word to balanced lines at most 400
// times the scale wide; at scale 1.5 that is a 21-point font and 600 px.
juce::TextLayout ZVE_FFT_SettingsComponent::ToolTipWindow_LAF::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    // scaleSource points at the panel's own scale member, so tooltips follow each resized()
    // without rebuilding this look-and-feel.
    const auto s = *scaleSource;

    juce::AttributedString string;
    string.setLineSpacing (0.0f);
    string.setJustification (juce::Justification::horizontallyJustified);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (text, juce::Font (14.0f * s), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, (float) juce::roundToInt (400.0f * s));
    return layout;
}

// getTooltipBounds lays the text out the same way drawTooltip does, so the box fits what is drawn.
juce::Rectangle<int> ZVE_FFT_SettingsComponent::ToolTipWindow_LAF::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto s = *scaleSource;
    const auto layout = layoutTooltipText (text, juce::Colours::black);
    // Twenty scaled pixels, ten per side, match the inset drawTooltip lays the text into.
    const auto pad = juce::roundToInt (20.0f * s);
    const auto w = (int) (layout.getWidth() + (float) pad);
    const auto h = (int) (layout.getHeight() + (float) pad);

    // The tip goes left of the pointer in the right half of the area and right of it otherwise; at
    // scale 1 with the pointer at 900 in a 0 to 1000 area, x = 888 - w.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2
                       ? screenPos.x - juce::roundToInt (12.0f * s) - w
                       : screenPos.x + juce::roundToInt (24.0f * s);
    // Likewise above the pointer in the lower half, below it in the upper half.
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2
                       ? screenPos.y - (juce::roundToInt (6.0f * s) + h)
                       : screenPos.y + juce::roundToInt (6.0f * s);

    // A tip that would still overflow is shifted back inside parentArea.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void ZVE_FFT_SettingsComponent::ToolTipWindow_LAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto s = *scaleSource;
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (juce::Colour (0xE6FFFFFF));
    g.fillRoundedRectangle (area, 10.0f * s);

    g.setColour (juce::Colours::black);
    // The outline is inset by half its own width, with the radius reduced to match, so the whole
    // stroke stays inside the window.
    g.drawRoundedRectangle (area.reduced (0.5f * s), 10.0f * s - 0.5f * s, s);

    // jmax keeps the text box from going negative in a window smaller than its padding.
    layoutTooltipText (text, juce::Colours::black)
        .draw (g, { 10.0f * s, 10.0f * s, juce::jmax ((float) width - 20.0f * s, 0.0f), juce::jmax ((float) height - 20.0f * s, 0.0f) });
}

//==============================================================================
ZVE_FFT_SettingsComponent::ZVE_FFT_SettingsComponent (juce::QkParamsManager& paramsManager, juce::QK_FFT_AnalyserView& view)
    : juce::QK_FFT_SettingsComponent (paramsManager, view)
{
    using namespace ParamData;

    // Power.
    powerButton = std::make_unique<ZVE_FFT_MainButton>();
    addAndMakeVisible (*powerButton);
    // HINTS_VISIBLE is delivered at once, so tooltips are on or off from the start.
    params.addNonAutomatableParamListener (this, HINTS_VISIBLE, juce::QkParamsManager::sendInitialValue);
    // No initial value is needed, because the toggle state is read just below without
    // notification.
    params.addNonAutomatableParamListener (this, onOffId, juce::QkParamsManager::noInitialValue);
    powerButton->onClick = [this]
    { setAnalyserOnOff (powerButton->getToggleState()); };
    // dontSendNotification keeps onClick silent, so loading the state does not call
    // setAnalyserOnOff.
    powerButton->setToggleState ((bool) params.getNonAutomatableParamValue (onOffId), juce::dontSendNotification);
    powerButton->setTooltip ("POWER BUTTON - opens the analyzer and chart panel.");

    styleLabel (powerLabel, "POWER");
    addAndMakeVisible (powerLabel);

    // Knobs and FREEZE.
    resolutionKnob = addKnob (resolutionSlider, "RESOLUTION", { "min", "low", "med", "high", "max" }, 6.0f, 10.0f, 1.0f, 8.0f, false, resolutionId, "RESOLUTION SWITCH - changes the resolution of analyzer frequencies. Higher resolution increases CPU usage but displays lower frequencies more precisely.");
    speedKnob = addKnob (speedSlider, "SPEED", { "slow", "fast" }, FFT_SPEED_MIN, FFT_SPEED_MAX, FFT_SPEED_STEP, FFT_SPEED_DEF, true, speedId, "SPEED SLIDER - changes the fall speed of the analyzer in the gain domain.");

    freezeButton = std::make_unique<ZVE_FFT_Button>();
    // freezeToggle is a raw alias; freezeButton keeps ownership.
    freezeToggle = dynamic_cast<ZVE_FFT_Button*> (freezeButton.get());
    freezeButton->setButtonText ("Freeze");
    freezeButton->onClick = [this]
    { setFreeze (freezeButton->getToggleState()); };
    // JUCE notifies only on a real change, so onClick fires here only when freeze is stored on,
    // calling setFreeze(true).
    freezeButton->setToggleState ((bool) params.getNonAutomatableParamValue (freezeId), juce::sendNotification);
    addAndMakeVisible (*freezeButton);
    freezeButton->setTooltip ("FREEZE BUTTON - when activated, it sets the fall speed to zero, so the analyzer always shows the highest gain values. In this case, changing the SPEED SLIDER has no effect.");

    tiltKnob = addKnob (tiltSlider, "SLOPE", { "-6dB", "-3dB", "0dB", "3dB", "6dB" }, FFT_SLOPE_MIN, FFT_SLOPE_MAX, FFT_SLOPE_STEP, FFT_SLOPE_DEF, true, tiltId, "TILT SLIDER - adjusts the slope of the spectrum analyzer display around 1kHz. Higher frequencies tend to have weaker power compared to lower frequencies. This slider allows you to compensate for this difference. The parameter value is expressed in dB per octave.");
    zoomKnob = addKnob (zoomSlider, "ZOOM", { "120dB", "90dB", "60dB", "30dB" }, FFT_ZOOM_MIN, FFT_ZOOM_MAX, FFT_ZOOM_STEP, FFT_ZOOM_DEF, true, zoomId, "ZOOM SLIDER - adjusts the analyzer's gain range in dB.");

    // Channel.
    styleLabel (channelLabel, "CHANNEL");
    addAndMakeVisible (channelLabel);

    // The kind passed (0, 1, 2) matches both the stored channel value and the argument to
    // chooseChannel.
    inputToggle = addChannelButton (inputButton, 0, "In", "INPUT BUTTON - sets the analyzer to show only the input signal.");
    outputToggle = addChannelButton (outputButton, 1, "Out", "OUTPUT BUTTON - sets the analyser to show only the output signal.");
    inputOutputToggle = addChannelButton (inputOutputButton, 2, "In & Out", "IN/OUT BUTTON - sets the analyzer to show both input and output signals. The input signal outline appears gently transparent, while the output signal outline appears solid.");

    inputButton->onClick = [this]
    { chooseChannel (0); };
    outputButton->onClick = [this]
    { chooseChannel (1); };
    inputOutputButton->onClick = [this]
    { chooseChannel (2); };

    const auto channel = params.getNonAutomatableParamValue (channelId);
    inputButton->setToggleState (channel == juce::var (0), juce::dontSendNotification);
    outputButton->setToggleState (channel == juce::var (1), juce::dontSendNotification);
    // Any value other than 0 or 1, including none stored, selects In & Out, so exactly one channel
    // button is on.
    inputOutputButton->setToggleState (channel != juce::var (0) && channel != juce::var (1), juce::dontSendNotification);

    // Analyser height.
    styleLabel (windowSizeLabel, "WINDOW SIZE");
    addAndMakeVisible (windowSizeLabel);

    struct SizeButton
    {
        // A reference to the member button, which the loop configures in place.
        ZVE_FFT_Button& button;
        int level;
        const char* text;
        const char* help;
    };

    const SizeButton sizes[] = {
        { smallButton, 1, "Height x1", "PANEL SIZE (SMALL) BUTTON - adjusts the height of the analyzer panel to small." },
        { mediumButton, 2, "Height x2", "PANEL SIZE (MEDIUM) BUTTON - adjusts the height of the analyzer panel to medium." },
        { largeButton, 3, "Height x3", "PANEL SIZE (LARGE) BUTTON - adjusts the height of the analyzer panel to large." },
    };

    for (const auto& size : sizes)
    {
        const auto level = size.level;
        // The level is captured by value, and the painter runs from the button's own resized().
        size.button.imagePainter = [this, level] (juce::Image& image, const int& w, const int& h, const juce::Colour& c)
        { drawFftHeightButon (level, image, w, h, c); };
        addAndMakeVisible (size.button);
        size.button.setButtonText (size.text);
        size.button.setRadioGroupId (heightRadioGroup);
        // The radio group calls this for both the button switched on and the one switched off;
        // changeAnalyserHeight sorts that out.
        size.button.onClick = [this]
        { changeAnalyserHeight(); };
        size.button.setTooltip (size.help);
    }

    const auto height = params.getNonAutomatableParamValue (heightId);
    // Stored heights 0, 1 and 2 map to small, medium and large; anything else shows small. The
    // painters' levels run from 1 to 3 instead.
    smallButton.setToggleState (height != juce::var (1) && height != juce::var (2), juce::dontSendNotification);
    mediumButton.setToggleState (height == juce::var (1), juce::dontSendNotification);
    largeButton.setToggleState (height == juce::var (2), juce::dontSendNotification);

    // The scale is read before setSize, which multiplies the base 720 × 200 by it; scale 1.25
    // gives 900 × 250.
    scale = scaleFromValue (params.getNonAutomatableParamValue (scaleId));
    // Must follow addKnob: it dereferences the speed, tilt and zoom knobs.
    defineSliderTextBoxes();

    // Every other setting the panel shows, so that a preset, a snapshot or a host state loaded while the
    // window is open moves its widgets too.
    for (auto id : followedIds())
        params.addNonAutomatableParamListener (this, id, juce::QkParamsManager::noInitialValue);

    setAlwaysOnTop (true);
    setSize ((int) (720.0f * scale), (int) (200.0f * scale));
}

ZVE_FFT_SettingsComponent::~ZVE_FFT_SettingsComponent()
{
    // Each id registered in the constructor is removed here, using the same followedIds list.
    stopListening (ParamData::HINTS_VISIBLE);
    stopListening (onOffId);

    for (auto id : followedIds())
        stopListening (id);

    // The look-and-feel is detached first, so the tooltip window keeps no pointer to it whichever
    // is destroyed first.
    if (tooltipWindow != nullptr)
        tooltipWindow->setLookAndFeel (nullptr);
}

void ZVE_FFT_SettingsComponent::styleLabel (juce::Label& label, const juce::String& text)
{
    label.setJustificationType (juce::Justification::centred);
    label.setText (text, juce::dontSendNotification);
    label.setEditable (false);
    label.setColour (juce::Label::textColourId, textColour);
}

ZVE_FFT_Slider* ZVE_FFT_SettingsComponent::addKnob (std::unique_ptr<juce::Slider>& owner,
                                                    const juce::String& name,
                                                    const juce::StringArray& steps,
                                                    float min,
                                                    float max,
                                                    float step,
                                                    float defaultValue,
                                                    bool showValue,
                                                    int id,
                                                    const juce::String& help)
{
    owner = std::make_unique<ZVE_FFT_RotarySlider>();
    auto* knob = dynamic_cast<ZVE_FFT_Slider*> (owner.get());
    knob->defineSliderParams (name, steps, min, max, step, defaultValue, 0.1f, showValue);

    // One handler shape for every knob, with the id choosing the setter; resolution is rounded, so
    // 7.6 becomes 8.
    knob->onValueChange = [this, knob, id]
    {
        const auto value = knob->getValue();

        if (id == resolutionId)
            setResolution ((juce::FFT_Resolution) juce::roundToInt (value));
        else if (id == speedId)
            setSpeed ((float) value);
        else if (id == tiltId)
            setTilt ((float) value);
        else if (id == zoomId)
            setZoom ((float) value);
    };

    // Asynchronous: the handler runs once afterwards and writes only what the knob clamped or snapped.
    knob->setValue (startValue (params.getNonAutomatableParamValue (id), defaultValue), juce::sendNotificationAsync);

    addAndMakeVisible (knob->nameLabel);

    for (auto* label : knob->stepLabels)
        addAndMakeVisible (label);

    addAndMakeVisible (knob);

    // The value display is added hidden and only for knobs built with showValue set.
    if (knob->showValueDisplay)
        addChildComponent (knob->valueDisplay);

    knob->setTooltip (help);
    return knob;
}

ZVE_FFT_Button* ZVE_FFT_SettingsComponent::addChannelButton (std::unique_ptr<juce::Button>& owner, int kind, const juce::String& text, const juce::String& help)
{
    owner = std::make_unique<ZVE_FFT_Button>();
    auto* button = dynamic_cast<ZVE_FFT_Button*> (owner.get());
    // The painter captures kind by value and runs from the button's resized().
    button->imagePainter = [this, kind] (juce::Image& image, const int& w, const int& h, const juce::Colour& c)
    { drawChannelButton (kind, image, w, h, c); };
    addAndMakeVisible (*button);
    button->setButtonText (text);
    button->setRadioGroupId (channelRadioGroup);
    button->setTooltip (help);
    return button;
}

//==============================================================================
std::array<int, 7> ZVE_FFT_SettingsComponent::followedIds() const noexcept
{
    // The constructor and destructor share this list, so registration and removal stay paired.
    return { resolutionId, speedId, freezeId, tiltId, zoomId, channelId, heightId };
}

void ZVE_FFT_SettingsComponent::nonAutomatableParamValueChanged (int id, juce::var value)
{
    if (id == ParamData::HINTS_VISIBLE)
        setTooltipHelp ((bool) value);
    else if (id == onOffId && powerButton != nullptr)
        powerButton->setToggleState ((bool) value, juce::sendNotification);
    else
        showSetting (id, value);
}

void ZVE_FFT_SettingsComponent::showSetting (int id, const juce::var& value)
{
    // Shown without notification: what the model holds is not written back.
    const auto showOnKnob = [&value] (ZVE_FFT_Slider* knob)
    {
        if (knob == nullptr)
            return;

        // A non-finite value shows the knob's reset value.
        knob->setValue (startValue (value, knob->defaultValue), juce::dontSendNotification);
        knob->valueChanged(); // the value text
    };

    if (id == resolutionId)
        showOnKnob (resolutionKnob);
    else if (id == speedId)
        showOnKnob (speedKnob);
    else if (id == tiltId)
        showOnKnob (tiltKnob);
    else if (id == zoomId)
        showOnKnob (zoomKnob);
    else if (id == freezeId && freezeButton != nullptr)
        freezeButton->setToggleState ((bool) value, juce::dontSendNotification);
    else if (id == channelId && inputButton != nullptr && outputButton != nullptr && inputOutputButton != nullptr)
    {
        inputButton->setToggleState (value == juce::var (0), juce::dontSendNotification);
        outputButton->setToggleState (value == juce::var (1), juce::dontSendNotification);
        inputOutputButton->setToggleState (value != juce::var (0) && value != juce::var (1), juce::dontSendNotification);
    }
    else if (id == heightId)
    {
        // Same mapping as the constructor: 1 medium, 2 large, anything else small.
        smallButton.setToggleState (value != juce::var (1) && value != juce::var (2), juce::dontSendNotification);
        mediumButton.setToggleState (value == juce::var (1), juce::dontSendNotification);
        largeButton.setToggleState (value == juce::var (2), juce::dontSendNotification);
    }
}

void ZVE_FFT_SettingsComponent::setTooltipHelp (bool on)
{
    // A repeated on keeps the existing window.
    if (on && tooltipWindow == nullptr)
    {
        // 500 ms is the hover delay before a tip appears.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 500);
        tooltipLookAndFeel = std::make_unique<ToolTipWindow_LAF> (&scale);
        tooltipWindow->setLookAndFeel (tooltipLookAndFeel.get());
        // The rounded corners show what lies beneath.
        tooltipWindow->setOpaque (false);
    }
    else if (!on && tooltipWindow != nullptr)
    {
        // The window is detached before either object is destroyed, so it never uses a destroyed
        // look-and-feel.
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
        tooltipLookAndFeel.reset();
    }
}

void ZVE_FFT_SettingsComponent::changeAnalyserHeight()
{
    int index = -1;

    // The first button that is on gives the index.
    if (smallButton.getToggleState())
        index = 0;
    else if (mediumButton.getToggleState())
        index = 1;
    else if (largeButton.getToggleState())
        index = 2;

    // Also called for the button the radio group switches off: then none is on, or the value is current.
    if (index < 0 || params.getNonAutomatableParamValue (heightId) == juce::var (index))
        return;

    // Writes the new index only when it changed, avoiding a redundant write when the button
    // switched off triggers this too.
    params.setNonAutomatableParamValue (nullptr, heightId, index);
}

//==============================================================================
void ZVE_FFT_SettingsComponent::defineSliderTextBoxes()
{
    // 0.35 shows as "35%".
    speedKnob->textFromValueFunction = [] (double v)
    { return juce::String ((double) ((float) v * 100.0f), 0) + "%"; };
    speedKnob->valueFromTextFunction = [this] (const juce::String& typed)
    {
        auto text = typed;

        // Text that isn't a number with this unit refreshes the display and keeps the current
        // value.
        if (!juce::isFormattedToNumber (text, "%"))
        {
            speedKnob->valueChanged();
            return speedKnob->getValue();
        }

        // "35" or "35%" becomes 0.35.
        return (double) ((float) text.getDoubleValue() / 100.0f);
    };
    speedKnob->valueChanged();

    tiltKnob->textFromValueFunction = [] (double v)
    { return juce::String (v, 1) + " dB/oct."; };
    tiltKnob->valueFromTextFunction = [this] (const juce::String& typed)
    {
        auto text = typed;

        if (!juce::isFormattedToNumber (text, "dB"))
        {
            tiltKnob->valueChanged();
            return tiltKnob->getValue();
        }

        // Typed values are clamped to the slope range first.
        const auto value = (double) juce::jlimit (FFT_SLOPE_MIN, FFT_SLOPE_MAX, (float) text.getDoubleValue());

        // A value equal to the current one causes no change, so the text is refreshed here to
        // replace what was typed.
        if (value == tiltKnob->getValue())
            tiltKnob->valueChanged();

        return value;
    };
    tiltKnob->valueChanged();

    // The span is shown, and typed, as a positive number of decibels.
    zoomKnob->textFromValueFunction = [] (double v)
    { return juce::String (-v, 1) + " dB"; };
    zoomKnob->valueFromTextFunction = [this] (const juce::String& typed)
    {
        auto text = typed;

        if (!juce::isFormattedToNumber (text, "dB"))
        {
            zoomKnob->valueChanged();
            return zoomKnob->getValue();
        }

        // "60" and "-60" both give -60, so the sign typed makes no difference.
        return (double) -std::abs ((float) text.getDoubleValue());
    };
    zoomKnob->valueChanged();
}

//==============================================================================
void ZVE_FFT_SettingsComponent::resized()
{
    // The scale is re-read on every resize, and stored first so that tooltips and the button
    // painters running from the setBounds calls below use it.
    const auto s = scaleFromValue (params.getNonAutomatableParamValue (scaleId));
    scale = s;
    const auto h = (float) getHeight();
    // Truncates toward zero rather than rounding.
    const auto px = [] (float v)
    { return (int) v; };

    powerLabel.setFont (GuiTheme::calibriFont.withHeight (17.0f * s));
    powerLabel.setBounds (px (40.0f * s), px (15.0f * s), px (75.0f * s), px (20.0f * s));
    // A square 70 × scale button, which MainButton needs since it ignores its width; at scale 1 it
    // sits at 44, 54 and is 70 px.
    powerButton->setBounds (px (40.0f * s + 4.0f * s), px (4.0f * s + 50.0f * s), px (75.0f * s - 5.0f * s), px (75.0f * s - 5.0f * s));

    ZVE_FFT_Slider* const knobs[] = { resolutionKnob, speedKnob, tiltKnob, zoomKnob };

    // Knob x positions at scale 1 are 180, 320, 460 and 600.
    for (int i = 0; i < 4; ++i)
        knobs[i]->setSliderBounds (px (40.0f * s + (float) (i + 1) * 140.0f * s), px (50.0f * s), px (75.0f * s), px (75.0f * s));

    // Reads the speed knob's bounds, so this must follow the loop that sets them; freeze is
    // centred horizontally under that knob.
    const auto& speed = speedKnob->getBounds();
    freezeButton->setBounds (px (((float) speed.getWidth() - 40.0f * s) * 0.5f + (float) speed.getX()),
                             px (75.0f * s + 50.0f * s + 10.0f * s),
                             px (40.0f * s),
                             px (20.0f * s));

    // At scale 1 and a height of 200, labels sit at y 150 and buttons at 170.
    const auto labelY = px (h - 20.0f * s - 10.0f * s - 20.0f * s);
    const auto buttonY = px (h - 30.0f * s);
    const auto buttonW = px (40.0f * s), buttonH = px (20.0f * s);

    channelLabel.setFont (GuiTheme::calibriFont.withHeight (13.0f * s));
    channelLabel.setBounds (px (15.0f * s), labelY, px (120.0f * s + 8.0f * s), px (20.0f * s));
    inputButton->setBounds (px (15.0f * s), buttonY, buttonW, buttonH);
    outputButton->setBounds (px (15.0f * s + 40.0f * s + 4.0f * s), buttonY, buttonW, buttonH);
    inputOutputButton->setBounds (px (8.0f * s + 40.0f * s + 40.0f * s + 15.0f * s), buttonY, buttonW, buttonH);

    windowSizeLabel.setFont (GuiTheme::calibriFont.withHeight (13.0f * s));
    windowSizeLabel.setBounds (px (10.0f * 4.0f * s + 120.0f * s + 15.0f * s), labelY, px (128.0f * s), px (20.0f * s));
    smallButton.setBounds (px (175.0f * s), buttonY, buttonW, buttonH);
    mediumButton.setBounds (px (160.0f * s + 15.0f * s + 44.0f * s), buttonY, buttonW, buttonH);
    largeButton.setBounds (px (200.0f * s + 15.0f * s + 48.0f * s), buttonY, buttonW, buttonH);
}

void ZVE_FFT_SettingsComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF43464D), 0.0f, 0.0f, juce::Colour (0xFF252629), 0.0f, (float) getHeight(), false));
    g.fillAll();
}

//==============================================================================
void ZVE_FFT_SettingsComponent::drawChannelButton (int kind, juce::Image& image, const int& width, const int& height, const juce::Colour& colour)
{
    // Clearing first leaves an invalid image for a zero-sized button, which paintButton then
    // skips.
    image = {};

    // A button without area has no face.
    if (width <= 0 || height <= 0)
        return;

    // Drawn at twice the size, matching the half-scale draw in ZVE_FFT_Button::paintButton.
    const auto iw = 2 * width, ih = 2 * height;
    image = juce::Image (juce::Image::ARGB, iw, ih, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const auto w = (float) iw, hi = (float) ih;
    const auto lw = 2.0f * scale;
    const auto m = w / 7.0f;
    const auto e = w / 5.0f;
    const auto gap = 1.5f * lw;
    // For a 40 × 20 button at scale 1: width 80, ring diameter about 11.4, margin 16, line width
    // 2, gap 3, arrow length about 20.2.
    const auto d = (w - m) / 1.75f - e - gap;

    juce::Path ellipse, ring, in, out;
    ellipse.addEllipse (e + d + gap, (hi - m) / 2.0f, m, m);
    // The ring is the ellipse's outline stroked twice the line width, filled later like the
    // arrows.
    juce::PathStrokeType (2.0f * lw, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (ring, ellipse);

    // The input arrow points into the ring from the left; the output arrow leaves it on the right.
    if (kind == 0 || kind == 2)
        in.addArrow ({ e, hi / 2.0f, e + d, hi / 2.0f }, 2.0f * lw, hi / 3.0f, d / 2.0f);

    if (kind == 1 || kind == 2)
        out.addArrow ({ e + d + m + 3.0f * gap, hi / 2.0f, e + 2.0f * d + m + 3.0f * gap, hi / 2.0f }, 2.0f * lw, hi / 3.0f, d / 2.0f);

    // The whole figure shifts to stay centred: right by 8 line widths for In, left by 8 for Out,
    // left by 3 for both.
    const auto shift = juce::AffineTransform::translation (kind == 0 ? 8.0f * lw : (kind == 1 ? -8.0f * lw : -3.0f * lw), 0.0f);

    for (auto* path : { &ring, &in, &out })
        if (!path->isEmpty())
            g.fillPath (*path, shift);
}

void ZVE_FFT_SettingsComponent::drawFftHeightButon (const int& level, juce::Image& image, const int& width, const int& height, const juce::Colour& colour)
{
    image = {};

    if (width <= 0 || height <= 0)
        return;

    const auto iw = 2 * width, ih = 2 * height;
    image = juce::Image (juce::Image::ARGB, iw, ih, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const auto w = (float) iw, hi = (float) ih;
    const auto lw = 2.0f * scale;
    const auto a = w / 5.0f, b = hi / 5.0f;
    // The top bar is drawn for every level.
    g.drawLine (a, b, w - a, b, 4.0f * lw);

    // Levels outside 1 to 3 get the bar alone.
    if (level < 1 || level > 3)
        return;

    const float f[] = { 3.0f, 4.5f, 6.0f };
    // The box height is 3/6, 4.5/6 or 6/6 of the space under the bar; for an image 40 high that is
    // 14, 21 or 28.
    g.drawRect (juce::Rectangle<float> (a, b, w - 2.0f * a, (hi - 1.5f * b) * f[level - 1] / 6.0f), lw);
}
