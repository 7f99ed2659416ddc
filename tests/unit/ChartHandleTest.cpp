/*
 * Tests the filter chart handles through the fixture's factories: display-state fades, value box
 * layout and scale, the values a drag publishes, and what a release snaps and applies. It also
 * covers double-click and wheel actions, the delayed audition of a held band, and cleanup when a
 * handle is destroyed. Each test builds handles with makeDigitalHandle or makePassiveHandle and
 * places them with layOut. It drives them with the press and release helpers, which repeat the
 * chart panel's order of calls, and reads results back through setting, settingOf, published and
 * params. Handles that must react to setting changes join the lists with updateListeners(true) and
 * leave them with updateListeners(false). Audition tests pump the message loop so timers can fire.
 */
#include "support/ChartTestSupport.h"
#include "support/MessagePump.h"
#include "support/ParamRecorder.h"

#include <map>
#include <set>

using namespace ParamData;
using qktest::ChartFixture;
using qktest::PartNodeStandIn;

namespace
{
/** A chart event at a position in chart coordinates, at a given time. */
juce::MouseEvent chartEvent (juce::Component& chart, juce::Point<float> position, juce::Time time = juce::Time::getCurrentTime(), int clicks = 1)
{
    // Builds a JUCE MouseEvent by hand. The chart is both event component and originator, the
    // position doubles as the mouse-down position, and the event time doubles as the mouse-down
    // time. This lets tests choose the click count and time stamps that double-click and wheel
    // handling read.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &chart, &chart, time, position, time, clicks, false);
}

juce::MouseWheelDetails wheelOf (float deltaX, float deltaY)
{
    // The three flags are isReversed, isSmooth and isInertial, all off, so the deltas reach the
    // handle as given.
    return { deltaX, deltaY, false, false, false };
}

std::string flagsText (bool shown, bool engaged, bool hovered, bool dragged)
{
    // Builds the failure label for a display-state case: shown, not engaged, hovered and not
    // dragged gives "shown bypassed hovered".
    return std::string (shown ? "shown" : "hidden") + (engaged ? " engaged" : " bypassed") + (hovered ? " hovered" : "") + (dragged ? " dragged" : "");
}

// Fixture for single handles. chart is only the component that the synthetic mouse events name.
class ChartHandleTest : public ChartFixture
{
protected:
    /** A press as the chart panel makes it. */
    static void press (ChartHandle& handle)
    {
        // Clears any pending skip and records the bounds the drag starts from before the drag
        // start runs. isDragging is set last, so performDragStart runs with it still false, and
        // later reports find the handle held.
        handle.skipNextDrag = false;
        handle.dragStartBounds = handle.bounds;
        handle.performDragStart();
        handle.isDragging = true;
    }

    static void release (ChartHandle& handle)
    {
        // The end runs while isDragging is still true, and the flag drops only afterwards: press's
        // order reversed.
        handle.skipNextDrag = false;
        handle.performDragEnd();
        handle.isDragging = false;
    }

