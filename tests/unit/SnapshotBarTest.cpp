#include <gtest/gtest.h>

#include <qk_gui/qk_gui.h>

#include "support/GoldenImage.h"
#include "support/MessagePump.h"

namespace
{
using Snapshots = juce::QkSnapshots;
using State = juce::QkSnapshotsAnimated::State;

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
}

juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** The lit outlines of a two-digit number, built independently from the segment table. */
juce::Path expectedLitSegments (int number)
{
    // Per digit, the lit outlines by index (segment order of the artwork).
    static const std::vector<int> lit[10] = {
        { 0, 1, 2, 3, 4, 5, 6, 7 },
        { 0, 4, 5, 10, 11 },
        { 0, 1, 2, 4, 5, 6, 8, 9 },
        { 0, 1, 2, 3, 4, 5, 9 },
        { 2, 3, 7, 8, 9 },
        { 0, 1, 3, 4, 5, 7, 8, 9 },
        { 0, 1, 3, 4, 5, 6, 7, 8, 9 },
        { 0, 1, 2, 3 },
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
        { 0, 1, 2, 3, 4, 5, 7, 8, 9 },
    };

    using namespace juce::QkKitArtwork;
    juce::Path cell;

    for (int i = 0; i < numDigitSegments; ++i)
        cell.addPath (loadPath (digitSegments[i], digitSegmentSizes[i]));

    const auto dx = cell.getBounds().getWidth();
    juce::Path result;

    for (auto i : lit[number / 10])
        result.addPath (loadPath (digitSegments[i], digitSegmentSizes[i]));

    for (auto i : lit[number % 10])
        result.addPath (loadPath (digitSegments[i], digitSegmentSizes[i]), juce::AffineTransform::translation (dx, 0.0f));

    return result;
}

bool samePath (const juce::Path& a, const juce::Path& b)
{
    juce::MemoryOutputStream da, db;
    a.writePathToStream (da);
    b.writePathToStream (db);
    return da.getMemoryBlock() == db.getMemoryBlock();
}
} // namespace

TEST (SnapshotGrid, HeightBoundLayout)
{
    Snapshots grid;
    grid.setBounds (0, 0, 2664, 180);

    for (int k = 0; k < Snapshots::numSnapshots; ++k)
    {
        const auto& button = grid.snapshotButtons[(size_t) k];
        const int column = k % 16, row = k / 16;
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (372 + 120 * column, 10 + 80 * row, 120, 80)) << k;
        expectNear (button.area, { 10.0f, 10.0f, 100.0f, 60.0f });
        EXPECT_EQ (button.getName(), "SnapButton_" + juce::String (k + 1));
    }

    auto& first = grid.snapshotButtons[0];
    juce::Image image (juce::Image::ARGB, 120, 80, true);
    juce::Graphics g (image);
    first.paintEntireComponent (g, false);
    EXPECT_EQ (first.shadow.radius, 10);
    EXPECT_EQ (first.shadow.offset, juce::Point<int> (0, 3)); // 60 x 0.066666666 truncates to 3
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);      // the corner of size 10 is rounded off
    EXPECT_EQ (image.getPixelAt (5, 40).getAlpha(), 0);

    // The glyph is 23/30 of the rectangle high, centred in it.
    const auto glyph = first.allSegments.getBounds().transformedBy (first.glyphTransform);
    EXPECT_NEAR (glyph.getHeight(), 46.0f, 1.0e-3f);
    EXPECT_NEAR (glyph.getCentreX(), 60.0f, 1.0e-3f);
    EXPECT_NEAR (glyph.getCentreY(), 40.0f, 1.0e-3f);
}

TEST (SnapshotGrid, WidthBoundLayoutKeepsTheExactGridWhileCellsRoundDown)
{
    Snapshots grid;
    grid.setBounds (0, 0, 1000, 200);

    const auto u = 1000.0f / 97.0f;
    const auto fx = (1000.0f - 95.0f * u) / 2.0f, fy = (200.0f - 7.0f * u) / 2.0f;

    for (int column : { 0, 1, 15 })
    {
        const auto& top = grid.snapshotButtons[(size_t) column];
        EXPECT_EQ (top.getBounds(), juce::Rectangle<int> (12 + 61 * column, (200 - 82) / 2, 61, 41));
        expectNear (top.area + top.getPosition().toFloat(), { fx + 6.0f * u * (float) column, fy, 5.0f * u, 3.0f * u });
    }

    EXPECT_GT (grid.snapshotButtons[15].area.getX(), grid.snapshotButtons[0].area.getX()); // drifts right
}

TEST (SnapshotGrid, NumbersLightTheirSegmentsPerTheTable)
{
    Snapshots grid;

    for (int number : { 5, 10, 32, 1, 18, 29 })
    {
        const auto& button = grid.snapshotButtons[(size_t) number - 1];
        EXPECT_TRUE (samePath (button.litSegments, expectedLitSegments (number))) << number;
    }
}

