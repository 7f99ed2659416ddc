/*
 * Checks the chart's analytic high-pass and low-pass magnitude curves in two ways: against JUCE's
 * IIR biquad magnitudes, and against gains measured by running the product's filter engine on
 * sines. curve() fills a FilterGraphDataCPP that points into local vectors and returns the
 * magnitudes the apply functions multiply in. engineGain() feeds a sine through XZVE_DspEq and
 * recovers the output amplitude by correlation. Both paths share chartRate and a Q of 0.707 at the
 * six cut-offs listed in curveCases.
 */
#include <gtest/gtest.h>

#include "chart/FilterGraphData.h"
#include "plugin/Main.h"
#include "support/DspEqTestSupport.h"
#include "support/NetworkTestSupport.h"

#include <cmath>

namespace
{
// Half a second is 44100 samples, so any even frequency in Hz completes a whole number of cycles
// in it.
constexpr double chartRate = 88200.0;

struct CurveCase
{
    bool highpass;
    float cutoff;
};

constexpr CurveCase curveCases[] = { { true, 20.0f }, { true, 120.0f }, { true, 500.0f }, { false, 1000.0f }, { false, 5000.0f }, { false, 20000.0f } };

/** The curve of one filter alone on a grid of frequencies in Hz. */
std::vector<float> curve (const CurveCase& c, int extraStages, std::vector<float> hz, float start = 1.0f)
{
    // Every point starts at `start`, because the apply functions multiply into the magnitudes
    // already present.
    std::vector<float> magnitudes (hz.size(), start);
    FilterGraphDataCPP graph;
    // The graph borrows the two vectors' storage, so both must outlive the apply call; hz is a
    // by-value copy held for that time.
    graph.count = (int) hz.size();
    graph.magnitudes = magnitudes.data();
    graph.frequencies = hz.data();
    graph.sampleRate = chartRate;

    if (c.highpass)
    {
        HPFDataCPP settings{ c.cutoff, 0.707f };
        // extraStages counts stages beyond the first: 0 gives one stage, and 1 gives two.
        applyHpfToGraphDataCPP (&graph, &settings, extraStages);
    }
    else
    {
        LPFDataCPP settings{ c.cutoff, 0.707f };
        applyLpfToGraphDataCPP (&graph, &settings, extraStages);
    }

    return magnitudes;
}

std::vector<float> chartHz()
{
    // chartOmegas gives angular frequencies, so dividing by 2π turns them into Hz.
    auto hz = qktest::chartOmegas();

    for (auto& f : hz)
        f = (float) (f / juce::MathConstants<double>::twoPi);

    return hz;
}

/** The product's filter engine on channel 0, prepared at the chart's rate, measured with a sine: the
    amplitude of the output's component at the input frequency, once the filter has settled. The frequency
    must be a whole number of cycles in the measured half second. */
double engineGain (ZVEqPluginInstance& host, const CurveCase& c, int stages, double frequency)
{
    XZVE_DspEq<float> eq (host);
    const qktest::FilterWriter writer{ eq };
    juce::ScopedNoDenormals noDenormals;

    constexpr int blockSize = 512;
    // 44100 samples to let the filter settle, then 44100 samples measured.
    const int settle = (int) chartRate / 2, measured = (int) chartRate / 2;
    eq.prepareToPlay (chartRate, blockSize);

    if (c.highpass)
        writer.hpf (0, c.cutoff, stages);
    else
        writer.lpf (0, c.cutoff, stages);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const double phaseStep = juce::MathConstants<double>::twoPi * frequency / chartRate;
    double inPhase = 0.0, quadrature = 0.0;

    // Processes whole blocks, so the last block runs past 88200 samples (173 × 512 = 88576). The
    // window check below ignores the extra samples.
    for (int start = 0; start < settle + measured; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) std::sin (phaseStep * (start + i)));

        eq.processBlock (buffer);

        for (int i = 0; i < blockSize; ++i)
        {
            const int n = start + i;

            if (n >= settle && n < settle + measured)
            {
                // For an output A·sin(ωn + φ) over whole cycles, inPhase ≈ A·N/2·cos φ and
                // quadrature ≈ A·N/2·sin φ. So 2·hypot/N returns A whatever the phase; an
                // unfiltered unit sine gives 1.
                inPhase += buffer.getSample (0, i) * std::sin (phaseStep * n);
                quadrature += buffer.getSample (0, i) * std::cos (phaseStep * n);
            }
        }
    }

    return 2.0 * std::hypot (inPhase, quadrature) / measured;
}
} // namespace

