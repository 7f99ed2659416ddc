/*
 * Test helpers for controls: they build mouse events aimed at a component, and record what the
 * listeners of one automatable parameter hear so a test can compare it with the list oneGesture
 * builds. A GestureLog registers in its constructor and unregisters in its destructor, so it must
 * not outlive its manager.
 */
#pragma once

#include <qk_core/qk_core.h>

#include <string>
#include <vector>

namespace qktest
{
/** A mouse event at a position in the component's own coordinates, as the mouse source would send it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // Modifiers are empty, pressure is 1, and orientation, rotation and both tilts are 0; the
    // press position and press time equal the event's own, and the event is marked as not dragged.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, numberOfClicks, false);
}

inline juce::MouseEvent mouseAtCentre (juce::Component& component)
{
    return mouseAt (component, component.getLocalBounds().getCentre().toFloat());
}

/** Records what one automatable id's listeners hear: "begin", "set <value>", "end". */
class GestureLog : public juce::QkParamsManager::AutomatableParamListener
{
public:
    GestureLog (juce::QkParamsManager& m, int paramId)
        : manager (m), id (paramId)
    {
        manager.addParamListener (this, id, juce::QkParamsManager::noInitialValue);
    }

    ~GestureLog() override { manager.removeParamListener (this, id); }

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

    void paramValueChanged (int, float value) override
    {
        events.push_back ("set " + juce::String (value).toStdString());
    }

    void paramGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    // Returns the entries so far and leaves the log empty, so each check sees only what came after
    // the previous take.
    std::vector<std::string> take() { return std::exchange (events, {}); }

    std::vector<std::string> events;

private:
    juce::QkParamsManager& manager;
    int id;
};

inline const std::vector<std::string> oneGesture (const char* value)
{
    return { "begin", std::string ("set ") + value, "end" };
}
} // namespace qktest
