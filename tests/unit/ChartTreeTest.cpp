/*
 * Checks the chart panel built by buildChartTree over a plugin instance's parameter model: curve
 * values against a reference circuit times biquads, the drawn outline, per-band curves and handle
 * placement, drag values, hover publication and hit testing, drags as gestures, how value-box
 * editors and the pointer interact, channel switching with its listener registrations, mono
 * instances, fades and the display refresh, degenerate sizing, and a golden image. The fixture
 * resets every automatable parameter and the channel selection in SetUp, which several tests call
 * again per case while keeping one panel. build() creates the panel on demand. Helpers park unused
 * handles off the chart, map dB to rows and synthesize mouse events. Most tests call the panel's
 * mouse methods directly; two drive a window peer instead.
 */
#include <gtest/gtest.h>

#include "chart/ChartHandle.h"
#include "chart/ChartPanel.h"
#include "chart/DigitalPartGraphNodes.h"
#include "chart/PassivePartGraphNodes.h"
#include "controls/GuiTheme.h"
#include "plugin/Main.h"
#include "support/GoldenImage.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/NetworkTestSupport.h"
#include "support/ParamRecorder.h"
#include "support/PeerMouse.h"
#include "support/ScreenGrab.h"

#include <cmath>
#include <set>

using namespace ParamData;
using Event = qktest::ParamRecorder::Event;

namespace
{
using SettingsRecorder = qktest::NonAutomatableLog;

/** Every object registered in the model's lists, as the address of the whole object, per id. */
std::vector<std::multiset<const void*>> registrations (const ZVEqParamsManager& m)
{
    // One multiset of listener addresses per id, automatable ids first, then non-automatable ones.
    // dynamic_cast to const void* gives the address of the most derived object, so one node
    // registered through different bases compares equal. The multiset keeps duplicates, so a
    // double registration shows up when two results are compared.
    std::vector<std::multiset<const void*>> lists;

    for (int id = 0; id < m.getNumAutomatableParams(); ++id)
    {
        std::multiset<const void*> s;

        for (auto* l : m.getAutomatableParameter (id)->listeners)
            s.insert (dynamic_cast<const void*> (l));

        lists.push_back (s);
    }

    for (int id = 0; id < m.getNumNonAutomatableParams(); ++id)
    {
        std::multiset<const void*> s;

        for (auto* l : m.getNonAutomatableParameter (id)->listeners)
            s.insert (dynamic_cast<const void*> (l));

        lists.push_back (s);
    }

    return lists;
}

// Linear scan over every id's list; true on the first list that holds the address.
bool isRegisteredAnywhere (const ZVEqParamsManager& m, const void* object)
{
    for (auto& list : registrations (m))
        if (list.count (object) != 0)
            return true;

    return false;
}

// Gain in dB at hz of one second-order low- or high-pass section at 88200 Hz, with Q the float
// 0.707 widened to double. The tests scale it by a stage count to build the expected slope.
double biquadDb (bool lowPass, double cutoff, double hz)
{
    auto c = lowPass ? juce::dsp::IIR::Coefficients<double>::makeLowPass (88200.0, cutoff, (double) 0.707f)
                     : juce::dsp::IIR::Coefficients<double>::makeHighPass (88200.0, cutoff, (double) 0.707f);
    return 20.0 * std::log10 (c->getMagnitudeForFrequency (hz, 88200.0));
}

// The panel's width in pixels. The curve tests expect one curve value per column, so it is also
// the length of the curve vector.
constexpr int chartWidth = 1332;
// Height used by rowOf, so every row check assumes a panel built at this height.
constexpr int chartHeight = 394;

class ChartTest : public ::testing::Test
{
protected:
    // Tests call this again between cases to undo the previous case's parameters without
    // rebuilding the panel.
    void SetUp() override
    {
        // Every channel parameter at its default, whatever an earlier test left.
        for (int id = 0; id < numAutomatableParams; ++id)
            manager.setParamValue (nullptr, id, automatableDefault[id]);

        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 0);

        // Unlinked: the stereo linker mirrors gestures to the other channel through the message queue.
        manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    }

    // Replaces any earlier panel. The bounds are set before the tree is built over them.
    void build (int width = chartWidth, int height = chartHeight)
    {
        panel = std::make_unique<ChartPanel> (manager);
        panel->setBounds (0, 0, width, height);
        buildChartTree (*panel, manager);
    }

    ChannelGraphNode& shown() { return *panel->shownChannel(); }

    // std::map::at style lookup: a band missing from the shown channel throws instead of
    // inserting.
    XZVE_GraphPartNode& part (int bandId) { return *shown().parts.at (bandId); }
    ChartHandle& handle (int bandId) { return *part (bandId).handle; }

    /** Every handle of the shown channel far away but the ones named, which go back to their places on
        their curves (an earlier call may have moved them away, and an unchanged parameter does not move
        them back). */
    void onlyHandles (std::initializer_list<int> kept)
    {
        for (auto& [id, p] : shown().parts)
        {
            // -5000 lies far outside the 200-pixel hover radius, so a parked handle can never be
            // nearest.
            if (std::find (kept.begin(), kept.end(), id) == kept.end())
                p->handle->bounds.setPosition (-5000.0f, -5000.0f);
            else
                p->handle->updateHandlePosition();
        }
    }

    // +20 dB maps to row 0 and -20 dB to the bottom row; 0 dB gives 197 and 10 dB gives 98.5 at a
    // height of 394.
    static float rowOf (float db) { return (20.0f - db) * (float) chartHeight / 40.0f; }

    // The point is used both as the position and as the down position of the synthetic event.
    void move (juce::Point<float> p) { panel->mouseMove (qktest::mouseEventOn (*panel, p, p)); }

    /** Where the pointer must be for a handle to be at distance 0 (its hit point on its centre). */
    juce::Point<float> onHandle (int bandId) { return handle (bandId).bounds.getCentre() - handle (bandId).hitOffset; }

    // Members are destroyed in reverse order, so panel goes before processor and its model.
    ZVEqPluginInstance processor;
    // Initialised after processor, since it refers into it; this relies on the declaration order.
    ZVEqParamsManager& manager{ *processor.paramsManager };
    std::unique_ptr<ChartPanel> panel;
};
} // namespace