    juce::Component chart;
};

//==============================================================================
TEST_F (ChartHandleTest, DisplayStatesFadeToTheirAlphas)
{
    // One row per combination of the four inputs, with the display state and the three alpha
    // targets it must settle on.
    struct Case
    {
        bool shown, engaged, hovered, dragged;
        int state;
        float ring, body, backing;
    };

    // Hidden rows go to state 0 with all-zero alphas whatever the other flags. With the band
    // bypassed, the body target drops from 0.8 or 1.0 to 0.5 or 0.8.
    const Case cases[] = {
        { false, true, true, true, 0, 0.0f, 0.0f, 0.0f },
        { true, true, false, false, 1, 0.0f, 0.8f, 1.0f },
        { true, true, false, true, 2, 1.0f, 1.0f, 1.0f },
        { true, true, true, false, 3, 0.0f, 1.0f, 1.0f },
        { true, true, true, true, 2, 1.0f, 1.0f, 1.0f }, // the drag bit wins over hover
        { true, false, false, false, 4, 0.0f, 0.5f, 1.0f },
        { true, false, false, true, 5, 0.8f, 0.8f, 1.0f },
        { true, false, true, false, 6, 0.0f, 0.8f, 1.0f },
        { true, false, true, true, 5, 0.8f, 0.8f, 1.0f },
    };

    // Channel 0, so the handle answers to the LEFT bits of the hover and drag settings.
    auto handle = makePassiveHandle (Passive::hiBoost, 0);
    handle->updateListeners (true);

    for (auto& c : cases)
    {
        const auto context = flagsText (c.shown, c.engaged, c.hovered, c.dragged);
        handle->engaged = c.engaged;
        setting (MOUSE_OVER_EDITOR, c.shown);
        // When hovered, an unrelated LPF bit rides along, showing extra bits are ignored. When not
        // hovered, only the other channel's bit is set, which must not count as hover.
        setting (MOUSE_OVER_FILTER, c.hovered ? HI_BOOST_LEFT | LPF_RIGHT : HI_BOOST_RIGHT);
        setting (MOUSE_DRAG_FILTER, c.dragged ? HI_BOOST_LEFT : NO_HANDLE);
        // Picks the new state and targets. onAnimationEnd then jumps every alpha to its target, so
        // the check needs no elapsed time.
        handle->updateGraphAlphaColour();
        handle->onAnimationEnd();

        EXPECT_EQ (handle->displayState, c.state) << context;
        EXPECT_FLOAT_EQ (handle->alpha[ChartHandle::ringAlpha], c.ring) << context;
        EXPECT_FLOAT_EQ (handle->alpha[ChartHandle::bodyAlpha], c.body) << context;
        EXPECT_FLOAT_EQ (handle->alpha[ChartHandle::backingAlpha], c.backing) << context;
    }

    // Leaves the setting lists before the handle is destroyed at the end of the test.
    handle->updateListeners (false);
}

TEST_F (ChartHandleTest, ANewHandleIsInvisibleUntilTheMouseIsOverTheEditor)
{
    // Engaged, so once shown it takes state 1 with a body alpha of 0.8.
    auto handle = makePassiveHandle (Passive::loBoost, 0);
    handle->engaged = true;
    handle->updateListeners (true);
    layOut (*handle);

    // Renders the handle into a fresh transparent chart-sized image. It then counts the pixels
    // with any alpha in a 40 x 40 square around (600, 200), x 580 to 619 and y 180 to 219.
    const auto paintedPixels = [&handle]
    {
        juce::Image image (juce::Image::ARGB, chartWidth, chartHeight, true);
        {
            juce::Graphics g (image);
            handle->paintHandle2 (g);
        }

        int count = 0;

        for (int y = 180; y < 220; ++y)
            for (int x = 580; x < 620; ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return count;
    };

    // A new handle starts hidden, and even a full second of animation leaves nothing painted.
    EXPECT_EQ (handle->displayState, 0);
    handle->performAnimation (1000.0);
    EXPECT_EQ (paintedPixels(), 0);

    setting (MOUSE_OVER_EDITOR, true);
    handle->onAnimationEnd();
    EXPECT_EQ (handle->displayState, 1);
    // A 16 px disc covers about 3.14 × 8 × 8 ≈ 201 pixels. The threshold of 150 allows for a soft
    // edge while ruling out an empty image.
    EXPECT_GT (paintedPixels(), 150); // a 16 px disc

    handle->updateListeners (false);
}

TEST_F (ChartHandleTest, AFadeIsLinearOver250MsAndARepeatedStateDoesNotRestartIt)
{
    auto handle = makeDigitalHandle (true, 0);
    handle->updateListeners (true);
    setting (MOUSE_OVER_EDITOR, true); // engaged is off: body heads for 0.5

    // Half of the 250 ms fade moves the body from 0 to 0.25, half of its 0.5 target.
    handle->performAnimation (125.0);
    EXPECT_NEAR (handle->alpha[ChartHandle::bodyAlpha], 0.25f, 1e-5f);

    // Recomputing the state and writing the same setting again must leave the fade running: the
    // next 125 ms continue the same slope from 0.25 to 0.5.
    handle->updateGraphAlphaColour();
    setting (MOUSE_OVER_EDITOR, true);
    handle->performAnimation (125.0);
    EXPECT_NEAR (handle->alpha[ChartHandle::bodyAlpha], 0.5f, 1e-5f);

    // It does not stop at the target by itself: the clamp and the end of the animation bound it.
    handle->performAnimation (10000.0);
    // 10 s at that slope would go far past 1, so 1.0 here is the clamp. onAnimationEnd then sets
    // the target of 0.5.
    EXPECT_FLOAT_EQ (handle->alpha[ChartHandle::bodyAlpha], 1.0f);
    handle->onAnimationEnd();
    EXPECT_FLOAT_EQ (handle->alpha[ChartHandle::bodyAlpha], 0.5f);

    handle->updateListeners (false);
}

TEST_F (ChartHandleTest, AValueBoxShowsOnlyWithItsHoverBitWhileTheMouseIsOverTheChart)
{
    // Channel 1, so the handle's own hover bit is HI_BOOST_RIGHT.
    auto handle = makePassiveHandle (Passive::hiBoost, 1);
    handle->updateListeners (true);

    const struct
    {
        int hover;
        bool overChart;
        bool visible;
    } cases[] = {
        { HI_BOOST_RIGHT, true, true },
        { HI_BOOST_RIGHT, false, false },
        { HI_BOOST_LEFT, true, false },
        { HI_BOOST_RIGHT | LO_CUT_RIGHT, true, true },
        { NO_HANDLE, true, false },
    };

    // The box shows only when both the chart flag and the handle's own bit are set. Extra bits of
    // other bands do not hide it, and the left channel's bit alone does not show it.
    for (auto& c : cases)
    {
        setting (MOUSE_OVER_CHART, c.overChart);
        setting (MOUSE_OVER_FILTER, c.hover);
        EXPECT_EQ (handle->valueBox->isVisible(), c.visible) << c.hover << " over chart " << c.overChart;
        // hovered follows the bit alone, whether or not the mouse is over the chart.
        EXPECT_EQ (handle->hovered, (c.hover & HI_BOOST_RIGHT) != 0);
    }

    handle->updateListeners (false);
}

//==============================================================================
TEST_F (ChartHandleTest, HandlesAndBoxesFollowTheScaleFactor)
{
    // At the default scale of 1, the digital body is 12 px and passive bodies are 16 px, with
    // value box gaps of 11 and 13.
    auto digital = makeDigitalHandle (true, 0);
    auto loCut = makePassiveHandle (Passive::loCut, 0);
    auto hiBoost = makePassiveHandle (Passive::hiBoost, 0);

    EXPECT_EQ (digital->bounds.getWidth(), 12.0f);
    EXPECT_EQ (loCut->bounds.getWidth(), 16.0f);
    EXPECT_FLOAT_EQ (digital->valueBoxGap, 11.0f);
    EXPECT_FLOAT_EQ (loCut->valueBoxGap, 13.0f);

    // The handles join their lists and are laid out only after this change, so they start from the
    // new scale.
    setting (SCALE_FACTOR, 1.5);

    for (auto* handle : { (ChartHandle*) digital.get(), (ChartHandle*) loCut.get(), (ChartHandle*) hiBoost.get() })
    {
        handle->updateListeners (true);
        layOut (*handle);
    }

    // Each size is its scale-one size times 1.5: 12 gives 18, 16 gives 24, the 85 × 36 box gives
    // 127.5 rounded to 128 by 54, and the 85 × 54 hi boost box gives 128 × 81.
    EXPECT_EQ (digital->bounds.getWidth(), 18.0f);
    EXPECT_EQ (digital->bounds.getHeight(), 18.0f);
    EXPECT_EQ (loCut->bounds.getWidth(), 24.0f);
    EXPECT_EQ (digital->valueBox->getBounds().getWidth(), 128);
    EXPECT_EQ (digital->valueBox->getHeight(), 54);
    EXPECT_EQ (loCut->valueBox->getWidth(), 128);
    EXPECT_EQ (loCut->valueBox->getHeight(), 54);
    EXPECT_EQ (hiBoost->valueBox->getWidth(), 128);
    EXPECT_EQ (hiBoost->valueBox->getHeight(), 81);
    EXPECT_FLOAT_EQ (hiBoost->valueBox->getScaleFactor(), 1.5f);

    // A damaged setting is taken as the editor takes it.
    const struct
    {
        juce::var setting;
        float scale;
    } damaged[] = { { std::numeric_limits<double>::quiet_NaN(), 1.0f }, { std::numeric_limits<double>::infinity(), 1.0f }, { 10.0, 2.0f }, { 0.0, 0.5f } };

    // loCut is still joined to the setting lists, so each write reaches it without a layOut. A
    // non-finite scale falls back to 1, 10 is held to 2 and 0 is raised to 0.5, and the body width
    // follows as 16 × scale.
    for (auto& d : damaged)
    {
        setting (SCALE_FACTOR, d.setting);
        EXPECT_FLOAT_EQ (loCut->scale, d.scale) << d.setting.toString();
        EXPECT_FLOAT_EQ (loCut->valueBox->getScaleFactor(), d.scale) << d.setting.toString();
        EXPECT_FLOAT_EQ (loCut->bounds.getWidth(), 16.0f * d.scale) << d.setting.toString();
    }

    for (auto* handle : { (ChartHandle*) digital.get(), (ChartHandle*) loCut.get(), (ChartHandle*) hiBoost.get() })
        handle->updateListeners (false);
}

TEST_F (ChartHandleTest, ValueBoxesStayInsideTheChartAndChangeSidesAtItsEdges)
{
    struct Case
    {
        const char* name;
        Passive band;
        juce::Point<float> anchorAt;
        juce::Rectangle<int> box; // 85 x 36 at scale 1; the handle's gap is 13
    };

    // Each box is centred on the anchor, a gap of 13 above a boost or below a cut. For x, 600 −
    // 42.5 = 557.5 gives 558; for y, 200 − 13 − 36 = 151 or 200 + 13 = 213.
    const Case cases[] = {
        { "boost box above", Passive::loBoost, { 600.0f, 200.0f }, { 558, 151, 85, 36 } },
        { "cut box below", Passive::loCut, { 600.0f, 200.0f }, { 558, 213, 85, 36 } },
        { "clamped at the left", Passive::loBoost, { 10.0f, 200.0f }, { 0, 151, 85, 36 } },
        { "clamped at the right", Passive::hiCut, { 1330.0f, 200.0f }, { 1247, 213, 85, 36 } },
        { "boost near the top goes below", Passive::loBoost, { 600.0f, 49.0f }, { 558, 62, 85, 36 } },
        { "boost box one pixel below the top stays above", Passive::loBoost, { 600.0f, 50.0f }, { 558, 1, 85, 36 } },
        { "cut near the bottom goes above", Passive::hiCut, { 600.0f, 345.0f }, { 558, 296, 85, 36 } },
        { "cut box ending one above the bottom stays below", Passive::loCut, { 600.0f, 344.0f }, { 558, 357, 85, 36 } },
    };

    // At y 49 a boost box would start at 49 − 13 − 36 = 0, so it flips below to 62, while at 50 it
    // starts at 1 and stays. A cut at 345 would end at 345 + 13 + 36 = 394 and flips above to 296,
    // while at 344 it ends at 393 and stays. At the sides the box is only shifted inside, keeping
    // its y.
    for (auto& c : cases)
    {
        auto handle = makePassiveHandle (c.band, 0);
        // anchor is the fixture's point that layOut centres the handle on, as the second check
        // confirms.
        anchor = c.anchorAt;
        layOut (*handle);

        EXPECT_EQ (handle->valueBox->getBounds(), c.box) << c.name;
        EXPECT_EQ (handle->bounds.getCentre(), c.anchorAt) << c.name;
    }
}

//==============================================================================
TEST_F (ChartHandleTest, DraggingPublishesTheValuesUnderThePointer)
{
    // Local enum choosing which factory call builds each case; it is separate from the Passive
    // type.
    enum Band
    {
        highPass,
        lowPass,
        loBoost,
        loCut,
        hiBoost,
        hiCut
    };

    struct Case
    {
        const char* name;
        Band band;
        float curve;
        juce::Point<float> pointer;
        int index; // 0 frequency, 1 knob
        double expected;
    };

    // Puts the pointer on the 1 kHz column at the height of the given gain, so only the knob value
    // varies between those cases.
    const auto atDb = [] (double db)
    { return juce::Point<float> (xForHz (1000.0), yForDb (db)); };

    // Frequencies are clamped to each band's range: high-pass 20 to 500 Hz, low-pass 1 to 20 kHz,
    // hi cut from 5 kHz up. Knob values come from the band's dB-to-knob fits. The lo boost pointer
    // far above the chart must match that fit at 20 dB.
    const Case cases[] = {
        { "high-pass at the left edge", highPass, 0.0f, { 0.0f, 10.0f }, 0, 20.0 },
        { "high-pass at 100 Hz", highPass, 0.0f, { xForHz (100.0), 300.0f }, 0, 100.0 },
        { "high-pass past the right edge", highPass, 0.0f, { 2000.0f, 10.0f }, 0, 500.0 },
        { "low-pass at the left edge", lowPass, 0.0f, { 0.0f, 10.0f }, 0, 1000.0 },
        { "low-pass at 5 kHz", lowPass, 0.0f, { xForHz (5000.0), 10.0f }, 0, 5000.0 },
        { "low-pass past the right edge", lowPass, 0.0f, { 1400.0f, 10.0f }, 0, 20000.0 },
        { "lo band at 50 Hz", loBoost, 0.0f, { xForHz (50.0), 10.0f }, 0, 50.0 },
        { "hi cut below its range", hiCut, 0.0f, { xForHz (1000.0), 10.0f }, 0, 5000.0 },
        { "lo boost 10 dB", loBoost, 0.0f, atDb (10.0), 1, 7.00 },
        { "lo boost 5 dB", loBoost, 0.0f, atDb (5.0), 1, 2.05 },
        { "lo boost 15 dB", loBoost, 0.0f, atDb (15.0), 1, 10.61 },
        { "lo boost 0 dB", loBoost, 0.0f, atDb (0.0), 1, -0.007 },
        { "lo boost far above the chart", loBoost, 0.0f, { 300.0f, -500.0f }, 1, HandleFits::loBoostKnob (20.0f) },
        { "lo cut -5 dB", loCut, 0.0f, atDb (-5.0), 1, 2.42 },
        { "lo cut -10 dB", loCut, 0.0f, atDb (-10.0), 1, 6.88 },
        { "lo cut -15 dB", loCut, 0.0f, atDb (-15.0), 1, 9.20 },
        { "lo cut -20 dB", loCut, 0.0f, atDb (-20.0), 1, 10.76 },
        { "lo cut 0 dB", loCut, 0.0f, atDb (0.0), 1, 0.015 },
        { "hi boost 5 dB, curve 0", hiBoost, 0.0f, atDb (5.0), 1, 4.88 },
        { "hi boost 5 dB, curve 5", hiBoost, 5.0f, atDb (5.0), 1, 7.09 },
        { "hi boost 5 dB, curve 10", hiBoost, 10.0f, atDb (5.0), 1, 8.55 },
        { "hi boost 10 dB, curve 0", hiBoost, 0.0f, atDb (10.0), 1, 7.59 },
        { "hi boost 10 dB, curve 5", hiBoost, 5.0f, atDb (10.0), 1, 10.0 },
        { "hi boost -1 dB", hiBoost, 0.0f, atDb (-1.0), 1, 0.0 },
        { "hi cut -10 dB", hiCut, 0.0f, atDb (-10.0), 1, 8.36 },
        { "hi cut -5 dB", hiCut, 0.0f, atDb (-5.0), 1, 5.90 },
        { "hi cut -1 dB", hiCut, 0.0f, atDb (-1.0), 1, 2.13 },
        { "hi cut +1 dB", hiCut, 0.0f, atDb (1.0), 1, -6.38 },
    };

    for (auto& c : cases)
    {
        // Written before each handle is made, so a hi boost handle starts with that curve. Its
        // knob for a given gain depends on it: 5 dB gives 4.88, 7.09 and 8.55 at curves 0, 5 and
        // 10.
        set (HI_BOOST_CURVE_CH1, c.curve);

        std::unique_ptr<ChartHandle> handle;

        switch (c.band)
        {
            case highPass:
                handle = makeDigitalHandle (true, 0);
                break;
            case lowPass:
                handle = makeDigitalHandle (false, 0);
                break;
            case loBoost:
                handle = makePassiveHandle (Passive::loBoost, 0);
                break;
            case loCut:
                handle = makePassiveHandle (Passive::loCut, 0);
                break;
            case hiBoost:
                handle = makePassiveHandle (Passive::hiBoost, 0);
                break;
            case hiCut:
                handle = makePassiveHandle (Passive::hiCut, 0);
                break;
        }

        // Positions the handle, opens a drag as the chart panel would, then moves the pointer
        // once. published reads the value at the given index of what the drag published.
        layOut (*handle);
        press (*handle);
        handle->performDragging (c.pointer);

        EXPECT_NEAR (published (*handle, c.index), c.expected, 0.01) << c.name;

        // The hi boost also publishes the curve as index 2, which the drag must leave as set.
        if (c.band == hiBoost)
        {
            EXPECT_FLOAT_EQ ((float) published (*handle, 2), c.curve) << c.name;
        }

        release (*handle);
    }
}

TEST_F (ChartHandleTest, AtTheirSplitsTheFitsUseTheGentlerFormula)
{
    // The two halves of each fit are a few hundredths apart at the split: the value there must continue
    // the gentle half, not jump to the steep one.
    EXPECT_NEAR (HandleFits::loBoostKnob (10.495f), HandleFits::loBoostKnob (std::nextafter (10.495f, 0.0f)), 1e-4);
    // nextafter steps one float toward zero, onto the other side of the split, and the two results
    // must agree within 1e-4.
    EXPECT_NEAR (HandleFits::loCutKnob (-10.822f), HandleFits::loCutKnob (std::nextafter (-10.822f, 0.0f)), 1e-4);
    // Just below 0 dB the hi cut fit gives about 0.61.
    EXPECT_NEAR (HandleFits::hiCutKnob (-0.1f), 0.61, 0.01);
}

TEST_F (ChartHandleTest, NothingIsPublishedWhileTheChartHasNoSize)
{
    // Zero width and height, zero height only, and zero width only.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (chartWidth, 0), juce::Point<int> (0, chartHeight) })
    {
        auto handle = makePassiveHandle (Passive::hiBoost, 0);
        // The ranges are set by hand instead of through layOut, so the drag below meets real
        // ranges but an empty chart.
        handle->setChartFreqRange ({ lowestHz, highestHz });
        handle->setChartGainRange ({ -20.0f, 20.0f });
        handle->setChartSize (size.x, size.y);

        press (*handle);
        const auto before = settingOf (handle->dragParamId);
        // The drag must leave the setting exactly as before, type included, and keep freq and gain
        // finite.
        handle->performDragging ({ 300.0f, 100.0f });

        EXPECT_TRUE (settingOf (handle->dragParamId).equalsWithSameType (before)) << size.toString();
        EXPECT_TRUE (std::isfinite (handle->freq) && std::isfinite (handle->gain)) << size.toString();
        release (*handle);
    }
}

//==============================================================================
TEST_F (ChartHandleTest, AReleaseSnapsAndEveryAppliedValueLiesInsideTheGestures)
{
    struct Case
    {
        const char* name;
        bool digital;
        Passive band;
        juce::Point<float> pointer;
        float frequency;
        float knob; // -1: no knob
    };

    // On release the frequency snaps, e.g. 123.456 Hz to 123.46 and 3700 Hz to 4000, and the knob
    // lands on a value such as 7.4. A pointer far above the chart gives a knob of 10.
    const Case cases[] = {
        { "high-pass at 123.456 Hz", true, Passive::loBoost, { xForHz (123.456), 0.0f }, 123.46f, -1.0f },
        { "lo boost at 50 Hz", false, Passive::loBoost, { xForHz (50.0), yForDb (10.0) }, 60.0f, 7.0f },
        { "lo boost far above the chart", false, Passive::loBoost, { xForHz (50.0), -900.0f }, 60.0f, 10.0f },
        { "hi boost at 3700 Hz", false, Passive::hiBoost, { xForHz (3700.0), yForDb (5.0) }, 4000.0f, 4.9f },
        { "hi cut knob on a stop", false, Passive::hiCut, { xForHz (12000.0), yForDb (-8.0) }, 10000.0f, 7.4f },
    };

    for (auto& c : cases)
    {
        std::unique_ptr<ChartHandle> handle;

        if (c.digital)
            handle = makeDigitalHandle (true, 0);
        else
            handle = makePassiveHandle (c.band, 0);

        // Connects the handle to params so drags reach the parameters, which is what creates the
        // gestures and values checked below.
        PartNodeStandIn node (params, *handle);
        // Records the frequency's value changes and gesture events, and the knob's too when the
        // case has one.
        qktest::ParamRecorder recorder (params, { handle->freqParamId });

        if (c.knob >= 0.0f)
            recorder.watch (handle->gainParamId);

        layOut (*handle);
        press (*handle);
        // A first move at half the x puts an intermediate value inside the gesture before the
        // final one.
        handle->performDragging ({ c.pointer.x * 0.5f, c.pointer.y });
        handle->performDragging (c.pointer);
        release (*handle);

        // After release, the published value and the parameter both sit on the snapped number. No
        // recorded write falls outside a begin and end pair, and no gesture is left open.
        EXPECT_NEAR (published (*handle, 0), c.frequency, 1e-3) << c.name;
        EXPECT_NEAR (params.getParamValue (handle->freqParamId), c.frequency, 1e-3) << c.name;
        EXPECT_TRUE (recorder.eachValueInsideGesture (handle->freqParamId)) << c.name;
        EXPECT_EQ (params.getGestureDepth (handle->freqParamId), 0) << c.name;

        if (c.knob >= 0.0f)
        {
            EXPECT_NEAR (published (*handle, 1), c.knob, 1e-5) << c.name;
            EXPECT_FLOAT_EQ (params.getParamValue (handle->gainParamId), c.knob) << c.name;
            EXPECT_TRUE (recorder.eachValueInsideGesture (handle->gainParamId)) << c.name;
            EXPECT_EQ (params.getGestureDepth (handle->gainParamId), 0) << c.name;
        }
    }
}

TEST_F (ChartHandleTest, AReleasedHiCutKnobLandsOnOneOfItsStops)
{
    // The knob values, in tenths, that a released hi cut may take.
    const std::set<int> stops{ 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59, 62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };
    auto handle = makePassiveHandle (Passive::hiCut, 0);
    layOut (*handle);

    // Steps from −20 dB by 0.7 dB, 32 presses with the last near 1.7 dB, each released before the
    // next.
    for (double db = -20.0; db <= 2.0; db += 0.7)
    {
        press (*handle);
        handle->performDragging ({ 500.0f, yForDb (db) });
        release (*handle);

        // A knob on a stop is a whole number of tenths within 1e-4, and that number must be in the
        // set.
        const auto tenths = published (*handle, 1) * 10.0;
        EXPECT_NEAR (tenths, std::round (tenths), 1e-4) << db << " dB";
        EXPECT_EQ (stops.count ((int) std::round (tenths)), 1u) << db << " dB";
    }
}

TEST_F (ChartHandleTest, ReleasingTheHiBoostPublishesTheSnappedCurveWithoutAGestureOfItsOwn)
{
    // The curve set before the handle is made, 3.0, is where the release returns to.
    set (HI_BOOST_CURVE_CH1, 3.0f);
    auto handle = makePassiveHandle (Passive::hiBoost, 0);
    PartNodeStandIn node (params, *handle);
    qktest::ParamRecorder recorder (params, { HI_BOOST_CURVE_CH1 });
    layOut (*handle);

    press (*handle);
    // setHandleCurv during the drag is published with it at 3.04. The release then publishes the
    // snapped 3.0 without opening a gesture on the curve parameter.
    handle->setHandleCurv (3.04f); // a report during the drag reaches the next step
    handle->performDragging ({ xForHz (9000.0), yForDb (6.0) });
    EXPECT_FLOAT_EQ ((float) published (*handle, 2), 3.04f);
    release (*handle);

    EXPECT_FLOAT_EQ ((float) published (*handle, 2), 3.0f);
    EXPECT_EQ (recorder.count (HI_BOOST_CURVE_CH1, qktest::ParamRecorder::Event::begin), 0);
}

TEST_F (ChartHandleTest, ReportsWhileHeldDoNotMoveTheHandle)
{
    auto digital = makeDigitalHandle (false, 0);
    // While isDragging is set, a frequency report is ignored and freq keeps 5000, but a recall
    // still moves it.
    digital->recallPositionForAllParams (5000.0f, 0.0f, 12.0f);
    digital->isDragging = true;
    digital->setHandleFreq (8000.0f);
    EXPECT_EQ (digital->freq, 5000.0f);
    digital->recallPositionForAllParams (9000.0f, 0.0f, 12.0f); // a recall wins even then
    EXPECT_EQ (digital->freq, 9000.0f);

    auto loCut = makePassiveHandle (Passive::loCut, 0);
    layOut (*loCut);
    // Recalled at 60 Hz before the drag. The drag then moves freq to about 40 Hz.
    loCut->recallPositionForAllParams (60.0f, 3.0f, 0.0f);
    press (*loCut);
    loCut->performDragging ({ xForHz (40.0), yForDb (-6.0) });
    // Reports of 30 Hz during the drag leave freq at the dragged 40 Hz, but they are remembered in
    // lastParamFreq.
    loCut->setHandleFreq (30.0f); // the part node applied the drag
    loCut->setHandleGain (5.0f);
    EXPECT_NEAR (loCut->freq, 40.0f, 0.01f);
    EXPECT_EQ (loCut->lastParamFreq, 30.0f);

    // After the drag, a report equal to lastParamFreq is still ignored; only a different value,
    // 100 Hz, moves the handle.
    loCut->isDragging = false;
    loCut->setHandleFreq (30.0f); // the same report again after the drag
    EXPECT_NEAR (loCut->freq, 40.0f, 0.01f);
    loCut->setHandleFreq (100.0f);
    EXPECT_EQ (loCut->freq, 100.0f);
    // Closes what press opened, since isDragging was cleared by hand instead of through release.
    loCut->performDragEnd();
}

//==============================================================================
TEST_F (ChartHandleTest, ADoubleClickTogglesTheSlopeOrOpensTheLineUnderThePointer)
{
    auto handle = makeDigitalHandle (true, 0);
    PartNodeStandIn node (params, *handle);
    layOut (*handle);
    // The handle's centre is away from the value box, so a double-click there acts on the slope.
    const auto awayFromTheBox = handle->bounds.getCentre();

    // Never anything but OFF: the first double-click turns to 12.
    handle->doubleClicked (chartEvent (chart, awayFromTheBox));
    EXPECT_EQ (params.getParamValue (DSP_HPF_SLOPE_CH1), 12.0f);

    // From 24, the next double-click turns the band off and the one after restores 24, so the
    // toggle returns to the last slope rather than to 12.
    set (DSP_HPF_SLOPE_CH1, 24.0f);
    handle->doubleClicked (chartEvent (chart, awayFromTheBox));
    EXPECT_EQ (params.getParamValue (DSP_HPF_SLOPE_CH1), 0.0f);
    EXPECT_FALSE (handle->engaged);
    handle->doubleClicked (chartEvent (chart, awayFromTheBox));
    EXPECT_EQ (params.getParamValue (DSP_HPF_SLOPE_CH1), 24.0f);
    EXPECT_TRUE (handle->engaged);

    // With ENGAGE off a slope is remembered but the band does not count as engaged.
    set (ENGAGE_CH1, 0.0f);
    // The report of 12 is kept as slope choice 1 even though the band does not count as engaged.
    handle->setHandleCurv (12.0f);
    EXPECT_FALSE (handle->engaged);
    EXPECT_EQ (handle->lastSlopeChoice, 1);

    // The box is put in a chart-sized parent so its lines can show editors at their own positions.
    auto& box = *handle->valueBox;
    juce::Component parent;
    parent.setSize (chartWidth, chartHeight);
    parent.addChildComponent (box);

    for (int line = 0; line < 2; ++line)
    {
        // Centre of a line in chart coordinates: line bounds are relative to the box, so the box
        // position is added.
        const auto onLine = (box.getLine (line)->getBounds() + box.getPosition()).getCentre().toFloat();
        handle->doubleClicked (chartEvent (chart, onLine));

        // Only the line under the pointer opens, and the slope stays at 24, so a double-click on
        // the box does not toggle.
        EXPECT_TRUE (box.getLine (line)->isBeingEdited()) << line;
        EXPECT_FALSE (box.getLine (1 - line)->isBeingEdited()) << line;
        EXPECT_EQ (params.getParamValue (DSP_HPF_SLOPE_CH1), 24.0f) << line;
        // hideEditor(true) discards the edit, so nothing is written before the next line is tried.
        box.getLine (line)->hideEditor (true);
    }

    // Takes the box back out before the local parent goes out of scope.
    parent.removeChildComponent (&box);
}

TEST_F (ChartHandleTest, ThePassiveDoubleClickOpensALineOfItsBoxFromTheTop)
{
    auto handle = makePassiveHandle (Passive::hiBoost, 0);
    layOut (*handle);
    auto& box = *handle->valueBox;
    juce::Component parent;
    parent.setSize (chartWidth, chartHeight);
    parent.addChildComponent (box);

    // A passive box has three lines. A double-click at each line's top-left pixel opens that line.
    for (int line = 0; line < 3; ++line)
    {
        const auto lineBounds = box.getLine (line)->getBounds() + box.getPosition();
        handle->doubleClicked (chartEvent (chart, lineBounds.getTopLeft().toFloat()));
        EXPECT_TRUE (box.getLine (line)->isBeingEdited()) << line;
        box.getLine (line)->hideEditor (true);
    }

    // A double-click on the handle's centre opens no line of a passive box.
    handle->doubleClicked (chartEvent (chart, handle->bounds.getCentre()));

    for (int line = 0; line < 3; ++line)
        EXPECT_FALSE (box.getLine (line)->isBeingEdited()) << line;

    parent.removeChildComponent (&box);
}

TEST_F (ChartHandleTest, TheWheelTurnsTheHiBoostCurveOneStepAtLeast)
{
    auto handle = makePassiveHandle (Passive::hiBoost, 0);
    PartNodeStandIn node (params, *handle);
    qktest::ParamRecorder recorder (params, { HI_BOOST_CURVE_CH1 });
    const auto curve = [this]
    { return params.getParamValue (HI_BOOST_CURVE_CH1); };
    juce::int64 ms = 1000;
    // Clears the recorder and sends one wheel event stamped at the given time. It then checks that
    // any writes the event caused sit inside a gesture.
    const auto wheel = [&] (float dx, float dy, juce::int64 at)
    {
        recorder.events.clear();
        handle->wheelMoved (chartEvent (chart, {}, juce::Time (at)), wheelOf (dx, dy));

        if (!recorder.events.empty())
        {
            EXPECT_TRUE (recorder.eachValueInsideGesture (HI_BOOST_CURVE_CH1)) << dx << " " << dy;
        }
    };

    set (HI_BOOST_CURVE_CH1, 5.0f);
    // A tiny upward delta still moves one full step of 0.1, 5.0 to 5.1, and the handle's curv
    // follows.
    wheel (0.0f, 0.01f, ++ms);
    EXPECT_EQ (curve(), 5.1f);
    EXPECT_EQ (handle->curv, 5.1f);

    // An event with the same time stamp as the last one is ignored.
    wheel (0.0f, 0.01f, ms); // the same event delivered twice
    EXPECT_EQ (curve(), 5.1f);

    wheel (0.0f, -0.01f, ++ms);
    EXPECT_EQ (curve(), 5.0f);

    // With both axes moving, the larger one, x at −1, decides direction and size: 5.0 falls to
    // 3.5.
    wheel (-1.0f, 0.1f, ++ms); // a horizontal wheel, larger across
    EXPECT_EQ (curve(), 3.5f);

    // A zero delta changes nothing.
    wheel (0.0f, 0.0f, ++ms);
    EXPECT_EQ (curve(), 3.5f);

    // At 10 the curve goes no higher.
    set (HI_BOOST_CURVE_CH1, 10.0f);
    wheel (0.0f, 1.0f, ++ms);
    EXPECT_EQ (curve(), 10.0f);
}

//==============================================================================
class ChartAuditionTest : public ChartHandleTest
{
protected:
    // Turns the audition option on for every test of this fixture.
    ChartAuditionTest() { setting (AUDITING_OPTION, true); }

    // Reads one channel's audition setting; the right channel's id follows the left's.
    int audition (int channel) const { return (int) settingOf (FILTER_AUDITION_LEFT + channel); }
};

TEST_F (ChartAuditionTest, APressHeld200MsAuditionsItsBand)
{
    struct Case
    {
        const char* name;
        bool digital;
        bool highPass;
        Passive band;
        int channel;
        bool linked;
        int expected;
    };

    const Case cases[] = {
        { "high-pass, channel 1", true, true, Passive::loBoost, 0, false, AUDITION_HPF },
        { "low-pass, channel 2", true, false, Passive::loBoost, 1, false, AUDITION_LPF },
        { "lo boost, linked", false, false, Passive::loBoost, 0, true, AUDITION_LO_BOOST },
        { "lo cut", false, false, Passive::loCut, 1, false, AUDITION_LO_CUT },
        { "hi boost", false, false, Passive::hiBoost, 0, false, AUDITION_HI_BOOST },
        { "hi cut, linked", false, false, Passive::hiCut, 1, true, AUDITION_HI_CUT },
    };

    for (auto& c : cases)
    {
        // When linked, the other channel must audition the same band.
        set (CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);
        std::unique_ptr<ChartHandle> handle;

        if (c.digital)
            handle = makeDigitalHandle (c.highPass, c.channel);
        else
            handle = makePassiveHandle (c.band, c.channel);

        layOut (*handle);
        press (*handle);
        // The press starts the audition timer; pumping lets it fire after its delay.
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return audition (c.channel) != 0; }))
            << c.name;

