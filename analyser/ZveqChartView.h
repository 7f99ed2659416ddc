#pragma once

#include "ZveqFftAnalyserView.h"

/** The editor's analyser area: the product analyser view with the curve chart's panel on top, both over
    the whole area, so curves and handles are drawn over the spectrum. Its layout scales the analyser's
    edge fades and curve widths with SCALE FACTOR. Message thread only. */
class ZveqChartView : public juce::Component
{
public:
    /** Builds the analyser view on the instance's spectrum engine, styles the engine's input and output
        streams for the chart and shows it. */
    ZveqChartView (juce::QK_FFT_Processor& engine, int inputStreamId, int outputStreamId, ZVEqParamsManager& params);
    ~ZveqChartView() override;

    /** Places the chart's panel on top of the analyser (a previous one is deleted). */
    void setChartPanel (std::unique_ptr<juce::Component> panel);
    juce::Component* getChartPanel() noexcept { return chartPanel.get(); }

    ZveqFftAnalyserView& getAnalyserView() noexcept { return analyserView; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    /** SCALE FACTOR as the layout uses it: 1 for a value that is not finite, otherwise held to 0.5..2. */
    float getScaleFactor() const;

private:
    const int inputStreamId, outputStreamId;
    ZVEqParamsManager& params;
    ZveqFftAnalyserView analyserView;
    std::unique_ptr<juce::Component> chartPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZveqChartView)
};
