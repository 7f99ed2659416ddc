#pragma once

#include "ZVE_FFT_Buttons.h"
#include "ZVE_FFT_Slider.h"

#include <qk_meters/qk_meters.h>

#include <array>

// The ranges of the settings knobs.
inline constexpr float FFT_SPEED_MIN = 0.0f;
inline constexpr float FFT_SPEED_MAX = 1.0f;
inline constexpr float FFT_SPEED_STEP = 0.01f;
inline constexpr float FFT_SPEED_DEF = 0.75f;
inline constexpr float FFT_SLOPE_MIN = -6.0f;
inline constexpr float FFT_SLOPE_MAX = 6.0f;
inline constexpr float FFT_SLOPE_STEP = 0.1f;
inline constexpr float FFT_SLOPE_DEF = 0.0f;
inline constexpr float FFT_ZOOM_MIN = -120.0f;
inline constexpr float FFT_ZOOM_MAX = -30.0f;
inline constexpr float FFT_ZOOM_STEP = 0.1f;
inline constexpr float FFT_ZOOM_DEF = -90.0f;

/** The analyser settings panel, the content of the settings window: the power button, the RESOLUTION,
    SPEED, SLOPE and ZOOM knobs, FREEZE, the channel buttons and the analyser-height buttons, laid out on a
    720 x 200 grid times SCALE FACTOR. Each widget writes one analyser setting, only when it changes.

    The panel follows every setting it shows, whoever changes it (a preset, a snapshot, a host state), and
    HINTS VISIBLE (its help tooltips). A setting it follows moves its widget without being written back.
    Message thread only. */
class ZVE_FFT_SettingsComponent : public juce::QK_FFT_SettingsComponent
{
public:
    /** The help tips' look: a translucent white rounded box with a black outline and justified black text
        about 400 px wide at scale 1, opening right of and below the pointer in the panel's left and upper
        halves and left of and above it in the others, always inside the panel. Follows the panel's scale. */
    class ToolTipWindow_LAF : public juce::LookAndFeel_V4
    {
    public:
        explicit ToolTipWindow_LAF (const float* scaleToFollow);
        ~ToolTipWindow_LAF() override = default;

        juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

        /** The tip's text in one 14 px plain run, justified, lines balanced to at most about 400 px (times
            the scale). */
        juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

        const float* scaleSource;
    };

    ZVE_FFT_SettingsComponent (juce::QkParamsManager& paramsManager, juce::QK_FFT_AnalyserView& view);
    ~ZVE_FFT_SettingsComponent() override;

    /** HINTS VISIBLE switches the help tooltips; ANALYSER ON/OFF moves the power button; every other analyser
        setting moves its knob or buttons. */
    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The size buttons' click handler: writes the index of the button that is on, when it differs. */
    void changeAnalyserHeight();

    /** Creates the tooltip window (once) or removes it at once. */
    void setTooltipHelp (bool on);

    /** Installs the knobs' value texts and typed-value readers. */
    void defineSliderTextBoxes();

    /** Button faces, rendered at twice the given size: a ring with an arrow in (0), out (1) or both (2);
        a bar with a box below it that grows with the level (1..3). */
    void drawChannelButton (int kind, juce::Image& image, const int& width, const int& height, const juce::Colour& colour);
    void drawFftHeightButon (const int& level, juce::Image& image, const int& width, const int& height, const juce::Colour& colour);

    juce::Label powerLabel;
    ZVE_FFT_Slider* resolutionKnob = nullptr;
    ZVE_FFT_Slider* speedKnob = nullptr;
    ZVE_FFT_Slider* tiltKnob = nullptr;
    ZVE_FFT_Slider* zoomKnob = nullptr;
    ZVE_FFT_Button* freezeToggle = nullptr;
    ZVE_FFT_Button* inputToggle = nullptr;
    ZVE_FFT_Button* outputToggle = nullptr;
    ZVE_FFT_Button* inputOutputToggle = nullptr;
    juce::Label windowSizeLabel;
    ZVE_FFT_Button smallButton;
    ZVE_FFT_Button mediumButton;
    ZVE_FFT_Button largeButton;
    juce::Label channelLabel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<ToolTipWindow_LAF> tooltipLookAndFeel;

private:
    ZVE_FFT_Slider* addKnob (std::unique_ptr<juce::Slider>& owner,
                             const juce::String& name,
                             const juce::StringArray& steps,
                             float min,
                             float max,
                             float step,
                             float defaultValue,
                             bool showValue,
                             int id,
                             const juce::String& help);

    /** The analyser settings shown by a knob or a button other than the power button. */
    std::array<int, 7> followedIds() const noexcept;

    /** Shows a followed setting on its knob or buttons, writing nothing. */
    void showSetting (int id, const juce::var& value);

    ZVE_FFT_Button* addChannelButton (std::unique_ptr<juce::Button>& owner, int kind, const juce::String& text, const juce::String& help);
    void styleLabel (juce::Label& label, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_SettingsComponent)
};
