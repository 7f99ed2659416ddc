/*
 * Builds one channel's network as a tree of impedances, each a ratio of two coefficient arrays in
 * ascending powers of s, and keeps the arms at elements 30 and 31 current. Components get one- or
 * two-coefficient polynomials. initializeComposite fixes each composite's array lengths from its
 * children, and computeComposite fills them by convolving the children's arrays.
 * setTormelComponent rewrites a single coefficient, and calculateElement carries the change up
 * through the parent links. applyTormelToGraphData evaluates both arms at s = jw and scales the
 * graph by the divider; initializeTormel must run before any of these, and freeTormel once after.
 */
#include "TormelNetwork.h"

#include <algorithm>
#include <memory>

namespace
{
// Value-initialised so the accumulating products start from zero; freeTormel releases the array
// with delete[].
float* allocateZeroed (int length)
{
    return new float[(size_t) length]();
}

/** out[i + k] += a[i] b[k]: a full convolution accumulated into out. */
void accumulateProduct (float* out, const float* a, int aLength, const float* b, int bLength)
{
    // out needs aLength + bLength - 1 entries and is added to, not overwritten, so callers clear
    // it first. Example: a = [1, 2] and b = [3, 1] give out = [3, 7, 2], that is (1 + 2s)(3 + s) =
    // 3 + 7s + 2s^2.
    for (int i = 0; i < aLength; ++i)
        for (int k = 0; k < bLength; ++k)
            out[i + k] += a[i] * b[k];
}

/** out[i + j + k] += (a[i] b[j]) c[k]. */
void accumulateProduct (float* out, const float* a, int aLength, const float* b, int bLength, const float* c, int cLength)
{
    // out needs aLength + bLength + cLength - 2 entries, the length of the three-way product.
    for (int i = 0; i < aLength; ++i)
        for (int j = 0; j < bLength; ++j)
            for (int k = 0; k < cLength; ++k)
                out[i + j + k] += (a[i] * b[j]) * c[k];
}

int countChildren (const NetworkElement* element)
{
    int n = 0;

    // Slots fill from the front, so the first null ends the count; a component has none and so
    // counts 0.
    while (n < 3 && element->children[n] != nullptr)
        ++n;

    return n;
}

void clear (NetworkElement* element)
{
    std::fill (element->numerator, element->numerator + element->numeratorLength, 0.0f);
    std::fill (element->denominator, element->denominator + element->denominatorLength, 0.0f);
}

/** Recomputes one composite from its children; leaves components and mis-built composites alone. */
void computeComposite (NetworkElement* e)
{
    const int numChildren = countChildren (e);
    const auto* a = e->children[0];
    const auto* b = e->children[1];

    // Series: Na/Da + Nb/Db = (Na Db + Nb Da) / (Da Db). Parallel: the product over the sum
    // reduces to Na Nb / (Na Db + Nb Da). Example: a capacitor [1]/[0, C] in series with an
    // inductor [0, L]/[1] gives numerator [1, 0, LC] and denominator [0, C], that is (1 + LC s^2)
    // / (C s).
    if ((e->type == NetworkElement::series || e->type == NetworkElement::parallel) && numChildren == 2)
    {
        // Needed because every product below adds into the arrays; without it the previous result
        // would be summed in.
        clear (e);

        if (e->type == NetworkElement::series)
        {
            accumulateProduct (e->numerator, a->numerator, a->numeratorLength, b->denominator, b->denominatorLength);
            accumulateProduct (e->numerator, b->numerator, b->numeratorLength, a->denominator, a->denominatorLength);
            accumulateProduct (e->denominator, a->denominator, a->denominatorLength, b->denominator, b->denominatorLength);
        }
        else
        {
            accumulateProduct (e->numerator, a->numerator, a->numeratorLength, b->numerator, b->numeratorLength);
            accumulateProduct (e->denominator, a->numerator, a->numeratorLength, b->denominator, b->denominatorLength);
            accumulateProduct (e->denominator, b->numerator, b->numeratorLength, a->denominator, a->denominatorLength);
        }
    }
    else if (e->type == NetworkElement::starLeg && numChildren == 3)
    {
        // The leg Za Zb / (Za + Zb + Zc) multiplied through by Da Db Dc gives Na Nb Dc over Na Db
        // Dc + Da Db Nc + Da Nb Dc. That denominator is symmetric in the three children, so all
        // three legs compute the same one.
        const auto* c = e->children[2];
        clear (e);

        accumulateProduct (e->numerator, a->numerator, a->numeratorLength, b->numerator, b->numeratorLength, c->denominator, c->denominatorLength);
        accumulateProduct (e->denominator, a->numerator, a->numeratorLength, b->denominator, b->denominatorLength, c->denominator, c->denominatorLength);
        accumulateProduct (e->denominator, a->denominator, a->denominatorLength, b->denominator, b->denominatorLength, c->numerator, c->numeratorLength);
        accumulateProduct (e->denominator, a->denominator, a->denominatorLength, b->numerator, b->numeratorLength, c->denominator, c->denominatorLength);
    }
}

void initializeComponent (NetworkElement* e, int type, float value)
{
    e->type = type;
    std::fill (std::begin (e->parents), std::end (e->parents), nullptr);
    std::fill (std::begin (e->children), std::end (e->children), nullptr);

    // Only an inductor's numerator and a capacitor's denominator need the s^1 slot; every other
    // array has length 1. A type outside the three kinds keeps zeroed arrays, which
    // computeComposite and valueCoefficient leave alone.
    e->numeratorLength = type == NetworkElement::inductor ? 2 : 1;
    e->denominatorLength = type == NetworkElement::capacitor ? 2 : 1;
    e->numerator = allocateZeroed (e->numeratorLength);
    e->denominator = allocateZeroed (e->denominatorLength);

    switch (type)
    {
        case NetworkElement::resistor:
            e->numerator[0] = value;
            e->denominator[0] = 1.0f;
            break;
        case NetworkElement::capacitor:
            e->numerator[0] = 1.0f;
            e->denominator[1] = value;
            break;
        case NetworkElement::inductor:
            e->numerator[1] = value;
            e->denominator[0] = 1.0f;
            break;
        default:
            break;
    }
}

void initializeComposite (NetworkElement* element, NetworkElement* first, NetworkElement* second, int type)
{
    const int lenNa = first->numeratorLength, lenDa = first->denominatorLength;
    const int lenNb = second->numeratorLength, lenDb = second->denominatorLength;
    // cross is the length of Na Db + Nb Da, the longer of its two products: a series numerator or
    // a parallel denominator. Example: a capacitor (lengths 1 and 2) in series with an inductor (2
    // and 1) gives cross = max(1 + 1, 2 + 2) - 1 = 3 and a denominator of 2 + 1 - 1 = 2.
    const int cross = std::max (lenNa + lenDb, lenNb + lenDa) - 1;

    element->numeratorLength = type == NetworkElement::series ? cross : lenNa + lenNb - 1;
    element->denominatorLength = type == NetworkElement::series ? lenDa + lenDb - 1 : cross;
    element->numerator = allocateZeroed (element->numeratorLength);
    element->denominator = allocateZeroed (element->denominatorLength);

    element->children[0] = first;
    element->children[1] = second;
    element->children[2] = nullptr;
    std::fill (std::begin (element->parents), std::end (element->parents), nullptr);
    // Only each child's first parent slot is written here; initializeTormel sets all three slots
    // of the delta members itself.
    first->parents[0] = element;
    second->parents[0] = element;
    element->type = type;

    // The type is set before this because computeComposite branches on it; the new composite has
    // no parents yet, so only it is computed.
    calculateElement (element);
}

// Points at the coefficient that initializeComponent put the value in, so a write there changes
// the value and nothing else.
float* valueCoefficient (NetworkElement* e)
{
    switch (e->type)
    {
        case NetworkElement::resistor:
            return &e->numerator[0];
        case NetworkElement::capacitor:
            return &e->denominator[1];
        case NetworkElement::inductor:
            return &e->numerator[1];
        default:
            return nullptr;
    }
}

/** A polynomial at s = jw from the powers of w: the powers of j rotate each term onto its axis. */
void evaluateAtJw (const float* p, int length, const float* powers, float& re, float& im)
{
    re = p[0];
    im = 0.0f;

    for (int k = 1; k < length; ++k)
    {
        const float term = p[k] * powers[k];

        // (jw)^k = j^k w^k, and j^k cycles through 1, j, -1 and -j, picked by k mod 4. Example:
        // [1, 0, LC] gives re = 1 - LC w^2 and im = 0, which reaches zero at w = 1/sqrt(LC).
        switch (k & 3)
        {
            case 0:
                re += term;
                break;
            case 1:
                im += term;
                break;
            case 2:
                re -= term;
                break;
            default:
                im -= term;
                break;
        }
    }
}
} // namespace

