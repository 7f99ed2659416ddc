// The X11 declarations are only visible to a file that asks for them before the framework's headers
// (the platform macros are not known yet: on other platforms the request changes nothing).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "gui/qk_StrandedXEvents.h"

namespace juce
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
    ::Display* xDisplay()
    {
        auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }
} // namespace

bool QkStrandedXEvents::areWaiting()
{
    auto* display = xDisplay();

    if (display == nullptr)
        return false;

    XWindowSystemUtilities::ScopedXLock xLock;
    return X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

void QkStrandedXEvents::dispatch()
{
    // The handler the run loop calls for the connection: it takes every queued event.
    if (auto* display = xDisplay(); display != nullptr && areWaiting())
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (X11Symbols::getInstance()->xConnectionNumber (display));
}
#else
bool QkStrandedXEvents::areWaiting()
{
    return false;
}

void QkStrandedXEvents::dispatch() {}
#endif

} // namespace juce