TEST (SnapshotGrid, ClicksReportTheIndexOfTheButtonThatIsThenOn)
{
    Snapshots grid;
    std::vector<int> reported;
    grid.onSnapshotSelected = [&] (int index)
    { reported.push_back (index); };

    grid.snapshotButtons[3].setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (reported.empty());

    grid.snapshotButtons[7].triggerClick(); // unlit: lights, turns 3 off, reports 7 once
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (reported, std::vector<int>{ 7 });
    EXPECT_FALSE (grid.snapshotButtons[3].getToggleState());

    grid.snapshotButtons[7].triggerClick(); // the lit one stays lit and reports again
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (reported, (std::vector<int>{ 7, 7 }));
    EXPECT_TRUE (grid.snapshotButtons[7].getToggleState());

    grid.snapshotButtons[20].setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (reported.size(), 2u);
    EXPECT_FALSE (grid.snapshotButtons[7].getToggleState());
}

TEST (SnapshotGrid, LooksAsDrawn)
{
    Snapshots grid;
    grid.setBounds (0, 0, 1332, 90);
    grid.snapshotButtons[4].setToggleState (true, juce::dontSendNotification);

    qktest::expectMatchesGolden (render (grid), "snapshot-grid");
}

//==============================================================================
/** The sliding container on the desktop's animator, with its open-state callbacks and the grid's moves
    recorded. The pauses run on a clock of the test's own, which moves only when the test moves it; the
    slides run on the desktop's animator in real time and are waited for. */
struct SlidingBar : private juce::ComponentListener
{
    SlidingBar()
    {
        bar.setBounds (0, 0, 1332, 90);
        bar.onOpenStateChange = [this]
        { ++callbacks; };
        bar.setClockForTesting ([this]
                                { return clock; });
        bar.snapshots.addComponentListener (this);
    }

    ~SlidingBar() override { bar.snapshots.removeComponentListener (this); }

    int gridY() const { return bar.snapshots.getY(); }
    bool settled() { return !juce::Desktop::getInstance().getAnimator().isAnimating (&bar.snapshots); }

    /** Waits until the state is reached and the grid stands still. */
    ::testing::AssertionResult waitFor (State state)
    {
        return qktest::pumpUntil ([&]
                                  { return bar.getState() == state && settled(); },
                                  state == State::open ? "the bar open and standing still" : "the bar in the state asked for and standing still");
    }

    /** Lets the message loop run for longer than a pause and a slide take: whatever is due by then has had
        its chance to start. */
    void runPastAPause() { qktest::pumpMessages (bar.pauseMs + bar.slideDurationMs); }

    juce::QkSnapshotsAnimated bar;
    juce::uint32 clock = 1000;
    int callbacks = 0;
    std::vector<int> moves; // the grid's y at every move

private:
    void componentMovedOrResized (juce::Component& c, bool, bool) override { moves.push_back (c.getY()); }
};

struct SnapshotSlideTest : public ::testing::Test,
                           public SlidingBar
{
    static bool isNonDecreasing (const std::vector<int>& ys) { return std::is_sorted (ys.begin(), ys.end()); }
};

TEST_F (SnapshotSlideTest, AnUnanimatedChangeJumpsAndCallsBackOnce)
{
    bar.setShouldBeOpened (false, false);
    EXPECT_EQ (bar.getState(), State::closed);
    EXPECT_FALSE (bar.snapshots.isVisible());
    EXPECT_EQ (bar.snapshots.getBounds(), juce::Rectangle<int> (0, -90, 1332, 90));
    EXPECT_EQ (callbacks, 1);

    bar.setShouldBeOpened (true, false);
    EXPECT_EQ (bar.getState(), State::open);
    EXPECT_TRUE (bar.snapshots.isVisible());
    EXPECT_EQ (gridY(), 0);
    EXPECT_EQ (callbacks, 2);
}

TEST_F (SnapshotSlideTest, AnOpeningShowsAtOncePausesThenSlidesDown)
{
    bar.setShouldBeOpened (false, false);
    callbacks = 0;

    bar.setShouldBeOpened (true, true);
    EXPECT_EQ (bar.getState(), State::opening);
    EXPECT_TRUE (bar.snapshots.isVisible());
    EXPECT_EQ (callbacks, 1);

    // However long the machine takes, the pause lasts until its clock has moved on by the pause.
    runPastAPause();
    EXPECT_EQ (gridY(), -90);
    EXPECT_TRUE (settled());
    bar.setShouldBeOpened (true, true); // asked again during the pause: changes nothing
    clock += (juce::uint32) bar.pauseMs - 1;
    runPastAPause();
    EXPECT_EQ (gridY(), -90);
    EXPECT_EQ (bar.getState(), State::opening);

    moves.clear();
    clock += 1;
    ASSERT_TRUE (waitFor (State::open));
    EXPECT_EQ (gridY(), 0);
    EXPECT_EQ (callbacks, 1);
    ASSERT_FALSE (moves.empty());
    EXPECT_TRUE (isNonDecreasing (moves)) << "slides down without a jump";
    EXPECT_GT (moves.front(), -90);
}