//==============================================================================
TEST_F (ChartTest, ChannelCurveIsTheCircuitTimesTheBiquadsAt88200HzAndItsOutlineLiesOnItsRows)
{
    // A label for failure messages and the channel-1 values to set on top of the defaults.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> settings;
    };

    const Case cases[] = {
        { "LO BOOST 10 at LO Hz 60", { { LO_BOOST_CH1, 10.0f }, { LO_HZ_CH1, 60.0f } } },
        { "HI BOOST 10 at 10 kHz", { { HI_BOOST_CH1, 10.0f }, { HI_BOOST_KHZ_CH1, 10000.0f } } },
        { "HPF 120 Hz 24 dB/oct, LPF 5 kHz 12", { { DSP_HPF_FREQUENCY_CH1, 120.0f }, { DSP_HPF_SLOPE_CH1, 24.0f }, { DSP_LPF_FREQUENCY_CH1, 5000.0f }, { DSP_LPF_SLOPE_CH1, 12.0f } } },
        { "ENGAGE off is flat", { { ENGAGE_CH1, 0.0f }, { LO_BOOST_CH1, 10.0f }, { DSP_HPF_SLOPE_CH1, 24.0f }, { DSP_HPF_FREQUENCY_CH1, 400.0f } } },
    };

    // Built once; SetUp below only resets the parameters, so the same nodes must follow each
    // case's changes.
    build();

    for (const auto& c : cases)
    {
        SetUp();

        for (auto [id, v] : c.settings)
            manager.setParamValue (nullptr, id, v);

        // The reference: the circuit with the components the channel's controls give, times the biquads.
        TormelStructCPP reference;
        reference.setLoBoost (manager.getParamValue (LO_BOOST_CH1));
        reference.setLoCut (manager.getParamValue (LO_CUT_CH1));
        reference.setLoFreq (manager.getParamValue (LO_HZ_CH1));
        reference.setHiBoost (manager.getParamValue (HI_BOOST_CH1));
        reference.setHiBoostCurve (manager.getParamValue (HI_BOOST_CURVE_CH1));
        reference.setHiBoostFreq (manager.getParamValue (HI_BOOST_KHZ_CH1));
        reference.setHiCut (manager.getParamValue (HI_CUT_CH1));
        reference.setHiCutFreq (manager.getParamValue (HI_CUT_KHZ_CH1));
        const auto circuit = qktest::Circuit::of (reference.model);

        // ENGAGE counts as on above 0.5; when off, the expected curve stays flat at 0 dB.
        const auto engaged = manager.getParamValue (ENGAGE_CH1) > 0.5f;
        // The slope choice value is turned into a count of biquad stages, and that count
        // multiplies one stage's gain.
        const auto hpfStages = ZVEqParamsManager::getIdFromChoiceValue (DSP_HPF_SLOPE_CH1, manager.getParamValue (DSP_HPF_SLOPE_CH1));
        const auto lpfStages = ZVEqParamsManager::getIdFromChoiceValue (DSP_LPF_SLOPE_CH1, manager.getParamValue (DSP_LPF_SLOPE_CH1));

        // References into the node, so they reflect every later parameter change without being
        // fetched again.
        const auto& db = shown().getCurveValues();
        const auto& hz = shown().getHertzGrid();
        ASSERT_EQ (db.size(), (size_t) chartWidth);

        // Every 37th column, which still samples the whole width of 1332.
        for (size_t i = 0; i < db.size(); i += 37)
        {
            const auto f = (double) hz[i];
            auto expected = 0.0;

            // Circuit gain is evaluated at the angular frequency 2πf.
            if (engaged)
                expected = circuit.gainDb (juce::MathConstants<double>::twoPi * f)
                           + hpfStages * biquadDb (false, manager.getParamValue (DSP_HPF_FREQUENCY_CH1), f)
                           + lpfStages * biquadDb (true, manager.getParamValue (DSP_LPF_FREQUENCY_CH1), f);

            EXPECT_NEAR (db[i], expected, 0.05) << c.what << " at " << f << " Hz";
        }

        // Drawn: the outline's rows in each column are where the mapping puts the curve.
        panel->graphRoot.onAnimationEnd();
        juce::Image image (juce::Image::ARGB, chartWidth, chartHeight, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (shown().firstPath);
        }

        // Columns 5, 58, 111 and so on, staying 5 pixels from each side.
        for (int x = 5; x < chartWidth - 5; x += 53)
        {
            // Steep columns and those near the top or bottom edge are skipped, because there the
            // outline's weighted centre would move away from the curve.
            const auto slope = std::abs (db[(size_t) x + 1] - db[(size_t) x - 1]);

            if (slope > 0.3f || db[(size_t) x] < -19.0f || db[(size_t) x] > 19.0f)
                continue;

            // The outline's centre in this column, weighted by coverage, against the curve at the column's
            // centre: pixel (x, y) spans x .. x + 1 and y .. y + 1.
            double covered = 0.0, weightedRow = 0.0;

            // Alpha-weighted mean of the row centres (y + 0.5) gives the outline's centre in this
            // column.
            for (int y = 0; y < chartHeight; ++y)
            {
                const auto a = image.getPixelAt (x, y).getFloatAlpha();
                covered += a;
                weightedRow += a * (y + 0.5);
            }

            ASSERT_GT (covered, 0.0) << c.what << ", column " << x;
            // A column spans x to x + 1, so the curve at its centre is the mean of the two samples
            // on either side of it.
            const auto curveDb = 0.5f * (db[(size_t) x] + db[(size_t) x + 1]);
            EXPECT_NEAR (weightedRow / covered, rowOf (curveDb), 1.0) << c.what << ", column " << x;
        }
    }
}

TEST_F (ChartTest, ChannelCurveFollowsSlopeChoicesAndDrawsKnobsHeldToTheirRange)
{
    build();
    manager.setParamValue (nullptr, DSP_HPF_FREQUENCY_CH1, 1000.0f);

    const auto& db = shown().getCurveValues();
    const auto& hz = shown().getHertzGrid();
    // First grid index at or above 300 Hz; std::lower_bound requires the grid to rise.
    const auto at = (size_t) (std::lower_bound (hz.begin(), hz.end(), 300.0f) - hz.begin());

    // A slope of 0 gives the baseline without the high-pass, so the differences below isolate the
    // stages.
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 0.0f);
    const auto flat = db[at];
    const auto oneBiquad = (float) biquadDb (false, 1000.0, hz[at]);

    // Choice value and expected stage count: 5.9 gives 0, 6 and 17.9 give 1, 18 and 24 give 2, and
    // a return to 0 gives 0 again.
    const std::pair<float, int> slopes[] = { { 5.9f, 0 }, { 6.0f, 1 }, { 17.9f, 1 }, { 18.0f, 2 }, { 24.0f, 2 }, { 0.0f, 0 } };

    for (auto [slope, stages] : slopes)
    {
        manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, slope);
        EXPECT_NEAR (db[at] - flat, stages * oneBiquad, 0.01f) << "slope " << slope;
    }

    // A knob beyond its range is drawn at its end: 12 as 10.
    manager.setParamValue (nullptr, LO_BOOST_CH1, 10.0f);
    // A copy, so the comparison below is against the curve at 10 and not against a live reference.
    const auto atTen = db;
    manager.setParamValue (nullptr, LO_BOOST_CH1, 12.0f);
    // 12 is stored in the model but clamped to 10 in the node's cache, and the curve is unchanged.
    EXPECT_EQ (shown().caches[ChannelGraphNode::loBoostCache], 10.0f);
    EXPECT_EQ (db, atTen);
}

TEST_F (ChartTest, PartCurvesShowTheirOwnBandAloneAndTheLowHandlesShareLoHzOnTheirOwnCurves)
{
    build();

    // Each passive band with its own knobs at 0 and every other knob at 10: about -0.02 dB, flat.
    const std::pair<int, std::vector<int>> bands[] = {
        { LO_BOOST_LEFT, { LO_BOOST_CH1 } },
        { LO_CUT_LEFT, { LO_CUT_CH1 } },
        { HI_BOOST_LEFT, { HI_BOOST_CH1, HI_BOOST_CURVE_CH1 } },
        { HI_CUT_LEFT, { HI_CUT_CH1 } },
    };

    // A band's own knobs at 0 and every other passive knob at 10; the band's curve must stay near
    // -0.02 dB everywhere, so the other knobs must not leak into it.
    for (const auto& [band, own] : bands)
    {
        for (auto id : { LO_BOOST_CH1, LO_CUT_CH1, HI_BOOST_CH1, HI_BOOST_CURVE_CH1, HI_CUT_CH1 })
            manager.setParamValue (nullptr, id, std::find (own.begin(), own.end(), id) != own.end() ? 0.0f : 10.0f);

        for (auto v : part (band).curveValues)
            EXPECT_NEAR (v, -0.02f, 0.01f) << "band " << band;
    }

    // Non-zero boost and cut, so both low handles sit off the 0 dB row.
    manager.setParamValue (nullptr, LO_BOOST_CH1, 8.0f);
    manager.setParamValue (nullptr, LO_CUT_CH1, 5.0f);

    for (auto loHz : { 20.0f, 30.0f, 60.0f, 100.0f })
    {
        manager.setParamValue (nullptr, LO_HZ_CH1, loHz);
        // The axis is logarithmic from 10 Hz over a span of 3500, up to 35 kHz. For 60 Hz: 1332 ×
        // log10(6) / log10(3500) ≈ 292.46, rounded to column 292.
        const auto x = (float) juce::roundToInt (chartWidth * std::log10 (loHz / 10.0f) / std::log10 (3500.0f));

        for (auto band : { LO_BOOST_LEFT, LO_CUT_LEFT })
        {
            auto& p = part (band);
            EXPECT_FLOAT_EQ (p.handlePoint.x, x) << band << " at " << loHz;
            // Each handle sits on its own band's curve at that column, within one row.
            EXPECT_NEAR (p.handlePoint.y, rowOf (p.curveValues[(size_t) x]), 1.0f) << band << " at " << loHz;
            EXPECT_FLOAT_EQ (handle (band).bounds.getCentreX(), x) << band << " at " << loHz;
        }

        // The boost handle must be more than 10 pixels above the cut handle at the same LO Hz.
        EXPECT_LT (part (LO_BOOST_LEFT).handlePoint.y, part (LO_CUT_LEFT).handlePoint.y - 10.0f) << loHz;
    }
}

