/*
 * Renders the valve toggle as two pictures at twice the component's size, with the lever upright
 * for on and turned by 0.3π about the pivot for off, and paints the one matching isOn at half
 * scale. renderPictures builds the lever and a 59-toothed nut as paths and turns copies of them
 * for the off picture. It then layers outer shadows, body fills, shading, conical sheen, inner
 * shadows, outlines and two glints on both pictures. resized() always recomputes the pivot and hit
 * radius, then renders only if the image cache lacks either picture. hitTest admits only the disc
 * around the pivot; a press opens a gesture and the release writes the opposite of the parameter's
 * value.
 */
#include "XZVE_TormelSwitch.h"

#include "ConicalGradient.h"

#include <qk_gui/qk_gui.h>

#include <cmath>

namespace
{
// The gradient is taken by value; the stops go onto the copy, leaving the start and end colours at
// 0 and 1.
juce::ColourGradient gradientWithStops (juce::ColourGradient gradient, std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    for (const auto& stop : stops)
        gradient.addColour (stop.first, juce::Colour (stop.second));

    return gradient;
}

/** A soft white glint: a short arc stroke centred on 12 o'clock of a circle below the top edge, as an image of w x w
    to be placed by the caller. */
juce::Image makeGlint (float w, float circleY, float sweep, float thickness)
{
    // The circle's top touches 0.04 * w; w = 100 with circleY = 100/6 gives radius 12.67.
    const float radius = circleY - 0.04f * w;

    juce::Path arc;
    arc.startNewSubPath (0.5f * w, 0.04f * w);
    arc.addCentredArc (0.5f * w, circleY, radius, radius, 0.0f, 0.0f, sweep, false);

    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (outline, arc);
    // Turning back by half the sweep centres the arc on 12 o'clock.
    outline.applyTransform (juce::AffineTransform::rotation (-sweep / 2.0f, 0.5f * w, circleY));

    const int side = juce::roundToInt (w);
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0x40FFFFFF));
    g.fillPath (outline);
    return image;
}
} // namespace

XZVE_TormelSwitch::XZVE_TormelSwitch (ZVEqParamsManager& manager) { binding.bind (manager, ParamData::VALVE_ENGAGE, juce::QkParamsManager::sendInitialValue); }

XZVE_TormelSwitch::~XZVE_TormelSwitch() { binding.unbind(); }

// Writes 1 or 0 whatever the current value is.
void XZVE_TormelSwitch::setPositionInGesture (bool on) { binding.setValueInGesture (on ? 1.0f : 0.0f); }

void XZVE_TormelSwitch::paramValueChanged (int id, float value)
{
    if (id != ParamData::VALVE_ENGAGE)
        return;

    // Rounded, so 0.6 turns the lever up and 0.4 leaves it turned.
    isOn = juce::roundToInt (value) != 0;
    repaint();
}

void XZVE_TormelSwitch::mouseDown (const juce::MouseEvent&) { binding.beginGesture(); }

void XZVE_TormelSwitch::mouseUp (const juce::MouseEvent&)
{
    // Wherever the release happens, the press flips the parameter once. No source: the switch turns its lever from
    // its own listener call, like every other follower of the parameter.
    binding.setValue (binding.getValue() == 0.0f ? 1.0f : 0.0f);
    binding.endGesture();
}

bool XZVE_TormelSwitch::hitTest (int x, int y)
{
    // The distance is truncated to an int, so 17.9 counts as 17 and a point exactly hitRadius away
    // is still inside.
    const int d = (int) std::hypot ((float) (pivot.x - x), (float) (pivot.y - y));

    if (d > hitRadius)
        return false;

    // Inside the disc, the base rules still apply.
    return juce::Component::hitTest (x, y);
}

void XZVE_TormelSwitch::paint (juce::Graphics& g)
{
    const auto& picture = isOn ? onImage : offImage;

    if (picture.isValid())
        g.drawImageTransformed (picture, juce::AffineTransform::scale (0.5f));
}

