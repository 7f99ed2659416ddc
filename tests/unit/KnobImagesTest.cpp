/*
 * Checks the two knob look-and-feels by rendering knobs and reading back pixels and the geometry
 * fields they compute. sliderSizeUpdated derives margins, diameters and cached images from a
 * knob's width, and drawRotarySlider then paints from that state, so every test sizes a
 * look-and-feel before drawing with it. TestKnob wires a ZVEq_Slider to a look-and-feel in a fixed
 * order: attach, register for an index, bind an id, report the size. litMark reads back which
 * scale mark a render lit. The images are shared through juce::ImageCache under keys, so the
 * fixture and several tests release unused cached images to keep each render independent.
 */
#include <gtest/gtest.h>

#include "controls/ZVEq_FilterSlider_LAF.h"
#include "controls/ZVEq_LAF.h"
#include "controls/ZVEq_Slider.h"
#include "model/ParamData.h"
#include "support/GoldenImage.h"

#include <cmath>
#include <cstdlib>

using namespace ParamData;

namespace
{
// A float pi keeps the sweep and sampling arithmetic in float.
constexpr float pi = juce::MathConstants<float>::pi;

class KnobImagesTest : public ::testing::Test
{
protected:
    // Drops cached images that nothing still holds, so a test starts without renders left in the
    // cache by the one before.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
};

/** A knob registered with the look-and-feel and bound to an id, as the channel panel builds it. */
struct TestKnob
{
    // addSliderId must run after the look-and-feel is attached; the index it returns is what
    // knobAngle is indexed by. The range defaults to 0..10, and callers pass -8..8 for gain knobs.
    TestKnob (ZVEq_LAF& lf, int id, int size, double minimum = 0.0, double maximum = 10.0)
    {
        knob.setLookAndFeel (&lf);
        knob.knobIndex = lf.addSliderId();
        knob.paramId = id;
        knob.setRange (minimum, maximum);
        knob.setBounds (0, 0, size, size);
        lf.sliderSizeUpdated (size);
    }

    // Detaches the look-and-feel so the slider stops pointing at it once this helper goes out of
    // scope.
    ~TestKnob() { knob.setLookAndFeel (nullptr); }

    // Draws straight through the look-and-feel into a transparent ARGB image the knob's size, over
    // a 1.6π sweep from 1.2π to 2.8π.
    juce::Image draw (ZVEq_LAF& lf, float sliderPos)
    {
        juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, knob.getWidth(), knob.getHeight(), sliderPos, 1.2f * pi, 2.8f * pi, knob);
        return image;
    }

    ZVEq_Slider knob;
};

/** The scale mark (0 .. 16) whose spot on the mark circle is the reddest. */
int litMark (const ZVEq_LAF& lf, const juce::Image& image)
{
    // Samples a circle a fixed scaled distance outside the knob radius; the starting redness is
    // below any possible red-minus-green, so the result always ends in 0..16.
    const float c = lf.knobCentre;
    const float radius = lf.knobRadius + 9.36f * lf.knobScale;
    int best = -1, bestRedness = -1000;

    for (int i = 0; i <= 16; ++i)
    {
        // Marks split the 1.6π sweep into 16 steps, measured clockwise from twelve o'clock: mark 8
        // lands at 2.0π, where sin is 0 and cos is 1, the pixel straight above the centre.
        const float angle = 1.2f * pi + (float) i * 1.6f * pi / 16.0f;
        const auto p = image.getPixelAt (juce::roundToInt (c + radius * std::sin (angle)),
                                         juce::roundToInt (c - radius * std::cos (angle)));
        const int redness = p.getRed() - p.getGreen();

        // Strict comparison keeps the lowest mark when two spots are equally red.
        if (redness > bestRedness)
        {
            bestRedness = redness;
            best = i;
        }
    }

    return best;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // An invalid first image never counts as the same, even if the second is invalid too.
    return a.isValid() && qktest::countDifferentPixels (a, b) == 0;
}
} // namespace

