#include <gtest/gtest.h>

#include "analyser/ZveqFilterBinPlot.h"
#include "plugin/Main.h"
#include "support/NetworkTestSupport.h"

#include <cmath>
#include <memory>

using namespace ParamData;

namespace
{
class PerBinResponse : public ::testing::Test
{
protected:
    PerBinResponse()
    {
        // Unlinked, so that a channel-1 change is not mirrored onto channel 2 and back.
        params.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
        plot = std::make_unique<ZveqFilterSpectralPlot> (params);
    }

    void set (int id, float value) { params.setParamValue (nullptr, id, value); }

    void set (const qktest::Controls& c)
    {
        set (LO_BOOST_CH1, c.loBoost);
        set (LO_CUT_CH1, c.loCut);
        set (LO_HZ_CH1, c.loHz);
        set (HI_BOOST_CH1, c.hiBoost);
        set (HI_BOOST_CURVE_CH1, c.hiBoostCurve);
        set (HI_BOOST_KHZ_CH1, c.hiBoostKhz);
        set (HI_CUT_CH1, c.hiCut);
        set (HI_CUT_KHZ_CH1, c.hiCutKhz);
    }

    std::vector<double> table() const
    {
        std::vector<double> gains ((size_t) plot->getFFTSize());

        for (int bin = 0; bin < plot->getFFTSize(); ++bin)
            gains[(size_t) bin] = plot->getGainForBin (bin);

        return gains;
    }

    float component (int index) const { return getTormelComponent (&plot->getModel(), index); }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& params = *processor.paramsManager;
    std::unique_ptr<ZveqFilterSpectralPlot> plot;
};
} // namespace

TEST_F (PerBinResponse, StepMappingMatchesTheCircuit)
{
    const auto chart = qktest::chartOmegas();

    for (const auto& c : qktest::settingsTable())
    {
        set (c);
        SCOPED_TRACE (juce::String::formatted ("LO %.4g/%.4g/%.6g HI %.4g/%.4g/%.6g CUT %.4g/%.6g", c.loBoost, c.loCut, c.loHz, c.hiBoost, c.hiBoostCurve, c.hiBoostKhz, c.hiCut, c.hiCutKhz).toStdString());

        double at = 0.0;
        EXPECT_LE (qktest::worstErrorDb (plot->getModel(), chart, at), 0.01) << "chart grid, worst at w = " << at;

        // What the analyser reads, bin 1 up to below Nyquist (the circuit has no value at w = 0).
        const auto circuit = qktest::Circuit::of (plot->getModel());

        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            plot->setSampleRate (rate);
            const auto omegas = qktest::binOmegas (rate, plot->getFFTSize());
            double worst = 0.0;

            for (int bin = 1; bin < plot->getFFTSize() / 2; ++bin)
                worst = std::max (worst, std::abs (plot->getGainForBin (bin) - circuit.gainDb (omegas[(size_t) bin])));

            EXPECT_LE (worst, 0.01) << rate << " Hz";
        }
    }
}

