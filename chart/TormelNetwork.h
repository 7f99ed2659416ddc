#pragma once

#include "FilterGraphData.h"

/** The passive equaliser of one channel as a circuit model.

    Sixteen two-terminal components are combined into series, parallel and delta-to-star composites up to
    the series arm Z1 (element 30) and the shunt arm Z2 (element 31); the response is the divider
    Z2 / (Z1 + Z2) times a fixed 12.5. Every impedance is a rational function of s held as two coefficient
    arrays in ascending powers, so a component change re-multiplies a few short polynomials and an
    evaluation is four short polynomial evaluations at s = jw. All arithmetic is single precision.

    Each owner (chart curve nodes, the analyser's per-bin response) keeps its own record and uses it on one
    thread; the functions keep no global state. */

/** One impedance: numerator and denominator polynomials in s, ascending powers, and its links. */
struct NetworkElement
{
    enum Type
    {
        none = 0,
        resistor = 1,  // [R] / [1]
        capacitor = 2, // [1] / [0, C]
        inductor = 3,  // [0, L] / [1]
        series = 4,    // Za + Zb
        parallel = 5,  // Za Zb / (Za + Zb)
        starLeg = 6    // Za Zb / (Za + Zb + Zc)
    };

    float* numerator = nullptr;
    float* denominator = nullptr;
    int numeratorLength = -1;
    int denominatorLength = -1;
    /** Composites that contain this element; empty slots are null. */
    NetworkElement* parents[3]{};
    /** The elements this composite is made of, in order; empty slots are null. */
    NetworkElement* children[3]{};
    int type = none;
};

/** The model of one channel: elements 0 to 15 are the components, 16 to 31 the composites.

    Components: 0 HI BOOST pot series leg (R), 1 HI BOOST pot leg across the boost branch (R), 2 boost
    capacitor, 3 boost inductor, 4 HI BOOST CURVE resistor, 5 fixed 100 ohm, 6 and 7 HI CUT pot legs,
    8 fixed 150 ohm, 9 hi-cut capacitor, 10 LO CUT resistor, 11 lo-cut capacitor, 12 fixed 2 kohm,
    13 lo-boost capacitor, 14 LO BOOST resistor, 15 fixed 20 kohm.
    Composites: 16 = 2+3, 17 = 4+5, 18 = 16+17, 19 = 18||1, 20 = 0+19, 21 = 8+9, 22 = 7||21, 23 = 6+22,
    24 = 10||11, 25 = 24+12, 26 = 13||14, 27/28/29 the star legs of the delta 25, 23, 15
    (Z25 Z23, Z25 Z15 and Z15 Z23 over the sum), 30 = Z1 = 20+27, 31 = Z2 = 26+29.

    The record owns its 64 coefficient arrays: initializeTormel once when built, freeTormel once when
    destroyed. There is no copy operation. */
struct TormelStruct
{
    static constexpr int numComponents = 16;
    static constexpr int numElements = 32;
    static constexpr int seriesArm = 30;
    static constexpr int shuntArm = 31;

    /** The fixed output factor of the divider (+21.94 dB). */
    static constexpr float outputFactor = 12.5f;

    NetworkElement elements[numElements];
};

/** Builds the whole network with its initial component values and computes every composite. The record's
    previous contents are not read (a built record must be freed first). */
void initializeTormel (TormelStruct* model);

/** Releases all coefficient arrays and leaves every element with both lengths -1, no links and type 0.
    A freed record must not be evaluated or recomputed. */
void freeTormel (TormelStruct* model);

/** Make `element` a series (type 4) or parallel (type 5) composite of the two children: allocates its
    zeroed arrays, links parents and children (each child's first parent slot becomes `element`) and
    computes it. */
void initializeSeries (NetworkElement* element, NetworkElement* first, NetworkElement* second);
void initializeParallel (NetworkElement* element, NetworkElement* first, NetworkElement* second);

/** Recomputes a composite from its children, then all its ancestors depth-first (first parent, second
    parent, then the third). A component, or a composite whose child count does not fit its type, keeps
    its polynomials; its ancestors are still recomputed. */
void calculateElement (NetworkElement* element);

/** Writes a component's value where its kind keeps it (a resistor's ohms, a capacitor's farads, an
    inductor's henries) and recomputes every parent of it in slot order, so Z1 and Z2 are current again.
    `component` is 0 to 15; anything else is ignored. */
void setTormelComponent (TormelStruct* model, int component, float value);

/** The value of a component as setTormelComponent stores it (0 for an index outside 0 to 15). */
float getTormelComponent (const TormelStruct* model, int component);

/** Multiplies each of the graph's count magnitudes by 12.5 |Z2 / (Z1 + Z2)| at the matching frequency,
    which must be an angular frequency in radians per second. Reads only count, magnitudes and
    frequencies. Allocates one scratch array of at most five floats per call. */
void applyTormelToGraphData (FilterGraphDataCPP* graph, const TormelStruct* model);