TEST_F (ChartTest, ADigitalBandSwitchedOffDimsKeepsItsShapeAndFadesLikeAnyOtherChange)
{
    build();
    // The pointer is over the editor, so the node's alpha targets come from that state.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    manager.setParamValue (nullptr, DSP_HPF_FREQUENCY_CH1, 200.0f);
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 24.0f);

    auto& hpf = part (HPF_LEFT);
    const auto shape = hpf.curveValues;
    EXPECT_TRUE (hpf.engaged);

    auto& root = panel->graphRoot;
    // Jumps a full second ahead, so any fade started by the setup has finished.
    root.frameStep (root.lastTime + 1000.0);
    ASSERT_FALSE (root.isFading());

    // A slope of 0 switches the high-pass off.
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 0.0f);
    EXPECT_FALSE (hpf.engaged);
    EXPECT_FALSE (handle (HPF_LEFT).engaged);
    // The curve kept while switched off is the one from before, not a flat line.
    EXPECT_EQ (hpf.curveValues, shape);
    EXPECT_TRUE (root.isFading()) << "no other trigger dims a band switched off while the chart is idle";

    // 300 ms is more than the 250 ms fade, so every alpha has reached its target.
    root.frameStep (root.lastTime + 300.0);
    EXPECT_FLOAT_EQ (hpf.lineAlpha, GraphColouredNode::targetsForState (4).second);
    EXPECT_FLOAT_EQ (handle (HPF_LEFT).alpha[ChartHandle::bodyAlpha], 0.5f);
}

TEST_F (ChartTest, DragValuesSetTheBandsParametersHeldToTheirRangesInTheirOrder)
{
    build();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* what;
        int dragId;
        juce::var value;
        std::vector<std::pair<int, float>> sets;
    };

    // Wraps numbers in a var array, which is the form a multi-axis drag value takes.
    const auto array = [] (std::initializer_list<double> values)
    {
        juce::Array<juce::var> a;

        for (auto v : values)
            a.add (v);

        return juce::var (a);
    };

    // Cases show clamping (10 Hz becomes 20, 700 becomes 500), no write when the value is
    // unchanged, NaN, or an array of the wrong size or kind, and the write order for hi boost:
    // amount, curve, then frequency. In the second hi-boost case the state already matches, yet
    // all three values are expected again.
    const Case cases[] = {
        { "high-pass 100 Hz", HANDLE_X_DRAG_HPF_LEFT, 100.0, { { DSP_HPF_FREQUENCY_CH1, 100.0f } } },
        { "high-pass 10 Hz", HANDLE_X_DRAG_HPF_LEFT, 10.0, { { DSP_HPF_FREQUENCY_CH1, 20.0f } } },
        { "high-pass 700 Hz", HANDLE_X_DRAG_HPF_LEFT, 700.0, { { DSP_HPF_FREQUENCY_CH1, 500.0f } } },
        { "high-pass again at its value", HANDLE_X_DRAG_HPF_LEFT, 500.0, {} },
        { "high-pass NaN", HANDLE_X_DRAG_HPF_LEFT, nan, {} },
        { "low-pass 500 Hz", HANDLE_X_DRAG_LPF_LEFT, 500.0, { { DSP_LPF_FREQUENCY_CH1, 1000.0f } } },
        { "low-pass 25 kHz", HANDLE_X_DRAG_LPF_LEFT, 25000.0, { { DSP_LPF_FREQUENCY_CH1, 20000.0f } } },
        { "lo boost [10, 12]", HANDLE_XY_DRAG_LO_BOOST_LEFT, array ({ 10, 12 }), { { LO_HZ_CH1, 20.0f }, { LO_BOOST_CH1, 10.0f } } },
        { "lo boost [150, -3]", HANDLE_XY_DRAG_LO_BOOST_LEFT, array ({ 150, -3 }), { { LO_HZ_CH1, 100.0f }, { LO_BOOST_CH1, 0.0f } } },
        { "lo cut [45, 4]", HANDLE_XY_DRAG_LO_CUT_LEFT, array ({ 45, 4 }), { { LO_HZ_CH1, 45.0f }, { LO_CUT_CH1, 4.0f } } },
        { "hi boost [2000, 5, 11]", HANDLE_XYQ_DRAG_HI_BOOST_LEFT, array ({ 2000, 5, 11 }), { { HI_BOOST_CH1, 5.0f }, { HI_BOOST_CURVE_CH1, 10.0f }, { HI_BOOST_KHZ_CH1, 3000.0f } } },
        { "hi boost again, equal to the state", HANDLE_XYQ_DRAG_HI_BOOST_LEFT, array ({ 3000, 5, 10 }), { { HI_BOOST_CH1, 5.0f }, { HI_BOOST_CURVE_CH1, 10.0f }, { HI_BOOST_KHZ_CH1, 3000.0f } } },
        { "hi cut [25000, 7]", HANDLE_XY_DRAG_HI_CUT_LEFT, array ({ 25000, 7 }), { { HI_CUT_CH1, 7.0f }, { HI_CUT_KHZ_CH1, 20000.0f } } },
        { "lo cut with three values", HANDLE_XY_DRAG_LO_CUT_LEFT, array ({ 50, 4, 1 }), {} },
        { "hi boost with two values", HANDLE_XYQ_DRAG_HI_BOOST_LEFT, array ({ 5000, 4 }), {} },
        { "lo boost with a NaN", HANDLE_XY_DRAG_LO_BOOST_LEFT, array ({ 50, nan }), {} },
        { "lo boost with a number", HANDLE_XY_DRAG_LO_BOOST_LEFT, 50.0, {} },
    };

    for (const auto& c : cases)
    {
        // A new recorder per case, so each case's writes are compared alone and in order.
        qktest::ParamRecorder recorder (manager, {});
        recorder.watchAll();
        // Writing the drag id into the model is what makes the part node apply the value.
        manager.setNonAutomatableParamValue (nullptr, c.dragId, c.value);

        std::vector<std::pair<int, float>> sets;

        for (auto& e : recorder.events)
        {
            EXPECT_NE (e.source, nullptr) << c.what << ": the part node writes as itself";
            sets.emplace_back (e.id, e.newValue);
        }

        // Compared as ordered pairs, so the order of the writes matters as well as their values.
        EXPECT_EQ (sets, c.sets) << c.what;

        for (auto [id, v] : c.sets)
            EXPECT_EQ (manager.getParamValue (id), v) << c.what;
    }
}

