#pragma once

#include <cstdint>
#include <vector>

namespace qktest
{
/** JUCE leaves X error handling to the host when it is not a standalone application, and Xlib's default
    handler ends the process on the first error (a peer's query of a window already gone, say). Hosts install
    their own handler; tests that open windows call this first. */
void ignoreXErrors();

/** Reads what the X server shows of a window (0xRRGGBB per pixel, row by row); empty when it cannot.
    Opens its own display connection, so it sees exactly what another client would see on screen. */
std::vector<std::uint32_t> grabWindowPixels (unsigned long window, int width, int height);

/** Gives the window an empty input shape: the pointer passes through it, so wherever the pointer rests the
    window gets no enter, leave or motion event from it. Call before the window is mapped. False when the
    X server has no SHAPE extension. */
bool letPointerPassThrough (unsigned long window);
} // namespace qktest