TEST_F (PerBinResponse, ControlsSetTheUnitsSteps)
{
    struct Case
    {
        int id;
        float value;
        int component;
        float expected;
    };

    const Case cases[] = {
        { LO_BOOST_CH1, 7.9f, 14, 6163.0f },
        { LO_BOOST_CH1, 8.0f, 14, 6553.0f },
        { LO_BOOST_CH1, 10.0f, 14, 19891.0f },
        { LO_CUT_CH1, 10.0f, 10, 255.0f * 780.0f + 1.0f },
        { HI_BOOST_CURVE_CH1, 5.0f, 4, 84.0f * 78.0f + 1.0f }, // 1.67 x 50 = 83.5 rounds up
        { HI_BOOST_CH1, 0.0f, 0, 20001.0f },
        { HI_BOOST_CH1, 0.0f, 1, 1.0f },
        { HI_BOOST_CH1, 10.0f, 0, 111.0f },
        { HI_BOOST_CH1, 10.0f, 1, 19891.0f },
        { HI_BOOST_CH1, 10.5f, 1, 19891.0f },
        { HI_BOOST_CH1, -0.01f, 1, 1.0f },
        { HI_CUT_CH1, 0.15f, 6, 2029.0f }, // halfway between two positions takes the upper
        { HI_CUT_CH1, 0.15f, 7, 79.0f },
        { HI_CUT_CH1, 0.14f, 6, 2107.0f },
        { HI_CUT_CH1, 7.9f, 6, 430.0f },
        { HI_CUT_CH1, 10.0f, 6, 1.0f },
        { LO_HZ_CH1, 30.0f, 11, 22e-9f },
        { LO_HZ_CH1, 30.0f, 13, 470e-9f },
        { LO_HZ_CH1, 80.0f, 13, 150e-9f },
        { HI_CUT_KHZ_CH1, 10000.0f, 9, 44e-9f },
        { HI_CUT_KHZ_CH1, 7499.0f, 9, 127e-9f },
        // 6 kHz parts up to the parameter's step boundary at 7000 Hz, 8 kHz parts from it.
        { HI_BOOST_KHZ_CH1, 6500.0f, 2, 6.9e-9f },
        { HI_BOOST_KHZ_CH1, 6999.0f, 3, 0.102f },
        { HI_BOOST_KHZ_CH1, 7000.0f, 2, 4.31e-9f },
        { HI_BOOST_KHZ_CH1, 7000.0f, 3, 0.092f },
        { HI_BOOST_KHZ_CH1, 28000.0f, 3, 0.032f },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        EXPECT_EQ (component (c.component), c.expected) << "id " << c.id << " at " << c.value << ", element " << c.component;
    }

    // A value between two steps, as a chart drag leaves it, takes the parts of the step the parameter snaps it to
    // (the step the unit is sent): the switch positions change where the parameter's steps do.
    const auto range = ZVEqParamsManager::getRangeForId (HI_BOOST_KHZ_CH1);

    for (float hz = 3000.0f; hz <= 28000.0f; hz += 50.0f)
    {
        set (HI_BOOST_KHZ_CH1, (float) range.snapToLegalValue ((double) hz));
        const auto stepParts = std::make_pair (component (2), component (3));
        set (HI_BOOST_KHZ_CH1, hz);
        EXPECT_EQ (std::make_pair (component (2), component (3)), stepParts) << hz << " Hz";
    }

    EXPECT_EQ (ZveqFilterSpectralPlot::nearestHiCutPosition (-1.0f), 0);
    EXPECT_EQ (ZveqFilterSpectralPlot::nearestHiCutPosition (11.0f), 33);
    EXPECT_EQ (ZveqFilterSpectralPlot::nearestHiCutPosition (8.85f), 27);
    EXPECT_EQ (ZveqFilterSpectralPlot::nearestHiCutPosition (8.95f), 28);
}

TEST_F (PerBinResponse, HiBoostBeyondItsTravelGivesTheGainsOfItsEnds)
{
    // Past either end one leg of the pot would reach zero or below, which can put a pole on the axis.
    set (HI_BOOST_KHZ_CH1, 28000.0f);

    for (const auto& [outside, end] : { std::pair{ 10.5f, 10.0f }, std::pair{ -0.01f, 0.0f } })
    {
        set (HI_BOOST_CH1, end);
        const auto expected = table();
        set (HI_BOOST_CH1, 5.0f);
        set (HI_BOOST_CH1, outside);
        EXPECT_EQ (table(), expected) << outside;
    }
}

