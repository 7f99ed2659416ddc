/*
 * Builds the snapshot grid and the container that slides it in and out. Each SnapshotNumber draws
 * its number as two digits of segment outlines on a rounded body with an inset shadow; QkSnapshots
 * places its buttons in one radio group, half in each of two rows, and reports the toggled one's
 * 0-based index through onSnapshotSelected. QkSnapshotsAnimated moves the grid between y = 0 and y
 * = -height with the desktop's animator: opening pauses for pauseMs and then slides down, while
 * closing slides up and then pauses for half as long before hiding.
 */
namespace juce
{

QkSnapshots::SnapshotNumber::SnapshotNumber (int numberToShow)
    : Button ("SnapButton_" + String (numberToShow)), number (numberToShow)
{
    // With the radio group the grid sets, a click turns this button on and the previous one off.
    setClickingTogglesState (true);

    // Only an edit box ever holds the keyboard focus (see MenuBarButton).
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    using namespace QkKitArtwork;
    std::array<Path, numDigitSegments> cell;

    for (int i = 0; i < numDigitSegments; ++i)
        cell[(size_t) i] = loadPath (digitSegments[i], digitSegmentSizes[i]);

    for (auto& outline : cell)
        allSegments.addPath (outline);

    // Shifting by the cell's width puts the units digit's left edge on the tens digit's right
    // edge.
    const auto dx = allSegments.getBounds().getWidth();

    for (auto& outline : cell)
        allSegments.addPath (outline, AffineTransform::translation (dx, 0.0f));

    // Each digit's mask has bit i set for lit segment i; number 23 lights a 2 in the tens cell and
    // a 3 in the units cell.
    const auto tens = litSegmentsOfDigit ((number / 10) % 10);
    const auto units = litSegmentsOfDigit (number % 10);

    for (int i = 0; i < numDigitSegments; ++i)
        if ((tens >> i) & 1)
            litSegments.addPath (cell[(size_t) i]);

    for (int i = 0; i < numDigitSegments; ++i)
        if ((units >> i) & 1)
            litSegments.addPath (cell[(size_t) i], AffineTransform::translation (dx, 0.0f));
}

void QkSnapshots::SnapshotNumber::resized()
{
    const auto glyph = allSegments.getBounds();

    if (!(glyph.getHeight() > 0.0f))
        return;

    // The glyph is scaled to 0.76666665 of the body's height, and its centre is then moved onto
    // the body's: a 30-high area gives a glyph about 23 high.
    const auto s = 0.76666665f * area.getHeight() / glyph.getHeight();
    const auto scaled = glyph.transformedBy (AffineTransform::scale (s));
    glyphTransform = AffineTransform::scale (s).translated (area.getCentre() - scaled.getCentre());
}

void QkSnapshots::SnapshotNumber::paintButton (Graphics& g, bool, bool)
{
    // Recomputed on each paint from the current area: a 50 by 40 body gets a 2 px drop and a
    // radius of 5.
    shadow.offset = { 0, (int) ((double) area.getHeight() * 0.066666666) };
    shadow.radius = (int) (area.getWidth() / 10.0f);

    Path body;
    const auto corner = area.getWidth() / 10.0f;
    body.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, corner, true, true, true, true);

    g.setColour (offColour);
    g.fillPath (body);

    // Every segment of both digits is drawn first, faintly, as onColour taken 95% of the way to
    // offColour; the lit ones go over it.
    g.setColour (onColour.interpolatedWith (offColour, 0.95f));
    g.fillPath (allSegments, glyphTransform);

    g.setColour (getToggleState() ? onColour : onColour.withBrightness (0.4f));
    g.fillPath (litSegments, glyphTransform);

    // Painted last, so the inset shade falls over the body and the segments alike.
    shadow.drawInnerShadowForPath (g, body);
}

//==============================================================================
namespace
{
    template <size_t... index>
    std::array<QkSnapshots::SnapshotNumber, sizeof...(index)> makeSnapshotButtons (std::index_sequence<index...>)
    {
        // C++17 initialises each element straight from its prvalue, so no button is copied or
        // moved; index 0 gets number 1.
        return { QkSnapshots::SnapshotNumber ((int) index + 1)... };
    }
} // namespace

