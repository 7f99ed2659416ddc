/*
 * Renders and draws the look of a settings knob. render is called from the knob's setSliderBounds
 * with the new side. It scales its geometry from a 75 px reference and pre-draws a scale-dot
 * image, a shadow image, a body image and a shading image, plus the pointer path and the dot hit
 * areas that the knob's mouseMove tests. drawRotarySlider only composites these in a fixed order
 * and rotates the pointer to the slider's position. Before render, or at a side too small to draw,
 * the images are invalid and the pointer path is empty, so nothing is drawn.
 */
#include "ZVE_FFT_Slider_LAF.h"

#include "ZVE_FFT_Gradients.h"
#include "controls/ConicalGradient.h"

#include <cmath>

using zve_fft::roundHalfAway;

ZVE_FFT_Slider_LAF::~ZVE_FFT_Slider_LAF()
{
    pointerPath.clear();
    scaleImage = shadowImage = knobShadingImage = knobBodyImage = {};
    stepHitAreas.clear();
}

juce::Point<float> ZVE_FFT_Slider_LAF::pointAt (float angle, float distance) const noexcept
{
    // Angle 0 points straight up and angles grow clockwise, matching the knob's label placement.
    return { centre + distance * std::sin (angle), centre - distance * std::cos (angle) };
}

