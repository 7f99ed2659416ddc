/*
 * Tests ZveqChartView and the analyser view inside it, fed by a prepared processor's FFT engine
 * and its parameter manager. The tests cover how zoom, channel and connection settings map onto
 * ruler and stream state, and how the scale factor sets fades and stroke widths. They also cover
 * on/off control of the engine and screen refresh, finite paths under out-of-range settings, a fed
 * sine peaking at 0 dB, a rendered snapshot, and allocation-free frame updates. Settings go either
 * through params, which notifies the view, or straight to nonAutomatableParamValueChanged. The
 * fixture tears down the view first, then the engine thread, then the processor's resources.
 */
#include <gtest/gtest.h>

#include "analyser/ZveqChartView.h"
#include "analyser/ZveqFilterBinPlot.h"
#include "plugin/Main.h"
#include "support/AllocationCounter.h"
#include "support/AnalyserTestSupport.h"
#include "support/MessagePump.h"
#include "support/ScreenGrab.h"

#include <cmath>

using namespace ParamData;

namespace
{
class ProductAnalyserView : public ::testing::Test
{
protected:
    // The processor is prepared before the chart is built, because the view takes the engine and
    // stream ids from it. Bounds match the editor width at unit scale.
    ProductAnalyserView()
    {
        processor.prepareToPlay (48000.0, 512);
        chartView = std::make_unique<ZveqChartView> (processor.fftProcessor, processor.inputStreamId, processor.outputStreamId, params);
        chartView->setBounds (0, 0, 1332, 394);
        chartView->setVisible (true);
    }

    // The view goes first so nothing still reads the engine when its thread is stopped, with a 2 s
    // limit, and resources are released.
    ~ProductAnalyserView() override
    {
        chartView.reset();
        processor.fftProcessor.stopThread (2000);
        processor.releaseResources();
    }

    // Going through params notifies every listener, the view included, as a real settings change
    // would.
    void set (int id, juce::var value) { params.setNonAutomatableParamValue (nullptr, id, value); }

    ZveqFftAnalyserView& view() { return chartView->getAnalyserView(); }
    juce::QK_FFT_Analyser& analyser() { return view().getAnalyser(); }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& params = *processor.paramsManager;
    std::unique_ptr<ZveqChartView> chartView;
};

// Inverts the analyser's level-to-y mapping: y = referenceHeight gives referenceMinDb and y = 0
// gives referenceMaxDb, so a smaller y is louder.
float dbOfY (const juce::QK_FFT_Analyser& a, float y)
{
    return (y - a.referenceHeight) * (a.referenceMaxDb - a.referenceMinDb) / -a.referenceHeight + a.referenceMinDb;
}
} // namespace

// The displayed span is the zoom's magnitude held to 30..120: 0 gives 30, 45 gives 45, and -500
// gives 120. The ruler step is 5 at span 30, 10 from 45 to 99.9, and 20 from 100. Channel 0 shows
// input, 1 output, and 2 both. Out-of-range channels keep the last valid choice. Connecting sets
// the input stream's mode to 2.
TEST_F (ProductAnalyserView, ZoomChannelAndConnection)
{
    struct ZoomCase
    {
        double zoom;
        float span;
        int step;
    };

    const ZoomCase zooms[] = { { -30.0, 30.0f, 5 }, { -45.0, 45.0f, 10 }, { -99.9, 99.9f, 10 }, { -100.0, 100.0f, 20 }, { -120.0, 120.0f, 20 }, { 45.0, 45.0f, 10 }, { 0.0, 30.0f, 5 }, { -500.0, 120.0f, 20 } };

    for (const auto& z : zooms)
    {
        view().nonAutomatableParamValueChanged (ANALYSER_ZOOM, z.zoom);
        EXPECT_NEAR (view().getCustomRuler().minDb, -z.span, 1e-4f) << z.zoom;
        EXPECT_EQ (view().getCustomRuler().dbStep, z.step) << z.zoom;
        EXPECT_NEAR (analyser().minDb, -z.span, 1e-4f) << z.zoom;
    }

    const auto visible = [this]
    { return std::pair{ analyser().streamVisible[0]->load(), analyser().streamVisible[1]->load() }; };

    set (ANALYSER_CHANNEL, 0);
    EXPECT_EQ (visible(), std::pair (true, false));

    // Both the stored value and the direct notification are tried, and neither changes visibility.
    for (int outside : { 3, -1 })
    {
        set (ANALYSER_CHANNEL, outside);
        view().nonAutomatableParamValueChanged (ANALYSER_CHANNEL, outside);
        EXPECT_EQ (visible(), std::pair (true, false)) << outside;
    }

    set (ANALYSER_CHANNEL, 1);
    EXPECT_EQ (visible(), std::pair (false, true));
    set (ANALYSER_CHANNEL, 2);
    EXPECT_EQ (visible(), std::pair (true, true));

    // A connected unit's response comes off the input curve only.
    set (IS_CONNECTED, true);
    EXPECT_EQ (analyser().streamModes, (std::vector<int>{ 2, 0 }));
    set (IS_CONNECTED, false);
    EXPECT_EQ (analyser().streamModes, (std::vector<int>{ 0, 0 }));
}

