/*
 * Test scaffolding for chart handles: a real plug-in instance supplies the parameter model, and
 * the fixture builds digital and passive handles wired as the plug-in's part nodes wire them, then
 * lays them out on a fixed chart. PartNodeStandIn closes the loop a node would close. It forwards
 * parameter values into a handle and writes the handle's published drag setting back into the
 * parameters, so a test can move a handle and read the outcome from the model. xForHz and yForDb
 * compute pixels for the same ranges layOut sets: logarithmic in frequency, linear in dB.
 */
#pragma once

#include <gtest/gtest.h>

#include "chart/ChartHandle.h"
#include "controls/GuiTheme.h"
#include "plugin/Main.h"

#include <cmath>
#include <memory>

namespace qktest
{
/** Stands in for a band's part node: reports the band's parameters to its handle, as the node does, and
    applies what the handle publishes in its drag setting to the parameters (limited to their ranges, with
    itself as source). Message thread only. */
class PartNodeStandIn : public juce::QkParamsManager::AutomatableParamListener,
                        public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    PartNodeStandIn (ZVEqParamsManager& m, ChartHandle& h)
        : manager (m), handle (h)
    {
        for (auto id : reportedIds())
            manager.addParamListener (this, id, juce::QkParamsManager::sendInitialValue);

        manager.addNonAutomatableParamListener (this, handle.dragParamId, juce::QkParamsManager::noInitialValue);
    }

    ~PartNodeStandIn() override
    {
        for (auto id : reportedIds())
            manager.removeParamListener (this, id);

        manager.removeNonAutomatableParamListener (this, handle.dragParamId);
    }

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

    // Any id other than frequency and gain goes to setHandleCurv, and that includes the slope id
    // when reportedIds lists it.
    void paramValueChanged (int id, float value) override
    {
        if (id == handle.freqParamId)
            handle.setHandleFreq (value);
        else if (id == handle.gainParamId)
            handle.setHandleGain (value);
        else
            handle.setHandleCurv (value);
    }

    void nonAutomatableParamValueChanged (int id, juce::var value) override
    {
        if (id != handle.dragParamId)
            return;

        // An array carries frequency, gain and curve in that order. Entries past the third are
        // ignored, and a shorter array updates only the parameters it reaches. A single number is
        // taken as the frequency.
        if (auto* values = value.getArray())
        {
            const int ids[] = { handle.freqParamId, handle.gainParamId, handle.curvParamId };

            for (int i = 0; i < values->size() && i < 3; ++i)
                apply (ids[i], (double) values->getReference (i));
        }
        else
        {
            apply (handle.freqParamId, (double) value);
        }
    }

private:
    // Negative ids are skipped, so no listener is added or removed for them.
    std::vector<int> reportedIds() const
    {
        std::vector<int> ids;

        for (auto id : { handle.freqParamId, handle.gainParamId, handle.curvParamId, handle.slopeParamId })
            if (id >= 0)
                ids.push_back (id);

        return ids;
    }

    // The value is clamped to the id's range before it is set; with a range of 20 .. 20000, for
    // example, 50000 is stored as 20000.
    void apply (int id, double v)
    {
        const auto range = ZVEqParamsManager::getRangeForId (id);
        manager.setParamValue (this, id, (float) juce::jlimit (range.start, range.end, v));
    }

    ZVEqParamsManager& manager;
    ChartHandle& handle;
};

/** A real parameter model and a chart of 1332 x 394 pixels showing 10 .. 35000 Hz and -20 .. +20 dB. */
class ChartFixture : public ::testing::Test
{
protected:
    static constexpr int chartWidth = 1332;
    static constexpr int chartHeight = 394;
    static constexpr float lowestHz = 10.0f;
    static constexpr float highestHz = 35000.0f;

    ChartFixture()
    {
        params.setParamValue (nullptr, ParamData::CHANNEL_LINKED, 0.0f);
    }