//==============================================================================
TEST_F (ChartTest, HoveringPublishesTheNearestBandAndItsParametersOnlyOnChange)
{
    build();
    // Records only the two hover settings this test checks.
    SettingsRecorder published (manager, { MOUSE_OVER_FILTER, MOUSE_OVER_PARAM });

    // A band and the MOUSE_OVER_PARAM value expected for it, unlinked and linked.
    struct Case
    {
        int band;
        int unlinked, linked;
    };

    const Case channel1[] = {
        { HPF_LEFT, 0xA00000, 0x1E00000 },
        { LPF_LEFT, 0xA000000, 0x1E000000 },
        { LO_BOOST_LEFT, 0x44, 0xCC },
        { LO_CUT_LEFT, 0x50, 0xF0 },
        { HI_BOOST_LEFT, 0x1500, 0x3F00 },
        { HI_CUT_LEFT, 0x14000, 0x3C000 },
    };

    const Case channel2[] = {
        { HPF_RIGHT, 0x1400000, 0x1E00000 },
        { LPF_RIGHT, 0x14000000, 0x1E000000 },
        { LO_BOOST_RIGHT, 0x88, 0xCC },
        { LO_CUT_RIGHT, 0xA0, 0xF0 },
        { HI_BOOST_RIGHT, 0x2A00, 0x3F00 },
        { HI_CUT_RIGHT, 0x28000, 0x3C000 },
    };

    // A press away from every handle marks no band as pressed and starts nothing.
    const juce::Point<float> nowhere (-3000.0f, -3000.0f);
    // A press, drag and release away from every handle: no band is grabbed and no parameter event
    // occurs.
    const auto pressDragRelease = [this] (juce::Point<float> p)
    {
        qktest::ParamRecorder recorder (manager, {});
        recorder.watchAll();
        panel->mouseDown (qktest::mouseEventOn (*panel, p, p));
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), NO_HANDLE);
        panel->mouseDrag (qktest::mouseEventOn (*panel, p + juce::Point<float> (50.0f, 50.0f), p));
        panel->mouseUp (qktest::mouseEventOn (*panel, p + juce::Point<float> (50.0f, 50.0f), p));
        EXPECT_TRUE (recorder.events.empty());
    };

    // The first move publishes even when it hovers nothing.
    move (nowhere);
    // Even with nothing hovered, the first move publishes both settings.
    EXPECT_EQ (published.take(), (std::vector<std::pair<int, int>>{ { MOUSE_OVER_FILTER, NO_HANDLE }, { MOUSE_OVER_PARAM, (int) 0x80000000u } }));
    pressDragRelease (nowhere);

    for (int channel = 0; channel < 2; ++channel)
    {
        // Each channel's bands are checked with that channel selected and shown.
        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, channel);

        for (auto linked : { false, true })
        {
            manager.setParamValue (nullptr, CHANNEL_LINKED, linked ? 1.0f : 0.0f);

            for (const auto& c : channel == 0 ? channel1 : channel2)
            {
                // Parks every other handle, so only this band can be nearest.
                onlyHandles ({ c.band });
                // A fixed spot inside the chart, whatever the band's own curve position.
                handle (c.band).bounds.setPosition (600.0f, 150.0f);

                move (onHandle (c.band));
                EXPECT_EQ (published.take(), (std::vector<std::pair<int, int>>{ { MOUSE_OVER_FILTER, c.band }, { MOUSE_OVER_PARAM, linked ? c.linked : c.unlinked } }))
                    << "band " << c.band << (linked ? " linked" : "");

                // A small move on the same band publishes nothing, because the values did not
                // change.
                move (onHandle (c.band) + juce::Point<float> (3.0f, 2.0f));
                EXPECT_TRUE (published.take().empty()) << "band " << c.band;

                // Hovers nothing before the next band, and drops that publication so it does not
                // count for the next case.
                move (nowhere);
                published.take();
            }
        }
    }
}

TEST_F (ChartTest, TheNearestHandleWithin200PxWinsTiesGoLowAndTheLowHandlesSplitTheirSharedCentre)
{
    build();
    // Only these four handles stay on the chart; the loop sets the other parts' positions.
    onlyHandles ({ HPF_LEFT, LPF_LEFT, LO_BOOST_LEFT, LO_CUT_LEFT });
    const juce::Point<float> c (400.0f, 200.0f);

    auto placeAt = [this] (int band, juce::Point<float> centre)
    { handle (band).bounds.setCentre (centre); };

    // LPF is 1000 pixels away and the low pair 2000 away, so only HPF is within reach of the first
    // moves.
    placeAt (HPF_LEFT, c);
    placeAt (LPF_LEFT, c + juce::Point<float> (0.0f, 1000.0f));
    placeAt (LO_BOOST_LEFT, c + juce::Point<float> (0.0f, 2000.0f));
    placeAt (LO_CUT_LEFT, c + juce::Point<float> (0.0f, 2000.0f));

    // Exactly 200 pixels is out of reach and 199.9 is in, so the reach test is strictly less than
    // 200.
    move (c + juce::Point<float> (200.0f, 0.0f));
    EXPECT_EQ (panel->hoveredHandleId, NO_HANDLE);
    move (c + juce::Point<float> (199.9f, 0.0f));
    EXPECT_EQ (panel->hoveredHandleId, HPF_LEFT);

    // LPF now has the same centre as HPF, so the two are equally distant from the pointer.
    placeAt (LPF_LEFT, c);
    move (c + juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (panel->hoveredHandleId, HPF_LEFT) << "an equal distance keeps the lower band";

    // The two low handles share a centre: a pointer 2 pixels above it picks the boost handle, 2
    // pixels below it the cut handle.
    const auto shared = c + juce::Point<float> (0.0f, 2000.0f);
    move (shared + juce::Point<float> (0.0f, -2.0f));
    EXPECT_EQ (panel->hoveredHandleId, LO_BOOST_LEFT);
    move (shared + juce::Point<float> (0.0f, 2.0f));
    EXPECT_EQ (panel->hoveredHandleId, LO_CUT_LEFT);
}

TEST_F (ChartTest, ADragOfEachBandSetsItsParametersInsideOneGesturePerId)
{
    build();

    const std::pair<int, std::vector<int>> bands[] = {
        { HPF_LEFT, { DSP_HPF_FREQUENCY_CH1 } },
        { LPF_LEFT, { DSP_LPF_FREQUENCY_CH1 } },
        { LO_BOOST_LEFT, { LO_HZ_CH1, LO_BOOST_CH1 } },
        { LO_CUT_LEFT, { LO_HZ_CH1, LO_CUT_CH1 } },
        { HI_BOOST_LEFT, { HI_BOOST_KHZ_CH1, HI_BOOST_CH1 } },
        { HI_CUT_LEFT, { HI_CUT_KHZ_CH1, HI_CUT_CH1 } },
    };

    for (const auto& [band, ids] : bands)
    {
        // Resets per band, since the previous band's drag moved its values.
        SetUp();

        // Every band in use and away from the ends of its ranges, so a drag changes every value it carries.
        const std::pair<int, float> settings[] = {
            { DSP_HPF_SLOPE_CH1, 12.0f },
            { DSP_LPF_SLOPE_CH1, 12.0f },
            { DSP_HPF_FREQUENCY_CH1, 100.0f },
            { DSP_LPF_FREQUENCY_CH1, 8000.0f },
            { LO_BOOST_CH1, 5.0f },
            { LO_CUT_CH1, 5.0f },
            { HI_BOOST_CH1, 5.0f },
            { HI_CUT_CH1, 5.0f },
            { LO_HZ_CH1, 60.0f },
            { HI_BOOST_KHZ_CH1, 8000.0f },
            { HI_CUT_KHZ_CH1, 10000.0f },
        };

        for (auto [id, v] : settings)
            manager.setParamValue (nullptr, id, v);

        // Alone on the chart, so a drag cannot hover another band.
        onlyHandles ({ band });
        // The pointer at the handle's hit point, moved there first so the press hovers and grabs
        // this band.
        const auto start = onHandle (band);
        move (start);
        ASSERT_EQ (panel->hoveredHandleId, band);

        qktest::ParamRecorder recorder (manager, {});
        recorder.watchAll();

        panel->mouseDown (qktest::mouseEventOn (*panel, start, start));

        // Ten steps of (8, -6), ending at (80, -60) from the start, with the down position kept at
        // start.
        for (int step = 1; step <= 10; ++step)
        {
            const auto p = start + juce::Point<float> (8.0f * (float) step, -6.0f * (float) step);
            panel->mouseDrag (qktest::mouseEventOn (*panel, p, start));
        }

        panel->mouseUp (qktest::mouseEventOn (*panel, start + juce::Point<float> (80.0f, -60.0f), start));

        for (auto id : ids)
        {
            // Each id the band carries gets exactly one begin and one end, whatever the number of
            // drag steps.
            EXPECT_EQ (recorder.count (id, Event::begin), 1) << "band " << band << ", id " << id;
            EXPECT_EQ (recorder.count (id, Event::end), 1) << "band " << band << ", id " << id;
            EXPECT_TRUE (recorder.eachValueInsideGesture (id)) << "band " << band << ", id " << id;
            EXPECT_GT (recorder.count (id, Event::value), 0) << "band " << band << ", id " << id;
            // Depth back to 0 after the release, so no gesture stays open.
            EXPECT_EQ (manager.getGestureDepth (id), 0);
        }

        // The dragged band is still published after the release.
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), band) << "kept after the release";
    }
}

