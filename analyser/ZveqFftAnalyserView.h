#pragma once

#include <qk_meters/qk_meters.h>

#include "model/ParamsManager.h"

/** The product's analyser view: follows the analyser settings (written by the settings panel and restored
    with the host state), switches the engine on and off with ANALYSER ON/OFF and shows or hides itself
    with it, and while a unit is connected takes channel 1's modelled equaliser response off the input
    curve.

    Settings are limited before the display sees them: resolution 6..10 (the sizes the engine builds),
    zoom span 30..120 dB, speed 0..1, slope -6..6 dB/oct; a value that is not a finite number reads as the
    id's default. Message thread only. */
class ZveqFftAnalyserView : public juce::QK_FFT_AnalyserView,
                            public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    /** The analyser's own dB labels over the curve chart's seven level lines (+15 to -15 dB of its -20 to
        +20 dB span, fixed fractions of the height) and its chart labels in the chart colour. Draws lines
        and text in separate passes only: a request for both draws nothing. */
    class CustomRuller : public juce::QK_FFT_Ruler
    {
    public:
        void setSize (const int& width, const int& height) override;
        void drawRuller (juce::Graphics& g, const Options& options) override;
        void drawRullerOnlyLines (juce::Graphics& g) override;
        void drawRullerOnlyText (juce::Graphics& g) override;

        /** The chart labels "15" ... "-15" with their boxes. */
        std::vector<Label> chartLabels() const;

        /** The dB labels of this ruler's text pass: maxDb at a fixed y of 2, the rest on their levels. */
        std::vector<Label> analyserDbLabels() const;

        /** y of the chart level line k / 40 of the height (k = 35, 30, ..., 5). */
        float chartLineY (int k) const noexcept { return (-rulerHeight * (float) k) / 40.0f + rulerHeight; }

        int chartLabelWidth = 50;
        int chartLabelHeight = 25;
        int chartLabelX = -1;
        int chartLabelYOffset = 2;
        float chartFontHeight = 20.0f;
    };

    /** Builds the view on the engine with the product ruler, installs channel 1's per-bin response and
        applies every analyser setting at once by registering for it. */
    ZveqFftAnalyserView (juce::QK_FFT_Processor& engine, ZVEqParamsManager& paramsManager);
    ~ZveqFftAnalyserView() override;

    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    CustomRuller& getCustomRuler() noexcept { return static_cast<CustomRuller&> (getRuler()); }

    /** The zoom span in dB the view applies for a parameter value (30..120). */
    static float zoomSpan (double zoomValue);

    /** The dB grid step for a span: 5 below 40 dB, 10 below 100 dB, else 20. */
    static int dbStepForSpan (float span);

private:
    ZVEqParamsManager& params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZveqFftAnalyserView)
};