        EXPECT_EQ (audition (c.channel), c.expected) << c.name;
        // Unlinked, the other channel stays at 0.
        EXPECT_EQ (audition (1 - c.channel), c.linked ? c.expected : 0) << c.name;

        release (*handle);
        // Release writes 0 to both channels.
        EXPECT_EQ (audition (0), 0) << c.name;
        EXPECT_EQ (audition (1), 0) << c.name;

        // The linked channel mirrors the drag's gestures through the message loop: they close there too
        // (before the next case unlinks, which would drop the mirrored ends).
        const auto partner = [&c] (int id)
        { return id < 0 ? id : id + (c.channel == 0 ? 1 : -1); };
        // partner maps an id to the same parameter on the other channel: one up from channel 0,
        // one down from channel 1. Negative ids are left as they are.
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return params.getGestureDepth (partner (handle->freqParamId)) == 0
                                                 && params.getGestureDepth (partner (handle->gainParamId)) == 0; }))
            << c.name;
    }
}

TEST_F (ChartAuditionTest, AShortPressAuditionsNothingAndEveryReleaseWritesZero)
{
    auto handle = makePassiveHandle (Passive::loBoost, 0);
    layOut (*handle);

    // The handle's clock stands still between steps: JUCE's timer, which can fire a newly started 200 ms
    // timer after 100 ms, fires whenever it does, and finds the press held 150 ms.
    double now = 1000.0;
    int clockReads = 0;
    // Replaces the clock the audition timer reads, so the test sets the elapsed time and
    // clockReads shows when the timer has looked.
    handle->auditionDelay.clock = [&]
    {
        ++clockReads;
        return now;
    };

    press (*handle);
    // When the timer reads the clock after the press, it finds 150 ms, less than the delay, so it
    // auditions nothing and keeps running.
    const auto readsAtPress = clockReads;
    now += 150.0;
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return clockReads > readsAtPress || audition (0) != 0; }))
        << "the audition timer never fired";
    EXPECT_EQ (audition (0), 0) << "auditioned after 150 ms";
    EXPECT_TRUE (handle->isAuditionTimerRunning());

    // A value on the right channel that this handle did not write is cleared by release as well.
    setting (FILTER_AUDITION_RIGHT, AUDITION_HI_CUT); // left behind by someone else
    release (*handle);
    EXPECT_EQ (audition (0), 0);
    EXPECT_EQ (audition (1), 0);

    // With the option off nothing is auditioned, but a release still writes 0 to both.
    setting (AUDITING_OPTION, false);
    // With the option off, a press starts no timer, and a value written to the left channel
    // meanwhile is still cleared by release.
    press (*handle);
    EXPECT_FALSE (handle->isAuditionTimerRunning());
    setting (FILTER_AUDITION_LEFT, AUDITION_LPF);
    release (*handle);
    EXPECT_EQ (audition (0), 0);
}

