#pragma once

namespace juce
{
/** A soft shadow outside a shape, or inset inside it, given by the four numbers a design tool gives for one:
    colour (its alpha is the opacity), offset, blur radius and spread, all in pixels of the target context.

    The shadow is rendered as an 8-bit mask covering only what can reach the context's clip, blurred with the
    Stack Blur algorithm and painted through the mask in the shadow colour. Built in place by its users
    (`FigmaShadow { colour, offset, radius, spread }`). Message thread: called from paint() or while a widget
    renders its cached images. */
struct FigmaShadow
{
    Colour colour;
    Point<int> offset;
    int radius = 0;
    int spread = 0;

    /** Paints the shadow under and around the path; the shape itself is not cut out, so the caller paints
        it afterwards. Leaves the context's colour set to the shadow colour. */
    void drawOuterShadowForPath (Graphics& g, const Path& path) const;

    /** Paints the inset shadow inside the path. The context's clip and colour are as they were afterwards. */
    void drawInnerShadowForPath (Graphics& g, const Path& path) const;
};
} // namespace juce
