#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace qktest
{
/** A text editor the user can type into. */
inline bool isEditBox (juce::Component& c)
{
    auto* editor = dynamic_cast<juce::TextEditor*> (&c);
    return editor != nullptr && !editor->isReadOnly();
}

/** Every component of the tree under c (c included) but an edit box that would take the keyboard focus. */
inline void collectFocusTakers (juce::Component& c, juce::Array<juce::Component*>& takers)
{
    if (c.getWantsKeyboardFocus() && !isEditBox (c))
        takers.add (&c);

    for (auto* child : c.getChildren())
        collectFocusTakers (*child, takers);
}

/** The component's class and name, and those of its parents, from the top-level one down. */
inline juce::String describeComponentPath (juce::Component& c)
{
    const auto demangled = [] (const char* name) -> std::string
    {
        int status = 0;
        std::unique_ptr<char, void (*) (void*)> readable (abi::__cxa_demangle (name, nullptr, nullptr, &status), std::free);
        return status == 0 ? readable.get() : name;
    };

    juce::String path;

    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        path = juce::String (demangled (typeid (*p).name())) + (p->getName().isNotEmpty() ? " \"" + p->getName() + "\"" : juce::String()) + (path.isEmpty() ? "" : " > " + path);

    return path;
}
} // namespace qktest
