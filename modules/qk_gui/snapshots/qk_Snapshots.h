#pragma once

namespace juce
{

/** The grid of the 32 snapshot buttons, 16 columns by 2 rows, of which one is lit: the current snapshot.
    A click on a button that is then on reports its index to the owner. Message thread only. */
class QkSnapshots : public Component
{
public:
    /** One snapshot button: its number in two slanted sixteen-segment digit cells on a dark rounded
        rectangle with an inner shadow. */
    class SnapshotNumber : public Button
    {
    public:
        explicit SnapshotNumber (int numberToShow);

        void resized() override;
        void paintButton (Graphics& g, bool isHighlighted, bool isDown) override;

        int number;
        Path allSegments;
        Path litSegments;
        AffineTransform glyphTransform;
        /** The drawn rectangle in button coordinates; set by the grid's layout. */
        Rectangle<float> area;
        FigmaShadow shadow{ Colours::black, { 0, 2 }, 5, 0 };
        Colour offColour{ 0xFF111111 };
        Colour onColour{ 0xFFF32426 };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotNumber)
    };

    static constexpr int numSnapshots = 32;
    static constexpr int radioGroupId = 897132;

    QkSnapshots();

    void paint (Graphics& g) override;
    void resized() override;

    /** Called with the index (0 to 31) of a clicked button that is then on. */
    std::function<void (int)> onSnapshotSelected;

    std::array<SnapshotNumber, numSnapshots> snapshotButtons;
    Colour backgroundColour{ 0xFF1D1C1C };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkSnapshots)
};

/** Holds the grid and slides it down from the top edge to show it and up again to hide it, on the
    desktop's component animator, with a pause before an opening slide and after a closing one.
    Message thread only. */
class QkSnapshotsAnimated : public Component,
                            public ChangeListener,
                            public Timer
{
public:
    enum class State
    {
        open = 0,
        closed = 1,
        opening = 2,
        closing = 3
    };

    QkSnapshotsAnimated();
    ~QkSnapshotsAnimated() override;

    void paint (Graphics& g) override;
    void resized() override;
    void changeListenerCallback (ChangeBroadcaster* source) override;

    /** Shows or hides the grid, sliding it when animate is set. Without animate the grid jumps, and a
        pause or a slide under way is dropped, so that nothing started earlier moves it afterwards. */
    void setShouldBeOpened (bool open, bool animate);

    State getState() const noexcept { return state; }

    /** Called after every unanimated change, when an animated opening has made the grid visible and when an
        animated closing has hidden it. */
    std::function<void()> onOpenStateChange;

    QkSnapshots snapshots;
    int slideDurationMs = 350;
    int pauseMs = 200;

    /** Tests only: the millisecond clock that the pauses are measured on (Time::getMillisecondCounter
        when empty). */
    void setClockForTesting (std::function<uint32()> newClock) { clock = std::move (newClock); }

private:
    void timerCallback() override;
    void startPause (int milliseconds);
    uint32 now() const { return clock ? clock() : Time::getMillisecondCounter(); }
    void startSlide (bool open, int milliseconds, double startSpeed, double endSpeed);
    void finishClosing();
    void notifyOpenStateChange();

    State state = State::open;
    bool reversePending = false;
    uint32 pauseStart = 0;
    int pauseLength = 0;
    std::function<uint32()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkSnapshotsAnimated)
};

} // namespace juce