TEST_F (SnapshotSlideTest, AClosingSlidesUpPausesThenHides)
{
    moves.clear();
    bar.setShouldBeOpened (false, true);
    EXPECT_EQ (bar.getState(), State::closing);

    // The slide ends; then the pause after it starts.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return gridY() == -90 && settled() && bar.isTimerRunning(); },
                                    "the slide up to end and the pause after it to start"));
    EXPECT_TRUE (std::is_sorted (moves.rbegin(), moves.rend())) << "slides up without a jump";

    runPastAPause();
    EXPECT_TRUE (bar.snapshots.isVisible()); // the clock of the pause has not moved
    EXPECT_EQ (bar.getState(), State::closing);
    EXPECT_EQ (callbacks, 0);

    clock += (juce::uint32) bar.pauseMs / 2;
    ASSERT_TRUE (waitFor (State::closed));
    EXPECT_FALSE (bar.snapshots.isVisible());
    EXPECT_EQ (callbacks, 1);
}

TEST_F (SnapshotSlideTest, ACloseThenAnOpenMidSlideReversesFromWhereTheGridStands)
{
    bar.setShouldBeOpened (false, true);
    ASSERT_FALSE (settled());

    // Two thirds of the way up when the open comes (set here, so that no frame of the slide decides it).
    bar.snapshots.setTopLeftPosition (0, -60);
    moves.clear();
    bar.setShouldBeOpened (true, true);

    ASSERT_TRUE (waitFor (State::open));
    EXPECT_EQ (gridY(), 0);
    EXPECT_TRUE (bar.snapshots.isVisible());
    EXPECT_EQ (callbacks, 0);
    ASSERT_FALSE (moves.empty());
    EXPECT_TRUE (isNonDecreasing (moves)) << "back down from where it stood, without a jump";
    EXPECT_GE (moves.front(), -60);
}

TEST_F (SnapshotSlideTest, AnOpenThenACloseInThePauseHidesAtOnce)
{
    bar.setShouldBeOpened (false, false);
    callbacks = 0;

    bar.setShouldBeOpened (true, true);
    bar.setShouldBeOpened (false, true);
    EXPECT_EQ (bar.getState(), State::closed);
    EXPECT_FALSE (bar.snapshots.isVisible());
    EXPECT_EQ (gridY(), -90);
    EXPECT_EQ (callbacks, 2);

    clock += (juce::uint32) bar.pauseMs;
    runPastAPause(); // no slide starts afterwards
    EXPECT_EQ (bar.getState(), State::closed);
    EXPECT_EQ (gridY(), -90);
}

// Whatever an unanimated change interrupts (a slide, a pause, a reversal about to start), the bar ends in
// the state it was set to and stays there, also once the interrupted step would have run.
TEST_F (SnapshotSlideTest, AnUnanimatedChangeDropsWhatWasUnderWay)
{
    struct Case
    {
        const char* name;
        std::function<void (SlidingBar&)> setUp;
        bool open;
        std::function<void (SlidingBar&)> then;
    };

    const auto closeSliding = [] (SlidingBar& t)
    { t.bar.setShouldBeOpened (false, true); };
    const auto openPausing = [] (SlidingBar& t)
    {
        t.bar.setShouldBeOpened (false, false);
        t.bar.setShouldBeOpened (true, true);
    };
    const auto closedAndPausing = [] (SlidingBar& t)
    {
        t.bar.setShouldBeOpened (false, true);
        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return t.settled() && t.bar.isTimerRunning(); },
                                        "the slide up to end and the pause after it to start"));
    };
    const auto reversing = [] (SlidingBar& t)
    {
        t.bar.setShouldBeOpened (false, true);
        t.bar.setShouldBeOpened (true, true); // the reversal starts with the animator's next broadcast
    };
    const auto openAnimated = [] (SlidingBar& t)
    { t.bar.setShouldBeOpened (true, true); };

    const Case cases[] = {
        { "open during the closing slide", closeSliding, true, nullptr },
        { "close during the pause before an opening slide", openPausing, false, nullptr },
        { "open during the pause after a closing slide", closedAndPausing, true, nullptr },
        { "close while a reversal is pending", reversing, false, nullptr },
        { "close while a reversal is pending, then an animated open", reversing, false, openAnimated },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlidingBar t;
        c.setUp (t);
        t.callbacks = 0;

        t.bar.setShouldBeOpened (c.open, false);
        EXPECT_EQ (t.bar.getState(), c.open ? State::open : State::closed);
        EXPECT_TRUE (t.settled());
        EXPECT_FALSE (t.bar.isTimerRunning());
        EXPECT_EQ (t.callbacks, 1);

        auto expected = c.open ? State::open : State::closed;

        if (c.then)
        {
            c.then (t);
            expected = State::open;
            t.clock += (juce::uint32) t.bar.pauseMs;
            ASSERT_TRUE (t.waitFor (State::open));
        }
        else
        {
            t.clock += (juce::uint32) t.bar.pauseMs;
            t.runPastAPause();
        }

        EXPECT_EQ (t.bar.getState(), expected);
        EXPECT_TRUE (t.settled());
        EXPECT_EQ (t.gridY(), expected == State::open ? 0 : -90);
        EXPECT_EQ (t.bar.snapshots.isVisible(), expected == State::open);
    }
}