TEST_F (ProductAnalyserView, ScaleFactorSetsFadesAndWidths)
{
    struct Case
    {
        double scale;
        int fade, leftBand;
        float input, output;
    };

    // Taken as the editor takes it: not finite reads as 1, the rest is held to 0.5..2.
    const Case cases[] = { { 1.0, 80, 30, 0.6f, 1.5f }, { 2.0, 160, 60, 1.2f, 3.0f }, { 0.0, 40, 15, 0.3f, 0.75f }, { 7.0, 160, 60, 1.2f, 3.0f }, { std::nan (""), 80, 30, 0.6f, 1.5f } };

    for (const auto& c : cases)
    {
        set (SCALE_FACTOR, c.scale);
        // The mask and strokes are recomputed on layout, so resized runs after each change.
        chartView->resized();
        const auto& mask = view().gradientMask;
        EXPECT_EQ (mask.bottomFade, c.fade) << c.scale;
        EXPECT_EQ (mask.leftFade, c.fade);
        EXPECT_EQ (mask.leftMargin, c.leftBand);
        EXPECT_TRUE (mask.maskBottom && mask.maskLeft && !mask.maskTop && !mask.maskRight);
        EXPECT_FLOAT_EQ (analyser().strokeThickness[(size_t) processor.inputStreamId], c.input);
        EXPECT_FLOAT_EQ (analyser().strokeThickness[(size_t) processor.outputStreamId], c.output);
    }

    EXPECT_EQ (view().getBounds(), chartView->getLocalBounds());
    EXPECT_EQ (view().gradientMask.width, 1332);

    // The chart given later lies on top over the whole area and follows the view's visibility.
    auto panel = std::make_unique<juce::Component>();
    auto* chart = panel.get();
    chartView->setChartPanel (std::move (panel));
    // Index 1 puts the panel above the analyser view at index 0.
    EXPECT_EQ (chartView->getIndexOfChildComponent (chart), 1);
    EXPECT_EQ (chart->getBounds(), chartView->getLocalBounds());
    chartView->setVisible (true);
    EXPECT_TRUE (chart->isVisible());
    chartView->setVisible (false);
    EXPECT_FALSE (chart->isVisible());
}

// ANALYSER_ON_OFF drives three things together: the engine's isActive flag, the view's visibility,
// and its attachment to display refresh. On a window with the analyser off, a smoothed value poked
// to 250 survives 300 ms of pumping. Turning it on lets refresh change it. Destroying the chart
// view clears isActive.
TEST_F (ProductAnalyserView, OnOffDrivesEngineVisibilityAndRefresh)
{
    auto& engine = processor.fftProcessor;

    set (ANALYSER_ON_OFF, true);
    EXPECT_TRUE (engine.isActive.load());
    EXPECT_TRUE (view().isVisible());
    EXPECT_TRUE (view().isAttachedToDisplayRefresh());

    set (ANALYSER_ON_OFF, false);
    EXPECT_FALSE (engine.isActive.load());
    EXPECT_FALSE (view().isVisible());
    EXPECT_FALSE (view().isAttachedToDisplayRefresh());

    // On a window: only a visible view is refreshed.
    qktest::ignoreXErrors();
    chartView->setVisible (true);
    chartView->addToDesktop (0);
    // A reference, so later reads see the refresh's writes in place.
    auto& level = analyser().smoothedY[0][10];
    level = 250.0f;
    qktest::pumpMessages (300);
    EXPECT_EQ (level, 250.0f);

    set (ANALYSER_ON_OFF, true);
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return level != 250.0f; }));
    chartView->removeFromDesktop();

    // Closing the display switches the analysis off.
    EXPECT_TRUE (engine.isActive.load());
    chartView.reset();
    EXPECT_FALSE (engine.isActive.load());
}

