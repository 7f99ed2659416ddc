#include "HostRunLoop.h"
#include "PluginHost.h"
#include "support/DebugOutputCapture.h"
#include "support/SharedScreen.h"
#include "support/XConnectionRelay.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Xlib has one error handler for the whole process, and in a plug-in it is the host's. GTK's ends the process
// on an error it did not trap, whichever connection it came on: a plug-in's X error would end the user's session.
// Here the host is such a host, with its own connection and windows, and the plug-in's window embedded in one.
// The plug-in's connection goes through a relay, so the host can make a window disappear exactly while the
// plug-in's focus check walks up from it, as a window manager's frame does when the window closes.

namespace
{
using namespace Steinberg;

/** The host's process-wide X error handler. Errors on the host's own connections it takes (a host traps and
    handles its own); any other error ends the process, as GTK's handler does. */
struct HostErrorHandler
{
    struct Seen
    {
        ::Display* display;
        int code, request;
    };

    static void addOwnConnection (::Display* display)
    {
        const std::lock_guard<std::mutex> lock (mutex());
        own().insert (display);
    }

    /** Before the connection closes: a connection opened later may get its address. */
    static void removeOwnConnection (::Display* display)
    {
        const std::lock_guard<std::mutex> lock (mutex());
        own().erase (display);
    }

    static std::vector<Seen> seen()
    {
        const std::lock_guard<std::mutex> lock (mutex());
        return seenList();
    }

    static int handle (::Display* display, XErrorEvent* error)
    {
        const std::lock_guard<std::mutex> lock (mutex());
        seenList().push_back ({ display, (int) error->error_code, (int) error->request_code });

        if (own().count (display) == 0)
        {
            char text[128] = {};
            ::XGetErrorText (display, error->error_code, text, (int) sizeof (text) - 1);
            std::fprintf (stderr, "The host received an X Window System error on a connection not its own: '%s' (request_code %d, resource 0x%lx). It ends, as GTK's handler ends a host.\n", text, (int) error->request_code, (unsigned long) error->resourceid);
            std::fflush (stderr);
            std::_Exit (1);
        }

        return 0;
    }

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    static std::set<::Display*>& own()
    {
        static std::set<::Display*> displays;
        return displays;
    }

    static std::vector<Seen>& seenList()
    {
        static std::vector<Seen> list;
        return list;
    }
};

/** The host's handler for the test's while; the one before it afterwards. */
struct HostHandlerInstalled
{
    HostHandlerInstalled()
        : previous (::XSetErrorHandler (HostErrorHandler::handle)) {}
    ~HostHandlerInstalled() { ::XSetErrorHandler (previous); }

    const XErrorHandler previous;
};

/** A trap the host puts in for a while, as GTK 3 does around its own requests: another handler for the whole
    process, and the previous one put back afterwards. */
struct TrapHandler
{
    static int handle (::Display*, XErrorEvent* error)
    {
        caught.push_back ((int) error->request_code);
        return 0;
    }

    static inline std::vector<int> caught;
};

/** The host's side: its own connection and a top-level window with a small focus window inside it (as GTK's
    toplevel has), and the plug-in's view embedded in the top-level window. */
class Host
{
public:
    Host()
        : display (::XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        HostErrorHandler::addOwnConnection (display);

        // A desktop's window manager and toolkit have made these atoms; JUCE uses them only if they exist.
        qktest::makeTheAtomsOfADesktop (display);

        const auto root = DefaultRootWindow (display);
        window = ::XCreateSimpleWindow (display, root, 0, 0, 1400, 900, 0, 0, 0);
        ::XMapWindow (display, window);
        focusWindow = ::XCreateWindow (display, window, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
        ::XMapWindow (display, focusWindow);
        ::XSync (display, False);
    }

    ~Host()
    {
        if (display == nullptr)
            return;

        HostErrorHandler::removeOwnConnection (display);
        ::XCloseDisplay (display);
    }

    /** The windows inside the host's top-level window that are not its own. */
    std::vector<::Window> embeddedWindows() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<::Window> found;

        if (::XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                if (children[i] != focusWindow)
                    found.push_back (children[i]);

            ::XFree (children);
        }

        return found;
    }

