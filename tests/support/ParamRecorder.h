#pragma once

#include <qk_core/qk_core.h>

#include <vector>

namespace qktest
{
/** Records what the model tells one listener: values and gestures, with their sources, in order. */
class ParamRecorder : public juce::QkParamsManager::AutomatableParamListener
{
public:
    struct Event
    {
        enum Kind
        {
            value,
            begin,
            end
        } kind;
        AutomatableParamListener* source;
        int id;
        float newValue;
    };

    ParamRecorder (juce::QkParamsManager& m, std::initializer_list<int> ids)
        : manager (m)
    {
        for (auto id : ids)
            watch (id);
    }

    ~ParamRecorder() override
    {
        for (auto id : watched)
            manager.removeParamListener (this, id);
    }

    void watch (int id)
    {
        watched.push_back (id);
        manager.addParamListener (this, id, juce::QkParamsManager::noInitialValue);
    }

    void watchAll()
    {
        for (int id = 0; id < manager.getNumAutomatableParams(); ++id)
            watch (id);
    }

    void paramValueChanged (AutomatableParamListener* source, int id, float v) override
    {
        events.push_back ({ Event::value, source, id, v });
    }

    void paramGestureChanged (AutomatableParamListener* source, int id, bool starting) override
    {
        events.push_back ({ starting ? Event::begin : Event::end, source, id, 0.0f });
    }

    /** Every change of the id is inside a gesture of its own: begin, value, end. */
    bool eachValueInsideGesture (int id) const
    {
        int depth = 0;
        bool sawValue = false;

        for (auto& e : events)
        {
            if (e.id != id)
                continue;

            if (e.kind == Event::begin)
                ++depth;
            else if (e.kind == Event::end)
                --depth;
            else if (depth <= 0)
                return false;
            else
                sawValue = true;
        }

        return sawValue && depth == 0;
    }

    int count (int id, Event::Kind kind) const
    {
        int n = 0;

        for (auto& e : events)
            if (e.id == id && e.kind == kind)
                ++n;

        return n;
    }

    /** Position of the first event of a kind for an id, -1 when none. */
    int firstIndexOf (int id, Event::Kind kind) const
    {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].id == id && events[i].kind == kind)
                return (int) i;

        return -1;
    }

    std::vector<Event> events;

private:
    juce::QkParamsManager& manager;
    std::vector<int> watched;
};

/** Stands for a widget: a listener that sets values with itself as the source. */
struct FakeWidget : juce::QkParamsManager::AutomatableParamListener
{
    explicit FakeWidget (juce::QkParamsManager& m)
        : manager (m) {}

    void turn (int id, float value)
    {
        manager.beginParamGesture (this, id);
        manager.setParamValue (this, id, value);
        manager.endParamGesture (this, id);
    }

    juce::QkParamsManager& manager;
};
} // namespace qktest
