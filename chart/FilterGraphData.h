#pragma once

#include <juce_dsp/juce_dsp.h>

/** A curve on a frequency grid that the chart's curve functions multiply in place.

    The record does not own its arrays: its owner keeps them and refreshes the pointers and the count
    whenever it resizes them. Every curve function multiplies the magnitudes, so a caller that wants one
    response alone fills the magnitudes with 1 first. */
struct FilterGraphDataCPP
{
    /** Lowest and highest chart frequency in whole hertz; informational, no curve function reads them. */
    int minimumFrequency = 0;
    int maximumFrequency = 0;
    /** Number of points in both arrays. */
    int count = 0;
    /** count linear gains, multiplied in place. */
    float* magnitudes = nullptr;
    /** count frequencies: hertz for the digital filter curves, radians per second for the network model. */
    float* frequencies = nullptr;
    /** The rate the digital filters are evaluated for (the chart uses 88200 Hz, not the host's rate). */
    double sampleRate = 88200.0;
};

/** Settings of one high-pass curve: cut-off in Hz and Q (every caller passes 0.707). */
struct HPFDataCPP
{
    float frequency = 20.0f;
    float q = 0.707f;
};

/** Settings of one low-pass curve: cut-off in Hz and Q (every caller passes 0.707). */
struct LPFDataCPP
{
    float frequency = 20000.0f;
    float q = 0.707f;
};

/** Multiplies every magnitude of the graph by the biquad's magnitude at that point's frequency (Hz, at the
    graph's sample rate), extraStages + 1 times; each product is rounded to float. Reads only the filter's
    coefficients. extraStages is 0 for 12 dB/oct and 1 for 24 dB/oct. The frequencies are not checked
    against Nyquist. Any thread; no shared state. */
void applyFilterToGraphCPP (FilterGraphDataCPP* graph, const juce::dsp::IIR::Filter<double>& filter, int extraStages);

/** The high-pass curve of the settings at the graph's sample rate (the formulas of JUCE's
    IIR::Coefficients<double>::makeHighPass), applied with applyFilterToGraphCPP. */
void applyHpfToGraphDataCPP (FilterGraphDataCPP* graph, HPFDataCPP* settings, int extraStages);

/** The low-pass twin of applyHpfToGraphDataCPP (makeLowPass's formulas). */
void applyLpfToGraphDataCPP (FilterGraphDataCPP* graph, LPFDataCPP* settings, int extraStages);
