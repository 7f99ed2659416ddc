#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints a conical (angular) gradient as a full disc or as a ring, centred in a square area of g.

    Each pixel takes the gradient's colour for its angle around the centre: position 0 (and 1) lies to the
    left of the centre, 0.25 above it, 0.5 to the right and 0.75 below, so the gradient runs clockwise on
    screen from nine o'clock. The gradient's two points only set the length of its colour table.

    A ringThickness of 0, below 0, or at least size / 2 draws a full disc and leaves g's clip reduced to that
    disc; otherwise a ring of that thickness is drawn and the clip is untouched. offsetX and offsetY shift the
    pattern inside the disc with wrap-around (integral values within -size .. size).

    One atan2 and one pixel write per pixel: call it while rendering a cached image, never from paint().
    Message thread. */
void fillConicalGradient (juce::Graphics* g,
                          const juce::ColourGradient& gradient,
                          const float& size,
                          const float& areaSize,
                          const float& offsetX,
                          const float& offsetY,
                          const float& ringThickness);
