#pragma once

#include <qk_meters/qk_meters.h>

#include "chart/TormelNetwork.h"
#include "model/ParamsManager.h"

#include <array>

/** Channel 1's passive equaliser response in dB at the centre frequency of every FFT bin, for the analyser
    to take off the input spectrum while a unit is connected.

    Keeps its own network model and sets it from the unit's own control steps (step tables and switch
    positions), not from the chart's continuous fits. Follows ENGAGE, the eight passive controls and GAIN
    of channel 1; a change whose component value equals the one applied does no work, and ENGAGE only
    switches the output between the table and 0 dB. Every bin is evaluated up to the sample rate, although
    the analyser reads only the lower half.

    Message thread only: parameter callbacks, the analyser's rate and resolution changes and its per-frame
    reads all run there. */
class ZveqFilterSpectralPlot : public juce::FilterSpectralPlot,
                               public juce::QkParamsManager::AutomatableParamListener
{
public:
    /** Registers for automatable ids 0 to 19 (each delivering its current value at once) and evaluates
        the model for 44100 Hz and 4096 bins. */
    explicit ZveqFilterSpectralPlot (ZVEqParamsManager& paramsManager);

    /** Leaves the listener lists of ids 0 to 19. */
    ~ZveqFilterSpectralPlot() override;

    /** Rebuilds the bin frequencies and recomputes the gains (nothing while the tables are empty). */
    void setSampleRate (double newSampleRate) override;

    /** Resizes both tables to the size (a size below 0 counts as 0, which empties them), rebuilds the bin
        frequencies and recomputes the gains. */
    void setFFTSize (int newFftSize) override;

    /** The gain of a bin in dB including GAIN (CH1); 0 for a bin outside 0 to fftSize - 1 and while
        ENGAGE (CH1) is off. */
    double getGainForBin (int bin) const override;

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    double getSampleRate() const noexcept { return sampleRate; }
    int getFFTSize() const noexcept { return fftSize; }

    /** The model as last set, for reading its component values. */
    const TormelStruct& getModel() const noexcept { return model; }

    /** How often the gain table has been recomputed since construction. */
    int getRecomputeCount() const noexcept { return recomputeCount; }

    /** The unit's steps: the LO BOOST / LO CUT pot (index = position x 10), the HI BOOST CURVE pot and the
        34 HI CUT positions with their resistances. */
    static const std::array<int, 101> knobSteps;
    static const std::array<int, 101> curveSteps;
    static const std::array<float, 34> hiCutPositions;
    static const std::array<int, 34> hiCutOhms;

    /** The HI CUT position nearest to a knob value: an exact match wins, a value halfway between two takes
        the upper one; below 0 gives 0, above 10 gives 33. */
    static int nearestHiCutPosition (float value);

private:
    enum Cache
    {
        loBoostCache,
        loCutCache,
        loHzCache,
        hiBoostCache,
        hiBoostCurveCache,
        hiBoostKhzCache,
        hiCutCache,
        hiCutKhzCache,
        numCaches
    };

    void rebuildFrequencies();
    void recomputeGains();

    /** Stores v in the cache; false when it already held v. */
    bool updateCache (Cache cache, float v);

    ZVEqParamsManager* params;
    double sampleRate = 44100.0;
    int fftSize = 4096;
    int lastBin = -1;
    TormelStruct model;
    FilterGraphDataCPP graph;
    juce::MemoryBlock gains;
    juce::MemoryBlock omegas;
    bool engaged = false;
    std::array<float, numCaches> controlCaches;
    float gainOffset = -10000.0f;
    int recomputeCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZveqFilterSpectralPlot)
};
