/*
 * Renders the valve-stage pilot lamp as two pictures, lit and unlit, and paints whichever matches
 * VALVE ENGAGE. renderPictures draws both side by side at twice the component's size. It stacks
 * full-disc and ring conical gradients, radial shading, a knurl of dots, a lens and two white
 * highlight strokes, narrowing the clip to the bezel and then the lens and restoring it in nested
 * order. resized() takes both pictures from the image cache under the class's fixed keys and
 * renders only when either is missing. The binding feeds paramValueChanged, which is the only
 * place isOn changes.
 */
#include "XZVE_TormelDiode.h"

#include "ConicalGradient.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Stop positions for the five inner colours of each conical table; the lens layer uses the second
// set.
constexpr float ringPositions[] = { 0.13f, 0.37f, 0.5f, 0.63f, 0.87f };
constexpr float lensPositions[] = { 0.115f, 0.38f, 0.521f, 0.638f, 0.875f };

// Colours at position 0 (and 1) and at the five inner positions.
// clang-format off
constexpr juce::uint32 bezelOn[] = { 0xFF4C4D50, 0xFFDDD8D7, 0xFF272828, 0xFF220907, 0xFF6E1005, 0xFF171518 };
// Differs from bezelOn in one inner stop only, so the bezel changes little between the two
// pictures.
constexpr juce::uint32 bezelOff[] = { 0xFF4C4D50, 0xFFDDD8D7, 0xFF272828, 0xFF220907, 0xFF330705, 0xFF171518 };
constexpr juce::uint32 darkRing[] = { 0xFF09110A, 0xFF101A09, 0xFF020110, 0xFF000000, 0xFF0C1A00, 0xFF010203 };
constexpr juce::uint32 rimStops[] = { 0xFF515255, 0xFFEBECEC, 0xFF343438, 0xFF2A1C1D, 0xFF29130F, 0xFF292827 };
constexpr juce::uint32 lensRingOn[] = { 0xFF7A3434, 0xFFCF343D, 0xFF5D1515, 0xFF422222, 0xFF372929, 0xFF5A2220 };
constexpr juce::uint32 lensRingOff[] = { 0xFF7A3434, 0xFFCF343D, 0xFF5D1515, 0xFF322222, 0xFF302929, 0xFF502220 };
constexpr juce::uint32 lensOn[] = { 0xFF89020F, 0xFFFF5163, 0xFFFE3038, 0xFF9C280C, 0xFFFF2822, 0xFFEC4B40 };
constexpr juce::uint32 lensOff[] = { 0xFF49020F, 0xFF992133, 0xFFBB1018, 0xFF4B080C, 0xFFBC0811, 0xFFBB2B30 };

// clang-format on

juce::ColourGradient conicalStops (const juce::uint32 (&colours)[6], const float (&positions)[5], float w2, float h2)
{
    // Start and end both take colours[0], so positions 0 and 1 match and the conical sweep closes
    // without a step.
    const juce::Colour outer (colours[0]);
    juce::ColourGradient gradient (outer, 0.0f, 0.0f, outer, w2, h2, true);

    // Inner stop i pairs positions[i] with colours[i + 1]; with ringPositions, colours[1] sits at
    // 0.13 and colours[5] at 0.87.
    for (int i = 0; i < 5; ++i)
        gradient.addColour (positions[i], juce::Colour (colours[i + 1]));

    return gradient;
}

/** fillAll within the current clip with a radial gradient; beyond the radius the last colour continues. */
void fillRadial (juce::Graphics& g, juce::Point<float> centre, float radius, std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    // Stops must hold at least two entries. The first becomes the colour at the centre and the
    // last the colour at radius, since the second point lies radius to the left. Their own
    // positions are not read, only those of the stops between.
    const auto first = *stops.begin();
    const auto last = *(stops.end() - 1);

    juce::ColourGradient gradient (juce::Colour (first.second), centre.x, centre.y, juce::Colour (last.second), centre.x - radius, centre.y, true);

    for (auto it = stops.begin() + 1; it + 1 != stops.end(); ++it)
        gradient.addColour (it->first, juce::Colour (it->second));

    g.setGradientFill (gradient);
    // Fills the whole current clip, so the clip left by earlier layers bounds each radial layer.
    g.fillAll();
}

