#pragma once

namespace juce
{

/** Hands X events that wait in Xlib's queue to JUCE's handler of the X connection.

    JUCE handles X events when the host's run loop finds the connection readable. Xlib also reads the
    connection while it waits for a reply or checks for one kind of event (JUCE does so for its own
    shared-memory paints at each display refresh), and queues whatever else it finds there: an expose
    read that way leaves the connection unreadable and waits, unpainted, until some other event arrives,
    such as the pointer moving over the window. A check of areWaiting() at every display refresh, and
    dispatch() when it says so, hands such events on at once; with the queue empty it costs one look at
    the queue's length. Message thread only; nothing on platforms other than X11. */
struct QkStrandedXEvents
{
    /** True when X events wait in Xlib's queue (a look at its length, no I/O). */
    static bool areWaiting();

    /** Hands every waiting event to JUCE's handler of the connection. */
    static void dispatch();
};

} // namespace juce