    /** As the digital part nodes build their handles. */
    std::unique_ptr<DigitalFilterHandle> makeDigitalHandle (bool highPass, int channel)
    {
        using namespace ParamData;
        // Each channel shifts the left-channel flag by six bits: channel 0 keeps it as is, and
        // channel 1 moves it up by 6.
        const auto id = (FilterHandleId) ((highPass ? HPF_LEFT : LPF_LEFT) << (6 * channel));
        std::unique_ptr<DigitalFilterHandle> handle;

        if (highPass)
            handle = std::make_unique<HpfFilterHandle> (params, id, channel, GuiTheme::filterHpfColour);
        else
            handle = std::make_unique<LpfFilterHandle> (params, id, channel, GuiTheme::filterLpfColour);

        handle->anchor = &anchor;
        handle->lastSlopeChoice = 1;
        // Per-channel ids are the channel-1 ids plus the channel index.
        handle->dragParamId = (highPass ? HANDLE_X_DRAG_HPF_LEFT : HANDLE_X_DRAG_LPF_LEFT) + channel;
        handle->freqParamId = (highPass ? DSP_HPF_FREQUENCY_CH1 : DSP_LPF_FREQUENCY_CH1) + channel;
        handle->slopeParamId = (highPass ? DSP_HPF_SLOPE_CH1 : DSP_LPF_SLOPE_CH1) + channel;

        const auto range = ZVEqParamsManager::getRangeForId (handle->freqParamId);
        handle->freqLimits[0] = range.start;
        // The upper limit is never below the lower one, even when the range's end is below its
        // start.
        handle->freqLimits[1] = std::max (range.start, range.end);

        if (highPass)
            handle->valueBox = std::make_unique<HpfChartTextBox> (params, channel);
        else
            handle->valueBox = std::make_unique<LpfChartTextBox> (params, channel);

        return handle;
    }

    enum class Passive
    {
        loBoost,
        loCut,
        hiBoost,
        hiCut
    };

    std::unique_ptr<TormelHandle> makePassiveHandle (Passive band, int channel)
    {
        using namespace ParamData;
        // This is the same six-bit-per-channel shift the digital handles use.
        const auto shift = 6 * channel;

        switch (band)
        {
            case Passive::loBoost:
                return std::make_unique<PassiveLoBoostFilterHandle> (params, (FilterHandleId) (LO_BOOST_LEFT << shift), channel, GuiTheme::filterLoBColour, anchor);
            case Passive::loCut:
                return std::make_unique<PassiveLoCutFilterHandle> (params, (FilterHandleId) (LO_CUT_LEFT << shift), channel, GuiTheme::filterLoCColour, anchor);
            case Passive::hiBoost:
                return std::make_unique<PassiveHiBoostFilterHandle> (params, (FilterHandleId) (HI_BOOST_LEFT << shift), channel, GuiTheme::filterHiBColour, anchor);
            case Passive::hiCut:
                return std::make_unique<PassiveHiCutFilterHandle> (params, (FilterHandleId) (HI_CUT_LEFT << shift), channel, GuiTheme::filterHicColour, anchor);
        }

        // This is reached only for a value outside the four enumerators, and it yields a null
        // handle.
        return {};
    }

    void layOut (ChartHandle& handle)
    {
        handle.setChartFreqRange ({ lowestHz, highestHz });
        handle.setChartGainRange ({ -20.0f, 20.0f });
        handle.setChartSize (chartWidth, chartHeight);
    }

    static float xForHz (double hz)
    {
        // This maps 10 Hz to 0 and 35000 Hz to 1332. For 1000 Hz: log10(100) / log10(3500) = 2 /
        // 3.544 ≈ 0.564, giving about 751.7 px.
        return (float) (chartWidth * std::log10 (hz / lowestHz) / std::log10 (highestHz / lowestHz));
    }

    // +20 dB maps to 0 at the top, 0 dB to 197, and -20 dB to 394 at the bottom.
    static float yForDb (double db) { return (float) (chartHeight * (20.0 - db) / 40.0); }

    void setting (int id, juce::var value) { params.setNonAutomatableParamValue (nullptr, id, value); }
    juce::var settingOf (int id) const { return params.getNonAutomatableParamValue (id); }
    void set (int id, float value) { params.setParamValue (nullptr, id, value); }

    /** The i-th number the handle last published in its drag setting. */
    double published (const ChartHandle& handle, int index = 0) const
    {
        const auto value = settingOf (handle.dragParamId);

        if (auto* values = value.getArray())
            return (double) values->getReference (index);

        // A single number counts as index 0. Any other index then gives NaN, so a test can tell
        // the handle published no such entry.
        return index == 0 ? (double) value : std::nan ("");
    }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& params = *processor.paramsManager;
    // Every handle the fixture makes shares this one anchor: digital handles by pointer, passive
    // handles by reference.
    juce::Point<float> anchor{ 600.0f, 200.0f };
};
} // namespace qktest
