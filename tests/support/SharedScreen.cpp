#include "SharedScreen.h"

// Before Xlib's headers: they define macros (None, Bool) that GoogleTest's own names would turn into.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <iostream>
#include <sstream>
#include <vector>

namespace qktest
{
namespace
{
    /** The focus window found at the start may be gone by the time it is given back, and Xlib's default
        handler would end the process on that error. The handler is the whole process's: this is set only
        after the framework has closed its connection, so no other connection's errors come here. */
    class QuietXErrors
    {
    public:
        QuietXErrors()
            : previous (::XSetErrorHandler ([] (Display*, XErrorEvent*)
                                            { return 0; })) {}
        ~QuietXErrors() { ::XSetErrorHandler (previous); }

    private:
        XErrorHandler previous;
    };

    struct PointerState
    {
        int x = 0, y = 0;
        unsigned int mask = 0;
    };

    PointerState queryPointer (Display* display)
    {
        PointerState state;
        ::Window root = 0, child = 0;
        int windowX = 0, windowY = 0;
        ::XQueryPointer (display, DefaultRootWindow (display), &root, &child, &state.x, &state.y, &windowX, &windowY, &state.mask);
        return state;
    }

    constexpr unsigned int buttonMasks[] = { Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask };

    /** The key codes the server holds down. */
    std::vector<int> keysHeld (Display* display)
    {
        char keys[32] = {};
        ::XQueryKeymap (display, keys);
        std::vector<int> held;

        for (int code = 0; code < 256; ++code)
            if ((keys[code / 8] & (1 << (code % 8))) != 0)
                held.push_back (code);

        return held;
    }

    /** Lets go of every button and key the server holds down, and unlocks and unlatches every modifier. */
    void letGoOfEverything (Display* display)
    {
        const auto pointer = queryPointer (display);

        for (unsigned int button = 1; button <= 5; ++button)
            if ((pointer.mask & buttonMasks[button - 1]) != 0)
                ::XTestFakeButtonEvent (display, button, False, CurrentTime);

        for (auto code : keysHeld (display))
            ::XTestFakeKeyEvent (display, (unsigned int) code, False, CurrentTime);

        ::XkbLockModifiers (display, XkbUseCoreKbd, 0xFF, 0);
        ::XkbLatchModifiers (display, XkbUseCoreKbd, 0xFF, 0);
        ::XSync (display, False);
    }
} // namespace

void makeTheAtomsOfADesktop (Display* display)
{
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
        ::XInternAtom (display, name, False);
}

//==============================================================================
struct SharedScreen::Pimpl
{
    /** The state every test starts from. Nothing here can raise an X error. */
    void setUp()
    {
        letGoOfEverything (display);
        ::XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, parkedX, parkedY);
        giveTheFocusToThePointer();
    }

    void giveTheFocusToThePointer()
    {
        ::XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
        ::XSync (display, False);
    }

    /** Empty while the screen is as setUp() left it, but for the focus: the product's windows take it as a
        user's click gives it them, and the server hands it on when they close. */
    std::string whatWasLeft() const
    {
        std::ostringstream left;
        const auto pointer = queryPointer (display);

        if (pointer.x != parkedX || pointer.y != parkedY)
            left << "the real pointer at (" << pointer.x << ", " << pointer.y << "), not back where it was parked ("
                 << parkedX << ", " << parkedY << "); ";

        for (unsigned int button = 1; button <= 5; ++button)
            if ((pointer.mask & buttonMasks[button - 1]) != 0)
                left << "mouse button " << button << " held; ";

        for (auto code : keysHeld (display))
            left << "key code " << code << " held; ";

        auto text = left.str();
        return text.empty() ? text : text.substr (0, text.size() - 2);
    }

    /** Reports, after each test, what it left, with its name, and sets the screen up again. */
    class Watch : public ::testing::EmptyTestEventListener
    {
    public:
        explicit Watch (Pimpl& s)
            : screen (s) {}

