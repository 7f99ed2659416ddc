#pragma once

#include <juce_core/juce_core.h>

namespace qktest
{
/** The menu bar's icon colours, as the tests count them in its pictures. */
namespace menuBarColour
{
    constexpr juce::uint32 lit = 0xFFFEE205, toggledOn = 0xFFD63232, normal = 0xFFB3B6BD, greyed = 0xFF51565F, alert = 0xFF0092FF;
} // namespace menuBarColour
} // namespace qktest
