/*
 * Delays a callback by delayMs of clock time from start. It checks the clock on each timer tick
 * and re-arms for whatever remains, so an early tick never fires it; stop or destruction cancels
 * it.
 */
#include "AuditionDelay.h"

#include <cmath>

AuditionDelay::AuditionDelay (std::function<void()> elapsed)
    : onElapsed (std::move (elapsed))
{
}

AuditionDelay::~AuditionDelay()
{
    stopTimer();
}

void AuditionDelay::start()
{
    if (isTimerRunning())
        return;

    startTime = clock();
    startTimer (delayMs);
}

void AuditionDelay::stop()
{
    stopTimer();
}

void AuditionDelay::timerCallback()
{
    const auto waited = clock() - startTime;

    if (waited < (double) delayMs)
    {
        // Example: a tick after 120 ms re-arms the timer for 80 ms.
        startTimer (juce::jmax (1, (int) std::ceil ((double) delayMs - waited)));
        return;
    }

    stopTimer();

    if (onElapsed != nullptr)
        onElapsed();
}
