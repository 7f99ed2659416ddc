/*
 * X11 helpers for the tests: one swallows every X error for the whole process, one copies a
 * window's pixels and one empties a window's input shape. The two window helpers each open and
 * close a display connection of their own, and return empty or false when no display can be
 * opened.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace qktest
{
void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });
}

std::vector<std::uint32_t> grabWindowPixels (unsigned long window, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return pixels;

    XSync (display, False);

    if (auto* image = XGetImage (display, (Window) window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) (width * height));

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0xFFFFFFu);

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}

bool letPointerPassThrough (unsigned long window)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0;
    const auto hasShape = XShapeQueryExtension (display, &eventBase, &errorBase) != False;

    if (hasShape)
    {
        // Setting the input shape to zero rectangles leaves it empty, so no point of the window
        // takes pointer input.
        XShapeCombineRectangles (display, (Window) window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        XSync (display, False);
    }

    XCloseDisplay (display);
    return hasShape;
}
} // namespace qktest