QkSnapshots::QkSnapshots()
    : snapshotButtons (makeSnapshotButtons (std::make_index_sequence<numSnapshots>()))
{
    for (int k = 0; k < numSnapshots; ++k)
    {
        auto& button = snapshotButtons[(size_t) k];
        button.setRadioGroupId (radioGroupId);
        addAndMakeVisible (button);

        button.onClick = [this, safeButton = Component::SafePointer<SnapshotNumber> (&button), k]
        {
            // Reports only while the clicked button is on; k is 0-based, so button 5 reports 4.
            if (onSnapshotSelected && safeButton != nullptr && safeButton->getToggleState())
                onSnapshotSelected (k);
        };
    }
}

void QkSnapshots::paint (Graphics& g)
{
    g.fillAll (backgroundColour);
}

void QkSnapshots::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (!(width > 0.0f))
        return;

    // The grid measures 97u by 9u, and a bar relatively taller than 9/97 is limited by its width.
    // For 970 by 60, u = 60 / 9 ≈ 6.67, giving cells of 40 by 26, x0 = 165 and y0 = 4.
    const auto u = height / width >= 0.0927835f ? width / 97.0f : height / 9.0f;
    const auto cellWidth = (int) (6.0f * u);
    const auto cellHeight = (int) (4.0f * u);
    const auto x0 = (getWidth() - 16 * cellWidth) / 2;
    const auto y0 = (getHeight() - 2 * cellHeight) / 2;

    // The bodies span 95u by 7u (columns 6u apart and 5u wide, rows 4u apart and 3u high), centred
    // in float coordinates apart from the truncated cells.
    const auto fx = (width - 95.0f * u) / 2.0f;
    const auto fy = (height - 7.0f * u) / 2.0f;

    for (int column = 0; column < numSnapshots / 2; ++column)
    {
        auto& top = snapshotButtons[(size_t) column];
        auto& bottom = snapshotButtons[(size_t) (column + numSnapshots / 2)];

        top.setBounds (x0 + column * cellWidth, y0, cellWidth, cellHeight);
        bottom.setBounds (x0 + column * cellWidth, y0 + cellHeight, cellWidth, cellHeight);

        for (int row = 0; row < 2; ++row)
        {
            auto& button = row == 0 ? top : bottom;
            const Rectangle<float> inGrid (fx + 6.0f * u * (float) column, fy + 4.0f * u * (float) row, 5.0f * u, 3.0f * u);
            // area is the 5u by 3u body in the button's own coordinates, leaving a gap of about 1u
            // between bodies.
            button.area = inGrid - button.getPosition().toFloat();
            button.resized(); // also when the size did not change: the glyph follows the area
        }
    }

    repaint();
}

//==============================================================================
QkSnapshotsAnimated::QkSnapshotsAnimated()
{
    addAndMakeVisible (snapshots);
    Desktop::getInstance().getAnimator().addChangeListener (this);
}

QkSnapshotsAnimated::~QkSnapshotsAnimated()
{
    Desktop::getInstance().getAnimator().removeChangeListener (this);
    Desktop::getInstance().getAnimator().cancelAnimation (&snapshots, false);
}

void QkSnapshotsAnimated::paint (Graphics& g)
{
    g.fillAll (snapshots.backgroundColour);
}

void QkSnapshotsAnimated::resized()
{
    // While opening or closing, the animator owns the grid's position, so resizing leaves it
    // alone.
    if (state == State::open)
        snapshots.setBounds (0, 0, getWidth(), getHeight());
    else if (state == State::closed)
        snapshots.setBounds (0, -getHeight(), getWidth(), getHeight());
}

void QkSnapshotsAnimated::notifyOpenStateChange()
{
    if (onOpenStateChange)
        onOpenStateChange();
}

void QkSnapshotsAnimated::startSlide (bool open, int milliseconds, double startSpeed, double endSpeed)
{
    // The target keeps the grid's size and only changes y: 0 when open, minus the grid's height
    // when closed.
    const auto target = snapshots.getLocalBounds().withPosition (0, open ? 0 : -snapshots.getHeight());
    Desktop::getInstance().getAnimator().animateComponent (&snapshots, target, 1.0f, milliseconds, false, startSpeed, endSpeed);
}

void QkSnapshotsAnimated::finishClosing()
{
    // Hidden first, then parked above the top edge at the container's current size, ready for the
    // next opening slide.
    snapshots.setVisible (false);
    state = State::closed;
    notifyOpenStateChange();
    snapshots.setBounds (0, -getHeight(), getWidth(), getHeight());
}