TEST_F (KnobImagesTest, GeometryAtTheDesignWidths)
{
    ZVEq_LAF encoder;
    // At width 117 the margins and the face fill the width exactly: 27 + 63 + 27 = 117.
    encoder.sliderSizeUpdated (117);

    EXPECT_FLOAT_EQ (encoder.knobMargin, 27.0f);
    EXPECT_FLOAT_EQ (encoder.knobDiameter, 63.0f);
    EXPECT_FLOAT_EQ (encoder.edgeWidth, 1.0f);
    EXPECT_FLOAT_EQ (encoder.markDiameter, 8.0f);
    EXPECT_EQ (encoder.ledImage.getBounds(), juce::Rectangle<int> (0, 0, 23, 23));
    EXPECT_EQ (encoder.rulerImage.getBounds(), juce::Rectangle<int> (0, 0, 117, 117));
    EXPECT_EQ (encoder.faceImage.getBounds(), juce::Rectangle<int> (0, 0, 63, 63));
    EXPECT_FLOAT_EQ (encoder.knobFont.getHeight(), 15.6f);

    // The 16-pixel diode sits at (3, 3) of the LED image: its bright core is at (11, 11).
    EXPECT_GT (encoder.ledImage.getPixelAt (11, 11).getGreen(), 0x90);
    // The corner outside the diode stays fully transparent.
    EXPECT_EQ (encoder.ledImage.getPixelAt (1, 1).getAlpha(), 0);

    ZVEq_FilterSlider_LAF filter;
    // The filter knob splits 80 the same way: 21 + 38 + 21, with a radius of half the diameter,
    // 19.
    filter.sliderSizeUpdated (80);

    EXPECT_FLOAT_EQ (filter.knobMargin, 21.0f);
    EXPECT_FLOAT_EQ (filter.knobDiameter, 38.0f);
    EXPECT_FLOAT_EQ (filter.knobRadius, 19.0f);
    EXPECT_FLOAT_EQ (filter.edgeWidth, 1.0f);
    EXPECT_FLOAT_EQ (filter.arcThickness, 4.0f);
    EXPECT_FLOAT_EQ (filter.arcRadius, 26.25f);
    // Filter knobs render no ruler and no LED.
    EXPECT_TRUE (filter.rulerImage.isNull());
    EXPECT_TRUE (filter.ledImage.isNull());

    // Each kind of knob keeps its images under its own keys.
    EXPECT_EQ (juce::ImageCache::getFromHashCode (6).getPixelData(), encoder.faceImage.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (11).getPixelData(), filter.faceImage.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (3).getPixelData(), encoder.rulerImage.getPixelData());

    // A repeated width changes nothing, not even the keys.
    filter.shadowImageKey = 99;
    filter.sliderSizeUpdated (80);
    EXPECT_EQ (filter.shadowImageKey, 99);
}