//==============================================================================
void initializeSeries (NetworkElement* element, NetworkElement* first, NetworkElement* second)
{
    initializeComposite (element, first, second, NetworkElement::series);
}

void initializeParallel (NetworkElement* element, NetworkElement* first, NetworkElement* second)
{
    initializeComposite (element, first, second, NetworkElement::parallel);
}

void calculateElement (NetworkElement* element)
{
    // The third parent continues the loop instead of nesting a call: only the delta members have one.
    while (element != nullptr)
    {
        // Each element is recomputed before its parents, since they read its arrays.
        computeComposite (element);

        if (element->parents[0] != nullptr)
            calculateElement (element->parents[0]);

        if (element->parents[1] != nullptr)
            calculateElement (element->parents[1]);

        element = element->parents[2];
    }
}

void initializeTormel (TormelStruct* model)
{
    auto* e = model->elements;

    struct Component
    {
        int index;
        int type;
        float value;
    };

    // The order in which the components are made; element 13 follows 14.
    static constexpr Component components[] = {
        { 0, NetworkElement::resistor, 20001.0f },
        { 1, NetworkElement::resistor, 1.0f },
        { 2, NetworkElement::capacitor, 14.4e-9f },
        { 3, NetworkElement::inductor, 0.175f },
        { 4, NetworkElement::resistor, 1.0f },
        { 5, NetworkElement::resistor, 100.0f },
        { 6, NetworkElement::resistor, 2107.0f },
        { 7, NetworkElement::resistor, 1.0f },
        { 8, NetworkElement::resistor, 150.0f },
        { 9, NetworkElement::capacitor, 127e-9f },
        { 10, NetworkElement::resistor, 1.0f },
        { 11, NetworkElement::capacitor, 47e-9f },
        { 12, NetworkElement::resistor, 2000.0f },
        { 14, NetworkElement::resistor, 1.0f },
        { 13, NetworkElement::capacitor, 1e-6f },
        { 15, NetworkElement::resistor, 20000.0f },
    };

    // All components come first, because composites read their children's lengths and arrays when
    // they are made.
    for (const auto& c : components)
        initializeComponent (&e[c.index], c.type, c.value);

    // Each composite is made after both its children; for example, 18 needs 16 and 17 on the lines
    // above it.
    initializeSeries (&e[16], &e[2], &e[3]);
    initializeSeries (&e[17], &e[4], &e[5]);
    initializeSeries (&e[18], &e[16], &e[17]);
    initializeParallel (&e[19], &e[18], &e[1]);
    initializeSeries (&e[20], &e[0], &e[19]);
    initializeSeries (&e[21], &e[8], &e[9]);
    initializeParallel (&e[22], &e[7], &e[21]);
    initializeSeries (&e[23], &e[6], &e[22]);
    initializeParallel (&e[24], &e[10], &e[11]);
    initializeSeries (&e[25], &e[24], &e[12]);
    initializeParallel (&e[26], &e[13], &e[14]);

    // The delta 25, 23, 15 becomes a star: each leg is the product of its two children over the sum of all three.
    NetworkElement* const legChildren[3][3] = { { &e[25], &e[23], &e[15] },
                                                { &e[25], &e[15], &e[23] },
                                                { &e[15], &e[23], &e[25] } };
    // The legs share one denominator length, the longest product term over all three legs, so each
    // sum fits. With 25 and 23 both two coefficients over two and 15 one over one, every term here
    // is 2 + 2 + 1 - 2 = 3 long.
    int denominatorLength = 0;

    for (const auto& ch : legChildren)
        denominatorLength = std::max ({ denominatorLength,
                                        ch[0]->numeratorLength + ch[1]->denominatorLength + ch[2]->denominatorLength - 2,
                                        ch[0]->denominatorLength + ch[1]->denominatorLength + ch[2]->numeratorLength - 2,
                                        ch[0]->denominatorLength + ch[1]->numeratorLength + ch[2]->denominatorLength - 2 });

    for (int leg = 0; leg < 3; ++leg)
    {
        auto* element = &e[27 + leg];
        const auto& ch = legChildren[leg];

        // Na Nb Dc, a three-way product; with the lengths above, it is 3 for each leg.
        element->numeratorLength = ch[0]->numeratorLength + ch[1]->numeratorLength + ch[2]->denominatorLength - 2;
        element->denominatorLength = denominatorLength;
        element->numerator = allocateZeroed (element->numeratorLength);
        element->denominator = allocateZeroed (element->denominatorLength);
        // The copied order is the a, b, c of computeComposite: the first two children form the
        // leg's numerator.
        std::copy (std::begin (ch), std::end (ch), element->children);
        std::fill (std::begin (element->parents), std::end (element->parents), nullptr);
    }

    // The legs overwrite all three parent slots of each delta member, so a change below 15, 23 or
    // 25 reaches every leg, the third through calculateElement's loop.
    for (auto* member : { &e[15], &e[23], &e[25] })
    {
        member->parents[0] = &e[27];
        member->parents[1] = &e[28];
        member->parents[2] = &e[29];
    }

    // This must happen before the legs are computed, or computeComposite would leave them
    // unfilled.
    for (int leg = 27; leg <= 29; ++leg)
        e[leg].type = NetworkElement::starLeg;

    // The legs have no parents yet, so each call computes only its own leg.
    for (int leg = 27; leg <= 29; ++leg)
        calculateElement (&e[leg]);

    // The arms come last because they read legs 27 and 29; initializeSeries gives each of those
    // legs its first parent.
    initializeSeries (&e[TormelStruct::seriesArm], &e[20], &e[27]);
    initializeSeries (&e[TormelStruct::shuntArm], &e[26], &e[29]);
}

