// The X11 declarations are only visible to a file that asks for them before the framework's headers
// (the platform macros are not known yet: on other platforms the request changes nothing).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xproto.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "gui/qk_OwnXErrors.h"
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

    // What Xlib calls, per connection and error code, to turn an error from the wire into an XErrorEvent
    // before it goes to the error handler; false from it means the error goes no further.
    using ErrorFromWire = Bool (*) (::Display*, XErrorEvent*, xError*);
    using SetErrorFromWire = ErrorFromWire (*) (::Display*, int, ErrorFromWire);

    // Called wherever Xlib reads the error: on whichever thread is using the connection.
    Bool takeOwnError ([[maybe_unused]] ::Display* display, [[maybe_unused]] XErrorEvent* error, xError*)
    {
#if JUCE_DEBUG
        char text[128] = {};
        X11Symbols::getInstance()->xGetErrorText (display, error->error_code, text, (int) sizeof (text) - 1);
        DBG ("X error on the plug-in's own connection, kept from the host's handler: "
             << text << " (request " << (int) error->request_code << "." << (int) error->minor_code
             << ", resource 0x" << String::toHexString ((int64) error->resourceid) << ")");
#endif
        return False;
    }

    SetErrorFromWire setErrorFromWire()
    {
        // The library JUCE loads its X functions from; this handle keeps it loaded as long as we are.
        static DynamicLibrary xLib ("libX11.so.6");
        static const auto function = reinterpret_cast<SetErrorFromWire> (xLib.getFunction ("XESetWireToError"));
        return function;
    }

    void keepErrorsOfTheOpenConnection()
    {
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

        auto* display = xDisplay();
        auto set = setErrorFromWire();

        if (display == nullptr || set == nullptr)
            return;

        XWindowSystemUtilities::ScopedXLock xLock;

        // Every code an error can have: the core protocol's and any extension's. Xlib leaves entry 0 unset when
        // it makes the table, so it gets ours too.
        for (int code = 0; code < 256; ++code)
            set (display, code, takeOwnError);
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

void QkOwnXErrors::keepFromTheHost()
{
    if (MessageManager::existsAndIsLockedByCurrentThread())
        keepErrorsOfTheOpenConnection();
    else if (MessageManager::getInstanceWithoutCreating() != nullptr)
        MessageManager::callAsync (keepErrorsOfTheOpenConnection);
}
#else
bool QkStrandedXEvents::areWaiting()
{
    return false;
}

void QkStrandedXEvents::dispatch() {}

void QkOwnXErrors::keepFromTheHost() {}
#endif

} // namespace juce
