/*
 * Implements the base settings panel for the spectrum analyser. Each setter passes its value
 * through writeIfChanged into the parameter manager's non-automatable store. The store's on/off
 * notification drives the power button. resized places the widgets on design coordinates
 * multiplied by the scale factor divided by 1.5.
 */
namespace juce
{

QK_FFT_SettingsComponent::QK_FFT_SettingsComponent (QkParamsManager& paramsManager, QK_FFT_AnalyserView& view)
    : params (paramsManager), analyserView (view)
{
}

QK_FFT_SettingsComponent::~QK_FFT_SettingsComponent()
{
    setLookAndFeel (nullptr);
    // The panel leaves the on/off listener list before its widgets are reset, so no notification
    // reaches powerButton once it is gone.
    stopListening (onOffId);

    lookAndFeel.reset();
    inputOutputButton.reset();
    outputButton.reset();
    inputButton.reset();
    zoomSlider.reset();
    tiltSlider.reset();
    freezeButton.reset();
    speedSlider.reset();
    resolutionSlider.reset();
    powerButton.reset();
}

void QK_FFT_SettingsComponent::stopListening (int id)
{
    // Ids outside 0 to count-1 are ignored, so a negative id leaves the manager untouched.
    if (isPositiveAndBelow (id, params.getNumNonAutomatableParams()))
        params.removeNonAutomatableParamListener (this, id);
}

//==============================================================================
void QK_FFT_SettingsComponent::writeIfChanged (int id, const var& value)
{
    // An id of 0 or less is treated as disabled, so id 0 is never written either.
    if (id <= 0)
        return;

    // This equality test stops feedback: when a stored change moves a widget and the widget's
    // callback calls a setter, the value already matches and nothing is written.
    if (params.getNonAutomatableParamValue (id) == value)
        return;

    // A null source means no listener is excluded, so this panel's own listener is notified too.
    params.setNonAutomatableParamValue (nullptr, id, value);
}

void QK_FFT_SettingsComponent::setAnalyserOnOff (bool on) { writeIfChanged (onOffId, on); }
void QK_FFT_SettingsComponent::setResolution (FFT_Resolution resolution) { writeIfChanged (resolutionId, (int) resolution); }
void QK_FFT_SettingsComponent::setSpeed (float speed) { writeIfChanged (speedId, (double) speed); }
void QK_FFT_SettingsComponent::setFreeze (bool freeze) { writeIfChanged (freezeId, freeze); }
void QK_FFT_SettingsComponent::setTilt (float dBPerOctave) { writeIfChanged (tiltId, (double) dBPerOctave); }
void QK_FFT_SettingsComponent::setZoom (float zoom) { writeIfChanged (zoomId, (double) zoom); }
void QK_FFT_SettingsComponent::chooseChannel (const int& channel) { writeIfChanged (channelId, channel); }

void QK_FFT_SettingsComponent::nonAutomatableParamValueChanged (int id, var value)
{
    // The button's own click handler then writes nothing: the value is already stored.
    if (id == onOffId && powerButton != nullptr)
        powerButton->setToggleState ((bool) value, sendNotification);
}

//==============================================================================
float QK_FFT_SettingsComponent::scaleFromValue (const var& value)
{
    // As the editor takes it: no value at all counts as not finite.
    const auto s = value.isVoid() || value.isUndefined() ? std::numeric_limits<double>::quiet_NaN() : (double) value;
    // Worked values: 3.0 gives 2.0, 0.2 gives 0.5, 1.2 stays 1.2, and NaN or infinity gives 1.0.
    return std::isfinite (s) ? (float) jlimit (0.5, 2.0, s) : 1.0f;
}

void QK_FFT_SettingsComponent::resized()
{
    // Without a scale id the stored scale is used as it is: dividing it again at every layout would shrink
    // the panel step by step.
    auto s = scale / 1.5f;

    // A negative scaleId means there is no scale setting.
    if (scaleId >= 0)
    {
        // For example, a stored 1.5 gives a scale of 1.0, so design units map one to one onto
        // pixels.
        scale = scaleFromValue (params.getNonAutomatableParamValue (scaleId)) / 1.5f;
        s = scale;
    }

    // The cast truncates toward zero, so 40 design units at s = 0.75 give 30 pixels.
    const auto px = [s] (float v)
    { return (int) (v * s); };

    if (powerButton != nullptr)
        powerButton->setBounds (px (40.0f), px (53.0f), px (120.0f), px (150.0f));

    Slider* const knobs[] = { resolutionSlider.get(), speedSlider.get(), tiltSlider.get(), zoomSlider.get() };
    const float knobX[] = { 230.0f, 420.0f, 610.0f, 800.0f };

    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        if (knobs[i] == nullptr)
            continue;

        knobs[i]->setBounds (px (knobX[i]), px (53.0f), px (125.0f), px (150.0f));
        knobs[i]->setTextBoxStyle (Slider::TextBoxBelow, false, px (125.0f), px (30.0f));
    }

    if (freezeButton != nullptr && speedSlider != nullptr)
    {
        const auto& speed = speedSlider->getBounds();
        // Centres the 120-unit button under the speed knob. For example, at s = 1 with the knob at
        // x = 420 and width 125, the button's x is 422.
        freezeButton->setBounds ((int) ((float) speed.getX() + ((float) speed.getWidth() - 120.0f * s) / 2.0f),
                                 px (213.0f),
                                 px (120.0f),
                                 px (50.0f));
    }

    if (inputButton != nullptr)
    {
        Button* const channels[] = { inputButton.get(), outputButton.get(), inputOutputButton.get() };
        // The 40-unit row sits 10 units above the bottom edge. For example, a height of 300 at s =
        // 1 gives y = 250.
        const auto y = (int) ((float) getHeight() - 40.0f * s - 10.0f * s);

        for (int i = 0; i < 3; ++i)
            if (channels[i] != nullptr)
                channels[i]->setBounds (px (15.0f + (float) i * 124.0f), y, px (120.0f), px (40.0f));
    }
}

} // namespace juce
