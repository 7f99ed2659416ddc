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
    qktest::pumpMessages();
    EXPECT_EQ (reported, std::vector<int>{ 7 });
    EXPECT_FALSE (grid.snapshotButtons[3].getToggleState());

    grid.snapshotButtons[7].triggerClick(); // the lit one stays lit and reports again
    qktest::pumpMessages();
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
/** The sliding container on the desktop's animator, with its open-state callbacks counted. */
struct SnapshotSlideTest : public ::testing::Test
{
    SnapshotSlideTest()
    {
        bar.setBounds (0, 0, 1332, 90);
        bar.onOpenStateChange = [this]
        { ++callbacks; };
    }

    int gridY() const { return bar.snapshots.getY(); }
    bool settled() { return !juce::Desktop::getInstance().getAnimator().isAnimating (&bar.snapshots); }

    /** Waits until the state is reached and the grid stands still; returns the milliseconds that took. */
    juce::uint32 waitFor (State state)
    {
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return bar.getState() == state && settled(); },
                                        5000));
        return juce::Time::getMillisecondCounter() - start;
    }

    juce::QkSnapshotsAnimated bar;
    int callbacks = 0;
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

    qktest::pumpMessages (100);
    EXPECT_EQ (gridY(), -90);           // still in the pause
    bar.setShouldBeOpened (true, true); // asked again during the pause: changes nothing

    const auto took = waitFor (State::open) + 100;
    EXPECT_GE (took, 500u); // 200 ms pause + 350 ms slide, loosely
    EXPECT_EQ (gridY(), 0);
    EXPECT_EQ (callbacks, 1);
}

TEST_F (SnapshotSlideTest, AClosingSlidesUpPausesThenHides)
{
    bar.setShouldBeOpened (false, true);
    EXPECT_EQ (bar.getState(), State::closing);

    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return gridY() == -90; },
                                    3000));
    EXPECT_TRUE (bar.snapshots.isVisible()); // the pause after the slide
    EXPECT_EQ (callbacks, 0);

    waitFor (State::closed);
    EXPECT_FALSE (bar.snapshots.isVisible());
    EXPECT_EQ (callbacks, 1);
}

TEST_F (SnapshotSlideTest, ACloseThenAnOpenMidSlideReversesFromWhereTheGridStands)
{
    bar.setShouldBeOpened (false, true);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return gridY() < -20; },
                                    3000));

    bar.setShouldBeOpened (true, true);
    qktest::pumpMessages (30);
    EXPECT_EQ (bar.getState(), State::opening);
    EXPECT_LT (gridY(), 0); // no jump back to the top

    waitFor (State::open);
    EXPECT_EQ (gridY(), 0);
    EXPECT_TRUE (bar.snapshots.isVisible());
    EXPECT_EQ (callbacks, 0);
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

    qktest::pumpMessages (300); // no slide starts afterwards
    EXPECT_EQ (bar.getState(), State::closed);
    EXPECT_EQ (gridY(), -90);
}