void freeTormel (TormelStruct* model)
{
    // Every element owns both its arrays, so one pass frees them all; the -1 lengths make
    // applyTormelToGraphData return before reading a freed record.
    for (auto& e : model->elements)
    {
        delete[] e.numerator;
        delete[] e.denominator;
        e.numerator = nullptr;
        e.denominator = nullptr;
        e.numeratorLength = -1;
        e.denominatorLength = -1;
        std::fill (std::begin (e.parents), std::end (e.parents), nullptr);
        std::fill (std::begin (e.children), std::end (e.children), nullptr);
        e.type = NetworkElement::none;
    }
}

void setTormelComponent (TormelStruct* model, int component, float value)
{
    // Rejects negatives and 16 upward, so composites 16 to 31 cannot be written through here.
    if (!juce::isPositiveAndBelow (component, TormelStruct::numComponents))
        return;

    auto* element = &model->elements[component];

    if (auto* coefficient = valueCoefficient (element))
        *coefficient = value;

    // Each non-null parent slot starts an upward recompute. Component 15 has three, one per star
    // leg; each other component has one.
    for (auto* parent : element->parents)
        if (parent != nullptr)
            calculateElement (parent);
}

float getTormelComponent (const TormelStruct* model, int component)
{
    if (!juce::isPositiveAndBelow (component, TormelStruct::numComponents))
        return 0.0f;

    // The const_cast only reuses valueCoefficient; the pointer is read and never written through.
    if (const auto* coefficient = valueCoefficient (const_cast<NetworkElement*> (&model->elements[component])))
        return *coefficient;

    return 0.0f;
}