TEST_F (ChartTest, AnOpenValueEditorHoldsTheHoverAgainstMovesAndAWheelStepMidDragDropsTheNextDrag)
{
    build();
    onlyHandles ({ HPF_LEFT });
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
    const auto start = onHandle (HPF_LEFT);
    move (start);

    // Opens the high-pass box's frequency line while the pointer hovers its handle.
    auto* line = handle (HPF_LEFT).valueBox->getLine (0);
    line->showEditor();
    ASSERT_TRUE (line->isBeingEdited());

    {
        SettingsRecorder published (manager, { MOUSE_OVER_CHART, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER, MOUSE_OVER_PARAM });
        qktest::ParamRecorder recorder (manager, {});
        recorder.watchAll();

        // Every mouse entry point is called while the line is open; none may publish, write or
        // move the hover.
        const auto e = qktest::mouseEventOn (*panel, start, start);
        const auto away = qktest::mouseEventOn (*panel, start + juce::Point<float> (300.0f, 0.0f), start);
        panel->mouseEnter (away);
        panel->mouseMove (away);
        panel->mouseDrag (away);
        panel->mouseUp (away);
        panel->mouseDoubleClick (e);
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = 1.0f;
        panel->mouseWheelMove (e, wheel);

        EXPECT_TRUE (published.take().empty());
        EXPECT_TRUE (recorder.events.empty());
        EXPECT_EQ (panel->hoveredHandleId, HPF_LEFT);
    }

    // true discards the editor's text, so nothing is written when it closes.
    line->hideEditor (true);

    // A wheel step in the middle of a drag: the next drag event is dropped, the ones after it move on
    // from where the handle is.
    panel->mouseDown (qktest::mouseEventOn (*panel, start, start));
    // Events along a horizontal line from start, with the down position at start.
    const auto at = [&] (float dx)
    { return qktest::mouseEventOn (*panel, start + juce::Point<float> (dx, 0.0f), start); };

    panel->mouseDrag (at (40.0f));
    const auto afterFirst = manager.getParamValue (DSP_HPF_FREQUENCY_CH1);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    // A wheel step at the last drag position, in the middle of the drag.
    panel->mouseWheelMove (at (40.0f), wheel);

    // A large jump to 200 pixels must leave the value as it was, because this drag event is
    // dropped.
    panel->mouseDrag (at (200.0f));
    EXPECT_EQ (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), afterFirst) << "dropped";

    // From where the handle is, a move back to 80 pixels still raises the frequency above the
    // value after the first drag.
    panel->mouseDrag (at (80.0f));
    EXPECT_GT (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), afterFirst);
    panel->mouseUp (at (80.0f));
    // The gesture opened at the press closes at the release, the dropped event notwithstanding.
    EXPECT_EQ (manager.getGestureDepth (DSP_HPF_FREQUENCY_CH1), 0);
}

TEST_F (ChartTest, APressOrAnExitWhileAValueIsTypedEndsTheEditAsALossOfFocusDoes)
{
    // Text typed, whether it is readable, and whether a press or the pointer leaving ends the
    // edit.
    struct Case
    {
        const char* what;
        const char* typed;
        bool readable;
        bool byPress; // else the pointer leaves the chart
    };

    const Case cases[] = {
        { "a readable value, then a press on another handle", "500", true, true },
        { "an unreadable value, then a press on another handle", "abc", false, true },
        { "a readable value, then the pointer leaves", "500", true, false },
        { "an unreadable value, then the pointer leaves", "abc", false, false },
    };

    build();

    for (const auto& c : cases)
    {
        // Reset per case, since a readable case leaves the frequency changed.
        SetUp();
        manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
        manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
        onlyHandles ({ HPF_LEFT, LO_BOOST_LEFT });
        handle (HPF_LEFT).bounds.setCentre (200.0f, 150.0f);
        handle (LO_BOOST_LEFT).bounds.setCentre (900.0f, 150.0f);

        // Moves far away first, so the enter below starts from no hover.
        move ({ -5000.0f, -5000.0f });
        const auto on = onHandle (HPF_LEFT);
        // Entering on the handle shows its value box, which the ASSERT checks before a line is
        // opened.
        panel->mouseEnter (qktest::mouseEventOn (*panel, on, on));
        auto& box = *handle (HPF_LEFT).valueBox;
        auto* line = box.getLine (0);
        ASSERT_TRUE (box.isVisible()) << c.what;
        line->showEditor();
        ASSERT_NE (line->getCurrentTextEditor(), nullptr) << c.what;
        // The text is placed but not committed; only the press or the exit below may end the edit.
        line->getCurrentTextEditor()->setText (c.typed, false);

        // Read after the text is placed, so an unreadable case can be checked for leaving it as it
        // was.
        const auto before = manager.getParamValue (DSP_HPF_FREQUENCY_CH1);

        if (c.byPress)
        {
            const auto at = onHandle (LO_BOOST_LEFT);
            // Presses on the other handle while the line is still open.
            panel->mouseDown (qktest::mouseEventOn (*panel, at, at));

            // The chart takes the press as it takes any: the handle under it is grabbed.
            EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), LO_BOOST_LEFT) << c.what;
            EXPECT_TRUE (handle (LO_BOOST_LEFT).isDragging) << c.what;
            panel->mouseUp (qktest::mouseEventOn (*panel, at, at));
        }
        else
        {
            const juce::Point<float> outside (-10.0f, 150.0f);
            // The pointer leaves at a point left of the chart.
            panel->mouseExit (qktest::mouseEventOn (*panel, outside, outside));

            EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (MOUSE_OVER_CHART)) << c.what;
            EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_OVER_FILTER), (int) NO_HANDLE) << c.what;
            EXPECT_EQ (panel->hoveredHandleId, (int) NO_HANDLE) << c.what;
            EXPECT_FALSE (box.isVisible()) << c.what;
        }

        EXPECT_FALSE (line->isBeingEdited()) << c.what;

        // A readable entry is written as the model's range snaps 500; an unreadable one leaves the
        // value that was read before.
        if (c.readable)
            EXPECT_EQ (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), (float) ZVEqParamsManager::getRangeForId (DSP_HPF_FREQUENCY_CH1).snapToLegalValue (500.0)) << c.what;
        else
            EXPECT_EQ (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), before) << c.what;

        EXPECT_NE (line->getText(), juce::String (c.typed)) << c.what << ": the line shows the value, not what was typed";
        // The press on the lo-boost handle opened a gesture; the release must have closed it.
        EXPECT_EQ (manager.getGestureDepth (LO_BOOST_CH1), 0) << c.what;
    }
}