void QkSnapshotsAnimated::startPause (int milliseconds)
{
    pauseStart = now();
    pauseLength = milliseconds;
    startTimer (jmax (1, milliseconds));
}

void QkSnapshotsAnimated::setShouldBeOpened (bool open, bool animate)
{
    if (!animate)
    {
        // A pause or a slide left running would end later in whichever state it was heading for.
        stopTimer();
        reversePending = false;
        Desktop::getInstance().getAnimator().cancelAnimation (&snapshots, false);

        snapshots.setBounds (snapshots.getLocalBounds().withPosition (0, open ? 0 : -snapshots.getHeight()));
        snapshots.setVisible (open);
        state = open ? State::open : State::closed;
        notifyOpenStateChange();
        return;
    }

    auto& animator = Desktop::getInstance().getAnimator();

    if (isTimerRunning())
    {
        // A running timer means a pause, either after the upward slide while closing or before the
        // downward slide while opening. An open request during the closing pause restarts the full
        // opening pause; a close request hides at once.
        if (state == State::closing)
        {
            stopTimer();

            if (open)
            {
                state = State::opening;
                snapshots.setVisible (true);
                startPause (pauseMs);
            }
            else
            {
                finishClosing();
            }
        }
        else if (state == State::opening)
        {
            // Opening again during the pause before the opening slide changes nothing: stopping the pause
            // would leave the grid waiting above the top edge for a slide that never starts.
            if (!open)
            {
                stopTimer();
                finishClosing();
            }
        }
        else
        {
            stopTimer();
        }

        return;
    }

    if (animator.isAnimating (&snapshots))
    {
        // A request in the slide's own direction is ignored; an opposite one stops the slide where
        // it is and leaves the restart to changeListenerCallback.
        const auto against = (open && state == State::closing) || (!open && state == State::opening);

        if (against)
        {
            reversePending = true;
            animator.cancelAnimation (&snapshots, false);
        }

        return;
    }

    if (open)
    {
        state = State::opening;
        snapshots.setVisible (true);
        // Listeners hear of an opening when it starts, but of a closing only when finishClosing
        // hides the grid.
        notifyOpenStateChange();
        startPause (pauseMs);
    }
    else
    {
        state = State::closing;
        startSlide (false, slideDurationMs, 2.0, 1.0);
    }
}

void QkSnapshotsAnimated::timerCallback()
{
    // JUCE's timer thread counts the time it had already waited before a timer started against that
    // timer's first interval, so the first callback can come early: the pause is measured here.
    const auto waited = (int) (now() - pauseStart);

    // An early callback waits out the rest: 300 ms asked and 280 ms gone restarts the timer for 20
    // ms.
    if (waited < pauseLength)
    {
        startTimer (pauseLength - waited);
        return;
    }

    stopTimer();

    if (state == State::opening)
        startSlide (true, slideDurationMs, 10.0, 0.0);
    else if (state == State::closing)
        finishClosing();
}

void QkSnapshotsAnimated::changeListenerCallback (ChangeBroadcaster* source)
{
    auto& animator = Desktop::getInstance().getAnimator();

    // Handled before the source check, because the cancel has already ended the slide and the grid
    // sits where it stopped.
    if (reversePending)
    {
        reversePending = false;
        const auto height = (double) getHeight();
        // How far up the grid sits, as a fraction of the height: 0 at y = 0 and 1 at y = -height,
        // so y = -15 in a 60-high container gives 0.25.
        const auto travelled = height > 0.0 ? -(double) snapshots.getY() / height : 0.0;

        if (state == State::closing)
        {
            state = State::opening;
            startSlide (true, roundToInt (slideDurationMs * (1.0 - travelled)), 2.0, 0.0);
        }
        else if (state == State::opening)
        {
            state = State::closing;
            startSlide (false, roundToInt (slideDurationMs * travelled), 2.0, 0.0);
        }

        return;
    }

    // The desktop's animator is shared: a broadcast about someone else's animation during a pause is not
    // the end of a slide of ours.
    if (source != &animator || animator.isAnimating (&snapshots) || isTimerRunning())
        return;

    if (state == State::opening)
    {
        // Snapped to the container's current bounds, in case it was resized during the slide.
        snapshots.setBounds (0, 0, getWidth(), getHeight());
        state = State::open;
    }
    else if (state == State::closing)
    {
        // The closing slide has ended; after half the usual pause, timerCallback hides the grid.
        startPause (pauseMs / 2);
    }
}

} // namespace juce
