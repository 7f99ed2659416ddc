#pragma once

#include "TormelNetwork.h"

/** A channel's network model together with the control values last applied to it, and the rules that turn
    the chart's continuous control values into component values.

    Knob positions are 0 to 10 and are limited to that span first; frequencies are in hertz and are not
    clamped (the parameter ranges keep them inside the fitted spans; out-of-range values extrapolate).
    Every setter recomputes the parents of what it changes, so the model is consistent after each call
    and the order of application does not matter; the owner then re-evaluates its curve with
    applyTormelToGraphData.

    The analyser's per-bin response uses the unit's stepped values instead and does not use these rules.
    Message thread only (parameter callbacks and handle drags). */
struct TormelStructCPP
{
    TormelStructCPP();
    ~TormelStructCPP();

    /** Low-band taper shared by LO BOOST and LO CUT: x itself up to 79 % of travel, then a fitted
        polynomial (single-precision powers, double sum, float result), 256 at x = 100. */
    static float lowBandTaper (float x);

    /** LO BOOST: element 14 = T(x) 78 + 1 ohms. */
    void setLoBoost (float position);
    /** LO CUT: element 10 = T(x) 780 + 1 ohms. */
    void setLoCut (float position);
    /** HI BOOST: r = x 198.9 + 1; element 0 = 20002 - r, element 1 = r (the legs sum to 20002 ohms). */
    void setHiBoost (float position);
    /** HI BOOST CURVE: element 4 = x 130.26 + 1 ohms. */
    void setHiBoostCurve (float position);
    /** HI CUT: r = ((x / -100) 27 + 27) 78 + 1; element 6 = r, element 7 = 2108 - r. */
    void setHiCut (float position);
    /** HI CUT KHz: the hi-cut capacitor (element 9) from a fit over 5 to 20 kHz, flat outside it. */
    void setHiCutFreq (float hz);
    /** LO Hz: the lo-cut and lo-boost capacitors (elements 11 and 13) from two fits meeting at 30 Hz. */
    void setLoFreq (const float& hz);
    /** HI BOOST KHz: the boost capacitor and inductor (elements 2 and 3) whose resonance lies on hz. */
    void setHiBoostFreq (const float& hz);

    /** The component values the rules give, without touching a model. */
    static float loBoostResistance (float position);
    static float loCutResistance (float position);
    static float hiBoostResistance (float position); // element 1; element 0 is 20002 minus it
    static float hiBoostCurveResistance (float position);
    static float hiCutResistance (float position); // element 6; element 7 is 2108 minus it
    static float hiCutCapacitance (float hz);
    static float loCutCapacitance (float hz);
    static float loBoostCapacitance (float hz);
    static float hiBoostCapacitance (float hz);
    static float hiBoostInductance (float hz);

    /** Values last applied: LO Hz, HI BOOST KHz and HI CUT KHz in hertz, the knobs as position x 10. */
    float loFreq = 20.0f;
    float loBoost = 0.0f;
    float loCut = 0.0f;
    float hiBoostFreq = 3000.0f;
    float hiBoost = 0.0f;
    float hiBoostCurve = 0.0f;
    float hiCutFreq = 5000.0f;
    float hiCut = 0.0f;

    TormelStruct model;

    JUCE_DECLARE_NON_COPYABLE (TormelStructCPP)
};