TEST_F (ChartTest, InAWindowAClickInTheChartTakesATypedValueAndAPointerThatLeftIsReportedAsTheEditEnds)
{
    // On the screen the line being edited holds the mouse: JUCE keeps the panel from hearing anything until
    // the edit ends, and asks the line to end it when the user clicks elsewhere.
    qktest::ignoreXErrors();
    build();
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
    manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
    onlyHandles ({ HPF_LEFT, LO_BOOST_LEFT });
    handle (HPF_LEFT).bounds.setCentre (200.0f, 150.0f);
    handle (LO_BOOST_LEFT).bounds.setCentre (900.0f, 150.0f);

    // Sends events through a window peer, so the component's own mouse routing applies instead of
    // direct calls.
    qktest::PeerMouse mouse (*panel);
    auto& box = *handle (HPF_LEFT).valueBox;
    auto* line = box.getLine (0);

    mouse.moveTo (onHandle (HPF_LEFT));
    ASSERT_TRUE (box.isVisible());
    line->showEditor();
    ASSERT_TRUE (line->isBeingEdited());
    EXPECT_TRUE (box.isVisible()) << "the box went as its line opened";
    // Typed but not committed; the press below is what ends the edit.
    line->getCurrentTextEditor()->setText ("500", false);

    // A click elsewhere in the chart: the typed value is taken and the click grabs the handle under it.
    mouse.press (onHandle (LO_BOOST_LEFT));
    EXPECT_FALSE (line->isBeingEdited());
    EXPECT_EQ (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), (float) ZVEqParamsManager::getRangeForId (DSP_HPF_FREQUENCY_CH1).snapToLegalValue (500.0));
    EXPECT_TRUE (handle (LO_BOOST_LEFT).isDragging);
    mouse.release (onHandle (LO_BOOST_LEFT));
    // The lo-boost gesture opened by the press ends with the release.
    EXPECT_EQ (manager.getGestureDepth (LO_BOOST_CH1), 0);

    // The pointer goes off the chart while a line is open; Return then ends the edit, and the chart hears
    // that the pointer has gone.
    mouse.moveTo (onHandle (HPF_LEFT));
    ASSERT_TRUE (box.isVisible());
    line->showEditor();
    ASSERT_TRUE (line->isBeingEdited());
    // The pointer leaves while the line is still open; the chart is checked only after the edit
    // ends.
    mouse.leave();
    line->getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The text editor tells the line of Return through the message loop.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return !line->isBeingEdited(); }))
        << "Return did not end the edit";
    EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (MOUSE_OVER_CHART));
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_OVER_FILTER), (int) NO_HANDLE);
    EXPECT_FALSE (box.isVisible());
}

TEST_F (ChartTest, AHeldDragEndsOnReleaseAfterTheChannelSwitchedUnderIt)
{
    // The linker mirrors the gestures of a linked pair onto the other channel in a later turn of the
    // message loop; unlinking in the middle of the hold must not leave the mirrored gesture open.
    struct Case
    {
        const char* what;
        int band;
        int audition;
        std::vector<int> ids;
        bool linkedAtPress, linkedAtRelease;
    };

    // Linked or unlinked at the press and at the release; the third case unlinks while the button
    // is held.
    const Case cases[] = {
        { "high-pass, unlinked", HPF_LEFT, AUDITION_HPF, { DSP_HPF_FREQUENCY_CH1 }, false, false },
        { "high-pass, linked", HPF_LEFT, AUDITION_HPF, { DSP_HPF_FREQUENCY_CH1 }, true, true },
        { "high-pass, unlinked while held", HPF_LEFT, AUDITION_HPF, { DSP_HPF_FREQUENCY_CH1 }, true, false },
        { "lo boost, unlinked", LO_BOOST_LEFT, AUDITION_LO_BOOST, { LO_HZ_CH1, LO_BOOST_CH1 }, false, false },
    };

    build();

    for (const auto& c : cases)
    {
        SetUp();
        // Auditioning on, so holding a drag makes the band heard.
        manager.setNonAutomatableParamValue (nullptr, AUDITING_OPTION, true);
        manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
        manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linkedAtPress ? 1.0f : 0.0f);
        // Delivers the messages posted by the link change, so the case starts with linking
        // settled.
        ASSERT_TRUE (qktest::deliverPostedMessages());

        onlyHandles ({ c.band });
        const auto start = onHandle (c.band);
        move (start);
        ASSERT_EQ (panel->hoveredHandleId, c.band) << c.what;

        panel->mouseDown (qktest::mouseEventOn (*panel, start, start));
        // The press opens the gesture on the band's first id.
        EXPECT_EQ (manager.getGestureDepth (c.ids[0]), 1) << c.what;

        // Dragged off the parameters' grids, then held for the audition delay: the band is heard (on both
        // channels while linked).
        const auto draggedTo = start + juce::Point<float> (37.3f, -23.7f);
        // An offset off the parameters' grids, so the release must put the values on them.
        panel->mouseDrag (qktest::mouseEventOn (*panel, draggedTo, start));

        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return (int) manager.getNonAutomatableParamValue (FILTER_AUDITION_LEFT) == c.audition; }))
            << c.what;
        // The other channel's id (id + 1) has a gesture open only while the pair was linked at the
        // press.
        EXPECT_EQ (manager.getGestureDepth (c.ids[0] + 1), c.linkedAtPress ? 1 : 0) << c.what;

        // The link is changed first, then the channel is switched, both while the button is held.
        manager.setParamValue (nullptr, CHANNEL_LINKED, c.linkedAtRelease ? 1.0f : 0.0f);
        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);

        {
            // The drag ended with the switch: the pointer moves a handle no more.
            qktest::ParamRecorder recorder (manager, {});
            recorder.watchAll();
            // After the switch a drag must write nothing.
            panel->mouseDrag (qktest::mouseEventOn (*panel, draggedTo + juce::Point<float> (40.0f, 30.0f), start));
            EXPECT_TRUE (recorder.events.empty()) << c.what;
        }

        panel->mouseUp (qktest::mouseEventOn (*panel, start, start));
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return (int) manager.getNonAutomatableParamValue (FILTER_AUDITION_LEFT) == 0; },
                                        "the audition to end"))
            << c.what;
        // Delivers the posted messages, so any mirrored gesture end has arrived before the depths
        // are read.
        ASSERT_TRUE (qktest::deliverPostedMessages());

        // Every automatable id at depth 0, so no mirrored gesture stays open.
        for (int id = 0; id < numAutomatableParams; ++id)
            EXPECT_EQ (manager.getGestureDepth (id), 0) << c.what << ", id " << id;

        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (FILTER_AUDITION_LEFT), 0) << c.what;
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (FILTER_AUDITION_RIGHT), 0) << c.what;

        // The release's values on the parameters' grids reached the model, so the host reads what it holds.
        for (auto id : c.ids)
        {
            // The host parameter must hold the model's value, which itself lies on the range's
            // grid.
            const auto* adapter = manager.getHostParameter (id);
            const auto value = manager.getParamValue (id);
            EXPECT_EQ (value, (float) adapter->getRange().snapToLegalValue ((double) value)) << c.what << ", id " << id;
            EXPECT_FLOAT_EQ (adapter->getValue(), (float) adapter->getRange().convertTo0to1 ((double) value)) << c.what << ", id " << id;
        }

        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 0);
    }
}

TEST_F (ChartTest, APressGrabsTheHandleUnderItAndOnlyTheReleaseEndsItsDrag)
{
    build();
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
    manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
    onlyHandles ({ HPF_LEFT, LO_BOOST_LEFT });
    handle (HPF_LEFT).bounds.setCentre (200.0f, 150.0f);
    handle (LO_BOOST_LEFT).bounds.setCentre (900.0f, 150.0f);
    const auto start = onHandle (HPF_LEFT);

    // No move before the press (the editor opened under a still pointer): the press finds the handle.
    panel->mouseDown (qktest::mouseEventOn (*panel, start, start));
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), HPF_LEFT);
    EXPECT_TRUE (handle (HPF_LEFT).isDragging);
    // The press alone opens the high-pass gesture.
    EXPECT_EQ (manager.getGestureDepth (DSP_HPF_FREQUENCY_CH1), 1);

    {
        // Whatever the hovered band becomes meanwhile, the drag moves the pressed handle.
        qktest::ParamRecorder recorder (manager, { LO_HZ_CH1, LO_BOOST_CH1, DSP_HPF_FREQUENCY_CH1 });
        // Moves the hover to the other handle during the drag, without releasing.
        move (onHandle (LO_BOOST_LEFT));
        ASSERT_EQ (panel->hoveredHandleId, LO_BOOST_LEFT);

        panel->mouseDrag (qktest::mouseEventOn (*panel, start + juce::Point<float> (60.0f, 0.0f), start));
        EXPECT_GT (recorder.count (DSP_HPF_FREQUENCY_CH1, Event::value), 0);
        // Neither lo-boost id receives a value, although that band is now hovered.
        EXPECT_EQ (recorder.count (LO_HZ_CH1, Event::value) + recorder.count (LO_BOOST_CH1, Event::value), 0);
    }

    // A value box line opened while the button is held blocks the mouse, but not the end of the drag.
    auto* line = handle (HPF_LEFT).valueBox->getLine (0);
    // Opened while the button is still down.
    line->showEditor();
    ASSERT_TRUE (line->isBeingEdited());
    panel->mouseUp (qktest::mouseEventOn (*panel, start + juce::Point<float> (60.0f, 0.0f), start));
    EXPECT_FALSE (handle (HPF_LEFT).isDragging);
    EXPECT_EQ (manager.getGestureDepth (DSP_HPF_FREQUENCY_CH1), 0);
    // Closes the line and discards its text, so the test leaves nothing open.
    line->hideEditor (true);
}