TEST_F (ChartAuditionTest, ADoubleClickAuditionsOnlyWhileItsSecondPressIsHeld)
{
    // JUCE's double-click: press, release, press, release, then the double-click, after the second release.
    // Each press is held while the message loop runs until the audition timer has looked at the handle's
    // clock, which stands still between steps: a quick double-click's presses are each held a little less
    // than the delay, although the second is released more than the delay after the first press.
    struct Case
    {
        const char* what;
        bool digital;
        bool secondPressHeld;
        int heard;
    };

    const Case cases[] = {
        { "high-pass, quick", true, false, AUDITION_OFF },
        { "high-pass, second press held", true, true, AUDITION_HPF },
        { "hi cut, quick", false, false, AUDITION_OFF },
        { "hi cut, second press held", false, true, AUDITION_HI_CUT },
    };

    // Each 80 ms is below the audition delay, as the first-press check requires.
    constexpr double firstPressMs = 80.0, betweenPressesMs = 80.0;

    for (const auto& c : cases)
    {
        std::unique_ptr<ChartHandle> handle;

        if (c.digital)
            handle = makeDigitalHandle (true, 0);
        else
            handle = makePassiveHandle (Passive::hiCut, 0);

        layOut (*handle);
        double now = 1000.0;
        int clockReads = 0;
        handle->auditionDelay.clock = [&]
        {
            ++clockReads;
            return now;
        };

        // Holds the press for the given time on the handle's clock, and runs the loop until the timer has
        // read the clock since (or something was heard).
        auto hold = [&] (double ms)
        {
            const auto reads = clockReads;
            // Moves the clock first, then waits for a fresh read, so the timer's next look sees
            // the full hold time.
            now += ms;
            return qktest::pumpUntil ([&]
                                      { return clockReads > reads || audition (0) != AUDITION_OFF; },
                                      "the audition timer to look at the held press");
        };

        press (*handle);
        EXPECT_TRUE (hold (firstPressMs)) << c.what;
        EXPECT_EQ (audition (0), AUDITION_OFF) << c.what << ": the first press";
        release (*handle);
        // Time between the presses also passes on the clock.
        now += betweenPressesMs;

        press (*handle);

        // A held second press reaches exactly the delay and must be heard. A quick one stops 1 ms
        // short, though 80 + 80 + delay − 1 ms have passed since the first press, so the delay
        // counts from each press.
        if (c.secondPressHeld)
        {
            now += ChartHandle::auditionDelayMs;
            EXPECT_TRUE (qktest::pumpUntil ([&]
                                            { return audition (0) == c.heard; }))
                << c.what;
        }
        else
        {
            EXPECT_TRUE (hold (ChartHandle::auditionDelayMs - 1.0)) << c.what;
            EXPECT_EQ (audition (0), AUDITION_OFF) << c.what << ": the second press, released before the delay";
        }

        release (*handle);
        // doubleClicked comes after the second release, in the order JUCE delivers it.
        handle->doubleClicked (chartEvent (chart, handle->bounds.getCentre()));

        // Nothing is heard after the double-click, and nothing is left that could start a hearing later.
        EXPECT_EQ (audition (0), AUDITION_OFF) << c.what;
        EXPECT_FALSE (handle->isAuditionTimerRunning()) << c.what;
    }
}

