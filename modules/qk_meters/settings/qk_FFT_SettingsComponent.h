#pragma once

namespace juce
{
/** The ANALYSER HEIGHT setting: 0, 1 or 2 (the small, medium and large buttons). */
using ANAL_HEIGHT_ID = int;

/** The base of the analyser settings panel: it owns the panel's widgets (power button, four rotary
    controls, freeze button, three channel buttons), knows the non-automatable ids they stand for, follows
    the analyser's on/off setting with the power button, and writes each setting only when its value
    really changes, with no source. A subclass creates and styles the widgets, wires their callbacks to the
    setters and replaces the default layout.

    Message thread only: widget callbacks, parameter notifications, layout and destruction. */
class QK_FFT_SettingsComponent : public Component,
                                 public QkParamsManager::NonAutomatableParamListener
{
public:
    /** Keeps both references; creates no widget and registers no listener (the subclass does both). */
    QK_FFT_SettingsComponent (QkParamsManager& paramsManager, QK_FFT_AnalyserView& view);
    ~QK_FFT_SettingsComponent() override;

    //==============================================================================
    /** Each writes its setting unless the id is 0 or less or the stored value already equals the new one,
        so a widget moved by the parameter model writes nothing back. */
    void setAnalyserOnOff (bool on);
    void setResolution (FFT_Resolution resolution);
    void setSpeed (float speed);
    void setFreeze (bool freeze);
    void setTilt (float dBPerOctave);
    void setZoom (float zoom);
    void chooseChannel (const int& channel);

    /** The power button follows ANALYSER ON/OFF, with click and state notifications. */
    void nonAutomatableParamValueChanged (int id, var value) override;

    void paint (Graphics&) override {}

    /** The default layout on a grid of SCALE FACTOR / 1.5. */
    void resized() override;

    /** SCALE FACTOR as the editor takes it: a value that is not finite reads as 1, any other is held to
        0.5..2. */
    static float scaleFromValue (const var& value);

    //==============================================================================
    QkParamsManager& params;
    QK_FFT_AnalyserView& analyserView;

    std::unique_ptr<Button> powerButton;
    std::unique_ptr<Slider> resolutionSlider;
    std::unique_ptr<Slider> speedSlider;
    std::unique_ptr<Button> freezeButton;
    std::unique_ptr<Slider> tiltSlider;
    std::unique_ptr<Slider> zoomSlider;
    std::unique_ptr<Button> inputButton;
    std::unique_ptr<Button> outputButton;
    std::unique_ptr<Button> inputOutputButton;

    float scale = 1.0f;

    int onOffId = 39;
    int resolutionId = 34;
    int speedId = 35;
    int freezeId = 38;
    int tiltId = 36;
    int zoomId = 37;
    int channelId = 40;
    int heightId = 41;
    int scaleId = 7;

    std::unique_ptr<LookAndFeel> lookAndFeel;

protected:
    /** Writes value to id unless id <= 0 or the stored value equals it. */
    void writeIfChanged (int id, const var& value);

    /** Every occurrence of this panel leaves the id's list, for an id inside the manager's table. */
    void stopListening (int id);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_FFT_SettingsComponent)
};

} // namespace juce