void XZVE_TormelSwitch::resized()
{
    const float w = 2.0f * (float) getWidth();
    const float h = 2.0f * (float) getHeight();
    // In doubled picture coordinates, the pivot (cx, cy) sits at mid-width, 0.55 of the width
    // down, and r reaches the lever's shoulder at (0.6w, 0.23w).
    const float cx = 0.5f * w, cy = 0.55f * w;
    const float r = std::hypot (cx - 0.6f * w, cy - 0.23f * w);

    // Halved back to component coordinates. For width 40: w = 80, pivot (40, 44), shoulder (48,
    // 18.4) and r ≈ 26.82, so pivot = (20, 22) and hitRadius = round((8 + 26.82) / 2) = 17.
    pivot = { juce::roundToInt (0.5f * cx), juce::roundToInt (0.5f * cy) };
    hitRadius = juce::roundToInt ((0.1f * w + r) * 0.5f);

    // Computed before the cache check so that hit testing holds for cached pictures too.
    offImage = juce::ImageCache::getFromHashCode (offImageKey);
    onImage = juce::ImageCache::getFromHashCode (onImageKey);

    if (offImage.isValid() && onImage.isValid())
        return;

    renderPictures (w, h);
}

void XZVE_TormelSwitch::renderPictures (float w, float h)
{
    const int width = juce::roundToInt (w), height = juce::roundToInt (h);

    onImage = {};
    offImage = {};

    // At zero size, both pictures stay invalid and paint draws nothing.
    if (width <= 0 || height <= 0)
        return;

    onImage = juce::Image (juce::Image::ARGB, width, height, true);
    offImage = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics on (onImage), off (offImage);

    const float cx = 0.5f * w, cy = 0.55f * w;
    const float r = std::hypot (cx - 0.6f * w, cy - 0.23f * w);

    // The lever: a rounded tip above a disc about the pivot.
    const float a = std::atan2 (0.6f * w - cx, cy - 0.23f * w);
    juce::Path lever;
    lever.startNewSubPath (0.5f * w, 0.05f * w);
    lever.lineTo (0.6f * w, 0.23f * w);
    lever.addCentredArc (cx, cy, r, r, 0.0f, a, 2.0f * juce::MathConstants<float>::pi - a, false);
    lever.closeSubPath();
    // Rounded corners of 0.01 * w soften the tip and the two shoulder joins.
    lever = lever.createPathWithRoundedCorners (0.01f * w);

    // The nut: a disc with 59 teeth.
    const float r1 = 0.88f * r, r2 = 0.93f * r;
    auto polar = [cx, cy] (float radius, float angle)
    { return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle)); };

    juce::Path nut;
    nut.startNewSubPath (polar (r1, 0.0f));
    // Each tooth climbs from a root at k·2π/59 on r1 to a tip half a step later on r2; the first
    // is drawn here and the loop adds 58 more.
    nut.lineTo (polar (r2, juce::MathConstants<float>::pi / 59.0f));

    for (int k = 1; k < 59; ++k)
    {
        const float angle = (float) k * 2.0f * juce::MathConstants<float>::pi / 59.0f;
        nut.lineTo (polar (r1, angle));
        nut.lineTo (polar (r2, angle + juce::MathConstants<float>::pi / 59.0f));
    }

    nut.closeSubPath();

    // Counter-clockwise by 0.3π, 54 degrees, about the pivot; every off-picture path is a turned
    // copy.
    const auto turn = juce::AffineTransform::rotation (-0.3f * juce::MathConstants<float>::pi, cx, cy);
    auto leverOff = lever, nutOff = nut;
    leverOff.applyTransform (turn);
    nutOff.applyTransform (turn);

    // The light comes from the upper right in both positions, so the shadow never turns.
    const auto shadowShift = juce::AffineTransform::translation (-0.04f * w, 0.04f * w);
    auto casterOn = lever, casterOff = leverOff;
    casterOn.applyTransform (shadowShift);
    casterOff.applyTransform (shadowShift);

    // Drawn first so the bodies cover the caster's overlap.
    juce::FigmaShadow shadow{ juce::Colour (0x96000000), { 0, 0 }, juce::roundToInt (0.05f * w), 0 };
    shadow.drawOuterShadowForPath (on, casterOn);
    shadow.drawOuterShadowForPath (off, casterOff);

    const juce::Colour bodyColour (0xFF292A2D);
    on.setColour (bodyColour);
    on.fillPath (lever);
    off.setColour (bodyColour);
    off.fillPath (leverOff);

    // The lever's shading is drawn upright and turned with the lever for the off picture.
    auto shadeLever = [&] (juce::Graphics& g)
    {
        // The first gradient runs horizontally across the picture, with stops at 0.47, 0.5 and
        // 0.53 forming a narrow band on the lever's centre line at x = 0.5w. The second is radial
        // from the pivot with radius cx - 0.132w = 0.368w and holds its colour to 0.9.
        g.setGradientFill (gradientWithStops (juce::ColourGradient (juce::Colour (0x00FFFFFF), 0.0f, 0.0f, juce::Colour (0x00000000), w, 0.0f, false), { { 0.47, 0x00FFFFFF }, { 0.5, 0xFF141312 }, { 0.53, 0x00000000 } }));
        g.fillPath (lever);
        g.setGradientFill (gradientWithStops (juce::ColourGradient (juce::Colour (0xFF1A1A1A), cx, cy, juce::Colour (0x001A1A1A), 0.132f * w, cy, true), { { 0.9, 0xFF1A1A1A } }));
        g.fillPath (lever);
    };

    // The gradients are fixed in picture space. For the off picture they are drawn on the upright
    // lever in a separate image, and that image is turned, keeping the band on the lever's centre
    // line.
    shadeLever (on);
    {
        juce::Image shading (juce::Image::ARGB, width, height, true);
        juce::Graphics g (shading);
        shadeLever (g);
        off.drawImageTransformed (shading, turn);
    }

    // A smaller second shadow serves the nut's outer shadows and both parts' inner shadows.
    shadow = { juce::Colour (0x96000000), { 0, 0 }, juce::roundToInt (0.03f * w), juce::roundToInt (0.0025f * w) };
    shadow.drawOuterShadowForPath (on, nut);
    shadow.drawOuterShadowForPath (off, nutOff);
    on.setColour (bodyColour);
    on.fillPath (nut);
    off.setColour (bodyColour);
    off.fillPath (nutOff);

    // The nut's metal: a sheen that follows the angle about the pivot, the same in both positions.
    const auto sheen = gradientWithStops (juce::ColourGradient (juce::Colour (0xFF2C2B2A), 0.0f, 0.0f, juce::Colour (0xFF2C2B2A), w, h, true), { { 0.13, 0xFFCDCDCB }, { 0.37, 0xFF292828 }, { 0.5, 0xFF1D1D1D }, { 0.63, 0xFF1C1C1C }, { 0.87, 0xFF252423 } });
    // Radial from the pivot out to cx - 0.1w, that is 0.4w.
    const auto darkening = juce::ColourGradient (juce::Colour (0xFF000000), cx, cy, juce::Colour (0x23000000), 0.1f * w, cy, true);

    // The clip is narrowed to each picture's own nut and then restored, so later layers are not
    // held inside the nut.
    for (auto [g, path] : { std::pair<juce::Graphics*, const juce::Path*>{ &on, &nut }, { &off, &nutOff } })
    {
        g->saveState();
        g->reduceClipRegion (*path);
        fillConicalGradient (g, sheen, w, w, 0.0f, (float) juce::roundToInt (0.05f * w), -1.0f);
        g->setGradientFill (darkening);
        g->fillPath (*path);
        g->restoreState();
    }

    // Drawn after the fills, so the inner shadows sit on top of the bodies.
    shadow.drawInnerShadowForPath (on, lever);
    shadow.drawInnerShadowForPath (off, leverOff);
    shadow.drawInnerShadowForPath (on, nut);
    shadow.drawInnerShadowForPath (off, nutOff);

    for (auto [g, leverPath, nutPath] : { std::tuple<juce::Graphics*, const juce::Path*, const juce::Path*>{ &on, &lever, &nut }, { &off, &leverOff, &nutOff } })
    {
        g->setColour (juce::Colours::black);
        // Widths are in doubled pixels: for w = 80, 0.96 for the lever and 0.48 for the nut, half
        // that on screen.
        g->strokePath (*leverPath, juce::PathStrokeType (0.012f * w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g->strokePath (*nutPath, juce::PathStrokeType (0.006f * w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const auto glint1 = makeGlint (w, w / 6.0f, 0.7759734f, 0.075f * w);
    // Both glints are placed about the picture's centre and are the same in both pictures; they do
    // not turn with the lever.
    const auto place1 = juce::AffineTransform::scale (0.4f, 0.45f).translated (0.3f * w, 0.275f * w).rotated (-0.275f * juce::MathConstants<float>::pi, 0.5f * w, 0.5f * w);
    const auto glint2 = makeGlint (w, w / 7.0f, 0.5560619f, 0.065f * w);
    const auto place2 = juce::AffineTransform::scale (0.35f, 0.4f).translated (0.325f * w, 0.3f * w).rotated (-juce::MathConstants<float>::pi / 8.0f, 0.5f * w, 0.5f * w);

    for (auto* g : { &on, &off })
    {
        g->drawImageTransformed (glint1, place1);
        g->drawImageTransformed (glint2, place2);
    }

    // Stored under the fixed keys, which carry no size, so any later switch reuses them.
    juce::ImageCache::addImageToCache (offImage, offImageKey);
    juce::ImageCache::addImageToCache (onImage, onImageKey);
}
