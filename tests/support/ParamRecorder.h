#pragma once

#include <qk_core/qk_core.h>

#include <algorithm>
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

    using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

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

/** Records every write of some non-automatable ids, in order, equal values included. */
struct NonAutomatableLog : juce::QkParamsManager::NonAutomatableParamListener
{
    NonAutomatableLog (juce::QkParamsManager& m, std::initializer_list<int> watched)
        : manager (m), ids (watched)
    {
        for (auto id : ids)
            manager.addNonAutomatableParamListener (this, id, juce::QkParamsManager::noInitialValue);
    }

    ~NonAutomatableLog() override
    {
        for (auto id : ids)
            manager.removeNonAutomatableParamListener (this, id);
    }

    void nonAutomatableParamValueChanged (int id, juce::var value) override { writes.emplace_back (id, value); }

    /** The writes so far as (id, whole value) pairs, leaving the log empty. */
    std::vector<std::pair<int, int>> take()
    {
        std::vector<std::pair<int, int>> result;

        for (auto& w : writes)
            result.emplace_back (w.first, (int) w.second);

        writes.clear();
        return result;
    }

    int count (int id) const
    {
        return (int) std::count_if (writes.begin(), writes.end(), [id] (const auto& w)
                                    { return w.first == id; });
    }

    std::vector<int> writtenIds() const
    {
        std::vector<int> result;

        for (auto& w : writes)
            result.push_back (w.first);

        return result;
    }

    juce::QkParamsManager& manager;
    std::vector<int> ids;
    std::vector<std::pair<int, juce::var>> writes;
};
} // namespace qktest
