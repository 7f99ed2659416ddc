#include <gtest/gtest.h>

#include <qk_meters/qk_meters.h>

#include "support/AnalyserTestSupport.h"
#include "support/GoldenImage.h"

#include <cmath>
#include <string>

using juce::QK_FFT_Analyser;

namespace
{
/** A per-bin response that records what the display tells it and answers a fixed gain. */
struct RecordingPlot : juce::FilterSpectralPlot
{
    void setSampleRate (double rate) override { sampleRates.push_back (rate); }
    void setFFTSize (int size) override { sizes.push_back (size); }
    double getGainForBin (int) const override { return gainDb; }

    std::vector<double> sampleRates;
    std::vector<int> sizes;
    double gainDb = 0.0;
};

/** The spectrum engine as the processor builds it: an input and an output stream, prepared for stereo. */
struct Engine
{
    explicit Engine (double rate = 48000.0)
    {
        engine.createStream();
        engine.createStream();
        engine.prepareToPlay (rate, blockSize, 2);
    }

    ~Engine() { engine.stopThread (2000); }

    bool feedUntilFrame (int bin) { return qktest::feedSineUntilFrame (engine, bin, position, blockSize); }

    static constexpr int blockSize = 512;
    juce::QK_FFT_Processor engine;
    juce::int64 position = 0;
};

/** Every bin of every stream at one level (linear magnitude before normalisation). */
void fill (QK_FFT_Analyser& a, float magnitude)
{
    for (auto& buffer : a.streamMagnitudes)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), magnitude, buffer.getNumSamples());
}

float dbOfY (const QK_FFT_Analyser& a, float y)
{
    return (y - a.referenceHeight) * (a.referenceMaxDb - a.referenceMinDb) / -a.referenceHeight + a.referenceMinDb;
}
} // namespace

//==============================================================================
TEST (AnalyserDisplay, ConstructionAxisAndBuffers)
{
    Engine e;
    QK_FFT_Analyser a (e.engine);

    // Buffers for every engine stream, half the largest FFT each; the orders 15..3 built nothing more.
    EXPECT_EQ (a.getNumBufferBins(), e.engine.maxFftSize / 2);
    ASSERT_EQ (a.streamMagnitudes.size(), 2u);
    EXPECT_EQ (a.streamMagnitudes[1].getNumSamples(), 4096);
    EXPECT_EQ (a.smoothedY[1].size(), 4096u);
    EXPECT_EQ (a.builtForOrder, 16);
    EXPECT_EQ (a.streamVisible.size(), 2);

    EXPECT_NEAR (a.xScale, 49.96f, 0.01f);
    EXPECT_NEAR (a.pivotX, 230.08f, 0.01f);
    EXPECT_NEAR (a.pixelsPerOctave, 34.63f, 0.01f);
    EXPECT_EQ (a.firstPointX, -10.0f); // 48000 / 2048 = 23.4 Hz bins lie right of 10 Hz

    // Rebuild rules: a larger order, or another stream count, rebuilds; everything equal does nothing.
    a.streamModes[0] = 2;
    a.createAndAddNewFFT (12, 2, a.overlapOrder);
    EXPECT_EQ (a.streamModes[0], 2);
    a.createAndAddNewFFT (12, 3, a.overlapOrder);
    EXPECT_EQ (a.streamModes.size(), 3u);
    EXPECT_EQ (a.builtForOrder, 12);
    a.streamModes[0] = 2;
    a.createAndAddNewFFT (13, 3, a.overlapOrder);
    EXPECT_EQ (a.streamModes[0], 0);
    EXPECT_EQ (a.streamMagnitudes[2].getNumSamples(), 4096);
}