/** One of the two white glints on the lens, as an image of the whole picture's size. */
juce::Image makeHighlight (float w2, float radiusDivisor, float sweep, float width)
{
    // The arc's circle has its top at r0 and its centre at r0 + radius; with w2 = 100 and divisor
    // 6, r0 = 4, radius ≈ 12.67 and the centre lies at (50, 16.67).
    const float r0 = 0.04f * w2;
    const float radius = w2 / radiusDivisor - r0;

    juce::Path arc;
    arc.startNewSubPath (w2 / 2.0f, r0);
    arc.addCentredArc (w2 / 2.0f, r0 + radius, radius, radius, 0.0f, 0.0f, sweep, false);

    juce::Path outline;
    juce::PathStrokeType (width * w2, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (outline, arc);
    // Turning back by half the sweep centres the stroke on 12 o'clock.
    outline.applyTransform (juce::AffineTransform::rotation (-sweep / 2.0f, w2 / 2.0f, r0 + radius));

    const int side = juce::roundToInt (w2);
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (outline);
    return image;
}
} // namespace

XZVE_TormelDiode::XZVE_TormelDiode (ZVEqParamsManager& manager)
{
    binding.bind (manager, ParamData::VALVE_ENGAGE, juce::QkParamsManager::sendInitialValue);
}

XZVE_TormelDiode::~XZVE_TormelDiode()
{
    // Unbinds in the body, before any member is destroyed.
    binding.unbind();
}

void XZVE_TormelDiode::mouseDown (const juce::MouseEvent&)
{
    binding.beginGesture();
}

void XZVE_TormelDiode::mouseUp (const juce::MouseEvent&)
{
    // Decides from isOn, the last state delivered, and writes its inverse: on gives 0, off gives
    // 1. isOn itself waits for the resulting paramValueChanged.
    binding.setValue (isOn ? 0.0f : 1.0f);
    binding.endGesture();
}

void XZVE_TormelDiode::paramValueChanged (int id, float value)
{
    if (id != ParamData::VALVE_ENGAGE)
        return;

    // Rounded, so 0.6 lights the lamp and 0.4 leaves it dark.
    isOn = juce::roundToInt (value) != 0;
    repaint();
}

void XZVE_TormelDiode::paint (juce::Graphics& g)
{
    const auto& picture = isOn ? onImage : offImage;

    // Invalid only when the last render met a zero size; the 0.5 scale undoes the doubled render
    // size.
    if (picture.isValid())
        g.drawImageTransformed (picture, juce::AffineTransform::scale (0.5f));
}

void XZVE_TormelDiode::resized()
{
    // The keys carry no size, so a lamp finds pictures cached by any earlier lamp; if either is
    // missing, both are rendered and cached again.
    onImage = juce::ImageCache::getFromHashCode (onImageKey);
    offImage = juce::ImageCache::getFromHashCode (offImageKey);

    if (onImage.isValid() && offImage.isValid())
        return;

    renderPictures();
}