TEST_F (ChartAuditionTest, AHandleDestroyedMidDragEndsWhatTheDragBegan)
{
    // Linked, so the channel 1 drag also auditions channel 0.
    set (CHANNEL_LINKED, 1.0f);
    auto handle = makePassiveHandle (Passive::hiBoost, 1);
    qktest::ParamRecorder recorder (params, { HI_BOOST_KHZ_CH2, HI_BOOST_CH2 });
    layOut (*handle);

    press (*handle);
    // The drag opens gestures on channel 2's hi boost frequency and gain.
    handle->performDragging ({ 400.0f, 100.0f });
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return audition (1) != 0; }));
    EXPECT_EQ (audition (0), AUDITION_HI_BOOST);

    // Kept to check that destruction publishes no new drag value.
    const auto lastPublished = settingOf (HANDLE_XYQ_DRAG_HI_BOOST_RIGHT);
    // Destroying mid-drag must close both gestures, with exactly one end on the frequency, and
    // clear both audition settings.
    handle.reset();

    EXPECT_EQ (params.getGestureDepth (HI_BOOST_KHZ_CH2), 0);
    EXPECT_EQ (params.getGestureDepth (HI_BOOST_CH2), 0);
    EXPECT_EQ (recorder.count (HI_BOOST_KHZ_CH2, qktest::ParamRecorder::Event::end), 1);
    EXPECT_EQ (audition (0), 0);
    EXPECT_EQ (audition (1), 0);
    EXPECT_TRUE (settingOf (HANDLE_XYQ_DRAG_HI_BOOST_RIGHT).equalsWithSameType (lastPublished));

    // A handle destroyed before its timer fired auditions nothing afterwards either.
    auto another = makeDigitalHandle (false, 0);
    // Pressed, then destroyed before the delay. Pumping 300 ms gives any timer left behind the
    // chance to fire.
    press (*another);
    another.reset();
    qktest::pumpMessages (300);
    EXPECT_EQ (audition (0), 0);
    EXPECT_EQ (params.getGestureDepth (DSP_LPF_FREQUENCY_CH1), 0);
}