TEST (DigitalCurves, EqualJuceBiquadMagnitudes)
{
    const auto hz = chartHz();

    for (const auto& c : curveCases)
    {
        SCOPED_TRACE ((c.highpass ? "high-pass " : "low-pass ") + std::to_string (c.cutoff));
        // The Q is widened from the float 0.707f so that JUCE sees the same value the chart's
        // float settings hold.
        const auto coefficients = c.highpass ? juce::dsp::IIR::Coefficients<double>::makeHighPass (chartRate, (double) c.cutoff, (double) 0.707f)
                                             : juce::dsp::IIR::Coefficients<double>::makeLowPass (chartRate, (double) c.cutoff, (double) 0.707f);
        const auto single = curve (c, 0, hz);
        const auto twice = curve (c, 1, hz);

        for (size_t i = 0; i < hz.size(); ++i)
        {
            const double h = coefficients->getMagnitudeForFrequency (hz[i], chartRate);
            EXPECT_FLOAT_EQ (single[i], (float) h) << hz[i] << " Hz";
            // Two stages are the square of one, up to the rounding of the intermediate product.
            EXPECT_FLOAT_EQ (twice[i], (float) (h * h)) << hz[i] << " Hz";
        }

        // -3.01 dB at the cut-off, -6.02 dB with two stages.
        EXPECT_NEAR (20.0 * std::log10 (curve (c, 0, { c.cutoff })[0]), -3.01, 0.01);
        EXPECT_NEAR (20.0 * std::log10 (curve (c, 1, { c.cutoff })[0]), -6.02, 0.02);
    }
}

TEST (DigitalCurves, MatchTheFilterEngineMeasuredWithSines)
{
    // Whole numbers of cycles in half a second at 88200 Hz: even frequencies.
    const std::vector<float> probes{ 10.0f, 20.0f, 50.0f, 120.0f, 300.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f, 30000.0f, 35000.0f };
    ZVEqPluginInstance host;

    for (const auto& c : curveCases)
        for (int stages : { 1, 2 })
        {
            // curve() takes extra stages, so 1 and 2 stages map to 0 and 1.
            const auto expected = curve (c, stages - 1, probes);

            for (size_t i = 0; i < probes.size(); ++i)
            {
                const double measured = engineGain (host, c, stages, probes[i]);
                // Engine and chart must agree within 0.01 dB at every probe.
                EXPECT_NEAR (20.0 * std::log10 (measured), 20.0 * std::log10 ((double) expected[i]), 0.01)
                    << (c.highpass ? "high-pass " : "low-pass ") << c.cutoff << " Hz, " << 12 * stages << " dB/oct at " << probes[i] << " Hz";
            }
        }
}

TEST (DigitalCurves, MultiplyInPlaceAndLeaveAnEmptyGraphAlone)
{
    const std::vector<float> hz{ 50.0f, 1000.0f, 15000.0f };

    for (const auto& c : curveCases)
    {
        const auto alone = curve (c, 0, hz);
        // Starting from 0.25 must scale every point by exactly 0.25, which shows that the curve is
        // multiplied in place and does not overwrite.
        const auto onTop = curve (c, 0, hz, 0.25f);

        for (size_t i = 0; i < hz.size(); ++i)
            EXPECT_FLOAT_EQ (onTop[i], 0.25f * alone[i]);
    }

    float magnitude = 0.5f, frequency = 1000.0f;
    // With count 0, neither call may touch the single value behind the pointers.
    FilterGraphDataCPP empty;
    empty.count = 0;
    empty.magnitudes = &magnitude;
    empty.frequencies = &frequency;
    HPFDataCPP hpf{ 500.0f, 0.707f };
    LPFDataCPP lpf{ 800.0f, 0.707f };
    applyHpfToGraphDataCPP (&empty, &hpf, 1);
    applyLpfToGraphDataCPP (&empty, &lpf, 0);
    EXPECT_EQ (magnitude, 0.5f);
}
