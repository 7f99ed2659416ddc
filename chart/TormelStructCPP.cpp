/*
 * Turns knob positions and frequencies into component values and writes them into the owned
 * network, one or two components per control. The constructor builds the network and the
 * destructor frees it, so every setter works on a built record. Each setter first stores the value
 * it was given, a knob as percent of travel, and then lets setTormelComponent recompute what
 * depends on it.
 */
#include "TormelStructCPP.h"

#include <cmath>

namespace
{
/** A knob position limited to 0 to 10 and scaled to percent of travel. */
float travel (float position)
{
    // Example: 5 gives 50, 12 is limited to 10 and gives 100, and -1 gives 0.
    return juce::jlimit (0.0f, 10.0f, position) * 10.0f;
}

float powerOfTen (float exponent)
{
    return std::pow (10.0f, exponent);
}

struct LoFreqFit
{
    float a, b, c, d, e, f;
};

// Row 0 up to and including 30 Hz, row 1 above; the rows meet at 30 Hz.
constexpr LoFreqFit loFreqFits[2] = { { 72.4946f, 38.0692f, 8.70084f, 89.4578f, 42.0074f, 13.9736f },
                                      { 108.519f, 64.3284f, 5.15148f, 112.782f, 56.2154f, 10.312f } };

const LoFreqFit& loFreqFit (float hz)
{
    // A NaN takes the upper row, like any value that is not at most 30.
    return loFreqFits[hz <= 30.0f ? 0 : 1];
}
} // namespace

TormelStructCPP::TormelStructCPP()
{
    initializeTormel (&model);
}

TormelStructCPP::~TormelStructCPP()
{
    freeTormel (&model);
}

float TormelStructCPP::lowBandTaper (float x)
{
    // Up to 79 the taper is linear: LO BOOST at position 5 gives x = 50 and 50 x 78 + 1 = 3901
    // ohms, and at position 10 the taper's 256 gives 19969 ohms.
    if (x <= 79.0f)
        return x;

    // Near 79 the terms cancel to a few units: the last digits follow the single-precision powers.
    const double x5 = std::pow (x, 5.0f);
    const double x4 = std::pow (x, 4.0f);
    const double x3 = std::pow (x, 3.0f);
    const double x2 = x * x;

    return (float) (1.8858e-5 * x5 - 0.00841666 * x4 + 1.50421 * x3 - 134.337 * x2 + 5993.2 * (double) x - 106818.0);
}

// At position 0, each knob rule gives the value initializeTormel starts with: 1 ohm here and for
// LO CUT, HI BOOST and HI BOOST CURVE, and 2107 ohms for HI CUT.
float TormelStructCPP::loBoostResistance (float position) { return lowBandTaper (travel (position)) * 78.0f + 1.0f; }
float TormelStructCPP::loCutResistance (float position) { return lowBandTaper (travel (position)) * 780.0f + 1.0f; }
float TormelStructCPP::hiBoostResistance (float position) { return travel (position) * 198.9f + 1.0f; }
float TormelStructCPP::hiBoostCurveResistance (float position) { return travel (position) * 130.26f + 1.0f; }

float TormelStructCPP::hiCutResistance (float position)
{
    // The span runs backwards: position 0 gives 27 x 78 + 1 = 2107 ohms and position 10 gives 1
    // ohm.
    return ((travel (position) / -100.0f) * 27.0f + 27.0f) * 78.0f + 1.0f;
}

float TormelStructCPP::hiCutCapacitance (float hz)
{
    const double f = hz;
    // The fixed exponent is the formula's own value at 5000 Hz, (50078.4 - 5000) / 11519.4, so the
    // two pieces meet there; above 20 kHz the frequency is held at 20000.
    const double exponent = f < 5000.0 ? 3.913259371147803 : (50078.4 - std::min (f, 20000.0)) / 11519.4;
    return (float) ((std::pow (10.0, exponent) + 2175.58) / 1e11);
}

float TormelStructCPP::loCutCapacitance (float hz)
{
    const auto& fit = loFreqFit (hz);
    // hz sits directly in the exponent with a positive divisor, so a higher frequency gives a
    // smaller capacitance; the same holds for loBoostCapacitance.
    return (powerOfTen ((fit.a - hz) / fit.b) + fit.c) / 1e9f;
}

float TormelStructCPP::loBoostCapacitance (float hz)
{
    const auto& fit = loFreqFit (hz);
    return (powerOfTen ((fit.d - hz) / fit.e) + fit.f) / 1e8f;
}

float TormelStructCPP::hiBoostCapacitance (float hz)
{
    const double f = hz;
    return (float) ((std::pow (10.0, (12171.630662138487 - f) / 8000.0) + 0.9894936023826073) / 1e9);
}

float TormelStructCPP::hiBoostInductance (float hz)
{
    const double f = hz;
    // hz * hz is squared in single precision before widening; the result is divided by 100 before
    // it is stored in element 3.
    const double f2 = (double) (hz * hz);
    double p;

    if (hz <= 16000.0f)
        p = 46.625 + (-0.0148656 * f + 2.22931e-06 * f2 - 1.5720999999999945e-10 * f * f2 + 5.172699999999976e-15 * f2 * f2 - 6.410999999999962e-20 * f2 * f2 * f);
    else
        p = 0.00162904 * f - 9.865999999999988e-08 * f2 + 1.589999999999997e-12 * f * f2;

    return (float) (p / 100.0);
}

void TormelStructCPP::setLoBoost (float position)
{
    loBoost = travel (position);
    setTormelComponent (&model, 14, loBoostResistance (position));
}

void TormelStructCPP::setLoCut (float position)
{
    loCut = travel (position);
    setTormelComponent (&model, 10, loCutResistance (position));
}

void TormelStructCPP::setHiBoost (float position)
{
    hiBoost = travel (position);
    const float r = hiBoostResistance (position);
    // Example: position 10 gives r = 19891, which leaves 111 ohms on element 0.
    setTormelComponent (&model, 0, 20002.0f - r);
    setTormelComponent (&model, 1, r);
}

void TormelStructCPP::setHiBoostCurve (float position)
{
    hiBoostCurve = travel (position);
    setTormelComponent (&model, 4, hiBoostCurveResistance (position));
}

void TormelStructCPP::setHiCut (float position)
{
    hiCut = travel (position);
    const float r = hiCutResistance (position);
    setTormelComponent (&model, 6, r);
    // Element 7 takes the remainder of 2108, so the legs are 2107 and 1 ohms at position 0 and are
    // swapped at position 10.
    setTormelComponent (&model, 7, 2108.0f - r);
}

void TormelStructCPP::setHiCutFreq (float hz)
{
    hiCutFreq = hz;
    setTormelComponent (&model, 9, hiCutCapacitance (hz));
}

void TormelStructCPP::setLoFreq (const float& hz)
{
    loFreq = hz;
    setTormelComponent (&model, 11, loCutCapacitance (hz));
    setTormelComponent (&model, 13, loBoostCapacitance (hz));
}

void TormelStructCPP::setHiBoostFreq (const float& hz)
{
    hiBoostFreq = hz;
    // The two writes each recompute the network, so in between the model briefly holds the new
    // capacitor with the old inductor.
    setTormelComponent (&model, 2, hiBoostCapacitance (hz));
    setTormelComponent (&model, 3, hiBoostInductance (hz));
}
