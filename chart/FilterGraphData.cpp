/*
 * Computes the magnitude response of second-order filters on a frequency grid and multiplies it
 * into the grid's gains. The high-pass and low-pass helpers turn a cutoff and Q into biquad
 * coefficients at the graph's sample rate. They then pass the coefficients to the general
 * evaluator, which applies the response once, or more often for steeper slopes.
 */
#include "FilterGraphData.h"

#include <complex>

void applyFilterToGraphCPP (FilterGraphDataCPP* graph, const juce::dsp::IIR::Filter<double>& filter, int extraStages)
{
    // Nothing is done for an empty grid or a filter without coefficients.
    if (graph->count <= 0 || filter.coefficients == nullptr)
        return;

    const auto& coefficients = filter.coefficients->coefficients;
    // JUCE stores b0..bN and then a1..aN, with a0 normalised away, so a biquad's five values give
    // order 2.
    const int order = (coefficients.size() - 1) / 2;
    const double* c = coefficients.begin();

    for (int i = 0; i < graph->count; ++i)
    {
        // The same evaluation as IIR::Coefficients::getMagnitudeForFrequency, at the graph's own rate.
        const std::complex<double> z = std::exp (std::complex<double> (0.0, -juce::MathConstants<double>::twoPi * (double) graph->frequencies[i] / graph->sampleRate));

        // The numerator is Σ b_k·z^k and the denominator is 1 + Σ a_k·z^k, with z = e^(−jω). Both
        // are built by repeated multiplication.
        std::complex<double> numerator = 0.0, factor = 1.0;

        for (int k = 0; k <= order; ++k)
        {
            numerator += c[k] * factor;
            factor *= z;
        }

        std::complex<double> denominator = 1.0;
        factor = z;

        for (int k = order + 1; k <= 2 * order; ++k)
        {
            denominator += c[k] * factor;
            factor *= z;
        }

        const double h = std::abs (numerator / denominator);

        // Applied extraStages + 1 times: with extraStages 1, a gain of 0.5 becomes 0.25.
        for (int stage = 0; stage <= extraStages; ++stage)
            graph->magnitudes[i] = (float) ((double) graph->magnitudes[i] * h);
    }
}

namespace
{
void applyBiquad (FilterGraphDataCPP* graph, double b0, double b1, double b2, double a1, double a2, int extraStages)
{
    // a0 is passed as 1, so the other values are used as given.
    juce::dsp::IIR::Filter<double> filter (new juce::dsp::IIR::Coefficients<double> (b0, b1, b2, 1.0, a1, a2));
    applyFilterToGraphCPP (graph, filter, extraStages);
}
} // namespace

void applyHpfToGraphDataCPP (FilterGraphDataCPP* graph, HPFDataCPP* settings, int extraStages)
{
    const double q = settings->q;
    // Example: a 22050 Hz cutoff at 88200 Hz gives n = tan(π/4) = 1 and, with q 0.707, c1 = 1/(2 +
    // 1.414) ≈ 0.293.
    const double n = std::tan (juce::MathConstants<double>::pi * (double) settings->frequency / graph->sampleRate);
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + n / q + nSquared);

    applyBiquad (graph, c1, -2.0 * c1, c1, 2.0 * c1 * (nSquared - 1.0), c1 * (1.0 - n / q + nSquared), extraStages);
}

void applyLpfToGraphDataCPP (FilterGraphDataCPP* graph, LPFDataCPP* settings, int extraStages)
{
    const double q = settings->q;
    // The low-pass uses the reciprocal of the tangent, which flips the signs of the b1 and a1
    // terms relative to the high-pass.
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * (double) settings->frequency / graph->sampleRate);
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + n / q + nSquared);

    applyBiquad (graph, c1, 2.0 * c1, c1, 2.0 * c1 * (1.0 - nSquared), c1 * (1.0 - n / q + nSquared), extraStages);
}