TEST (AnalyserDisplay, SettingsNumbers)
{
    Engine e;
    QK_FFT_Analyser a (e.engine);

    // firstPointX follows the bin width at the time the axis is set.
    a.setResolution (juce::fft8192);
    EXPECT_NEAR (a.binWidthHz, 5.86f, 0.01f);
    EXPECT_EQ (a.magnitudeNorm, 2.0f / 8192.0f);
    a.setHzRange (10.0f, 30000.0f);
    EXPECT_NEAR (a.firstPointX, -26.7f, 0.05f);

    // A range without a logarithm is refused.
    a.setHzRange (0.0f, 30000.0f);
    a.setHzRange (100.0f, 50.0f);
    EXPECT_EQ (a.minHz, 10.0f);
    EXPECT_EQ (a.maxHz, 30000.0f);

    struct SpeedCase
    {
        float speed, divisor;
    };

    for (auto c : { SpeedCase{ 0.0f, 153.0f }, SpeedCase{ 0.5f, 33.77f }, SpeedCase{ 0.75f, 21.64f }, SpeedCase{ 1.0f, 13.0f } })
    {
        a.setSpeed (c.speed);
        EXPECT_NEAR (a.fallDivisor, c.divisor, 0.01f) << "speed " << c.speed;
    }

    // An index outside 0..13: 2048 points for the scaling, and a fixed fall.
    a.setResolution ((juce::FFT_Resolution) 14);
    EXPECT_EQ (a.magnitudeNorm, 2.0f / 2048.0f);
    EXPECT_EQ (a.fallDivisor, 100.0f);
    a.setSpeed (0.0f);
    EXPECT_EQ (a.fallDivisor, 100.0f);

    // Zoom and slope set the floor.
    a.setSlope (0.0f);
    a.setZoom (-90.0f);
    EXPECT_EQ (a.floorDb, -90.0f);
    a.setSlope (6.0f);
    EXPECT_FLOAT_EQ (a.floorDb, -130.0f);
    a.setSlope (-6.0f);
    EXPECT_FLOAT_EQ (a.floorDb, -130.0f);
    EXPECT_NEAR (a.pathTransform.mat10, 6.0f * (250.0f / 90.0f) / 34.63f, 1e-3f); // the shear at -6 dB/oct
}

TEST (AnalyserDisplay, SampleRateChangeResetsAndResizesThePlot)
{
    Engine e (44100.0);
    QK_FFT_Analyser a (e.engine);
    auto plot = std::make_unique<RecordingPlot>();
    auto* recorded = plot.get();
    a.setFilterSpectralPlot (std::move (plot));
    recorded->sampleRates.clear();
    recorded->sizes.clear();

    std::fill (a.smoothedY[0].begin(), a.smoothedY[0].end(), 10.0f);
    fill (a, 5.0f);

    // The same whole number of hertz: nothing.
    a.updateSampleRate (44100.4f);
    EXPECT_TRUE (recorded->sampleRates.empty());
    EXPECT_EQ (a.smoothedY[0][7], 10.0f);

    a.updateSampleRate (48000.0f);
    EXPECT_EQ (recorded->sampleRates, std::vector<double>{ 48000.0 });
    EXPECT_EQ (recorded->sizes, std::vector<int>{ 2048 });
    EXPECT_EQ (a.smoothedY[0][7], a.referenceHeight);
    EXPECT_EQ (a.streamMagnitudes[1].getSample (0, 7), 0.0f);
}