void applyTormelToGraphData (FilterGraphDataCPP* graph, const TormelStruct* model)
{
    const auto& z1 = model->elements[TormelStruct::seriesArm];
    const auto& z2 = model->elements[TormelStruct::shuntArm];
    // m is the longest of the four coefficient arrays, so powers covers every index evaluateAtJw
    // reads.
    const int m = std::max ({ z1.numeratorLength, z1.denominatorLength, z2.numeratorLength, z2.denominatorLength });

    // A freed record has every length at -1, so m is negative and the magnitudes are left
    // untouched.
    if (m <= 0)
        return;

    const std::unique_ptr<float[]> powers (new float[(size_t) m]());
    // powers[0] stays 1 for every frequency, since the loop below refills only indices from 1 up.
    powers[0] = 1.0f;

    for (int i = 0; i < graph->count; ++i)
    {
        const float w = graph->frequencies[i];

        // powers[k] becomes w^k by repeated multiplication.
        for (int k = 1; k < m; ++k)
            powers[(size_t) k] = k == 1 ? w : powers[(size_t) k - 1] * w;

        float n1r, n1i, d1r, d1i, n2r, n2i, d2r, d2i;
        evaluateAtJw (z1.numerator, z1.numeratorLength, powers.get(), n1r, n1i);
        evaluateAtJw (z1.denominator, z1.denominatorLength, powers.get(), d1r, d1i);
        evaluateAtJw (z2.numerator, z2.numeratorLength, powers.get(), n2r, n2i);
        evaluateAtJw (z2.denominator, z2.denominatorLength, powers.get(), d2r, d2i);

        // H = D1 N2 / (N1 D2 + D1 N2) = Z2 / (Z1 + Z2), products and sums in float.
        const float topRe = d1r * n2r - d1i * n2i;
        const float topIm = d1r * n2i + d1i * n2r;
        const float bottomRe = (n1r * d2r - n1i * d2i) + topRe;
        const float bottomIm = (n1r * d2i + n1i * d2r) + topIm;

        // The quotient's squared magnitude in extended precision keeps large and small terms from
        // overflowing or flushing to zero before the single-precision square root.
        const long double top = (long double) topRe * topRe + (long double) topIm * topIm;
        const long double bottom = (long double) bottomRe * bottomRe + (long double) bottomIm * bottomIm;
        const float magnitudeSquared = (float) (top / bottom);

        // The magnitude is multiplied, not replaced, so whatever the caller put there is scaled by
        // 12.5 times the divider's magnitude.
        graph->magnitudes[i] *= std::sqrt (magnitudeSquared) * TormelStruct::outputFactor;
    }
}
