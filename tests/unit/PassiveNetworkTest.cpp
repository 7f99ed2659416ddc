/*
 * Checks the passive network model built from TormelStruct: an array of elements, each holding
 * numerator and denominator polynomials plus three parent and three child link slots. Component
 * elements hold part values, and composite elements, from index 16 on, are computed from their
 * children. Control setters on TormelStructCPP turn knob positions into component values. Changing
 * a component has to recompute its parents, in slot order, up to the two top impedances. The tests
 * compare the model's gain with a reference circuit, pin the control mappings, check that a
 * changed component gives the same graph as a fresh build, and check that freeing and then
 * re-initializing restores a fresh model.
 */
#include <gtest/gtest.h>

#include "support/NetworkTestSupport.h"

#include <cmath>
#include <functional>

using qktest::Circuit;
using qktest::Controls;

namespace
{
/** Applies every chart rule in the order a full recall uses. */
void apply (TormelStructCPP& t, const Controls& c)
{
    // Knob controls are recorded ×10 and frequencies as given (see the record check at the end of
    // ControlMapping).
    t.setLoCut (c.loCut);
    t.setLoBoost (c.loBoost);
    t.setLoFreq (c.loHz);
    t.setHiCut (c.hiCut);
    t.setHiCutFreq (c.hiCutKhz);
    t.setHiBoost (c.hiBoost);
    t.setHiBoostCurve (c.hiBoostCurve);
    t.setHiBoostFreq (c.hiBoostKhz);
}

// Element by element: type and polynomial lengths first, then coefficients compared exactly, then
// links compared as indices into each model's own array (null as -1), since pointers differ
// between the two models.
void expectSameModel (const TormelStruct& a, const TormelStruct& b)
{
    for (int i = 0; i < TormelStruct::numElements; ++i)
    {
        SCOPED_TRACE ("element " + std::to_string (i));
        const auto& x = a.elements[i];
        const auto& y = b.elements[i];

        // ASSERT returns as soon as the type or lengths differ, so the loops below never read past
        // the shorter polynomial.
        ASSERT_EQ (x.type, y.type);
        ASSERT_EQ (x.numeratorLength, y.numeratorLength);
        ASSERT_EQ (x.denominatorLength, y.denominatorLength);

        for (int k = 0; k < x.numeratorLength; ++k)
            EXPECT_EQ (x.numerator[k], y.numerator[k]) << "numerator " << k;

        for (int k = 0; k < x.denominatorLength; ++k)
            EXPECT_EQ (x.denominator[k], y.denominator[k]) << "denominator " << k;

        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ (x.parents[s] == nullptr ? -1 : (int) (x.parents[s] - a.elements), y.parents[s] == nullptr ? -1 : (int) (y.parents[s] - b.elements));
            EXPECT_EQ (x.children[s] == nullptr ? -1 : (int) (x.children[s] - a.elements), y.children[s] == nullptr ? -1 : (int) (y.children[s] - b.elements));
        }
    }
}

/** A model built from scratch with one component's value: every composite computed once, in build order,
    without the parent walk. */
void buildWithComponent (TormelStruct& model, int component, float value)
{
    // The written slot follows the element's kind, matching the impedance forms sL (the s term of
    // the numerator) and 1/(sC) (the s term of the denominator); other kinds take the constant
    // numerator term.
    initializeTormel (&model);
    auto& e = model.elements[component];
    (e.type == NetworkElement::capacitor ? e.denominator[1] : e.type == NetworkElement::inductor ? e.numerator[1]
                                                                                                 : e.numerator[0]) = value;

    // Composites are computed in index order, so every child is already current when its parent is
    // computed.
    for (int i = 16; i < TormelStruct::numElements; ++i)
    {
        // Detached from its parents for a moment, so that only this composite is computed.
        auto* parents = model.elements[i].parents;
        NetworkElement* saved[3];
        std::copy (parents, parents + 3, saved);
        std::fill (parents, parents + 3, nullptr);
        calculateElement (&model.elements[i]);
        // Links are restored so that expectSameModel still compares the full graph structure.
        std::copy (saved, saved + 3, parents);
    }
}