TEST (AnalyserDisplay, LevelsSmoothingAndFreeze)
{
    Engine e;
    QK_FFT_Analyser a (e.engine);
    a.setSlope (0.0f);
    a.setZoom (-90.0f);

    // Silence, NaN and infinity sit on the floor; a full-scale bin at the top of the frame.
    for (float m : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        a.streamMagnitudes[0].setSample (0, 3, m);
        EXPECT_FLOAT_EQ (dbOfY (a, a.levelToY (0, 3)), -90.0f) << m;
    }

    a.streamMagnitudes[0].setSample (0, 3, 1.0f / a.magnitudeNorm);
    EXPECT_NEAR (a.levelToY (0, 3), 0.0f, 1e-4f);

    // Modes 1 and 2 add or take off the per-bin response; mode 0 ignores it.
    auto plot = std::make_unique<RecordingPlot>();
    plot->gainDb = 6.0;
    a.setFilterSpectralPlot (std::move (plot));
    a.streamMagnitudes[0].setSample (0, 3, 0.1f / a.magnitudeNorm); // -20 dB
    const float expected[] = { -20.0f, -14.0f, -26.0f };

    for (int mode = 0; mode < 3; ++mode)
    {
        a.streamModes[0] = mode;
        EXPECT_NEAR (dbOfY (a, a.levelToY (0, 3)), expected[mode], 1e-3f) << "mode " << mode;
    }

    // A response with no gain at all (bin 0 of the equaliser's, or a NaN) reads -10000 dB: it counts as the
    // display's floor (-90 dB here), so subtracted it lifts the bin by 90 dB, not by 10000.
    auto* recording = dynamic_cast<RecordingPlot*> (a.getFilterSpectralPlot());
    ASSERT_NE (recording, nullptr);
    a.streamMagnitudes[0].setSample (0, 0, 0.1f / a.magnitudeNorm); // -20 dB

    for (double response : { -10000.0, std::nan ("") })
    {
        recording->gainDb = response;
        a.streamModes[0] = 2;
        EXPECT_NEAR (dbOfY (a, a.levelToY (0, 0)), 70.0f, 1e-3f) << response;
        a.streamModes[0] = 1;
        EXPECT_NEAR (dbOfY (a, a.levelToY (0, 0)), -90.0f, 1e-3f) << response;
    }

    a.streamModes[0] = 0;

    // Rises cover half the distance, falls 1 / fallDivisor; frozen, falls hold and rises still halve.
    a.setSpeed (1.0f);
    auto& smoothed = a.smoothedY[0][5];
    smoothed = 200.0f;
    float v = 100.0f;
    a.smoothing (v, 0, 5, 0.0f);
    EXPECT_EQ (smoothed, 150.0f);
    v = 228.0f;
    a.smoothing (v, 0, 5, 0.0f);
    EXPECT_FLOAT_EQ (smoothed, 150.0f + 78.0f / 13.0f);

    a.setFreeze (true);
    const auto held = smoothed;
    v = 240.0f;
    a.smoothing (v, 0, 5, 0.0f);
    EXPECT_EQ (smoothed, held);
    v = 0.0f;
    a.smoothing (v, 0, 5, 0.0f);
    EXPECT_FLOAT_EQ (smoothed, held / 2.0f);
}

TEST (AnalyserDisplay, CurveThinningTensionAndClosedArea)
{
    Engine e;
    QK_FFT_Analyser a (e.engine);
    a.setResolution (juce::fft8192);
    fill (a, 1000.0f);

    // Only accepted bins are smoothed: on the default axis bins up to 50 lie a pixel apart, 51 is the first
    // skipped.
    const auto before = a.smoothedY[0];
    a.vBlankCallback();
    const auto& after = a.smoothedY[0];

    for (int bin = 0; bin <= 50; ++bin)
        EXPECT_NE (after[(size_t) bin], before[(size_t) bin]) << "bin " << bin;

    EXPECT_EQ (after[51], before[51]);

    // The area is closed just below the bottom edge and left of the left edge.
    a.width = 800.0f;
    a.height = 300.0f;
    a.floorY = a.height + 2.0f;
    a.updatePathTransform();
    a.vBlankCallback();

    for (const auto& path : a.paths)
    {
        EXPECT_FLOAT_EQ (path.getBounds().getBottom(), 302.0f);
        EXPECT_LT (path.getBounds().getX(), 0.0f);
        EXPECT_TRUE (qktest::pathIsFinite (path));
    }

    // Tension: a step of 1.5 gives 0.0736; a step of 3 keeps the previous value.
    a.binToX = [] (const int& bin)
    { return 1.5f * (float) bin; };
    a.vBlankCallback();
    EXPECT_NEAR (a.curveTension, 0.0736f, 1e-4f);
    a.binToX = [] (const int& bin)
    { return 3.0f * (float) bin; };
    a.vBlankCallback();
    EXPECT_EQ (a.curveTension, 0.14f);
}