TEST_F (KnobImagesTest, RimWidthVanishesOnSmallKnobs)
{
    struct Case
    {
        int width;
        float encoderEdge;
        float filterEdge;
    };
    // Each pair straddles a threshold: the encoder's rim appears between 46 and 47, the filter's
    // between 31 and 32, while the margin stays at least 1 down to width 3.
    const Case cases[] = { { 46, 0.0f, 1.0f }, { 47, 1.0f, 1.0f }, { 31, 0.0f, 0.0f }, { 32, 0.0f, 1.0f }, { 3, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        ZVEq_LAF encoder;
        ZVEq_FilterSlider_LAF filter;
        encoder.sliderSizeUpdated (c.width);
        filter.sliderSizeUpdated (c.width);
        EXPECT_FLOAT_EQ (encoder.edgeWidth, c.encoderEdge) << c.width;
        EXPECT_FLOAT_EQ (filter.edgeWidth, c.filterEdge) << c.width;
        EXPECT_GE (encoder.knobMargin, 1.0f);
        // Releasing between widths makes each case render its own images.
        juce::ImageCache::releaseUnusedImages();
    }
}

TEST_F (KnobImagesTest, WidthsTooSmallToRenderDrawNothing)
{
    // Widths 1 and 2 must leave every image null and draw nothing; the filter knob only has to get
    // through its draw.
    for (int width : { 1, 2 })
    {
        ZVEq_LAF lf;
        TestKnob knob (lf, LO_BOOST_CH1, width);
        EXPECT_TRUE (lf.faceImage.isNull() && lf.rulerImage.isNull() && lf.ledImage.isNull() && lf.sheenImage.isNull()
                     && lf.shadowImage.isNull() && lf.edgeImage.isNull())
            << width;

        const auto image = knob.draw (lf, 0.5f);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

        ZVEq_FilterSlider_LAF filter;
        TestKnob filterKnob (filter, DSP_HPF_FREQUENCY_CH1, width);
        filterKnob.draw (filter, 0.5f);
        juce::ImageCache::releaseUnusedImages();
    }
}

TEST_F (KnobImagesTest, LedLightsTheMarkOfTheValue)
{
    struct Case
    {
        int id;
        float sliderPos;
        double value;
        int mark;
    };
    // Most ids take their mark from the position, but HI CUT takes it from the value: at position
    // 0, 0.6 gives mark 0 and 0.7 gives mark 1. Ids without an LED scale, including -1 and 99,
    // always give 0.
    const Case cases[] = {
        { LO_BOOST_CH1, 0.0f, 0.0, 0 },
        { LO_BOOST_CH1, 0.05f, 0.5, 0 },
        { LO_BOOST_CH1, 0.06f, 0.6, 1 },
        { LO_CUT_CH2, 1.0f, 10.0, 16 },
        { HI_BOOST_CH1, 0.5f, 5.0, 8 },
        { HI_BOOST_CURVE_CH2, 0.95f, 9.5, 15 },
        { GAIN_CH1, 0.05f, -7.2, 0 },
        { GAIN_CH1, 0.05625f, -7.1, 1 },
        { GAIN_CH2, 1.0f, 8.0, 16 },
        { GAIN_CH1, 0.5f, 0.0, 8 },
        { HI_CUT_CH1, 0.0f, 0.6, 0 },
        { HI_CUT_CH1, 0.0f, 0.7, 1 },
        { HI_CUT_CH2, 0.0f, 9.4, 15 },
        { HI_CUT_CH2, 0.0f, 9.8, 16 },
        { HI_CUT_CH1, 1.0f, 10.0, 16 },
        { HI_CUT_CH1, 0.5f, 5.1, 7 },
        { LO_HZ_CH1, 1.0f, 10.0, 0 },
        { -1, 1.0f, 10.0, 0 },
        { 99, 0.7f, 7.0, 0 },
    };

    for (const auto& c : cases)
    {
        ZVEq_LAF lf;
        const bool gain = c.id == GAIN_CH1 || c.id == GAIN_CH2;
        // Gain knobs get a -8..8 range and the others 0..10, so setValue keeps the value in the
        // table.
        TestKnob knob (lf, c.id, 117, gain ? -8.0 : 0.0, gain ? 8.0 : 10.0);
        knob.knob.setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (litMark (lf, knob.draw (lf, c.sliderPos)), c.mark) << "id " << c.id << " pos " << c.sliderPos << " value " << c.value;
        // The static step must agree with what the render shows.
        EXPECT_EQ (ZVEq_LAF::getLedStep (c.id, c.sliderPos, (float) c.value), c.mark);
    }

    // The HI CUT stops where the mark changes.
    int previous = 0;
    std::vector<int> changes;
    for (int v = 0; v <= 100; ++v)
    {
        const int step = ZVEq_LAF::getLedStep (HI_CUT_CH1, 0.0f, (float) v / 10.0f);
        if (step != previous)
            changes.push_back (v);
        previous = step;
    }
    EXPECT_EQ (changes, (std::vector<int>{ 7, 14, 22, 29, 37, 44, 51, 59, 66, 74, 79, 83, 87, 90, 94, 98 }));
}

TEST_F (KnobImagesTest, FaceTurnsWithItsKnobAndTheRestStays)
{
    ZVEq_LAF lf;
    TestKnob first (lf, LO_BOOST_CH1, 117);
    TestKnob second (lf, LO_BOOST_CH2, 117);
    // A quarter turn given to the second knob's slot only.
    lf.knobAngle[(size_t) second.knob.knobIndex] = 0.25f * 2.0f * pi;

    const auto a = first.draw (lf, 0.0f);
    const auto b = second.draw (lf, 0.0f);

    // Inside the face the textures differ; on the dial plate outside the knob they do not.
    int faceDifferences = 0, plateDifferences = 0;
    for (int y = 0; y < 117; ++y)
        for (int x = 0; x < 117; ++x)
        {
            // The face has radius 31.5; the ring between 28 and 33 around the rim is left out of
            // both counts.
            const float d = std::hypot ((float) x - 58.5f, (float) y - 58.5f);
            const bool differs = a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB();
            faceDifferences += (d < 28.0f && differs) ? 1 : 0;
            plateDifferences += (d > 33.0f && differs) ? 1 : 0;
        }

    EXPECT_GT (faceDifferences, 500);
    EXPECT_EQ (plateDifferences, 0);
}

TEST_F (KnobImagesTest, RendersAreTheSameWhateverElseUsesTheRandomGenerator)
{
    auto renderSet = []
    {
        juce::ImageCache::releaseUnusedImages();
        ZVEq_LAF lf;
        lf.sliderSizeUpdated (117);
        // Copies, so the returned images hold no reference to the cached renders, and the second
        // call's release lets it render anew.
        return std::vector<juce::Image>{ lf.rulerImage.createCopy(), lf.faceImage.createCopy(), lf.edgeImage.createCopy(), lf.sheenImage.createCopy(), lf.shadowImage.createCopy(), lf.ledImage.createCopy() };
    };

    const auto first = renderSet();

    // Advances the shared C generator so any dependence of a render on its state would show.
    for (int i = 0; i < 1234; ++i)
        (void) std::rand();

    const auto second = renderSet();

    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE (samePixels (first[i], second[i])) << "image " << i;
}

TEST_F (KnobImagesTest, FilterKnobValueArc)
{
    ZVEq_FilterSlider_LAF lf;
    TestKnob knob (lf, DSP_HPF_FREQUENCY_CH1, 80);
    juce::Component panel;
    // The knob is a child of the panel so that disabling the panel disables it.
    panel.addAndMakeVisible (knob.knob);

    const float c = lf.knobCentre;
    auto onArc = [&] (const juce::Image& image, float angle)
    {
        return image.getPixelAt (juce::roundToInt (c + lf.arcRadius * std::sin (angle)),
                                 juce::roundToInt (c - lf.arcRadius * std::cos (angle)));
    };

    // Half way: the arc's middle is red; disabled (here through the panel) it is drawn at alpha 0x73 over the track.
    const auto enabled = onArc (knob.draw (lf, 0.5f), 1.6f * pi);
    EXPECT_NEAR (enabled.getRed(), 0xD9, 3);
    EXPECT_NEAR (enabled.getGreen(), 0x1F, 3);

    panel.setEnabled (false);
    const auto disabled = onArc (knob.draw (lf, 0.5f), 1.6f * pi);
    // The bare track colour with the arc colour at alpha 0x73 laid over it.
    const auto expected = juce::Colour (0xFF282225).overlaidWith (juce::Colour (0x73D91F1F));
    EXPECT_NEAR (disabled.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (disabled.getGreen(), expected.getGreen(), 3);
    // 2.4π lies past the halfway value, where only the track is drawn.
    EXPECT_EQ (onArc (knob.draw (lf, 0.5f), 2.4f * pi).getARGB(), 0xFF282225u); // the track is unchanged
    panel.setEnabled (true);

    // At position 0 the arc is a dot at the start: red there, the bare track a little further on.
    const auto atZero = knob.draw (lf, 0.0f);
    EXPECT_GT (onArc (atZero, 1.2f * pi).getRed(), 0xB0);
    EXPECT_EQ (onArc (atZero, 1.35f * pi).getARGB(), 0xFF282225u);

    // Before any size update: an empty track, and a value arc of radius 1 and thickness 8, no images.
    ZVEq_FilterSlider_LAF fresh;
    ZVEq_Slider bare;
    bare.setBounds (0, 0, 80, 80);
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (image);
        fresh.drawRotarySlider (g, 0, 0, 80, 80, 0.5f, 1.2f * pi, 2.8f * pi, bare);
    }
    EXPECT_EQ (image.getPixelAt (40, 40).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (1, 1).getRed(), 0xB0);

    // Takes the knob out of the panel, which TestKnob does not own and which is destroyed first,
    // being declared later.
    knob.knob.getParentComponent()->removeChildComponent (&knob.knob);
}
