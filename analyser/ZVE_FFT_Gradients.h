#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

#include <initializer_list>
#include <utility>

namespace zve_fft
{
/** A gradient made of its stops (position, ARGB), first and last at 0 and 1, for an angular fill: only
    its colours and stop positions matter, its points lie far enough apart to give the colour table its
    full length. */
inline juce::ColourGradient angularStops (std::initializer_list<std::pair<double, juce::uint32>> list)
{
    juce::ColourGradient gradient (juce::Colour (list.begin()->second), 0.0f, 0.0f, juce::Colour ((list.end() - 1)->second), 4096.0f, 0.0f, false);

    for (auto it = list.begin() + 1; it + 1 < list.end(); ++it)
        gradient.addColour (it->first, juce::Colour (it->second));

    return gradient;
}

/** x rounded to the nearest whole number, halves away from zero. */
inline int roundHalfAway (float x)
{
    return (int) std::round (x);
}
} // namespace zve_fft