    /** An XEMBED message to the embedded window, as the host's socket sends it. */
    void sendXEmbed (::Window embedded, long message)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = embedded;
        event.xclient.message_type = ::XInternAtom (display, "_XEMBED", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = message;
        ::XSendEvent (display, embedded, False, NoEventMask, &event);
        ::XSync (display, False);
    }

    /** An error on the host's own connection: a query of a window that is gone. */
    void makeOwnError()
    {
        const auto gone = ::XCreateSimpleWindow (display, window, 0, 0, 1, 1, 0, 0, 0);
        ::XDestroyWindow (display, gone);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (::XQueryTree (display, gone, &root, &parent, &children, &count) != 0 && children != nullptr)
            ::XFree (children);

        ::XSync (display, False);
    }

    ::Display* const display;
    ::Window window = 0, focusWindow = 0;
};

/** Loads the bundle with the plug-in's X connection made through the relay: DISPLAY names the relay while the
    plug-in opens its connection (as its first instance is made), and the real display again afterwards. */
struct PluginThroughRelay
{
    explicit PluginThroughRelay (const qktest::XConnectionRelay& relay)
        : pointedAtRelay (::setenv ("DISPLAY", relay.displayName().c_str(), 1) == 0), instance (module, &hostContext)
    {
        ::setenv ("DISPLAY", realDisplay.c_str(), 1);
    }

    const std::string realDisplay = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";
    const bool pointedAtRelay; // set before the module and the instance below are made
    qkhost::RawHostContext hostContext;
    qkhost::RawVst3Module module;
    qkhost::RawVst3Instance instance;
};

bool hostSaw (int request, ::Display* display, size_t from)
{
    const auto seen = HostErrorHandler::seen();

    for (auto i = from; i < seen.size(); ++i)
        if (seen[i].display == display && seen[i].code == BadWindow && seen[i].request == request)
            return true;

    return false;
}

/** Where, after an error, the plug-in's connection sent a request again: it has read the error by then. */
bool requestAfterError (const std::vector<qktest::XConnectionRelay::Message>& messages, int errorCode, int errorRequest, int request)
{
    using Kind = qktest::XConnectionRelay::Message::Kind;
    const auto error = std::find_if (messages.begin(), messages.end(), [&] (const auto& m)
                                     { return m.kind == Kind::error && m.code == errorCode && m.majorOpcode == errorRequest; });

    return error != messages.end() && std::any_of (error, messages.end(), [&] (const auto& m)
                                                   { return m.kind == Kind::request && m.code == request; });
}
} // namespace