TEST_F (ChartTest, AChannelSwitchedByTheHostHidesTheValueBoxOfTheChannelLeaving)
{
    build();
    manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
    onlyHandles ({ LO_BOOST_LEFT });
    auto& box = *handle (LO_BOOST_LEFT).valueBox;

    const auto on = onHandle (LO_BOOST_LEFT);
    // Entering on the handle shows its box.
    panel->mouseEnter (qktest::mouseEventOn (*panel, on, on));
    ASSERT_TRUE (box.isVisible());

    // A line being typed into goes with its box, its text dropped.
    const auto before = box.getLine (0)->getText();
    box.getLine (0)->showEditor();
    ASSERT_TRUE (box.getLine (0)->isBeingEdited());

    // The channel is switched through the model, not by the pointer.
    manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);
    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (box.getLine (0)->isBeingEdited());
    // The line's text is unchanged, so the typed text was dropped rather than committed.
    EXPECT_EQ (box.getLine (0)->getText(), before);

    // After the switch every box of the newly shown channel is hidden.
    for (auto& [id, p] : shown().parts)
        EXPECT_FALSE (p->handle->valueBox->isVisible()) << "band " << id << ", which the pointer is not over";

    // Restores channel 1.
    manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 0);
}

TEST_F (ChartTest, OnlyTheShownChannelListensAndThePanelLeavesEveryListAsItFoundIt)
{
    // Taken before the panel exists, to check at the end that destroying the panel restores every
    // list.
    const auto before = registrations (manager);
    build();

    // The channel node, every part node and every handle of a channel, by their full-object
    // addresses.
    const auto nodesAndHandles = [this] (int channel)
    {
        std::vector<const void*> objects;
        auto* node = panel->graphRoot.channelSwitch->channelNodes[(size_t) channel];
        objects.push_back (dynamic_cast<const void*> (node));

        for (auto& [id, p] : node->parts)
        {
            objects.push_back (dynamic_cast<const void*> (p));
            objects.push_back (dynamic_cast<const void*> (p->handle.get()));
        }

        return objects;
    };

    const auto listening = [this] (const std::vector<const void*>& objects, bool expected, const char* what)
    {
        for (auto* o : objects)
            EXPECT_EQ (isRegisteredAnywhere (manager, o), expected) << what;
    };

    // Only the shown channel's objects are registered.
    listening (nodesAndHandles (0), true, "channel 1, shown");
    listening (nodesAndHandles (1), false, "channel 2, hidden");

    // Set while channel 2 is hidden, so the check after the switch shows that the value is read
    // when the channel becomes shown.
    manager.setParamValue (nullptr, LO_BOOST_CH2, 7.0f);
    // A grabbed band is set before the switch, to check that the switch clears it.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, HPF_LEFT);
    manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);

    listening (nodesAndHandles (0), false, "channel 1 after the switch");
    listening (nodesAndHandles (1), true, "channel 2 after the switch");
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), NO_HANDLE);
    EXPECT_EQ (shown().channel, 1);
    EXPECT_EQ (shown().caches[ChannelGraphNode::loBoostCache], 7.0f) << "recalled";

    // Hidden, the chart keeps its channel current: only the switch leaves.
    const auto* sw = dynamic_cast<const void*> (panel->graphRoot.channelSwitch);
    auto withoutSwitch = registrations (manager);

    // multiset::erase by key removes every copy of the switch's address in the list.
    for (auto& list : withoutSwitch)
        list.erase (sw);

    // Hidden, the registrations must equal the current ones with only the switch removed.
    panel->graphRoot.setVisible (false);
    EXPECT_EQ (registrations (manager), withoutSwitch);
    panel->graphRoot.setVisible (true);
    EXPECT_TRUE (isRegisteredAnywhere (manager, sw));

    // Destroying the panel must give back exactly the lists seen before it was built.
    panel.reset();
    EXPECT_EQ (registrations (manager), before);
}

TEST_F (ChartTest, AMonoInstanceAlwaysShowsTheFirstChannel)
{
    // One bus, so the chart has only the first channel.
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1);
    build();
    manager.setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, HPF_LEFT);
    // Taken after the grab is set, so a switch that changed nothing leaves both the lists and the
    // grab as they were.
    const auto lists = registrations (manager);
    manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);

    EXPECT_EQ (shown().channel, 0);
    EXPECT_EQ (registrations (manager), lists);
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), HPF_LEFT);
    manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 0);
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 2);
}

// SELECTED CHANNEL of a mono instance is the unit's selection, which may be the unit's other channel: the
// chart still follows the instance's only channel, whether that was selected before or after it was built.
TEST_F (ChartTest, AMonoInstanceFollowsItsChannelWhicheverChannelTheUnitSelects)
{
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1);

    // Selects channel 2 before or after building; either way channel 1 must be shown and followed.
    for (bool beforeBuilding : { true, false })
    {
        SCOPED_TRACE (beforeBuilding ? "selected before building" : "selected afterwards");
        // SetUp resets parameters and selection but not the bus count, so the instance stays mono.
        SetUp();
        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, beforeBuilding ? 1 : 0);
        build();
        manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);
        manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
        ASSERT_EQ (shown().channel, 0);
        EXPECT_TRUE (handle (LO_BOOST_LEFT).shown);

        struct Step
        {
            int id;
            float value;
            int band;
        };

        // Each step must change both the channel curve and the band's own curve.
        for (auto [id, v, band] : { Step{ LO_BOOST_CH1, 7.0f, LO_BOOST_LEFT }, Step{ DSP_HPF_SLOPE_CH1, 24.0f, HPF_LEFT }, Step{ DSP_HPF_FREQUENCY_CH1, 300.0f, HPF_LEFT } })
        {
            const auto curve = shown().getCurveValues();
            const auto bandCurve = part (band).curveValues;
            manager.setParamValue (nullptr, id, v);
            EXPECT_NE (shown().getCurveValues(), curve) << id;
            EXPECT_NE (part (band).curveValues, bandCurve) << id;
        }

        EXPECT_EQ (handle (LO_BOOST_LEFT).gain, 7.0f);
        EXPECT_EQ (handle (HPF_LEFT).freq, 300.0f);
        // Destroys the panel before the next pass builds a new one over the same model.
        panel.reset();
    }

    // Restores two buses.
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 2);
}

// The bus count changing under an open chart: with channel 2 selected, a stereo chart shows channel 2; turned
// into one channel it shows and follows its only channel, and back in stereo channel 2 again.
TEST_F (ChartTest, TheChannelOnViewFollowsABusCountChangeUnderAnOpenChart)
{
    build();
    // Channel 2 selected on a stereo chart, with the pointer over the editor so handles are shown.
    manager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, 1);
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    ASSERT_EQ (shown().channel, 1);

    // With one bus the chart shows channel 1 and follows its parameters.
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 1);
    ASSERT_EQ (shown().channel, 0);
    const auto curve = shown().getCurveValues();
    manager.setParamValue (nullptr, LO_BOOST_CH1, 6.0f);
    EXPECT_NE (shown().getCurveValues(), curve);
    EXPECT_EQ (handle (LO_BOOST_LEFT).gain, 6.0f);
    EXPECT_TRUE (handle (LO_BOOST_LEFT).shown);

    // Back to two buses, the selection of channel 2 applies again.
    manager.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, 2);
    EXPECT_EQ (shown().channel, 1);
}

