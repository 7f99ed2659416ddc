/*
 * Computes channel 1's modelled passive equaliser response in dB at each FFT bin.
 * paramValueChanged turns each control into component values of the network model through the
 * unit's step tables and switch positions. It skips a value its cache already holds and otherwise
 * re-evaluates the whole table. setFFTSize and setSampleRate resize or re-space the bin
 * frequencies and also re-evaluate. Evaluation fills the magnitudes with 1, applies the network to
 * the graph data and converts each result to dB plus the GAIN offset. graph points into the gains
 * and omegas blocks, so rebuildFrequencies must follow any resize before the next evaluation.
 */
#include "ZveqFilterBinPlot.h"

#include <algorithm>
#include <cmath>

namespace
{
// This range spans both channels' ids; paramValueChanged drops channel 2's.
constexpr int firstFollowedId = ParamData::ENGAGE_CH1;
constexpr int lastFollowedId = ParamData::GAIN_CH2;

// Positions 0 to 79 map to themselves and 80 to 100 take the upper list: index 80 gives 84 and
// index 100 gives 255.
constexpr std::array<int, 101> makeKnobSteps()
{
    std::array<int, 101> steps{};
    constexpr int upperSteps[] = { 84, 89, 94, 99, 108, 111, 117, 124, 131, 138, 146, 155, 164, 173, 183, 193, 204, 216, 228, 241, 255 };

    for (int i = 0; i < 80; ++i)
        steps[(size_t) i] = i;

    for (int i = 80; i <= 100; ++i)
        steps[(size_t) i] = upperSteps[i - 80];

    return steps;
}

constexpr std::array<int, 101> makeCurveSteps()
{
    // 1.67 i rounded half up, in integers so that 83.5 does not depend on binary rounding.
    std::array<int, 101> steps{};

    // i = 1 gives 2, i = 50 gives 84 (83.5 rounded up) and i = 100 gives 167.
    for (int i = 0; i <= 100; ++i)
        steps[(size_t) i] = (167 * i + 50) / 100;

    return steps;
}

/** Knob value limited to 0 to 10; a NaN counts as 0. */
float limitKnob (float value)
{
    return value > 0.0f ? (value < 10.0f ? value : 10.0f) : 0.0f;
}

int knobIndex (float value)
{
    // Maps 0..10 onto the 0..100 index of the step tables, rounding half to even: 4.25 becomes
    // 42.5 and then 42.
    return ZVEqParamsManager::roundHalfEven ((double) (limitKnob (value) * 10.0f));
}

struct LoHzPosition
{
    float lowerLimit, loCutCapacitor, loBoostCapacitor;
};

// Rows must ascend by lowerLimit for switchPosition; a value of 30 falls in the row starting at
// 25.
constexpr LoHzPosition loHzPositions[] = { { 0.0f, 47e-9f, 1e-6f },
                                           { 25.0f, 22e-9f, 470e-9f },
                                           { 45.0f, 10e-9f, 220e-9f },
                                           { 80.0f, 7.8e-9f, 150e-9f } };

struct HiBoostKhzPosition
{
    float lowerLimit, capacitor, inductor;
};

// The unit's switch positions: the same boundaries as the parameter's steps and the unit's encoding (6 kHz up
// to 7000 Hz, 8 kHz from there), so a value between two steps, as a chart drag leaves it, takes the parts of
// the step it will snap to.
constexpr HiBoostKhzPosition hiBoostKhzPositions[] = { { 0.0f, 15e-9f, 0.185f },
                                                       { 3500.0f, 11.5e-9f, 0.136f },
                                                       { 4500.0f, 8.9e-9f, 0.113f },
                                                       { 5500.0f, 6.9e-9f, 0.102f },
                                                       { 7000.0f, 4.31e-9f, 0.092f },
                                                       { 9000.0f, 2.858e-9f, 0.089f },
                                                       { 11000.0f, 2.04e-9f, 0.087f },
                                                       { 14000.0f, 1.322e-9f, 0.075f },
                                                       { 18000.0f, 1.095e-9f, 0.058f },
                                                       { 24000.0f, 1.0e-9f, 0.032f } };

struct HiCutKhzPosition
{
    float lowerLimit, capacitor;
};

// Uses the same lookup: 7499 takes the first row, and 7500 up to 14999 the second.
constexpr HiCutKhzPosition hiCutKhzPositions[] = { { 0.0f, 127e-9f }, { 7500.0f, 44e-9f }, { 15000.0f, 22e-9f } };

/** The last position whose lower limit the value reaches; the first for anything below the second's. */
template <typename Position, size_t n>
const Position& switchPosition (const Position (&positions)[n], float value)
{
    // A linear scan from the first row; a NaN value fails every comparison and takes row 0. In the
    // HI BOOST kHz rows, 6999 gives the 5500 row and 7000 the 7000 row.
    size_t p = 0;

    while (p + 1 < n && value >= positions[p + 1].lowerLimit)
        ++p;

    return positions[p];
}
} // namespace

const std::array<int, 101> ZveqFilterSpectralPlot::knobSteps = makeKnobSteps();
const std::array<int, 101> ZveqFilterSpectralPlot::curveSteps = makeCurveSteps();