        void OnTestEnd (const ::testing::TestInfo& test) override
        {
            const auto left = screen.whatWasLeft();

            if (left.empty())
            {
                // The focus is the product's to take; the next test of this process starts without it all the same.
                screen.giveTheFocusToThePointer();
                return;
            }

            std::cout << "[ LEFTOVER ] " << test.test_suite_name() << "." << test.name() << " left the shared screen with " << left << std::endl;
            screen.somethingLeft = true;
            screen.setUp();
        }

    private:
        Pimpl& screen;
    };

    Display* display = nullptr;
    PointerState found;
    ::Window foundFocus = PointerRoot;
    int foundRevert = RevertToPointerRoot;
    unsigned int foundLocks = 0;
    int parkedX = 0, parkedY = 0;
    bool somethingLeft = false;
};

SharedScreen::SharedScreen()
    : pimpl (std::make_unique<Pimpl>())
{
    // Listing the tests opens no window: the screen is left alone.
    if (::testing::GTEST_FLAG (list_tests))
        return;

    auto& p = *pimpl;
    p.display = ::XOpenDisplay (nullptr);

    if (p.display == nullptr)
        return;

    p.found = queryPointer (p.display);
    ::XGetInputFocus (p.display, &p.foundFocus, &p.foundRevert);
    XkbStateRec keyboard{};

    if (::XkbGetState (p.display, XkbUseCoreKbd, &keyboard) == Success)
        p.foundLocks = keyboard.locked_mods;

    makeTheAtomsOfADesktop (p.display);
    p.parkedX = DisplayWidth (p.display, DefaultScreen (p.display)) - 1;
    p.parkedY = DisplayHeight (p.display, DefaultScreen (p.display)) - 1;
    p.setUp();
}

SharedScreen::~SharedScreen()
{
    auto& p = *pimpl;

    if (p.display == nullptr)
        return;

    letGoOfEverything (p.display);
    ::XkbLockModifiers (p.display, XkbUseCoreKbd, 0xFF, p.foundLocks);
    ::XWarpPointer (p.display, None, DefaultRootWindow (p.display), 0, 0, 0, 0, p.found.x, p.found.y);

    {
        QuietXErrors quiet;
        ::XSetInputFocus (p.display, p.foundFocus, p.foundRevert, CurrentTime);
        ::XSync (p.display, False);
    }

    ::XCloseDisplay (p.display);
}

void SharedScreen::watchEachTest()
{
    if (pimpl->display != nullptr)
        ::testing::UnitTest::GetInstance()->listeners().Append (new Pimpl::Watch (*pimpl));
}

int SharedScreen::exitCode (int testsResult) const
{
    if (!pimpl->somethingLeft)
        return testsResult;

    std::cout << "[ LEFTOVER ] the process fails: a test left the shared screen changed (see above)" << std::endl;
    return 1;
}

//==============================================================================
struct RealPointer::Pimpl
{
    Display* display = nullptr;
    PointerState found;
    bool pressed = false;
};

RealPointer::RealPointer()
    : pimpl (std::make_unique<Pimpl>())
{
    pimpl->display = ::XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (pimpl->display != nullptr && !::XTestQueryExtension (pimpl->display, &eventBase, &errorBase, &major, &minor))
    {
        ::XCloseDisplay (pimpl->display);
        pimpl->display = nullptr;
    }

    if (pimpl->display != nullptr)
        pimpl->found = queryPointer (pimpl->display);
}

RealPointer::~RealPointer()
{
    if (pimpl->display == nullptr)
        return;

    if (pimpl->pressed)
        release();

    moveTo (pimpl->found.x, pimpl->found.y);
    ::XCloseDisplay (pimpl->display);
}

bool RealPointer::isValid() const noexcept { return pimpl->display != nullptr; }

void RealPointer::moveTo (int x, int y)
{
    if (pimpl->display == nullptr)
        return;

    ::XTestFakeMotionEvent (pimpl->display, -1, x, y, CurrentTime);
    ::XSync (pimpl->display, False);
}

void RealPointer::press() { setButton (true); }

void RealPointer::release() { setButton (false); }

void RealPointer::setButton (bool down)
{
    if (pimpl->display == nullptr)
        return;

    ::XTestFakeButtonEvent (pimpl->display, 1, down ? True : False, CurrentTime);
    ::XSync (pimpl->display, False);
    pimpl->pressed = down;
}
} // namespace qktest
