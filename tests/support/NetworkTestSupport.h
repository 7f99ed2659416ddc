#pragma once

#include "chart/TormelStructCPP.h"

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace qktest
{
/** The passive equaliser as a circuit, computed independently of the polynomial model: each component's
    complex impedance at s = jw in double precision, combined in series, parallel and delta-to-star with
    complex arithmetic. */
struct Circuit
{
    std::array<double, TormelStruct::numComponents> values{};

    /** The component values a model holds. */
    static Circuit of (const TormelStruct& model)
    {
        Circuit c;

        for (int i = 0; i < TormelStruct::numComponents; ++i)
            c.values[(size_t) i] = getTormelComponent (&model, i);

        return c;
    }

    /** 20 log10 |12.5 Z2 / (Z1 + Z2)| at an angular frequency above 0. */
    double gainDb (double w) const
    {
        using Z = std::complex<double>;
        const Z jw (0.0, w);
        enum Kind
        {
            r,
            c,
            l
        };
        constexpr Kind kinds[] = { r, r, c, l, r, r, r, r, r, c, r, c, r, c, r, r };

        std::array<Z, TormelStruct::numComponents> z;

        for (size_t i = 0; i < z.size(); ++i)
            z[i] = kinds[i] == r ? Z (values[i]) : kinds[i] == c ? 1.0 / (jw * values[i])
                                                                 : jw * values[i];

        const auto parallel = [] (Z a, Z b)
        { return a * b / (a + b); };

        const Z boostBranch = (z[2] + z[3]) + (z[4] + z[5]);
        const Z z20 = z[0] + parallel (boostBranch, z[1]);
        const Z z23 = z[6] + parallel (z[7], z[8] + z[9]);
        const Z z25 = parallel (z[10], z[11]) + z[12];
        const Z z26 = parallel (z[13], z[14]);

        // The delta 25 / 23 / 15 as a star.
        const Z deltaSum = z25 + z23 + z[15];
        const Z z27 = z25 * z23 / deltaSum;
        const Z z29 = z[15] * z23 / deltaSum;

        const Z z1 = z20 + z27;
        const Z z2 = z26 + z29;
        return 20.0 * std::log10 (std::abs (12.5 * z2 / (z1 + z2)));
    }
};

/** The chart's grid: one point per pixel from fmin to fmax (Hz), as angular frequencies. */
inline std::vector<float> chartOmegas (int points = 1332, double fmin = 10.0, double fmax = 35000.0)
{
    std::vector<float> w ((size_t) points);

    for (int i = 0; i < points; ++i)
        w[(size_t) i] = (float) (2.0 * juce::MathConstants<double>::pi * fmin * std::pow (fmax / fmin, (double) i / points));

    return w;
}

/** The analyser's bin centres as the per-bin response computes them (float, up to the sample rate). */
inline std::vector<float> binOmegas (double sampleRate, int fftSize)
{
    std::vector<float> w ((size_t) fftSize);
    const float q = (float) (sampleRate / fftSize);

    for (int i = 0; i < fftSize; ++i)
        w[(size_t) i] = (((float) i * q) * 2.0f) * 3.1415927f;

    return w;
}

/** The model's linear gains on a grid. */
inline std::vector<float> modelGains (const TormelStruct& model, std::vector<float> omegas)
{
    std::vector<float> gains (omegas.size(), 1.0f);
    FilterGraphDataCPP graph;
    graph.count = (int) omegas.size();
    graph.magnitudes = gains.data();
    graph.frequencies = omegas.data();
    applyTormelToGraphData (&graph, &model);
    return gains;
}

/** The eight passive controls of one channel in real units. */
struct Controls
{
    float loBoost = 0.0f, loCut = 0.0f, loHz = 20.0f;
    float hiBoost = 0.0f, hiBoostCurve = 0.0f, hiBoostKhz = 3000.0f;
    float hiCut = 0.0f, hiCutKhz = 5000.0f;
};

/** The settings both mappings are checked at against the circuit. */
inline std::vector<Controls> settingsTable()
{
    std::vector<Controls> table{ Controls{} };

    for (float v : { 0.0f, 5.0f, 7.9f, 7.91f, 10.0f })
        for (float Controls::*knob : { &Controls::loBoost, &Controls::loCut, &Controls::hiBoost, &Controls::hiBoostCurve, &Controls::hiCut })
        {
            Controls c;
            c.*knob = v;
            table.push_back (c);
        }

    for (float hz : { 20.0f, 30.0f, 30.0001f, 60.0f, 100.0f })
    {
        Controls c;
        c.loHz = hz;
        c.loBoost = c.loCut = 5.0f;
        table.push_back (c);
    }

    for (float curve : { 0.0f, 5.0f, 10.0f })
        for (float khz : { 3000.0f, 10000.0f, 16000.0f, 28000.0f })
        {
            Controls c;
            c.hiBoost = 10.0f;
            c.hiBoostCurve = curve;
            c.hiBoostKhz = khz;
            table.push_back (c);
        }

    for (float khz : { 5000.0f, 10000.0f, 20000.0f })
    {
        Controls c;
        c.hiCut = 10.0f;
        c.hiCutKhz = khz;
        table.push_back (c);
    }

    table.push_back ({ 6.5f, 3.2f, 60.0f, 7.0f, 4.0f, 8000.0f, 2.5f, 10000.0f });
    return table;
}

/** Worst difference in dB between the model and the circuit over a grid (points with w > 0). */
inline double worstErrorDb (const TormelStruct& model, const std::vector<float>& omegas, double& atOmega)
{
    const auto circuit = Circuit::of (model);
    const auto gains = qktest::modelGains (model, omegas);
    double worst = 0.0;

    for (size_t i = 0; i < omegas.size(); ++i)
    {
        if (omegas[i] <= 0.0f)
            continue;

        const double error = std::abs (20.0 * std::log10 ((double) gains[i]) - circuit.gainDb (omegas[i]));

        if (!(error <= worst))
        {
            worst = error;
            atOmega = omegas[i];
        }
    }

    return worst;
}

/** The analyser grids at 44.1, 48 and 96 kHz with 4096 bins: bin 1 up to below Nyquist. */
inline std::vector<std::vector<float>> perBinGrids()
{
    std::vector<std::vector<float>> grids;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto w = binOmegas (rate, 4096);
        grids.emplace_back (w.begin() + 1, w.begin() + 2048);
    }

    return grids;
}
} // namespace qktest