TEST (AnalyserDisplay, DrawsVisibleStreamsFillThenOutline)
{
    Engine e;
    QK_FFT_Analyser a (e.engine);
    a.width = 400.0f;
    a.height = 250.0f;
    a.setSlope (0.0f);
    a.setZoom (-120.0f);
    fill (a, 0.1f / a.magnitudeNorm); // -20 dB, flat

    for (int i = 0; i < 30; ++i)
        a.vBlankCallback();

    const auto render = [&]
    {
        juce::Image image (juce::Image::ARGB, 400, 250, true);
        juce::Graphics g (image);
        a.drawAnalyser (g);
        return image;
    };

    a.fillColours = { juce::Colours::red, juce::Colours::transparentBlack };
    a.strokeColours = { juce::Colours::transparentBlack, juce::Colours::blue };
    a.strokeThickness = { 1.0f, 3.0f };

    // -20 dB lies at 1/6 of a 120 dB frame: the line at y 41.7, the fill below it.
    auto image = render();
    EXPECT_EQ (image.getPixelAt (200, 42), juce::Colour (juce::Colours::blue));
    EXPECT_EQ (image.getPixelAt (200, 150), juce::Colour (juce::Colours::red));
    EXPECT_EQ (image.getPixelAt (200, 20).getAlpha(), 0);

    a.streamVisible[1]->store (false);
    image = render();
    EXPECT_EQ (image.getPixelAt (200, 42), juce::Colour (juce::Colours::red));

    // Only the measured curve is stroked: the edge that closes the area at the last bin (24 kHz, inside the
    // 30 kHz axis) is filled, never drawn as a line.
    a.streamVisible[1]->store (true);
    a.fillColours = { juce::Colours::transparentBlack, juce::Colours::transparentBlack };
    const auto closingX = juce::roundToInt (a.paths[1].getBounds().getRight());
    ASSERT_LT (closingX, 395);
    image = render();
    EXPECT_EQ (image.getPixelAt (closingX - 20, 42), juce::Colour (juce::Colours::blue));
    int below = 0;

    for (int y = 50; y < 250; ++y)
        for (int x = closingX - 3; x <= closingX + 3; ++x)
            below += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;

    EXPECT_EQ (below, 0) << "pixels drawn below the curve around x " << closingX;
}

TEST (AnalyserDisplay, NoDataCountPerAnalyser)
{
    Engine fed, idle;
    QK_FFT_Analyser a (fed.engine), b (idle.engine);
    for (auto* engine : { &fed.engine, &idle.engine })
    {
        engine->isActive.store (true);
        engine->startThread();
    }

    // The first frames after a start hold windows not yet filled.
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (fed.feedUntilFrame (20));
        a.vBlankCallback();
    }

    EXPECT_TRUE (a.hasSignal());
    const auto level = a.streamMagnitudes[0].getSample (0, 20);
    EXPECT_GT (level, 0.0f);

    // Another analyser's silence does not count against this one.
    for (int i = 0; i < 12; ++i)
        b.vBlankCallback();

    EXPECT_FALSE (b.hasSignal());
    EXPECT_TRUE (a.hasSignal());
    EXPECT_EQ (a.getTimesWithNoNewBuffer(), 0);

    for (int i = 0; i < 10; ++i)
        a.vBlankCallback();

    EXPECT_EQ (a.streamMagnitudes[0].getSample (0, 20), level);

    // New data restarts the count.
    ASSERT_TRUE (fed.feedUntilFrame (20));
    a.vBlankCallback();
    EXPECT_EQ (a.getTimesWithNoNewBuffer(), 0);

    for (int i = 0; i < 10; ++i)
        a.vBlankCallback();

    EXPECT_GT (a.streamMagnitudes[0].getSample (0, 20), 0.0f);
    a.vBlankCallback();
    EXPECT_EQ (a.streamMagnitudes[0].getSample (0, 20), 0.0f);
    EXPECT_FALSE (a.hasSignal());
}

TEST (AnalyserDisplay, FrameIsDrawnWithTheSizeThatMadeIt)
{
    Engine e;
    QK_FFT_Analyser a (e.engine);
    e.engine.isActive.store (true);
    e.engine.startThread();

    // A 2048-point frame is waiting when 8192 points are asked for: the engine switches at its next pass,
    // so this frame still has 1024 bins and is drawn as such, with its own bin width.
    // The worker is held out of its passes while the frame waits: it also wakes on its own now and then,
    // and a pass between the request and the display refresh would switch before the frame is read.
    ASSERT_TRUE (e.feedUntilFrame (20));
    {
        const juce::ScopedLock noPass (e.engine.getPassLock());
        a.setResolution (juce::fft8192);
        EXPECT_EQ (a.getFftSizeInUse(), 8192);
        a.vBlankCallback();
        EXPECT_EQ (a.getFftSizeInUse(), 2048);
        EXPECT_EQ (a.numBinsToDraw, 1024);
        EXPECT_EQ (a.binWidthHz, 48000.0f / 2048.0f);
        EXPECT_EQ (a.magnitudeNorm, 2.0f / 2048.0f);
    }

    for (int i = 0; i < 3 && a.getFftSizeInUse() != 8192; ++i)
    {
        ASSERT_TRUE (e.feedUntilFrame (80));
        a.vBlankCallback();
    }

    EXPECT_EQ (a.getFftSizeInUse(), 8192);
    EXPECT_EQ (a.numBinsToDraw, 4096);
}

