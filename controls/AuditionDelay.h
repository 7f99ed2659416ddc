#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** The wait between a press and the audition of a band, shared by the knobs and the chart handles: a
    one-shot delay that calls onElapsed once the press has been held for delayMs.

    JUCE's timer thread counts the time it had already slept against a timer that starts, so a 200 ms timer
    can fire after 100 ms or less. The delay therefore reads its clock when the timer fires and waits on for
    whatever is left, so a short click never auditions. Message thread only. */
class AuditionDelay : private juce::Timer
{
public:
    explicit AuditionDelay (std::function<void()> elapsed);
    ~AuditionDelay() override;

    /** Starts the wait; does nothing while one is running. */
    void start();

    /** Ends the wait without calling onElapsed. */
    void stop();

    bool isRunning() const noexcept { return isTimerRunning(); }

    /** Milliseconds on a steady clock; a test can put a clock of its own here. */
    std::function<double()> clock = []
    { return juce::Time::getMillisecondCounterHiRes(); };

    static constexpr int delayMs = 200;

private:
    void timerCallback() override;

    std::function<void()> onElapsed;
    double startTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuditionDelay)
};
