#pragma once

#include "ScreenGrab.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qktest
{
/** Puts a component in a window of its own (under Xvfb) and drives JUCE's main mouse through the window's
    peer, the way the platform layer does: JUCE then finds the component under the pointer, honours hitTest
    and setInterceptsMouseClicks, and tells mouse listeners, exactly as for a user's mouse. A press also does
    what the platform layer does for a real one: it records the button as held, so the X server's crossing
    events (a window opening or closing under the real pointer) cannot end it, and it brings the window to the
    front with the keyboard focus, so the process is the active one (a popup menu it opens stays open, as it
    does for a user). The server itself knows of no press: whatever asks it for the buttons reads none held,
    and once something has asked (a popup menu does), the framework takes the server's word at the next real
    motion of the pointer, which would end a press held then. The tests leave the real pointer parked, so only
    a test that moves it meets that. Positions are in the component's own coordinates. Message thread. */
class PeerMouse
{
public:
    /** A component already on the desktop (a window of its own) keeps its window; any other is put in one. */
    explicit PeerMouse (juce::Component& c)
        : component (c), ownsWindow (!c.isOnDesktop())
    {
        ignoreXErrors();
        component.setVisible (true);

        if (ownsWindow)
            component.addToDesktop (0);

        peer = component.getPeer();
    }

    ~PeerMouse()
    {
        // A press still held lets go, so the framework's button state is as this found it and the next test
        // of the process finds no drag under way.
        if (buttonDown)
            release ({ -1000.0f, -1000.0f });
        else
            moveTo ({ -1000.0f, -1000.0f });

        if (ownsWindow)
            component.removeFromDesktop();
    }

    void moveTo (juce::Point<float> p) { send (p, buttonDown ? juce::ModifierKeys::leftButtonModifier : 0); }

    void press (juce::Point<float> p)
    {
        moveTo (p);
        buttonDown = true;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);

        if (peer != nullptr)
            peer->toFront (true);

        send (p, juce::ModifierKeys::leftButtonModifier);
    }

    void release (juce::Point<float> p)
    {
        moveTo (p);
        buttonDown = false;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutFlags (juce::ModifierKeys::leftButtonModifier);
        send (p, 0);
    }

    void click (juce::Point<float> p)
    {
        press (p);
        release (p);
    }

    /** Two clicks close enough together to make a double-click, however slowly the machine delivers them. */
    void doubleClick (juce::Point<float> p)
    {
        moveTo (p);
        doubleClicking = true;
        click (p);
        click (p);
        doubleClicking = false;
    }

    /** Moves far away, so the next move enters afresh. */
    void leave() { moveTo ({ -1000.0f, -1000.0f }); }

private:
    void send (juce::Point<float> p, int mods)
    {
        if (peer == nullptr)
            return;

        // Each event a little later than the last, never two at the same time (that reads as a double-click);
        // the events of a double-click 50 ms apart in event time, well inside the framework's 400 ms.
        time = doubleClicking ? time + 50 : juce::jmax (time + 500, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys (mods), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& component;
    const bool ownsWindow;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 0;
    bool doubleClicking = false;
    bool buttonDown = false;
};

/** Types as the keyboard does, through a window's peer: each key goes to whatever the framework holds
    focused. */
inline void type (juce::ComponentPeer& peer, const juce::String& text)
{
    for (auto character : text)
        peer.handleKeyPress (juce::KeyPress ((int) character, {}, character));
}

/** Types, then presses Return. */
inline void typeAndReturn (juce::ComponentPeer& peer, const juce::String& text)
{
    type (peer, text);
    peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace qktest