void ZVE_FFT_Slider_LAF::render (int newSide, double interval, float rotaryStart, float rotaryEnd, int numSteps)
{
    const auto k = (float) newSide / 75.0f;
    scale = k;
    side = newSide;
    centre = (float) side / 2.0f;
    // Example at side 75: margin 10, diameter 55, radius 27.5, rim 2. At side 150 every one of
    // these doubles. The jmax keeps the margin and rim at least 1 px on tiny knobs.
    scaleMargin = (float) juce::jmax (1, roundHalfAway (10.0f * k));
    knobDiameter = (float) roundHalfAway ((float) side - 2.0f * scaleMargin);
    knobRadius = knobDiameter / 2.0f;
    rimWidth = (float) juce::jmax (1, roundHalfAway (2.0f * k));

    // Everything is cleared before the early return, so shrinking below the minimum leaves no
    // images from the previous size.
    scaleImage = shadowImage = knobShadingImage = knobBodyImage = {};
    pointerPath.clear();
    stepHitAreas.clear();

    // Under 3 px there is no body to draw: the knob stays empty rather than rendering a negative disc.
    if (side < 3 || knobDiameter < 1.0f)
        return;

    const auto d = knobDiameter;
    const auto body = (int) d;

    // Rim and face shading: dark at the left and right, clear at the top and bottom.
    knobShadingImage = juce::Image (juce::Image::ARGB, body, body, true);
    {
        juce::Graphics g (knobShadingImage);
        {
            juce::Graphics::ScopedSaveState state (g);
            fillConicalGradient (&g, zve_fft::angularStops ({ { 0.0, 0x80000000 }, { 0.13, 0x00000000 }, { 0.37, 0x00000000 }, { 0.5, 0x8C000000 }, { 0.63, 0x00000000 }, { 0.87, 0x00000000 }, { 1.0, 0x80000000 } }), d, d, 0.0f, 0.0f, rimWidth);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            // The second pass covers the face inside the rim (diameter d - 2·rimWidth), with
            // lighter dark stops.
            fillConicalGradient (&g, zve_fft::angularStops ({ { 0.0, 0x66000000 }, { 0.13, 0x00000000 }, { 0.37, 0x00000000 }, { 0.5, 0x66000000 }, { 0.63, 0x00000000 }, { 0.87, 0x00000000 }, { 1.0, 0x66000000 } }), d - 2.0f * rimWidth, d, 0.0f, 0.0f, 0.0f);
        }
    }

    // The pointer is drawn upright around the origin: about 0.118 radii wide, starting just inside
    // the rim. At radius 27.5 and rim 2 it is about 3.2 px wide and 16.2 px long, with its top
    // 24.9 px above the centre. drawRotarySlider rotates it and moves it to the centre.
    pointerPath.addRectangle (-0.059f * knobRadius, 1.3f * rimWidth - knobRadius, 0.118f * knobRadius, knobRadius / 1.7f);

    knobBodyImage = juce::Image (juce::Image::ARGB, body, body, true);
    {
        juce::Graphics g (knobBodyImage);
        juce::Path disc;
        disc.addEllipse (0.0f, 0.0f, d, d);
        g.reduceClipRegion (disc);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFD8D2CD), 0.0f, 0.0f, juce::Colour (0xFF928B85), 0.0f, d, false));
        g.fillAll();

        juce::Path face;
        face.addEllipse (rimWidth, rimWidth, d - 2.0f * rimWidth, d - 2.0f * rimWidth);
        // The second clip intersects the disc clip, so the horizontal face gradient covers only
        // the area inside the rim.
        g.reduceClipRegion (face);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFBBB4B0), rimWidth, 0.0f, juce::Colour (0xFFB4B4B4), d - rimWidth, 0.0f, false));
        g.fillAll();
    }

    scaleImage = juce::Image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (scaleImage);
        g.setColour (juce::Colour (0xFFB3B6BD));
        const auto r = getDotRadius();
        const auto dot = [&] (float angle, float diameter)
        {
            const auto p = pointAt (angle, r);
            juce::Path disc;
            disc.addEllipse (p.x - diameter / 2.0f, p.y - diameter / 2.0f, diameter, diameter);
            return disc;
        };

        // When the interval is below 1, 39 small dots of diameter k fill the 40 equal divisions of
        // the arc. Ranges with whole-number steps show only the step dots.
        if (interval < 1.0)
            for (int i = 1; i <= 39; ++i)
                g.fillPath (dot (rotaryStart + (float) i / 40.0f * (rotaryEnd - rotaryStart), k));

        for (int i = 0; i < numSteps; ++i)
        {
            const auto fraction = numSteps > 1 ? (float) i / (float) (numSteps - 1) : 0.0f;
            // Each step dot (diameter 5·k) is also kept as a hit area in knob coordinates, in the
            // same order as the step labels.
            stepHitAreas.push_back (dot (rotaryStart + fraction * (rotaryEnd - rotaryStart), 5.0f * k));
            g.fillPath (stepHitAreas.back());
        }
    }

    shadowImage = juce::Image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (shadowImage);
        g.setColour (juce::Colour (0x59000000));
        g.drawEllipse (centre - knobRadius, centre - knobRadius, d, d, k / 2.0f);

        // The drop shadow is slightly larger than the body and offset k right and 3·k down. It
        // stays black out to half its radius, then fades to transparent at the edge. At side 75 it
        // is 57 px wide, centred at (38.5, 40.5).
        const auto ds = d + juce::jmax (2.0f * k, 2.0f);
        const juce::Point<float> c (centre + k, centre + 3.0f * k);
        juce::ColourGradient shadow (juce::Colours::black, c, juce::Colours::transparentBlack, c.translated (ds / 2.0f, 0.0f), true);
        shadow.addColour (0.5, juce::Colours::black);
        g.setGradientFill (shadow);
        g.fillEllipse (c.x - ds / 2.0f, c.y - ds / 2.0f, ds, ds);
    }
}

void ZVE_FFT_Slider_LAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    if (scaleImage.isValid())
        g.drawImageAt (scaleImage, 0, 0);

    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, 0, 0);

    // o is the body's top-left corner, which equals scaleMargin, for example 10 at side 75.
    const auto o = (int) (centre - knobRadius);

    if (knobBodyImage.isValid())
        g.drawImageAt (knobBodyImage, o, o);

    g.setColour (juce::Colours::black);
    // sliderPos runs from 0 to 1 across the arc. The pointer is drawn after the body and before
    // the shading, so the shading darkens it too.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    g.fillPath (pointerPath, juce::AffineTransform::rotation (angle).translated (centre, centre));

    if (knobShadingImage.isValid())
        g.drawImageAt (knobShadingImage, o, o);
}
