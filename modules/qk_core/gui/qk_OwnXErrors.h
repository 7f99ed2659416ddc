#pragma once

namespace juce
{

/** Keeps the X errors of the plug-in's own X connection away from the host's X error handler.

    Xlib has one error handler for the whole process, and in a plug-in it is the host's: JUCE installs its
    own only in a standalone application. A host whose handler ends the process (GTK's does) would then end
    on an error of ours, such as the BadWindow JUCE's focus check gets when a window of the window manager
    disappears while JUCE walks up from it. Xlib asks a connection's own error table before that handler,
    so every error of our connection is taken there and goes no further: the host's handler never sees it,
    and the host's own connections, the process-wide handler and whoever swaps it are left as they are.
    The table belongs to the connection and goes when JUCE closes it, so nothing of ours is left with Xlib
    once the plug-in is unloaded. A debug build prints each error it takes; a release build is quiet.

    JUCE opens the connection, and makes its first requests on it, before it makes the first instance: the
    table is in place from then on (once the message thread has taken the instance's request), for everything
    the plug-in does with windows, events, painting and focus. What JUCE asks while it opens the connection
    is out of our reach.

    Nothing on platforms other than X11. */
struct QkOwnXErrors
{
    /** Puts the table in place on JUCE's connection, if it is open. Call from any thread: the change is made
        on the message thread, where JUCE works with the connection (at once when called there, or with the
        message manager locked; otherwise as soon as the message thread gets to it). Setting it again is
        harmless, so every instance and every window asks, and a connection JUCE opens anew gets it too. */
    static void keepFromTheHost();
};

} // namespace juce