//==============================================================================
TEST_F (ChartHandleTest, HandlesAndBoxesLeaveEveryListenerListWhenDestroyed)
{
    // Every list the handle (settings) and its box (scale, the band's values) join, searched for the
    // listener pointers they registered with: compared as addresses, never followed.
    const int settingIds[] = { SCALE_FACTOR, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER };
    // Channel 2 value ids, matching the channel 1 handle below.
    const int valueIds[] = { HI_BOOST_CURVE_CH2, HI_BOOST_CH2, HI_BOOST_KHZ_CH2 };

    // Scans each listener list for the given addresses. The pointers are only compared, so the
    // check after destruction dereferences nothing.
    const auto isIn = [this, &settingIds, &valueIds] (const void* settingsListener, const void* valuesListener)
    {
        for (auto id : settingIds)
            for (auto* l : params.getNonAutomatableParameter (id)->listeners)
                if ((const void*) l == settingsListener)
                    return true;

        for (auto id : valueIds)
            for (auto* l : params.getAutomatableParameter (id)->listeners)
                if ((const void*) l == valuesListener)
                    return true;

        return false;
    };

    const void* handleListener = nullptr;
    const void* boxSettingsListener = nullptr;
    const void* boxValuesListener = nullptr;

    {
        auto handle = makePassiveHandle (Passive::hiBoost, 1);
        handle->updateListeners (true);
        // Casts to each listener base, since an object with several bases may register a different
        // address under each.
        handleListener = static_cast<juce::QkParamsManager::NonAutomatableParamListener*> (handle.get());
        boxSettingsListener = static_cast<juce::QkParamsManager::NonAutomatableParamListener*> (handle->valueBox.get());
        boxValuesListener = static_cast<juce::QkParamsManager::AutomatableParamListener*> (handle->valueBox.get());
        // The handle is looked for in the setting lists only.
        ASSERT_TRUE (isIn (handleListener, nullptr));
        ASSERT_TRUE (isIn (boxSettingsListener, boxValuesListener));
    }

    ASSERT_FALSE (isIn (handleListener, nullptr)) << "the destroyed handle is still listening";
    ASSERT_FALSE (isIn (boxSettingsListener, boxValuesListener)) << "the destroyed value box is still listening";

    // Nothing calls back into the destroyed handle or box.
    setting (SCALE_FACTOR, 1.25);
    setting (MOUSE_OVER_FILTER, HI_BOOST_RIGHT);
    setting (MOUSE_OVER_EDITOR, true);
    setting (MOUSE_DRAG_FILTER, HI_BOOST_RIGHT);
    set (HI_BOOST_CURVE_CH2, 4.0f);
}