//==============================================================================
TEST_F (ChartTest, FadesReachTheirTargets250MsAfterTheLastTrigger)
{
    build();
    auto& root = panel->graphRoot;
    double now = 1000.0;
    int fadeStarts = 0; // the root reads the clock only when it starts a fade and follows the refresh

    // The replaced clock counts its reads; the test moves time by hand through now.
    root.clock = [&now, &fadeStarts]
    {
        ++fadeStarts;
        return now;
    };

    // Settles the fades left by building, so the first trigger below starts from rest.
    root.frameStep (root.lastTime + 1000.0);
    ASSERT_FALSE (root.isFading());

    // Every node and handle of the shown channel, at its targets or not.
    const auto offTarget = [this]
    {
        std::vector<int> bands;

        for (auto& [id, p] : shown().parts)
        {
            auto& h = *p->handle;
            const auto handleOff = h.alpha[0] != h.alphaTarget[0] || h.alpha[1] != h.alphaTarget[1] || h.alpha[2] != h.alphaTarget[2];

            if (p->fillAlpha != p->fillTarget || p->lineAlpha != p->lineTarget || handleOff)
                bands.push_back (id);
        }

        if (shown().fillAlpha != shown().fillTarget || shown().lineAlpha != shown().lineTarget)
            bands.push_back (0);

        return bands;
    };

    auto& hiBoost = part (HI_BOOST_LEFT);

    // A gap longer than the fade snaps on the first frame.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    ASSERT_TRUE (root.isFading());
    // 400 ms is more than the 250 ms fade, so the first frame reaches every target.
    now += 400.0;
    root.frameStep (now);
    EXPECT_FALSE (root.isFading());
    EXPECT_TRUE (offTarget().empty());
    EXPECT_FLOAT_EQ (hiBoost.lineAlpha, GraphColouredNode::targetsForState (1).second);

    // A hover change: the fade runs in steps of real time and every target is reached at 250 ms.
    fadeStarts = 0;
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, HI_BOOST_LEFT);
    ASSERT_TRUE (root.isFading());
    // After 100 of 250 ms the line alpha is 0.4 of the way from idle to hover, so the fade is
    // linear in time.
    now += 100.0;
    root.frameStep (now);
    const auto idle = GraphColouredNode::targetsForState (1).second;
    const auto hover = GraphColouredNode::targetsForState (3).second;
    EXPECT_NEAR (hiBoost.lineAlpha, idle + (hover - idle) * 0.4f, 1.0e-4f);
    EXPECT_FALSE (offTarget().empty());
    // 100 + 150 = 250 ms: the fade ends exactly there.
    now += 150.0;
    root.frameStep (now);
    EXPECT_FALSE (root.isFading());
    EXPECT_EQ (offTarget(), std::vector<int>{});
    EXPECT_FLOAT_EQ (hiBoost.lineAlpha, hover);
    // One clock read for the whole fade, when it started.
    EXPECT_EQ (fadeStarts, 1);

    // Triggers during a fade keep the one fade running and move its end to 250 ms after the last.
    fadeStarts = 0;
    // Triggers at 0, 200 and 300 ms: frames at 500 ms (200 ms after the last trigger) are still
    // fading and 550 ms (250 ms after) ends the fade; throughout, the clock is read once.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, (int) NO_HANDLE);
    now += 200.0;
    root.frameStep (now);
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, HI_CUT_LEFT);
    now += 100.0;
    root.frameStep (now);
    manager.setParamValue (nullptr, ENGAGE_CH1, 0.0f);
    now += 200.0;
    root.frameStep (now);
    EXPECT_TRUE (root.isFading());
    EXPECT_TRUE (root.isFollowingRefresh());
    now += 50.0;
    root.frameStep (now);
    EXPECT_FALSE (root.isFading());
    EXPECT_EQ (fadeStarts, 1);
    EXPECT_EQ (offTarget(), std::vector<int>{});
    // The hi-cut band reaches the target of state 6.
    EXPECT_FLOAT_EQ (part (HI_CUT_LEFT).lineAlpha, GraphColouredNode::targetsForState (6).second);
}

TEST_F (ChartTest, OnAWindowTheChartLetsGoOfTheDisplayRefreshWhenIdle)
{
    build (600, 200);
    qktest::ignoreXErrors();
    // On the desktop, so the root can follow the display's real refresh.
    panel->addToDesktop (0);
    panel->setVisible (true);

    auto& root = panel->graphRoot;
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    EXPECT_TRUE (root.isFollowingRefresh());
    // Once the fade ends the root must stop following the refresh without any further trigger.
    EXPECT_TRUE (qktest::pumpUntil ([&root]
                                    { return !root.isFollowingRefresh(); }));
    EXPECT_FLOAT_EQ (shown().lineAlpha, 1.0f);

    panel->removeFromDesktop();
}

TEST_F (ChartTest, SizingBeforeTheGainRangeDividesNothing)
{
    // Built without bounds, so the tree exists before any size is given.
    panel = std::make_unique<ChartPanel> (manager);
    buildChartTree (*panel, manager);
    // A gain range of zero width, set before any sizing.
    panel->graphRoot.setChartGainRange ({ 0.0f, 0.0f }, true);
    // A SCALE_FACTOR that is not a number, also set before sizing.
    manager.setNonAutomatableParamValue (nullptr, SCALE_FACTOR, std::numeric_limits<double>::quiet_NaN());
    // Sizing after both: each path, handle point and scale must come out finite.
    panel->setBounds (0, 0, 400, 100);

    for (auto* node : panel->graphRoot.channelSwitch->channelNodes)
    {
        // A path's bounds are finite in x, right and bottom edge; a NaN or infinite point in the
        // path would fail here.
        const auto finite = [] (const juce::Path& path)
        {
            const auto b = path.getBounds();
            return std::isfinite (b.getX()) && std::isfinite (b.getBottom()) && std::isfinite (b.getRight());
        };

        EXPECT_TRUE (finite (node->firstPath) && finite (node->thirdPath));
        EXPECT_EQ (node->scale, 1.0f) << "a SCALE FACTOR that is not a number is taken as 1";

        for (auto& [id, p] : node->parts)
        {
            EXPECT_TRUE (finite (p->firstPath) && finite (p->secondPath)) << id;
            EXPECT_EQ (p->scale, 1.0f) << id;
            EXPECT_TRUE (std::isfinite (p->handlePoint.x) && std::isfinite (p->handlePoint.y)) << id;
            EXPECT_TRUE (std::isfinite (p->handle->bounds.getX()) && std::isfinite (p->handle->bounds.getY())) << id;
        }
    }
}

TEST_F (ChartTest, LooksLikeTheChart)
{
    const std::pair<int, float> settings[] = {
        { DSP_HPF_FREQUENCY_CH1, 40.0f },
        { DSP_HPF_SLOPE_CH1, 24.0f },
        { DSP_LPF_FREQUENCY_CH1, 16000.0f },
        { DSP_LPF_SLOPE_CH1, 12.0f },
        { LO_BOOST_CH1, 6.0f },
        { LO_CUT_CH1, 3.0f },
        { LO_HZ_CH1, 60.0f },
        { HI_BOOST_CH1, 5.0f },
        { HI_BOOST_CURVE_CH1, 4.0f },
        { HI_BOOST_KHZ_CH1, 8000.0f },
        { HI_CUT_CH1, 4.0f },
        { HI_CUT_KHZ_CH1, 10000.0f },
    };

    // Set before building, so the chart reads them when it is built.
    for (auto [id, v] : settings)
        manager.setParamValue (nullptr, id, v);

    build (666, 197);
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    // Hovering hi boost fixes the alpha state for the image.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_FILTER, HI_BOOST_LEFT);
    // Settles the fades, so the image shows the final alphas.
    panel->graphRoot.onAnimationEnd();

    // An opaque image filled with the theme background, as behind the panel.
    juce::Image image (juce::Image::RGB, 666, 197, true);
    {
        juce::Graphics g (image);
        g.fillAll (GuiTheme::backgroundColour);
        panel->paintEntireComponent (g, true);
    }

    // Compared with the stored reference image named "curve-chart".
    qktest::expectMatchesGolden (image, "curve-chart");
}
