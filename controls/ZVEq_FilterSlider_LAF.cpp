/*
 * Draws the smaller digital-filter knobs from the base look's shadow, rim, face and sheen images,
 * which it caches under keys 9 to 12 rather than the 4 to 7 used by full-size knobs. In place of
 * the dial and LED it builds a track arc and draws a value arc. sliderSizeUpdated sets a geometry
 * for a design width of 80 and then runs the base class's image preparers, one of which,
 * prepareKnobRuller, is overridden here to build only the track arc. drawRotarySlider composes the
 * images first and then strokes both arcs with one shared stroke.
 */
#include "ZVEq_FilterSlider_LAF.h"

#include "GuiTheme.h"
#include "ZVEq_Slider.h"

#include <cmath>

ZVEq_FilterSlider_LAF::ZVEq_FilterSlider_LAF()
{
    shadowImageKey = 9;
    edgeImageKey = 10;
    faceImageKey = 11;
    sheenImageKey = 12;
}

ZVEq_FilterSlider_LAF::~ZVEq_FilterSlider_LAF() = default;

void ZVEq_FilterSlider_LAF::sliderSizeUpdated (const int& size)
{
    if (size == lastKnobSize)
        return;

    // At the design width of 80 the scale is 1, giving margin 21, diameter 38, radius 19, centre
    // 40 and edge width 1. A width of 160 gives margin 42, diameter 76 and edge width round(2.5) =
    // 3.
    knobScale = (float) size / 80.0f;
    knobFont = GuiTheme::calibriFont.withHeight (15.6f * knobScale);
    lastKnobSize = size;
    knobCentre = (float) size * 0.5f;
    knobMargin = juce::jmax (1.0f, std::round (21.0f * knobScale));
    knobDiameter = std::round ((float) size - 2.0f * knobMargin);
    knobRadius = knobDiameter * 0.5f;
    edgeWidth = std::round (1.25f * knobScale);

    // These keys are set again on every resize, because the preparers below read them both to look
    // up and to store the images.
    shadowImageKey = 9;
    edgeImageKey = 10;
    faceImageKey = 11;
    sheenImageKey = 12;

    // Runs in the base class's order: sheen, then rim and face, then the arc in place of the
    // ruler, then the shadow. Each preparer reuses a cached image of the right size before it
    // renders anything.
    prepareKnobConicalGrad();
    prepareKnobImage();
    prepareKnobRuller();
    prepareKnobShadow();
}

void ZVEq_FilterSlider_LAF::prepareKnobRuller()
{
    arcThickness = 4.0f * knobScale;
    // The arc runs 7.25 scaled pixels outside the rim, which is a radius of 26.25 at the design
    // width, where the knob radius is 19.
    arcRadius = 7.25f * knobScale + knobRadius;

    trackArc.clear();
    // Spans 1.2π to 2.8π around the knob centre, the same 1.6π sweep as the base dial's scale
    // marks.
    trackArc.addCentredArc (knobCentre, knobCentre, arcRadius, arcRadius, 0.0f, 1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
}

void ZVEq_FilterSlider_LAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    auto* knob = dynamic_cast<ZVEq_Slider*> (&slider);
    const float c = knobCentre;
    const float r = knobRadius;

    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, 0, 0);

    if (edgeImage.isValid())
        g.drawImageTransformed (edgeImage, juce::AffineTransform::translation (c - r, c - r));

    if (faceImage.isValid())
        g.drawImageTransformed (faceImage, juce::AffineTransform::translation (-r, -r).rotated (getKnobAngle (knob != nullptr ? knob->knobIndex : -1)).translated (c, c));

    if (sheenImage.isValid())
        g.drawImageAt (sheenImage, (int) (c - r), (int) (c - r));

    const juce::PathStrokeType stroke (arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (juce::Colour (0xFF282225));
    g.strokePath (trackArc, stroke);

    // At position 0 the arc is still 0.001 of the range long: its rounded ends show it as a dot.
    juce::Path valueArc;
    valueArc.addCentredArc (c, c, arcRadius, arcRadius, 0.0f, startAngle, startAngle + juce::jmax (sliderPos, 0.001f) * (endAngle - startAngle), true);

    const auto red = GuiTheme::flatDiodeLightColour;
    // A disabled knob keeps its red arc but at alpha 0x73 instead of 0xFF.
    g.setColour (red.withAlpha ((juce::uint8) (slider.isEnabled() ? 0xFF : 0x73)));
    g.strokePath (valueArc, stroke);
}