//==============================================================================
TEST_F (ChartHandleTest, BodyAndBackgroundImagesAreRenderedOncePerKeyForTheWholeProcess)
{
    // Drops images left unused by earlier tests, so each key checked below is rendered here first.
    juce::ImageCache::releaseUnusedImages();

    ZVEqPluginInstance secondProcessor;
    auto& secondParams = *secondProcessor.paramsManager;

    // Both channels of all six bands on the first model: twelve handles.
    std::vector<std::unique_ptr<ChartHandle>> handles;

    for (int channel = 0; channel < 2; ++channel)
    {
        handles.push_back (makeDigitalHandle (true, channel));
        handles.push_back (makeDigitalHandle (false, channel));

        for (auto band : { Passive::loBoost, Passive::loCut, Passive::hiBoost, Passive::hiCut })
            handles.push_back (makePassiveHandle (band, channel));
    }

    // The second model's handles come after a change of scale: they still get the first renderings.
    secondParams.setNonAutomatableParamValue (nullptr, SCALE_FACTOR, 1.5);
    juce::Point<float> secondAnchor;
    handles.push_back (std::make_unique<PassiveLoBoostFilterHandle> (secondParams, LO_BOOST_LEFT, 0, GuiTheme::filterLoBColour, secondAnchor));
    handles.push_back (std::make_unique<PassiveHiBoostFilterHandle> (secondParams, HI_BOOST_RIGHT, 1, GuiTheme::filterHiBColour, secondAnchor));
    HpfChartTextBox secondHpfBox (secondParams, 0);
    LpfChartTextBox secondLpfBox (secondParams, 1);

    for (auto& handle : handles)
    {
        handle->updateListeners (true);
        layOut (*handle);
    }

    secondHpfBox.setSize (128, 54);
    secondLpfBox.setSize (128, 54);

    // The first image seen for each cache key. Every later image with that key must share its
    // pixels.
    std::map<juce::int64, juce::Image> firstOfKey;

    // Each image must be valid and share pixel data with the first of its key and with ImageCache.
    // It must also be twice its scale-one size whatever the model's scale, so a 16 px body is 32 ×
    // 32 even at 1.5.
    const auto expectShared = [&firstOfKey] (juce::int64 key, const juce::Image& image, juce::Point<int> sizeAtScaleOne)
    {
        ASSERT_TRUE (image.isValid()) << key;
        const auto& first = firstOfKey.emplace (key, image).first->second;

        EXPECT_EQ (image.getPixelData(), first.getPixelData()) << key;
        EXPECT_EQ (image.getWidth(), sizeAtScaleOne.x * 2) << key;
        EXPECT_EQ (image.getHeight(), sizeAtScaleOne.y * 2) << key;
        EXPECT_EQ (juce::ImageCache::getFromHashCode (key).getPixelData(), image.getPixelData()) << key;
    };

    const auto expectEveryImageShared = [&]
    {
        for (auto& handle : handles)
        {
            // Channel 1 band ids are the channel 0 ids shifted up 6 bits, so shifting back gives
            // the LEFT id.
            const auto band = handle->handleId >> (6 * handle->channel);
            const auto digital = band == HPF_LEFT || band == LPF_LEFT;
            const auto bodySize = digital ? 12 : 16;
            // Digital bodies share key 27, and passive bodies take 28 to 31 by band. Boxes take 32
            // for digital bands and body key + 5, 33 to 36, for passive ones.
            const auto bodyKey = digital ? 27 : band == LO_BOOST_LEFT ? 28
                                            : band == LO_CUT_LEFT     ? 29
                                            : band == HI_BOOST_LEFT   ? 30
                                                                      : 31;
            const auto boxKey = digital ? 32 : bodyKey + 5;

            EXPECT_EQ (handle->valueBox->getCacheKey(), boxKey);
            expectShared (bodyKey, handle->handleImage, { bodySize, bodySize });
            // Boxes are 85 × 36 at scale one; the hi boost box is 85 × 54.
            expectShared (boxKey, handle->valueBox->getBackgroundImage(), { 85, band == HI_BOOST_LEFT ? 54 : 36 });
        }

        expectShared (32, secondHpfBox.getBackgroundImage(), { 85, 36 });
        expectShared (32, secondLpfBox.getBackgroundImage(), { 85, 36 });
    };

    expectEveryImageShared();

    // Ten keys in all, 27 to 36, across both models and scales.
    EXPECT_EQ (firstOfKey.size(), 10u);
    EXPECT_EQ (firstOfKey.begin()->first, 27);
    EXPECT_EQ (firstOfKey.rbegin()->first, 36);

    // A later change of scale keeps the first renderings too.
    setting (SCALE_FACTOR, 2.0);
    secondParams.setNonAutomatableParamValue (nullptr, SCALE_FACTOR, 0.75);

    for (auto& handle : handles)
        layOut (*handle);

    expectEveryImageShared();

    for (auto& handle : handles)
        handle->updateListeners (false);
}
} // namespace