// When the host's socket tells the embedded window that it lost the focus, JUCE asks the server which window has
// the focus and walks up from it; as a window closes, the window it got (the window manager's frame of the closing
// window) can be destroyed under that walk. Here the host's focus window disappears right before the plug-in's
// query of it reaches the server. The plug-in's connection gets BadWindow for the query, every time; the host's handler must
// never see it. Its own errors it must get: while the plug-in is loaded, around its own trap, after the plug-in's
// window closed and after the plug-in is unloaded.
TEST (HostXErrors, AnErrorOnThePluginsConnectionNeverReachesTheHostsHandlerAndTheHostsOwnStillDo)
{
    struct Scene
    {
        const char* name;
        bool hostRunLoop;
    };

    const Scene scenes[] = {
        { "the plug-in's events served by the host's run loop", true },
        { "the plug-in's events served on its own thread", false },
    };

    const HostHandlerInstalled handler;

    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.name);
        qktest::XConnectionRelay relay;
        ASSERT_TRUE (relay.isListening()) << "no display number free for the relay, or DISPLAY is not a local \":N\"";
        Host host;
        ASSERT_NE (host.display, nullptr);
        qkhost::RunLoopFrame frame (scene.hostRunLoop);

        // The host's loop, or a wait while the plug-in's own thread serves its events.
        const auto serve = [&] (const std::function<bool()>& condition, const char* awaited)
        {
            return scene.hostRunLoop ? frame.runUntil (condition, awaited)
                                     : qktest::waitUntil (condition, awaited, 20000, []
                                                          { juce::Thread::sleep (2); });
        };

        // Made before the plug-in is loaded and gone after it is unloaded: none of its threads writes meanwhile.
        qktest::DebugOutputCapture errorOutput;

        {
            auto plugin = std::make_unique<PluginThroughRelay> (relay);
            ASSERT_TRUE (plugin->module);
            ASSERT_TRUE (plugin->instance.ready);
            ASSERT_GE (relay.connectionsAccepted(), 1) << "the plug-in's X connection did not go through the relay";

            auto* view = plugin->instance.controller->createView (Vst::ViewType::kEditor);
            ASSERT_NE (view, nullptr);
            ASSERT_EQ (view->setFrame (&frame), kResultOk);
            ASSERT_EQ (view->attached ((void*) host.window, kPlatformTypeX11EmbedWindowID), kResultTrue);
            ASSERT_TRUE (serve ([&]
                                { return !host.embeddedWindows().empty(); },
                                "the plug-in's window in the host's"));
            const auto embedded = host.embeddedWindows().front();

            // The host's focus window has the focus; the plug-in is told it lost it. Its focus check gets the
            // focus window from the server, and the window is destroyed before the check's query of it arrives.
            ::XSetInputFocus (host.display, host.focusWindow, RevertToParent, CurrentTime);
            ::XSync (host.display, False);
            auto* destroyer = ::XOpenDisplay (nullptr);
            ASSERT_NE (destroyer, nullptr);
            HostErrorHandler::addOwnConnection (destroyer);
            std::atomic<bool> destroyed{ false };
            relay.beforeRequest (X_QueryTree, (std::uint32_t) host.focusWindow, [destroyer, &destroyed, w = host.focusWindow]
                                 {
                                     ::XDestroyWindow (destroyer, w);
                                     ::XSync (destroyer, False);
                                     destroyed = true; });

            host.sendXEmbed (embedded, 5); // XEMBED_FOCUS_OUT
            host.sendXEmbed (embedded, 4); // XEMBED_FOCUS_IN: its focus check follows the error's
            EXPECT_TRUE (serve ([&]
                                { return requestAfterError (relay.messages(), BadWindow, X_QueryTree, X_GetInputFocus); },
                                "the plug-in's connection to get BadWindow for its query and go on"));
            EXPECT_TRUE (destroyed) << "the plug-in's focus check never asked for the host's focus window";
            relay.beforeRequest (0, 0, {});
            HostErrorHandler::removeOwnConnection (destroyer);
            ::XCloseDisplay (destroyer);

            const auto before = HostErrorHandler::seen().size();
            host.makeOwnError();
            EXPECT_TRUE (hostSaw (X_QueryTree, host.display, before)) << "while the plug-in's window is open";

            // The host traps around closing the plug-in's window, and puts its handler back: the plug-in put no
            // handler of its own in between, so what comes back is the trap, and then the host's errors go to
            // the host's handler again.
            TrapHandler::caught.clear();
            const auto previous = ::XSetErrorHandler (TrapHandler::handle);
            EXPECT_EQ (previous, &HostErrorHandler::handle);
            host.makeOwnError();
            EXPECT_EQ (TrapHandler::caught, std::vector<int> ({ X_QueryTree }));

            view->removed();
            view->setFrame (nullptr);
            view->release();

            if (scene.hostRunLoop)
                frame.run (50);

            EXPECT_EQ (::XSetErrorHandler (previous), &TrapHandler::handle);

            const auto afterClose = HostErrorHandler::seen().size();
            host.makeOwnError();
            EXPECT_TRUE (hostSaw (X_QueryTree, host.display, afterClose)) << "after the plug-in's window closed";
        }

        const auto afterUnload = HostErrorHandler::seen().size();
        host.makeOwnError();
        EXPECT_TRUE (hostSaw (X_QueryTree, host.display, afterUnload)) << "after the plug-in was unloaded";
        EXPECT_EQ (::XSetErrorHandler (&HostErrorHandler::handle), &HostErrorHandler::handle);

        // A developer hears of the plug-in's error in a debug build; a user's log stays quiet.
        const auto told = errorOutput.output().find ("kept from the host's handler: BadWindow") != std::string::npos;
#if JUCE_DEBUG
        EXPECT_TRUE (told) << errorOutput.output();
#else
        EXPECT_FALSE (told) << errorOutput.output();
#endif
    }
}
