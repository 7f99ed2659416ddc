#pragma once

#include <memory>
#include <string>

struct _XDisplay;

namespace qktest
{
/** Makes the atoms a desktop's window manager and toolkit make, on the connection's server. The framework
    behaves as on a desktop where they exist and otherwise as with no window manager, and an atom lives as long
    as the server, not as the client that made it: so every test process makes them before its first window,
    and a test sees the same screen whether or not an earlier one made them. */
void makeTheAtomsOfADesktop (_XDisplay* display);

/** What a test process finds on its X screen and leaves there. The screens are shared: one Xvfb serves test
    after test (scripts/ctest-on-screens), and the server keeps its own state across its clients. Where the
    real pointer rests, which window has the keyboard focus and which buttons and keys are held outlive the
    process that changed them, as do the atoms any client made; so, in a window that opens under the pointer,
    would the crossing events a later test's window gets, which the framework takes as the user's.

    Made in a test main before the first window opens: notes that state, makes the atoms of a desktop (see
    makeTheAtomsOfADesktop), then parks the pointer in the screen's far corner (off every window a test
    opens, which open from the top left), lets go of anything held (a test that ended between its press and
    release) and gives the keyboard focus back to the pointer, as the server starts. After each test the
    focus goes back to the pointer (the product's windows take it as a user's click gives it them). Goes
    after the framework has closed its windows: puts the pointer, the focus and the locked modifiers back as
    found; the atoms stay, as they would have with any client. Without an X screen, or when the process only
    lists its tests, it does nothing. */
class SharedScreen
{
public:
    SharedScreen();
    ~SharedScreen();

    /** After every test from now on, notes what the test left on the screen (the real pointer moved and not
        put back, a button or key held), reports it with the test's name and sets the screen up again for the
        next test of the same process. */
    void watchEachTest();

    /** The process's exit code: the tests' own, or a failure, said so, once a test has left something. */
    int exitCode (int testsResult) const;

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;
};

/** The real pointer, moved and clicked through the X server (XTest) as a user's hand does: the server sends
    the windows under it their crossing, motion and button events. Put back where it was found, with its
    button up, when this goes, whatever the test did in between. Positions are the screen's. */
class RealPointer
{
public:
    RealPointer();
    ~RealPointer();

    bool isValid() const noexcept;

    void moveTo (int x, int y);
    void press();
    void release();

private:
    void setButton (bool down);

    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;
};
} // namespace qktest