// Each setting goes straight to the view. Then every stream's magnitudes are filled with 3.0, with
// one infinity at bin 7, before a frame update. The paths must stay finite, the drawn bin count
// within the buffer, and fallDivisor finite and positive.
TEST_F (ProductAnalyserView, OutOfRangeSettingsStayFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const juce::var settings[][2] = { { ANALYSER_RESOLUTION, -1 }, { ANALYSER_RESOLUTION, 0 }, { ANALYSER_RESOLUTION, 5 }, { ANALYSER_RESOLUTION, 11 }, { ANALYSER_RESOLUTION, 13 }, { ANALYSER_ZOOM, 0.0 }, { ANALYSER_SPEED, -1.0 }, { ANALYSER_SLOPE, 100.0 }, { ANALYSER_SPEED, std::nan ("") }, { ANALYSER_ZOOM, (double) inf } };

    for (const auto& s : settings)
    {
        view().nonAutomatableParamValueChanged ((int) s[0], s[1]);

        for (auto& buffer : analyser().streamMagnitudes)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 3.0f, buffer.getNumSamples());
            buffer.setSample (0, 7, inf);
        }

        view().runFrameUpdate();

        for (const auto& path : analyser().paths)
            EXPECT_TRUE (qktest::pathIsFinite (path)) << (int) s[0] << " = " << s[1].toString();

        EXPECT_LE (analyser().numBinsToDraw, analyser().getNumBufferBins());
        EXPECT_TRUE (std::isfinite (analyser().fallDivisor) && analyser().fallDivisor > 0.0f);
    }

    // A resolution of 6..10, and slope at 6 even though 100 was the last slope set.
    EXPECT_TRUE (juce::isPositiveAndNotGreaterThan ((int) analyser().resolution - 6, 4));
    EXPECT_EQ (analyser().slope, 6.0f);
}

// Slope 0 removes any tilt, so a sine at bin 20 of a 2048-point FFT should read 0 dB at the
// output. After 20 fed frames the smoothed curve is checked, then the drawn path. Then
// LO_BOOST_CH1 is set to 10 and the unit connected, which lowers only the input level at that bin
// by the filter's gain.
TEST_F (ProductAnalyserView, FedSinePeaksAtZeroDbAndConnectionTakesTheResponseOff)
{
    auto& engine = processor.fftProcessor;
    set (ANALYSER_SLOPE, 0.0);
    set (ANALYSER_RESOLUTION, (int) juce::fft2048);
    set (ANALYSER_ON_OFF, true);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return engine.isThreadRunning(); }));

    constexpr int bin = 20;
    juce::int64 position = 0;

    for (int refresh = 0; refresh < 20; ++refresh)
    {
        ASSERT_TRUE (qktest::feedSineUntilFrame (engine, bin, position)) << refresh;
        view().runFrameUpdate();
    }

    auto& a = analyser();
    const auto& out = a.smoothedY[(size_t) processor.outputStreamId];
    EXPECT_NEAR (dbOfY (a, out[bin]), 0.0f, 0.5f);
    // Bin 0 is left out. The smallest y among bins 1..50 is the loudest bin and must be bin 20.
    EXPECT_EQ (std::min_element (out.begin() + 1, out.begin() + 51) - out.begin(), bin);

    // On screen: the drawn output curve passes through 0 dB at the bin's x and nowhere lies higher.
    const auto toReference = a.pathTransform.inverted();
    const auto binX = a.binToX (bin);
    auto nearest = juce::Point<float> (1.0e6f, 0.0f);
    auto highest = 1.0e6f;

    for (auto p : qktest::pathPoints (a.paths[(size_t) processor.outputStreamId]))
    {
        p.applyTransform (toReference);
        highest = std::min (highest, p.y);

        if (std::abs (p.x - binX) < std::abs (nearest.x - binX))
            nearest = p;
    }

    EXPECT_NEAR (nearest.x, binX, 1e-3f);
    EXPECT_NEAR (dbOfY (a, nearest.y), 0.0f, 0.5f);
    // No drawn point lies above the one at the bin's x, since the smallest y is the loudest.
    EXPECT_EQ (highest, nearest.y);

    // Connected with LO BOOST (CH1) at 10: the input level drops by the per-bin response, the output stays.
    params.setParamValue (nullptr, LO_BOOST_CH1, 10.0f);
    const auto gain = a.getFilterSpectralPlot()->getGainForBin (bin);
    // A response near 0 dB would make the drop below unmeasurable.
    ASSERT_GT (std::abs (gain), 0.1);
    const auto inputBefore = a.levelToY (0, bin), outputBefore = a.levelToY (1, bin);

    set (IS_CONNECTED, true);
    EXPECT_NEAR (dbOfY (a, a.levelToY (0, bin)), dbOfY (a, inputBefore) - gain, 1e-3);
    EXPECT_EQ (a.levelToY (1, bin), outputBefore);

    set (IS_CONNECTED, false);
    EXPECT_EQ (a.levelToY (0, bin), inputBefore);
}