// The positions ascend, as upper_bound in nearestHiCutPosition requires; hiCutOhms holds the
// resistance for the same index.
const std::array<float, 34> ZveqFilterSpectralPlot::hiCutPositions = { 0.0f, 0.3f, 0.7f, 1.1f, 1.4f, 1.8f, 2.2f, 2.5f, 2.9f, 3.3f, 3.7f, 4.0f, 4.4f, 4.8f, 5.1f, 5.5f, 5.9f, 6.2f, 6.6f, 7.0f, 7.4f, 7.7f, 7.9f, 8.1f, 8.3f, 8.5f, 8.7f, 8.8f, 9.0f, 9.2f, 9.4f, 9.6f, 9.8f, 10.0f };

const std::array<int, 34> ZveqFilterSpectralPlot::hiCutOhms = { 2107, 2029, 1951, 1873, 1795, 1717, 1639, 1561, 1483, 1405, 1327, 1249, 1171, 1093, 1015, 937, 859, 781, 703, 625, 547, 469, 430, 391, 352, 313, 261, 235, 196, 157, 118, 79, 40, 1 };

int ZveqFilterSpectralPlot::nearestHiCutPosition (float value)
{
    const int last = (int) hiCutPositions.size() - 1;

    // Catches NaN as well as values at or below 0.
    if (!(value > hiCutPositions.front()))
        return 0;

    if (value >= hiCutPositions.back())
        return last;

    // Bisection: the first position above the value, so that lower <= value < upper.
    const auto upper = (int) (std::upper_bound (hiCutPositions.begin(), hiCutPositions.end(), value) - hiCutPositions.begin());
    const int lower = upper - 1;

    if (hiCutPositions[(size_t) lower] == value)
        return lower;

    // Takes the nearer neighbour, with ties going to upper: 1.0 lies 0.3 above 0.7 and 0.1 below
    // 1.1, so it takes position 3 (1873 ohms).
    return hiCutPositions[(size_t) upper] - value <= value - hiCutPositions[(size_t) lower] ? upper : lower;
}

//==============================================================================
ZveqFilterSpectralPlot::ZveqFilterSpectralPlot (ZVEqParamsManager& paramsManager)
    : params (&paramsManager)
{
    // Every resistance computed below is at least 1, so -1 makes the first delivery of each of
    // those controls apply.
    controlCaches.fill (-1.0f);
    initializeTormel (&model);

    // The tables are still empty: these deliveries set the model and the caches but evaluate nothing.
    for (int id = firstFollowedId; id <= lastFollowedId; ++id)
        params->addParamListener (this, id, juce::QkParamsManager::sendInitialValue);

    // Allocates the tables and evaluates once with every setting already in the model;
    // setSampleRate then evaluates again, so the recompute count is 2 after construction.
    setFFTSize (fftSize);
    setSampleRate (sampleRate);
}

ZveqFilterSpectralPlot::~ZveqFilterSpectralPlot()
{
    for (int id = firstFollowedId; id <= lastFollowedId; ++id)
        params->removeParamListener (this, id);

    gains.reset();
    omegas.reset();
    freeTormel (&model);
}

void ZveqFilterSpectralPlot::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;

    if (gains.isEmpty())
        return;

    rebuildFrequencies();
    recomputeGains();
}

void ZveqFilterSpectralPlot::setFFTSize (int newFftSize)
{
    // At size 0, lastBin becomes -1 and getGainForBin returns 0 for every bin.
    fftSize = juce::jmax (0, newFftSize);
    lastBin = fftSize - 1;

    gains.setSize ((size_t) fftSize * sizeof (float), false);
    omegas.setSize ((size_t) fftSize * sizeof (float), false);

    // Re-points graph at the resized blocks, which setSize may have moved.
    rebuildFrequencies();

    if (!gains.isEmpty())
        recomputeGains();
}

double ZveqFilterSpectralPlot::getGainForBin (int bin) const
{
    if (bin < 0 || bin > lastBin || !engaged)
        return 0.0;

    return (double) static_cast<const float*> (gains.getData())[bin];
}

void ZveqFilterSpectralPlot::rebuildFrequencies()
{
    graph.minimumFrequency = 0;
    graph.maximumFrequency = (int) (float) sampleRate;
    graph.count = fftSize;
    graph.magnitudes = static_cast<float*> (gains.getData());
    graph.frequencies = static_cast<float*> (omegas.getData());

    if (fftSize == 0)
        return;

    // Hz per bin, stored as angular frequency: 44100 Hz over 4096 bins is about 10.77 Hz, so bin 1
    // holds about 67.65 rad/s. The bins run up to sampleRate minus one bin's width.
    const float q = (float) (sampleRate / fftSize);
    constexpr float pi = 3.1415927f;

    for (int i = 0; i < fftSize; ++i)
        graph.frequencies[i] = (((float) i * q) * 2.0f) * pi;
}

