#pragma once

#include <functional>
#include <memory>

namespace qktest
{
/** Covers a window on the screen with a window of its own and uncovers it again, as another application's
    window passing over it would, and tells when the uncovered window has painted itself again.

    The cover is a plain override-redirect window of one colour that nothing else draws; the windows of a
    JUCE peer have no background of their own, so an uncovered area shows the cover's colour until its
    owner paints it. Pixels are read from the screen (the root window) through a display connection of
    the probe's own. */
class ExposeProbe
{
public:
    /** True when the X server shows the given top-level window (mapped and viewable) at the given size:
        what a probe of its area needs before it is made. */
    static bool isShownAtSize (unsigned long window, int width, int height);

    /** Probes the area of the given top-level window as it lies on the screen now. */
    explicit ExposeProbe (unsigned long window);
    ~ExposeProbe();

    /** False when there is no display or the window's area could not be found. */
    bool isValid() const noexcept;

    /** Maps the cover over the window and waits until the screen shows it; false when it does not show. */
    bool cover();

    /** Unmaps the cover: the X server sends the window its exposures now. */
    void uncover();

    /** True when none of the probed pixels (a few rows across the whole window) shows the cover. */
    bool isPainted();

    /** Uncovers and runs runLoop until the window is painted or timeoutMs pass; returns the milliseconds
        from the uncovering to the first read that saw it painted, or -1 on the timeout. */
    double uncoverAndTimeRepaint (const std::function<void()>& runLoop, double timeoutMs);

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;
};
} // namespace qktest