namespace
{
/** Logs what the view asks of its display model and ruler, in order. The mask is noticed by its effect:
    the model paints everything white, and the mask darkens the bottom row again. */
struct DrawLog
{
    void note (const std::string& what)
    {
        if (!masked && image != nullptr && analysed && image->getPixelAt (image->getWidth() / 2, image->getHeight() - 1).getBrightness() < 0.1f)
        {
            masked = true;
            events.push_back ("mask");
        }

        if (!what.empty())
            events.push_back (what);
    }

    std::vector<std::string> events;
    const juce::Image* image = nullptr;
    bool analysed = false, masked = false;
    int sizes = 0;
};

struct LoggingAnalyser : QK_FFT_Analyser
{
    LoggingAnalyser (juce::QK_FFT_Processor& engine, DrawLog& l)
        : QK_FFT_Analyser (engine), log (l) {}

    void drawAnalyser (juce::Graphics& g) override
    {
        log.note ("analyser");
        log.analysed = true;
        g.fillAll (juce::Colours::white);
    }

    DrawLog& log;
};

struct LoggingRuler : juce::QK_FFT_Ruler
{
    explicit LoggingRuler (DrawLog& l)
        : log (l) {}

    void setSize (const int& w, const int& h) override
    {
        ++log.sizes;
        QK_FFT_Ruler::setSize (w, h);
    }

    void drawRuller (juce::Graphics&, const Options& options) override { log.note ("ruler" + std::to_string ((int) options)); }

    DrawLog& log;
};
} // namespace

TEST (AnalyserDisplay, ViewDrawModes)
{
    struct Case
    {
        int mode;
        std::vector<std::string> order;
        bool rulerSized, maskSized;
    };

    const Case cases[] = {
        { 0, { "analyser" }, false, false },
        { 1, { "ruler2", "analyser" }, true, false },
        { 2, { "ruler1", "analyser", "mask", "ruler0" }, true, true },
        { 3, { "analyser", "ruler2" }, true, false },
        { 4, { "analyser", "ruler1", "mask", "ruler0" }, true, true },
        { 5, { "analyser", "mask" }, false, true },
        { 6, { "analyser", "ruler0" }, true, false },
        { 7, {}, false, false },
        { -1, {}, false, false },
    };

    Engine e;

    for (const auto& c : cases)
    {
        DrawLog log;
        juce::QK_FFT_AnalyserView view (e.engine, new LoggingAnalyser (e.engine, log), new LoggingRuler (log));
        view.drawMode = c.mode;
        view.backgroundColour = juce::Colours::black;
        view.setSize (200, 120);

        EXPECT_EQ (log.sizes > 0, c.rulerSized) << "mode " << c.mode;
        EXPECT_EQ (view.gradientMask.width == 200 && view.gradientMask.height == 120, c.maskSized) << "mode " << c.mode;
        EXPECT_EQ (view.getAnalyser().width, 200.0f);

        juce::Image image (juce::Image::ARGB, 200, 120, true);
        log.image = &image;
        {
            juce::Graphics g (image);
            view.paint (g);
        }
        log.note ({});

        EXPECT_EQ (log.events, c.order) << "mode " << c.mode;

        // Whatever is drawn, the background goes first: the view is opaque.
        if (c.order.empty())
        {
            EXPECT_EQ (image.getPixelAt (100, 10), juce::Colour (juce::Colours::black)) << "mode " << c.mode;
        }
    }
}