void ZveqFilterSpectralPlot::recomputeGains()
{
    if (gains.isEmpty())
        return;

    ++recomputeCount;
    gainsChanged();
    // Every magnitude starts at 1 before the network is applied to the graph in place.
    std::fill (graph.magnitudes, graph.magnitudes + graph.count, 1.0f);
    applyTormelToGraphData (&graph, &model);

    for (int i = 0; i < graph.count; ++i)
    {
        auto& g = graph.magnitudes[i];
        // A zero magnitude, or one whose log10 is NaN such as a negative value, becomes -10000 dB.
        // GAIN (CH1) is then added, and until GAIN is delivered that offset is also -10000.
        const float db = g == 0.0f ? -10000.0f : 20.0f * std::log10 (g);
        g = (std::isnan (db) ? -10000.0f : db) + gainOffset;
    }
}

bool ZveqFilterSpectralPlot::updateCache (Cache cache, float v)
{
    // An exact float comparison: a NaN never matches, so it always counts as a new value.
    if (controlCaches[(size_t) cache] == v)
        return false;

    controlCaches[(size_t) cache] = v;
    return true;
}

void ZveqFilterSpectralPlot::paramValueChanged (int id, float value)
{
    using namespace ParamData;

    // Channel 1 only: channel 2's controls and GAIN (CH2) sit on the odd ids.
    if (id < 0 || id > GAIN_CH1 || (id & 1) != 0)
        return;

    switch (id)
    {
        case ENGAGE_CH1:
            // The table stays current while disengaged, so switching on again needs no work.
            if (engaged != (value > 0.5f))
                gainsChanged();

            // ENGAGE changes only what getGainForBin returns, so no recompute follows.
            engaged = value > 0.5f;
            return;

        case LO_BOOST_CH1:
        {
            // A value of 8.0 gives index 80, step 84 and r = 84 x 78 + 1 = 6553; the top step
            // gives 19891.
            const float r = (float) knobSteps[(size_t) knobIndex (value)] * 78.0f + 1.0f;

            if (!updateCache (loBoostCache, r))
                return;

            setTormelComponent (&model, 14, r);
            break;
        }

        case LO_CUT_CH1:
        {
            // Ten times LO BOOST's scale: 5.0 gives step 50 and r = 39001.
            const float r = (float) knobSteps[(size_t) knobIndex (value)] * 780.0f + 1.0f;

            if (!updateCache (loCutCache, r))
                return;

            setTormelComponent (&model, 10, r);
            break;
        }

        case LO_HZ_CH1:
        {
            // Cached on the raw value; the switch row is looked up afterwards.
            if (!updateCache (loHzCache, value))
                return;

            const auto& position = switchPosition (loHzPositions, value);
            setTormelComponent (&model, 11, position.loCutCapacitor);
            setTormelComponent (&model, 13, position.loBoostCapacitor);
            break;
        }

        case HI_BOOST_CURVE_CH1:
        {
            // A value of 5.0 gives index 50, curve step 84 and r = 6553.
            const float r = (float) curveSteps[(size_t) knobIndex (value)] * 78.0f + 1.0f;

            if (!updateCache (hiBoostCurveCache, r))
                return;

            setTormelComponent (&model, 4, r);
            break;
        }

        case HI_BOOST_CH1:
        {
            // Limited like the other knobs: beyond 0..10 one leg of the pot would reach zero or below,
            // which can put a pole on the frequency axis.
            const float r = (limitKnob (value) * 255.0f / 10.0f) * 78.0f + 1.0f;

            if (!updateCache (hiBoostCache, r))
                return;

            // The two legs of one pot: 0 gives legs of 20001 and 1, and 10 gives 111 and 19891.
            // Between those, the value is used without stepping, so 5.0 gives r = 9946.
            setTormelComponent (&model, 0, 20002.0f - r);
            setTormelComponent (&model, 1, r);
            break;
        }

        case HI_BOOST_KHZ_CH1:
        {
            if (!updateCache (hiBoostKhzCache, value))
                return;

            const auto& position = switchPosition (hiBoostKhzPositions, value);
            setTormelComponent (&model, 2, position.capacitor);
            setTormelComponent (&model, 3, position.inductor);
            break;
        }

        case HI_CUT_CH1:
        {
            // A value of 1.0 gives position 3 and 1873 ohms, leaving 235 for the other leg; the
            // two legs always sum to 2108.
            const float r = (float) hiCutOhms[(size_t) nearestHiCutPosition (value)];

            if (!updateCache (hiCutCache, r))
                return;

            setTormelComponent (&model, 6, r);
            setTormelComponent (&model, 7, 2108.0f - r);
            break;
        }

        case HI_CUT_KHZ_CH1:
        {
            if (!updateCache (hiCutKhzCache, value))
                return;

            // Only the capacitor changes with this switch's position.
            setTormelComponent (&model, 9, switchPosition (hiCutKhzPositions, value).capacitor);
            break;
        }

        case GAIN_CH1:
        {
            // No cache: the offset is added to every bin in dB, so any change needs a full
            // recompute.
            if (gainOffset == value)
                return;

            gainOffset = value;
            break;
        }

        default:
            return;
    }

    // Every change that reaches here re-evaluates all bins.
    recomputeGains();
}