// Pairs initializeTormel with freeTormel so that each test's models are released on every exit
// path.
struct OwnedModel
{
    OwnedModel() { initializeTormel (&model); }
    ~OwnedModel() { freeTormel (&model); }
    TormelStruct model;
};

// Gain to decibels; a gain of 1 is 0 dB.
float db (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

//==============================================================================
TEST (PassiveNetwork, ChartMappingMatchesTheCircuitOnTheChartAndBinGrids)
{
    const auto chart = qktest::chartOmegas();
    const auto bins = qktest::perBinGrids();

    // For each settings row, worstErrorDb returns the largest deviation from the reference circuit
    // and writes its angular frequency to at.
    for (const auto& c : qktest::settingsTable())
    {
        TormelStructCPP t;
        apply (t, c);
        SCOPED_TRACE (juce::String::formatted ("LO %.4g/%.4g/%.6g HI %.4g/%.4g/%.6g CUT %.4g/%.6g", c.loBoost, c.loCut, c.loHz, c.hiBoost, c.hiBoostCurve, c.hiBoostKhz, c.hiCut, c.hiCutKhz).toStdString());

        double at = 0.0;
        EXPECT_LE (qktest::worstErrorDb (t.model, chart, at), 0.01) << "chart grid, worst at w = " << at;

        for (const auto& grid : bins)
            EXPECT_LE (qktest::worstErrorDb (t.model, grid, at), 0.01) << "bin grid, worst at w = " << at;
    }
}

TEST (PassiveNetwork, PublishedFigures)
{
    TormelStructCPP minimum;
    apply (minimum, {});

    // Every control at minimum: flat at -0.02 dB.
    const float twoPi = juce::MathConstants<float>::twoPi;
    // Angular frequencies 2π·f, i.e. 10 Hz, 1 kHz and 35 kHz.
    const auto flat = qktest::modelGains (minimum.model, { twoPi * 10.0f, twoPi * 1000.0f, twoPi * 35000.0f });

    for (float g : flat)
        EXPECT_NEAR (db (g), -0.02f, 0.01f);

    // Top polynomial lengths.
    const auto& z1 = minimum.model.elements[TormelStruct::seriesArm];
    const auto& z2 = minimum.model.elements[TormelStruct::shuntArm];
    EXPECT_EQ (z1.numeratorLength, 5);
    EXPECT_EQ (z1.denominatorLength, 5);
    EXPECT_EQ (z2.numeratorLength, 4);
    EXPECT_EQ (z2.denominatorLength, 4);

    // At w = 0 only the constant terms count.
    TormelStructCPP busy;
    // Positional Controls: loBoost, loCut, loHz, hiBoost, hiBoostCurve, hiBoostKhz, hiCut,
    // hiCutKhz, the order the record checks at the end of ControlMapping confirm.
    apply (busy, { 6.5f, 3.2f, 60.0f, 7.0f, 4.0f, 8000.0f, 2.5f, 10000.0f });
    const auto& n1 = busy.model.elements[30].numerator[0];
    const auto& d1 = busy.model.elements[30].denominator[0];
    const auto& n2 = busy.model.elements[31].numerator[0];
    const auto& d2 = busy.model.elements[31].denominator[0];
    // With w = 0, Z1 = n1/d1 and Z2 = n2/d2, so the ratio Z2/(Z1+Z2) becomes d1·n2 / (n1·d2 +
    // d1·n2) once denominators are cleared.
    const double dc = (double) d1 * n2 / ((double) n1 * d2 + (double) d1 * n2);
    // The expected gain is 12.5 times that ratio, within 1e-5 relative.
    EXPECT_NEAR (qktest::modelGains (busy.model, { 0.0f })[0], 12.5 * dc, 1e-5 * 12.5 * dc);

    // First parent slots after building.
    OwnedModel fresh;
    // Pairs of (element, index of the element in its slot 0); -1 means slot 0 is empty, as for the
    // tops 30 and 31.
    const std::pair<int, int> firstParents[] = { { 0, 20 }, { 1, 19 }, { 2, 16 }, { 3, 16 }, { 4, 17 }, { 5, 17 }, { 6, 23 }, { 7, 22 }, { 8, 21 }, { 9, 21 }, { 10, 24 }, { 11, 24 }, { 12, 25 }, { 13, 26 }, { 14, 26 }, { 16, 18 }, { 17, 18 }, { 18, 19 }, { 19, 20 }, { 20, 30 }, { 21, 22 }, { 22, 23 }, { 24, 25 }, { 26, 31 }, { 27, 30 }, { 29, 31 }, { 28, -1 }, { 30, -1 }, { 31, -1 } };

    for (const auto& [child, parent] : firstParents)
    {
        const auto* p = fresh.model.elements[child].parents[0];
        EXPECT_EQ (p == nullptr ? -1 : (int) (p - fresh.model.elements), parent) << "element " << child;
    }

    // 15, 23 and 25 each link all three slots to 27, 28 and 29 in order, so one change in any of
    // them fans out to three parents.
    for (int member : { 15, 23, 25 })
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ (fresh.model.elements[member].parents[s], &fresh.model.elements[27 + s]) << "delta member " << member;
}

TEST (ControlMapping, PublishedComponentValues)
{
    // The low-band taper: linear up to 79, then the polynomial.
    EXPECT_EQ (TormelStructCPP::lowBandTaper (79.0f), 79.0f);
    EXPECT_NEAR (TormelStructCPP::lowBandTaper (80.0f), 84.22f, 0.01f);
    EXPECT_NEAR (TormelStructCPP::lowBandTaper (90.0f), 146.93f, 0.01f);
    EXPECT_NEAR (TormelStructCPP::lowBandTaper (100.0f), 256.0f, 0.01f);
    // The polynomial cancels near 79: its last digits follow the rounding of the single-precision powers.
    EXPECT_NEAR (TormelStructCPP::lowBandTaper (79.1f), 79.81f, 0.1f);

    // relativeTolerance scales with expected, so 0 demands an exact value.
    struct Case
    {
        const char* what;
        std::function<void (TormelStructCPP&)> set;
        int component;
        double expected, relativeTolerance;
    };

    // Trace for LO BOOST: 7.9 is recorded as 79, the taper keeps 79, and 79·78 + 1 = 6163; at 10
    // the taper gives 256, so 256·78 + 1. The HI BOOST and HI CUT legs keep their totals (20002
    // and 2108) while the control moves the split.
    const Case cases[] = {
        { "LO BOOST 7.9", [] (auto& t)
          { t.setLoBoost (7.9f); },
          14,
          6163.0,
          1e-6 },
        { "LO BOOST 10", [] (auto& t)
          { t.setLoBoost (10.0f); },
          14,
          256.0 * 78 + 1,
          1e-5 },
        { "LO CUT 10", [] (auto& t)
          { t.setLoCut (10.0f); },
          10,
          256.0 * 780 + 1,
          1e-5 },
        { "HI BOOST 0, series leg", [] (auto& t)
          { t.setHiBoost (0.0f); },
          0,
          20001.0,
          0.0 },
        { "HI BOOST 0, across the branch", [] (auto& t)
          { t.setHiBoost (0.0f); },
          1,
          1.0,
          0.0 },
        { "HI BOOST 10, series leg", [] (auto& t)
          { t.setHiBoost (10.0f); },
          0,
          111.0,
          1e-6 },
        { "HI BOOST 10, across the branch", [] (auto& t)
          { t.setHiBoost (10.0f); },
          1,
          19891.0,
          1e-6 },
        { "HI BOOST 12 is held at 10", [] (auto& t)
          { t.setHiBoost (12.0f); },
          1,
          19891.0,
          1e-6 },
        { "HI BOOST CURVE 10", [] (auto& t)
          { t.setHiBoostCurve (10.0f); },
          4,
          13027.0,
          1e-6 },
        { "HI CUT 0, first leg", [] (auto& t)
          { t.setHiCut (0.0f); },
          6,
          2107.0,
          0.0 },
        { "HI CUT 0, second leg", [] (auto& t)
          { t.setHiCut (0.0f); },
          7,
          1.0,
          0.0 },
        { "HI CUT 10, first leg", [] (auto& t)
          { t.setHiCut (10.0f); },
          6,
          1.0,
          1e-6 },
        { "HI CUT 10, second leg", [] (auto& t)
          { t.setHiCut (10.0f); },
          7,
          2107.0,
          1e-6 },
        { "HI CUT KHz 5000", [] (auto& t)
          { t.setHiCutFreq (5000.0f); },
          9,
          103.65e-9,
          1e-3 },
        { "HI CUT KHz just below 5000", [] (auto& t)
          { t.setHiCutFreq (4999.0f); },
          9,
          103.65e-9,
          1e-3 },
        { "HI CUT KHz 20000", [] (auto& t)
          { t.setHiCutFreq (20000.0f); },
          9,
          25.8e-9,
          2e-3 },
        { "HI CUT KHz above 20000", [] (auto& t)
          { t.setHiCutFreq (30000.0f); },
          9,
          25.8e-9,
          2e-3 },
        { "LO Hz 30", [] (auto& t)
          { t.setLoFreq (30.0f); },
          11,
          21.77e-9,
          1e-3 },
        { "LO Hz 30.0001", [] (auto& t)
          { t.setLoFreq (30.0001f); },
          11,
          21.77e-9,
          1e-3 },
        { "HI BOOST KHz 3000, capacitor", [] (auto& t)
          { t.setHiBoostFreq (3000.0f); },
          2,
          15.0e-9,
          2e-3 },
        { "HI BOOST KHz 3000, inductor", [] (auto& t)
          { t.setHiBoostFreq (3000.0f); },
          3,
          0.1825,
          1e-3 },
        { "HI BOOST KHz 10000, capacitor", [] (auto& t)
          { t.setHiBoostFreq (10000.0f); },
          2,
          2.858e-9,
          1e-3 },
        { "HI BOOST KHz 10000, inductor", [] (auto& t)
          { t.setHiBoostFreq (10000.0f); },
          3,
          0.0901,
          1e-3 },
        { "HI BOOST KHz 16000, inductor", [] (auto& t)
          { t.setHiBoostFreq (16000.0f); },
          3,
          0.0732,
          1e-3 },
    };

    for (const auto& c : cases)
    {
        TormelStructCPP t;
        c.set (t);
        // Reads the component value back from the model, not from the setter's record.
        EXPECT_NEAR (getTormelComponent (&t.model, c.component), c.expected, c.expected * c.relativeTolerance) << c.what;
    }

    // The frequency fits are continuous where they change rows.
    EXPECT_NEAR (TormelStructCPP::loCutCapacitance (30.0f), TormelStructCPP::loCutCapacitance (30.0001f), 1e-3 * 21.77e-9);
    // The lo boost check uses a tolerance relative to its own value at 30 Hz.
    EXPECT_NEAR (TormelStructCPP::loBoostCapacitance (30.0f), TormelStructCPP::loBoostCapacitance (30.0001f), 2e-3 * TormelStructCPP::loBoostCapacitance (30.0f));
    EXPECT_NEAR (TormelStructCPP::hiBoostInductance (16000.0f), TormelStructCPP::hiBoostInductance (16000.01f), 1e-3 * 0.0732);

    // They meet so closely (1e-5 apart) that the cases above hold with either fit at the boundary itself: there
    // the element must be the lower fit's value, which the tolerance tells from the upper fit's.
    const auto loCut = [] (float a, float b, float c)
    { return (std::pow (10.0f, (a - 30.0f) / b) + c) / 1e9f; };
    const auto loBoost = [] (float d, float e, float f)
    { return (std::pow (10.0f, (d - 30.0f) / e) + f) / 1e8f; };
    const double f = 16000.0, f2 = f * f;

    const struct
    {
        const char* what;
        float atBoundary, lowerFit, upperFit;
    } boundaries[] = {
        { "lo cut capacitor at 30 Hz", TormelStructCPP::loCutCapacitance (30.0f), loCut (72.4946f, 38.0692f, 8.70084f), loCut (108.519f, 64.3284f, 5.15148f) },
        { "lo boost capacitor at 30 Hz", TormelStructCPP::loBoostCapacitance (30.0f), loBoost (89.4578f, 42.0074f, 13.9736f), loBoost (112.782f, 56.2154f, 10.312f) },
        { "hi boost inductor at 16000 Hz",
          TormelStructCPP::hiBoostInductance (16000.0f),
          (float) ((46.625 - 0.0148656 * f + 2.22931e-06 * f2 - 1.5721e-10 * f * f2 + 5.1727e-15 * f2 * f2 - 6.411e-20 * f2 * f2 * f) / 100.0),
          (float) ((0.00162904 * f - 9.866e-08 * f2 + 1.59e-12 * f * f2) / 100.0) },
    };

    for (const auto& b : boundaries)
    {
        // 2e-6 relative, taken from the lower fit.
        const auto tolerance = 2e-6 * b.lowerFit;
        // The fits must differ by more than twice the tolerance, or the next check could not tell
        // which fit was used.
        ASSERT_GT (std::abs (b.upperFit - b.lowerFit), 2.0 * tolerance) << b.what;
        EXPECT_NEAR (b.atBoundary, b.lowerFit, tolerance) << b.what;
    }

    // The LC pair resonates near the chosen frequency.
    for (float khz : { 3000.0f, 10000.0f })
    {
        // f0 = 1/(2π√(LC)). At 10000, L = 0.0901 and C = 2.858e-9 give about 9920 Hz, within the
        // 2% allowed.
        const double f0 = 1.0 / (juce::MathConstants<double>::twoPi * std::sqrt ((double) TormelStructCPP::hiBoostInductance (khz) * TormelStructCPP::hiBoostCapacitance (khz)));
        EXPECT_NEAR (f0, khz, 0.02 * khz);
    }

    // The record of what was applied.
    TormelStructCPP t;
    apply (t, { 6.5f, 3.2f, 60.0f, 7.0f, 4.0f, 8000.0f, 2.5f, 10000.0f });
    // Knob positions are stored ×10 (6.5 gives 65), frequencies unchanged.
    EXPECT_EQ (t.loBoost, 65.0f);
    EXPECT_EQ (t.loCut, 32.0f);
    EXPECT_EQ (t.loFreq, 60.0f);
    EXPECT_EQ (t.hiBoost, 70.0f);
    EXPECT_EQ (t.hiBoostCurve, 40.0f);
    EXPECT_EQ (t.hiBoostFreq, 8000.0f);
    EXPECT_EQ (t.hiCut, 25.0f);
    EXPECT_EQ (t.hiCutFreq, 10000.0f);
}

TEST (PassiveNetwork, ComponentChangeWithAllParentsEqualsAFreshModel)
{
    // One new value per component, of the right magnitude for its kind.
    const float values[TormelStruct::numComponents] = { 5000.0f, 15000.0f, 5e-9f, 0.09f, 3000.0f, 150.0f, 900.0f, 1200.0f, 220.0f, 40e-9f, 50000.0f, 10e-9f, 2200.0f, 470e-9f, 8000.0f, 22000.0f };

    for (int i = 0; i < TormelStruct::numComponents; ++i)
    {
        SCOPED_TRACE ("component " + std::to_string (i));
        OwnedModel changed;
        // setTormelComponent must recompute every parent up to the tops for the graph to equal the
        // scratch build.
        setTormelComponent (&changed.model, i, values[i]);

        // A plain TormelStruct, outside OwnedModel, so it is freed explicitly below.
        TormelStruct built;
        buildWithComponent (built, i, values[i]);
        expectSameModel (changed.model, built);
        freeTormel (&built);
    }
}

TEST (PassiveNetwork, PartialRecomputeLeavesTheTopStale)
{
    // Which top impedances a component reaches, and what recomputing only its first parent misses.
    struct Case
    {
        int component;
        float value;
        bool reachesZ1, reachesZ2;
    };

    // Whether changing each component alters the numerator of element 30 (Z1), of element 31 (Z2),
    // or both.
    const Case cases[] = { { 15, 22000.0f, true, true }, { 13, 470e-9f, false, true }, { 14, 8000.0f, false, true }, { 0, 5000.0f, true, false }, { 1, 15000.0f, true, false }, { 9, 40e-9f, true, true } };

    // Compares numerators only; the denominators are checked by the final expectSameModel.
    const auto topValue = [] (const TormelStruct& m, int element)
    {
        const auto& e = m.elements[element];
        return std::vector<float> (e.numerator, e.numerator + e.numeratorLength);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("component " + std::to_string (c.component));
        OwnedModel before, full, partial;

        setTormelComponent (&full.model, c.component, c.value);
        EXPECT_EQ (topValue (full.model, 30) != topValue (before.model, 30), c.reachesZ1);
        EXPECT_EQ (topValue (full.model, 31) != topValue (before.model, 31), c.reachesZ2);

        // Write the value but recompute nothing: both tops keep the old polynomials.
        auto& e = partial.model.elements[c.component];
        (e.type == NetworkElement::capacitor ? e.denominator[1] : e.numerator[0]) = c.value;
        EXPECT_EQ (topValue (partial.model, 30), topValue (before.model, 30));
        EXPECT_EQ (topValue (partial.model, 31), topValue (before.model, 31));

        // Only the first parent: a delta member leaves Z2 stale.
        calculateElement (e.parents[0]);
        EXPECT_EQ (topValue (partial.model, 30), topValue (full.model, 30));

        // 15 reaches Z2 only through its third parent, 29, whose slot 0 is 31, so slot 0 alone
        // leaves Z2 stale.
        if (c.component == 15)
        {
            EXPECT_NE (topValue (partial.model, 31), topValue (full.model, 31));
        }

        // The remaining parents in slot order restore it.
        for (int s = 1; s < 3; ++s)
            if (e.parents[s] != nullptr)
                calculateElement (e.parents[s]);

        // After every parent has been recomputed, the whole graph equals the full update, not just
        // the tops.
        expectSameModel (partial.model, full.model);
    }
}

TEST (PassiveNetwork, FreeThenInitializeEqualsAFreshModelAndAnEmptyGraphIsUntouched)
{
    OwnedModel reused, fresh;
    // Two components changed, so that re-initializing has state to discard.
    setTormelComponent (&reused.model, 9, 22e-9f);
    setTormelComponent (&reused.model, 3, 0.05f);

    freeTormel (&reused.model);

    // After freeTormel every element is blank: lengths -1, type 0, first link slots null.
    for (const auto& e : reused.model.elements)
    {
        EXPECT_EQ (e.numeratorLength, -1);
        EXPECT_EQ (e.denominatorLength, -1);
        EXPECT_EQ (e.type, 0);
        EXPECT_EQ (e.parents[0], nullptr);
        EXPECT_EQ (e.children[0], nullptr);
    }

    // Re-initializing after a free gives the same graph as a never-used model, so no changed value
    // survives.
    initializeTormel (&reused.model);
    expectSameModel (reused.model, fresh.model);

    float magnitude = 0.5f, frequency = 1000.0f;
    FilterGraphDataCPP empty;
    // count 0 with valid pointers: nothing may be read or written.
    empty.count = 0;
    empty.magnitudes = &magnitude;
    empty.frequencies = &frequency;
    applyTormelToGraphData (&empty, &fresh.model);
    // The magnitude keeps its 0.5, so an empty graph is left untouched.
    EXPECT_EQ (magnitude, 0.5f);
}