void XZVE_TormelDiode::renderPictures()
{
    const float w2 = 2.0f * (float) getWidth();
    const float h2 = 2.0f * (float) getHeight();
    const int width = juce::roundToInt (w2);
    const int height = juce::roundToInt (h2);

    // Cleared first so a zero-size return leaves both invalid and paint draws nothing.
    onImage = {};
    offImage = {};

    // Too small to render: the lamp draws nothing.
    if (width <= 0 || height <= 0)
        return;

    onImage = juce::Image (juce::Image::ARGB, width, height, true);
    offImage = juce::Image (juce::Image::ARGB, width, height, true);

    juce::Graphics on (onImage), off (offImage);
    // Both coordinates come from the width, so the lamp fills a top-aligned square of side w2;
    // width 30 gives w2 = 60 and centre (30, 30).
    const juce::Point<float> centre (w2 / 2.0f, w2 / 2.0f);

    auto conical = [&] (juce::Graphics& g, const juce::uint32 (&colours)[6], const float (&positions)[5], float diameter, float thickness)
    {
        // Diameter and positive thickness are fractions of w2; for example, 0.8 gives a 48-pixel
        // bezel for w2 = 60. Any negative thickness is forwarded as -1, the form the two full
        // discs use.
        fillConicalGradient (&g, conicalStops (colours, positions, w2, h2), diameter * w2, w2, 0.0f, 0.0f, thickness < 0.0f ? -1.0f : thickness * w2);
    };

    auto both = [&] (auto&& draw)
    {
        draw (on);
        draw (off);
    };

    // The glow of the lit picture (the last layer) is not clipped to the bezel.
    on.saveState();

    // 1: the bezel disc, which leaves the clip reduced to it for the layers up to 7.
    conical (on, bezelOn, ringPositions, 0.8f, -1.0f);
    conical (off, bezelOff, ringPositions, 0.8f, -1.0f);

    // 2: the knurl, 70 dots on a circle inside the bezel, the first at the top.
    const float e = 0.036f * w2;
    // Rounded side of the dot image; below half a pixel (w2 under about 14) the knurl is skipped.
    const int dotSide = juce::roundToInt (e);

    if (dotSide > 0)
    {
        juce::Image dot (juce::Image::ARGB, dotSide, dotSide, true);
        {
            juce::Graphics g (dot);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xCCCCCCCC), e / 2.0f, e / 2.0f, juce::Colour (0x00000000), 0.0f, e / 2.0f, true));
            g.fillAll();
        }

        for (int i = 0; i < 70; ++i)
        {
            // Each dot is centred on x near the top, then turned about the lamp centre by i steps
            // of 2π/70, about 5.14 degrees.
            const auto place = juce::AffineTransform::translation ((w2 - e) / 2.0f, w2 * 106.0f / 788.0f)
                                   .rotated ((float) i * 2.0f * pi / 70.0f, centre.x, centre.y);
            both ([&] (juce::Graphics& g)
                  { g.drawImageTransformed (dot, place); });
        }
    }

    both ([&] (juce::Graphics& g)
          {
              // Both use radius 0.4 * w2, the bezel's own radius, so stop 1.0 lands on its edge.
              // The first acts only in the outer 2.5%, and the second fades out by 0.88 of it.
              fillRadial (g, centre, 0.4f * w2, { { 0.0, 0x00000000 }, { 0.975, 0x00000000 }, { 1.0, 0xAA000000 } });
              fillRadial (g, centre, 0.4f * w2, { { 0.0, 0xFF000000 }, { 0.84, 0x45000000 }, { 0.88, 0x00000000 }, { 1.0, 0x00000000 } });
              // These two thin rings and the lens ring below sit at diameters 0.672, 0.668 and
              // 0.592 of w2, nested inside the 0.8 bezel.
              conical (g, darkRing, ringPositions, 0.672f, 0.002f);
              conical (g, rimStops, ringPositions, 0.668f, 0.038f); });

    conical (on, lensRingOn, ringPositions, 0.592f, 0.002f);
    conical (off, lensRingOff, ringPositions, 0.592f, 0.002f);

    // 8 to 11 inside the lens disc.
    both ([] (juce::Graphics& g)
          { g.saveState(); });

    conical (on, lensOn, lensPositions, 0.588f, -1.0f);
    conical (off, lensOff, lensPositions, 0.588f, -1.0f);

    // Radius 0.294 * w2 is half the lens's 0.588 diameter, so stop 1.0 meets the lens edge.
    fillRadial (on, centre, 0.294f * w2, { { 0.0, 0xFFF43C3A }, { 1.0, 0x00FFFFFF } });
    fillRadial (off, centre, 0.294f * w2, { { 0.0, 0xFF940C15 }, { 1.0, 0x00FFFFFF } });

    both ([&] (juce::Graphics& g)
          { fillRadial (g, centre, 0.294f * w2, { { 0.0, 0x00000000 }, { 0.9, 0x00000000 }, { 1.0, 0xAA000000 } }); });

    // Offset down and right of centre: for w2 = 100 the centre is (57.1, 57.1) and the radius 57.1
    // - 20.6 = 36.5.
    const juce::Point<float> glintCentre (w2 / 1.75f, w2 / 1.75f);
    const float glintRadius = w2 / 1.75f - 0.206f * w2;
    fillRadial (on, glintCentre, glintRadius, { { 0.0, 0xFFFF4C4A }, { 1.0, 0x00000000 } });
    fillRadial (off, glintCentre, glintRadius, { { 0.0, 0xFF992C2A }, { 1.0, 0x00000000 } });

    // Pops the lens clip, leaving the bezel clip from layer 1.
    both ([] (juce::Graphics& g)
          { g.restoreState(); });

    // 12 and 13: the two highlight strokes, clipped to the bezel again.
    struct Stroke
    {
        float divisor, sweep, width, scale, turn;
    };
    const Stroke strokes[] = { { 6.0f, 0.247f * pi, 0.075f, 0.5f, -0.275f * pi },
                               { 7.0f, 0.177f * pi, 0.065f, 0.45f, -0.125f * pi } };

    for (const auto& stroke : strokes)
    {
        const auto highlight = makeHighlight (w2, stroke.divisor, stroke.sweep, stroke.width);
        // Turned about the lamp centre and then scaled towards it, so the stroke drawn near the
        // top edge lands on the lens.
        const auto place = juce::AffineTransform::rotation (stroke.turn, centre.x, centre.y)
                               .scaled (stroke.scale, stroke.scale, centre.x, centre.y);
        both ([&] (juce::Graphics& g)
              { g.drawImageTransformed (highlight, place); });
    }

    // 14: the red glow around the lit lamp, out to the picture's inscribed circle.
    on.restoreState();
    fillRadial (on, centre, 0.5f * w2, { { 0.0, 0x30FF3100 }, { 0.5, 0x30FF3100 }, { 1.0, 0x00000000 } });

    // Stored under the fixed keys, where resized() in every later lamp finds them.
    juce::ImageCache::addImageToCache (onImage, onImageKey);
    juce::ImageCache::addImageToCache (offImage, offImageKey);
}