// The synthetic level starts at -30 dB and falls 12 dB per doubling of 1 + bin/8, with 25 dB more
// at bin 40, and the output 6 dB lower. For example, bin 8 gives -42 dB, and bin 40 about -36 dB
// in and -42 dB out. Dividing by magnitudeNorm cancels the analyser's normalisation. Thirty
// updates let smoothing settle before the snapshot. Setting QK_RENDER_DIR also saves the image as
// a PNG.
TEST_F (ProductAnalyserView, RendersASyntheticSpectrumUnderTheGrid)
{
    set (ANALYSER_SLOPE, 3.0);
    set (ANALYSER_ZOOM, -90.0);
    chartView->resized();
    auto& a = analyser();

    // A falling spectrum with a peak, a little quieter at the output.
    for (int s = 0; s < 2; ++s)
        for (int bin = 0; bin < a.getNumBufferBins(); ++bin)
        {
            const auto db = -30.0f - 12.0f * std::log2 (1.0f + (float) bin / 8.0f) + (bin == 40 ? 25.0f : 0.0f) - 6.0f * (float) s;
            a.streamMagnitudes[(size_t) s].setSample (0, bin, std::pow (10.0f, db / 20.0f) / a.magnitudeNorm);
        }

    for (int i = 0; i < 30; ++i)
        view().runFrameUpdate();

    const auto image = view().createComponentSnapshot (view().getLocalBounds(), true, 1.0f);

    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("QK_RENDER_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("analyser.png"));
        // A file stream opens at the end of an existing file, so rewinding and truncating replace
        // its contents.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The background in the top-right corner, above the curves; the masked bottom edge fades into it.
    EXPECT_EQ (image.getPixelAt (1320, 5), view().backgroundColour);
    EXPECT_EQ (image.getPixelAt (600, 392), view().backgroundColour);
    // The spectrum fills the middle of the area.
    EXPECT_NE (image.getPixelAt (300, 300), view().backgroundColour);
}

// Connected at 8192 points, so the per-bin response is in use. Three warm-up frames absorb the
// resize that a new FFT size causes. After that, a refresh with a fresh frame and one without must
// not touch the heap, and the size in use confirms the resolution change took effect.
TEST_F (ProductAnalyserView, FrameUpdateAllocatesNothingOnceWarm)
{
    auto& engine = processor.fftProcessor;
    set (IS_CONNECTED, true);
    set (ANALYSER_RESOLUTION, (int) juce::fft8192);
    set (ANALYSER_ON_OFF, true);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return engine.isThreadRunning(); }));

    juce::int64 position = 0;

    // Warm-up: the first frame of the new size resizes the per-bin response.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (qktest::feedSineUntilFrame (engine, 30, position));
        analyser().vBlankCallback();
    }

    ASSERT_TRUE (qktest::feedSineUntilFrame (engine, 30, position));
    qktest::ScopedAllocationCounter counter;
    analyser().vBlankCallback(); // with a frame
    analyser().vBlankCallback(); // without one
    EXPECT_EQ (counter.getCount(), 0u);
    EXPECT_EQ (analyser().getFftSizeInUse(), 8192);
}
