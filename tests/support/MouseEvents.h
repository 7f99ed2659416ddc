#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qktest
{
/** A mouse event on a component, for calling its mouse handlers directly. Positions are relative to the
    component; mouseDown is where the press happened. */
inline juce::MouseEvent mouseEventOn (juce::Component& component,
                                      juce::Point<float> position,
                                      juce::Point<float> mouseDown,
                                      juce::ModifierKeys mods = {},
                                      int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             mouseDown,
                             now,
                             clicks,
                             position != mouseDown);
}
} // namespace qktest
