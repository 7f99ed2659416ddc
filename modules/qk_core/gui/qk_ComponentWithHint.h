#pragma once

namespace juce
{

/** Gives a component the editor's hover hint: entering it calls the hint callback with true, leaving it with
    false, each after the component's own handling. setHintParamId installs the usual callback, which writes
    a hint id into a non-automatable parameter that the hint bar follows. Message thread only. */
template <class ComponentClass>
class Qk_ComponentWithHint : public ComponentClass
{
public:
    using ComponentClass::ComponentClass;

    /** Hovering sets the non-automatable hintParamId to hintId, leaving sets it to -1; both with no source,
        so every listener (the hint bar among them) hears it. */
    void setHintParamId (QkParamsManager& manager, int hintParamId, int hintId)
    {
        hintCallback = [&manager, hintParamId, hintId] (bool entered)
        {
            manager.setNonAutomatableParamValue (nullptr, hintParamId, var (entered ? hintId : -1));
        };
    }

    void mouseEnter (const MouseEvent& e) override
    {
        ComponentClass::mouseEnter (e);

        if (hintCallback)
            hintCallback (true);
    }

    void mouseExit (const MouseEvent& e) override
    {
        ComponentClass::mouseExit (e);

        if (hintCallback)
            hintCallback (false);
    }

    std::function<void (bool)> hintCallback;
};

} // namespace juce