//==============================================================================
namespace
{
/** The edge mask as a plain gradient fill per edge: what its pictures must reproduce pixel for pixel. */
void maskWithGradients (juce::Graphics& g, const juce::QK_FFT_GradientMask& m, juce::Colour colour)
{
    const auto clear = colour.withAlpha ((juce::uint8) 0);
    const auto fade = [&] (juce::Rectangle<int> band, juce::Colour from, juce::Point<int> a, juce::Colour to, juce::Point<int> b)
    {
        g.setGradientFill (juce::ColourGradient (from, a.toFloat(), to, b.toFloat(), false));
        g.fillRect (band);
    };
    const auto margin = [&] (juce::Rectangle<int> band)
    {
        g.setColour (colour);
        g.fillRect (band);
    };

    if (m.maskLeft)
    {
        margin ({ 0, 0, m.leftMargin, m.height });
        fade ({ m.leftMargin, 0, m.leftFade, m.height }, colour, { m.leftMargin, 0 }, clear, { m.leftMargin + m.leftFade, 0 });
    }

    if (m.maskTop)
    {
        margin ({ 0, 0, m.width, m.topMargin });
        fade ({ 0, m.topMargin, m.width, m.topFade }, colour, { 0, m.topMargin }, clear, { 0, m.topMargin + m.topFade });
    }

    if (m.maskRight)
    {
        const auto start = m.width - m.rightMargin - m.rightFade;
        margin ({ m.width - m.rightMargin, 0, m.rightMargin, m.height });
        fade ({ start, 0, m.rightFade, m.height }, clear, { start, 0 }, colour, { m.width - m.rightMargin, 0 });
    }

    if (m.maskBottom)
    {
        const auto start = m.height - m.bottomMargin - m.bottomFade;
        margin ({ 0, m.height - m.bottomMargin, m.width, m.bottomMargin });
        fade ({ 0, start, m.width, m.bottomFade }, clear, { 0, start }, colour, { 0, m.height - m.bottomMargin });
    }
}
} // namespace

TEST (AnalyserDisplay, EdgeMaskPaintsExactlyWhatItsGradientsWould)
{
    struct Case
    {
        const char* name;
        juce::uint32 colour;
        int fade, margin;
        bool left, top, right, bottom;
        juce::Point<int> origin;
    };

    const Case cases[] = {
        { "the chart's mask", 0xFF0F0A0F, 120, 45, true, false, false, true, { 0, 0 } },
        { "every edge, drawn away from the origin", 0xFF0F0A0F, 40, 7, true, true, true, true, { 13, 29 } },
        { "a see-through colour", 0x80FF4020, 33, 0, true, true, true, true, { 0, 0 } },
        { "fades longer than the area", 0xFF204060, 260, 3, false, true, false, true, { 5, 0 } },
    };

    const auto under = qktest::opaqueNoise (240, 170, 7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::QK_FFT_GradientMask mask;
        mask.width = 200;
        mask.height = 130;
        mask.leftFade = mask.topFade = mask.rightFade = mask.bottomFade = c.fade;
        mask.leftMargin = mask.topMargin = mask.rightMargin = mask.bottomMargin = c.margin;
        std::tie (mask.maskLeft, mask.maskTop, mask.maskRight, mask.maskBottom) = std::tie (c.left, c.top, c.right, c.bottom);

        const auto paint = [&] (auto&& how)
        {
            auto image = under.createCopy();
            juce::Graphics g (image);
            g.setOrigin (c.origin);
            how (g);
            return image;
        };

        const auto expected = paint ([&] (juce::Graphics& g)
                                     { maskWithGradients (g, mask, juce::Colour (c.colour)); });

        // The first paint draws the pictures, the second paints from them; a scaled context fills in place.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ (qktest::countDifferentPixels (paint ([&] (juce::Graphics& g)
                                                            { mask.maskChartsEdgesWithGradient (g, juce::Colour (c.colour)); }),
                                                     expected),
                       0)
                << "paint " << round;

        const auto scaledExpected = paint ([&] (juce::Graphics& g)
                                           { g.addTransform (juce::AffineTransform::scale (1.1f)); maskWithGradients (g, mask, juce::Colour (c.colour)); });
        EXPECT_EQ (qktest::countDifferentPixels (paint ([&] (juce::Graphics& g)
                                                        { g.addTransform (juce::AffineTransform::scale (1.1f)); mask.maskChartsEdgesWithGradient (g, juce::Colour (c.colour)); }),
                                                 scaledExpected),
                   0);
    }
}