TEST_F (PerBinResponse, EngageGainAndBinLimits)
{
    set (LO_BOOST_CH1, 6.0f);
    const auto engaged = table();
    const int computed = plot->getRecomputeCount();

    // Off reads 0 dB everywhere; on again shows the gains without a recompute.
    const std::vector<double> silent (engaged.size(), 0.0);
    EXPECT_NE (engaged, silent);
    set (ENGAGE_CH1, 0.0f);
    EXPECT_EQ (table(), silent);
    set (ENGAGE_CH1, 1.0f);
    EXPECT_EQ (table(), engaged);
    EXPECT_EQ (plot->getRecomputeCount(), computed);

    // GAIN (CH1) shifts every bin.
    set (GAIN_CH1, 3.5f);
    const auto shifted = table();

    for (size_t bin = 0; bin < engaged.size(); ++bin)
        ASSERT_NEAR (shifted[bin], engaged[bin] + 3.5, 1e-3) << "bin " << bin;

    // Outside the table.
    EXPECT_EQ (plot->getGainForBin (-1), 0.0);
    EXPECT_EQ (plot->getGainForBin (plot->getFFTSize()), 0.0);
    EXPECT_NE (plot->getGainForBin (plot->getFFTSize() - 1), 0.0);
}

TEST_F (PerBinResponse, OnlyNewChannelOneValuesRecompute)
{
    set (LO_BOOST_CH1, 7.9f);
    set (HI_CUT_KHZ_CH1, 10000.0f);
    const int computed = plot->getRecomputeCount();
    const auto before = table();

    // Channel 2 and GAIN (CH2), then the valve and the digital filters.
    for (int id = ENGAGE_CH2; id <= GAIN_CH2; id += 2)
        set (id, 5.0f);

    for (int id = VALVE_ENGAGE; id <= DSP_LPF_SLOPE_CH2; ++id)
        set (id, 1.0f);

    // The same values again, and values that land on the same step.
    set (LO_BOOST_CH1, 7.9f);
    set (LO_BOOST_CH1, 7.91f);
    set (HI_CUT_KHZ_CH1, 10000.0f);
    set (HI_CUT_CH1, 0.0f);
    set (HI_CUT_CH1, 0.1f);

    EXPECT_EQ (plot->getRecomputeCount(), computed);
    EXPECT_EQ (table(), before);

    set (LO_BOOST_CH1, 8.0f);
    EXPECT_EQ (plot->getRecomputeCount(), computed + 1);
}

TEST_F (PerBinResponse, FftSizeAndSampleRate)
{
    EXPECT_EQ (plot->getFFTSize(), 4096);
    EXPECT_EQ (plot->getSampleRate(), 44100.0);

    // Rate and size both move the bins: bin k of 8192 at 88.2 kHz lies where bin k of 4096 did at 44.1.
    const auto at4096 = table();
    plot->setFFTSize (8192);
    plot->setSampleRate (88200.0);
    EXPECT_EQ (plot->getGainForBin (1000), at4096[1000]);
    EXPECT_NE (plot->getGainForBin (8191), 0.0);

    // Size 0 empties the tables: every bin reads 0 and nothing is computed until a size arrives.
    plot->setFFTSize (0);
    const int computed = plot->getRecomputeCount();
    EXPECT_EQ (plot->getGainForBin (0), 0.0);
    plot->setSampleRate (48000.0);
    set (LO_CUT_CH1, 3.0f);
    EXPECT_EQ (plot->getRecomputeCount(), computed);

    // A negative size counts as 0.
    plot->setFFTSize (-5);
    EXPECT_EQ (plot->getFFTSize(), 0);
    EXPECT_EQ (plot->getGainForBin (0), 0.0);

    plot->setFFTSize (1024);
    EXPECT_EQ (plot->getRecomputeCount(), computed + 1);
    EXPECT_NE (plot->getGainForBin (1023), 0.0);
}

TEST_F (PerBinResponse, ListensToTheFirstTwentyIdsWhileItLives)
{
    const auto registered = [this] (int id)
    { return params.getAutomatableParameter (id)->listeners.contains (plot.get()); };
    auto* const address = plot.get();

    for (int id = 0; id < params.getNumAutomatableParams(); ++id)
        EXPECT_EQ (registered (id), id <= GAIN_CH2) << "id " << id;

    plot.reset();

    for (int id = 0; id < params.getNumAutomatableParams(); ++id)
        EXPECT_FALSE (params.getAutomatableParameter (id)->listeners.contains (address)) << "id " << id;
}
