/*
 * Implements ExposeProbe over Xlib. The constructor opens a display connection, reads the target
 * window's size and its position on the root, and creates an unmapped override-redirect cover of
 * the same area in coverColour. cover maps it and polls the screen until every probed pixel shows
 * it, and uncover unmaps it. isPainted and uncoverAndTimeRepaint count the cover-coloured pixels
 * on evenly spaced rows. The destructor destroys the cover and closes the connection.
 */
#include "ExposeProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

namespace qktest
{
namespace
{
    // A colour the window never shows.
    constexpr unsigned long coverColour = 0xFF00FF;
    constexpr int probedRows = 7;
} // namespace

struct ExposeProbe::Pimpl
{
    Display* display = nullptr;
    Window cover = 0;
    int x = 0, y = 0, width = 0, height = 0;

    /** Counts the probed pixels that show the cover. */
    int coveredPixels()
    {
        int count = 0;

        for (int row = 0; row < probedRows; ++row)
        {
            // Spreads the rows from the top edge to the bottom edge: with height 100, the rows
            // fall at y + 0, 16, 33, 49, 66, 82 and 99.
            const auto rowY = y + (height - 1) * row / (probedRows - 1);

            if (auto* image = XGetImage (display, DefaultRootWindow (display), x, rowY, (unsigned) width, 1, AllPlanes, ZPixmap))
            {
                // The mask drops the top byte, so only the red, green and blue bits are compared
                // with the cover colour.
                for (int i = 0; i < width; ++i)
                    if ((XGetPixel (image, i, 0) & 0xFFFFFFu) == coverColour)
                        ++count;

                XDestroyImage (image);
            }
        }

        return count;
    }
};

ExposeProbe::ExposeProbe (unsigned long window)
    : pimpl (std::make_unique<Pimpl>())
{
    auto& p = *pimpl;
    p.display = XOpenDisplay (nullptr);

    if (p.display == nullptr)
        return;

    XWindowAttributes attributes{};

    if (XGetWindowAttributes (p.display, (Window) window, &attributes) == 0)
        return;

    Window child = 0;
    // The cover is a child of the root, so it needs the window's origin in root coordinates.
    XTranslateCoordinates (p.display, (Window) window, DefaultRootWindow (p.display), 0, 0, &p.x, &p.y, &child);
    p.width = attributes.width;
    p.height = attributes.height;

    XSetWindowAttributes settings{};
    // Override-redirect keeps the window manager from moving or decorating the cover, so it lies
    // exactly over the window's area.
    settings.override_redirect = True;
    settings.background_pixel = coverColour;
    p.cover = XCreateWindow (p.display, DefaultRootWindow (p.display), p.x, p.y, (unsigned) p.width, (unsigned) p.height, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
    XSync (p.display, False);
}

bool ExposeProbe::isShownAtSize (unsigned long window, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XWindowAttributes attributes{};
    const auto shown = XGetWindowAttributes (display, (Window) window, &attributes) != 0
                       && attributes.map_state == IsViewable && attributes.width == width && attributes.height == height;
    XCloseDisplay (display);
    return shown;
}

ExposeProbe::~ExposeProbe()
{
    auto& p = *pimpl;

    if (p.display == nullptr)
        return;

    if (p.cover != 0)
        XDestroyWindow (p.display, p.cover);

    XCloseDisplay (p.display);
}

bool ExposeProbe::isValid() const noexcept
{
    return pimpl->display != nullptr && pimpl->cover != 0 && pimpl->width > 0 && pimpl->height > 1;
}

bool ExposeProbe::cover()
{
    auto& p = *pimpl;
    XMapRaised (p.display, p.cover);
    XSync (p.display, False);

    // The server fills a mapped window with its background at once; reading back waits for that.
    for (int attempt = 0; attempt < 100; ++attempt)
        if (p.coveredPixels() == probedRows * p.width)
            return true;

    return false;
}

void ExposeProbe::uncover()
{
    XUnmapWindow (pimpl->display, pimpl->cover);
    XSync (pimpl->display, False);
}

bool ExposeProbe::isPainted()
{
    return pimpl->coveredPixels() == 0;
}

double ExposeProbe::uncoverAndTimeRepaint (const std::function<void()>& runLoop, double timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    uncover();
    const auto start = Clock::now();

    for (;;)
    {
        // Elapsed is taken before the read, so a read that happens after the limit still gets one
        // last chance to see the window painted.
        const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        if (isPainted())
            return std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        if (elapsed > timeoutMs)
            return -1.0;

        // runLoop lets the window's owner handle the exposures and repaint between reads.
        runLoop();
    }
}
} // namespace qktest
