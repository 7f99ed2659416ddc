/*
 * Tests the vblank component animator on a clock the test sets by hand. A frame runs only when a
 * test steps it with frameAt, so positions can be checked at exact times. The tests cover easing,
 * fades, change messages, restarts, several tasks sharing one frame clock, and proxies that stand
 * in for a hidden component during a move. ChangeCounter counts the animator's change messages as
 * the loop delivers them. The QkProxyComponent tests check stacking and visibility on their own,
 * and a final fixture runs a real window where display refreshes drive the frames.
 */
#include <gtest/gtest.h>

#include <qk_gui/qk_gui.h>

#include "support/MessagePump.h"
#include "support/ScreenGrab.h"

namespace
{
/** Counts the animator's change messages as the message loop delivers them. */
struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b)
        : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers what is pending and returns how many arrived since the last call. */
    int take()
    {
        EXPECT_TRUE (qktest::deliverPostedMessages());
        // Resets the count while returning it, so each call reports only the messages since the
        // previous call.
        return std::exchange (count, 0);
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** An animator on a hand-driven clock: frames run only when a test steps them. */
struct AnimatorTest : public ::testing::Test
{
    AnimatorTest()
    {
        // The animator reads its time from clockMs, which frameAt sets just before stepping a
        // frame.
        animator.setClockForTesting ([this]
                                     { return clockMs; });
        // The parent is 2000 px wide, so a move to x 1000 stays inside it.
        parent.setBounds (0, 0, 2000, 500);
        parent.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 100, 50);
    }

    void frameAt (juce::uint32 ms)
    {
        clockMs = ms;
        animator.stepFrameForTesting();
    }

    // Every test starts its first animation at 1000 ms.
    juce::uint32 clockMs = 1000;
    juce::QkVBlankComponentAnimator animator;
    juce::Component parent, panel;
};
} // namespace

TEST_F (AnimatorTest, EasesAlongTheCurveOfItsSpeeds)
{
    const struct
    {
        double startSpeed, endSpeed;
        int xAtQuarter, xAtThreeQuarters;
    } cases[] = {
        { 0.0, 0.0, 125, 875 }, // 2t² then 1 - 2(1 - t)²
        { 1.0, 1.0, 250, 750 }, // a straight line
    };

    for (const auto& c : cases)
    {
        panel.setBounds (0, 0, 100, 50);
        // Advancing 1000 ms per case keeps the two cases' times apart: the first starts at 2000,
        // the second at 3000.
        const auto start = clockMs += 1000;
        animator.animateComponent (&panel, { 1000, 0, 100, 50 }, 1.0f, 400, false, c.startSpeed, c.endSpeed);

        frameAt (start); // the first frame sees no time passed, so nothing is skipped
        EXPECT_EQ (panel.getX(), 0);
        // At 100 of 400 ms, t is 0.25. Zero speeds give 2·0.25² = 0.125 of the 1000 px, so x is
        // 125. Speeds of 1 give 250.
        frameAt (start + 100);
        EXPECT_EQ (panel.getX(), c.xAtQuarter) << "speeds " << c.startSpeed;
        // At t = 0.75, zero speeds give 1 − 2·0.25² = 0.875, so x is 875, and speeds of 1 give
        // 750.
        frameAt (start + 300);
        EXPECT_EQ (panel.getX(), c.xAtThreeQuarters) << "speeds " << c.startSpeed;
        EXPECT_EQ (panel.getWidth(), 100);
        frameAt (start + 400);
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (1000, 0, 100, 50));
        EXPECT_FALSE (animator.isAnimating (&panel));
    }
}

TEST_F (AnimatorTest, FadesTheOpacityAlongWithTheBounds)
{
    // Linear over 100 ms, moving down 100 px while fading to 0.
    animator.animateComponent (&panel, { 0, 100, 100, 50 }, 0.0f, 100, false, 1.0, 1.0);
    // Halfway: alpha 0.5 and y 50.
    frameAt (1050);
    EXPECT_NEAR (panel.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (panel.getY(), 50);
    frameAt (1100);
    EXPECT_EQ (panel.getAlpha(), 0.0f);
    EXPECT_TRUE (panel.isVisible()); // without a proxy visibility is left alone
}

TEST_F (AnimatorTest, AZeroDurationEndsAtTheFirstFrameWithAMillisecondPassed)
{
    animator.animateComponent (&panel, { 300, 0, 100, 50 }, 1.0f, 0, false, 0.0, 0.0);
    // A duration of 0 is stored as 1 ms, so the task still needs time to pass before it ends.
    EXPECT_EQ (animator.findTaskFor (&panel)->getTotalMilliseconds(), 1);

    // The clock still reads the start time, so no time has passed.
    frameAt (1000);
    EXPECT_TRUE (animator.isAnimating (&panel));
    EXPECT_EQ (panel.getX(), 0);

    frameAt (1001);
    EXPECT_FALSE (animator.isAnimating (&panel));
    EXPECT_EQ (panel.getX(), 300);
}

TEST_F (AnimatorTest, StartAndEndEachSendAChangeMessageAlsoForAnUnchangedTarget)
{
    ChangeCounter changes (animator);

    // The target is the current bounds, so the first frame ends the task whatever its duration.
    animator.animateComponent (&panel, panel.getBounds(), 1.0f, 300, false, 0.0, 0.0);
    EXPECT_EQ (changes.take(), 1);

    // Ending the task sends a second message even though nothing moved.
    frameAt (1000);
    EXPECT_FALSE (animator.isAnimating (&panel));
    EXPECT_EQ (changes.take(), 1);

    // Undelivered messages merge: a start and an end before the loop runs arrive as one.
    animator.animateComponent (&panel, panel.getBounds(), 1.0f, 300, false, 0.0, 0.0);
    frameAt (1001);
    EXPECT_EQ (changes.take(), 1);
}

TEST_F (AnimatorTest, RestartingAComponentReusesItsTaskFromWhereItStands)
{
    ChangeCounter changes (animator);
    // Linear to x 1000 over 400 ms, so at 1200 ms the panel is halfway, at 500.
    animator.animateComponent (&panel, { 1000, 0, 100, 50 }, 1.0f, 400, false, 1.0, 1.0);
    frameAt (1200);
    ASSERT_EQ (panel.getX(), 500);
    changes.take();

    // A restart reuses the task, so no start message arrives. Its elapsed time goes back to 0 and
    // the move runs from x 500.
    animator.animateComponent (&panel, { 0, 0, 100, 50 }, 1.0f, 100, false, 1.0, 1.0);
    EXPECT_EQ (changes.take(), 0);
    EXPECT_EQ (animator.findTaskFor (&panel)->getElapsedMilliseconds(), 0);
    frameAt (1250);
    // 50 of 100 ms from 500 toward 0 gives 250.
    EXPECT_EQ (panel.getX(), 250);
}

TEST_F (AnimatorTest, TasksShareOneClockWhichGoesAfterTheLastEndsAndADeletedComponentEndsOnlyItsOwn)
{
    auto other = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*other);
    other->setBounds (0, 100, 100, 50);

    animator.animateComponent (&panel, { 1000, 0, 100, 50 }, 1.0f, 400, false, 1.0, 1.0);
    EXPECT_TRUE (animator.hasFrameClock());
    animator.animateComponent (other.get(), { 1000, 100, 100, 50 }, 1.0f, 200, false, 1.0, 1.0);

    // One frame moves both tasks: the panel 100/400 of 1000 px gives 250, the other 100/200 gives
    // 500.
    frameAt (1100);
    EXPECT_EQ (panel.getX(), 250);
    EXPECT_EQ (other->getX(), 500);

    // Deleting the other component ends only its task, and the panel keeps moving on the same
    // clock.
    other.reset();
    frameAt (1200);
    EXPECT_EQ (panel.getX(), 500);
    EXPECT_TRUE (animator.isAnimating (&panel));

    frameAt (1400);
    EXPECT_FALSE (animator.isAnimating (&panel));
    EXPECT_TRUE (animator.hasFrameClock()); // let go only after the frame that found no task
    // The message loop delivers that later frame, so the test pumps until the clock is released.
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return !animator.hasFrameClock(); },
                                    "the animator to let its frame clock go"));
}

TEST_F (AnimatorTest, TheClockMovesOnWhenTheWindowItWasOnIsDeleted)
{
    // The clock sits on the top-level component of the first component animated.
    auto lonePanel = std::make_unique<juce::Component>();
    lonePanel->setBounds (0, 0, 10, 10);
    // The lone panel has no parent, so it is its own top-level component and the clock starts
    // there.
    animator.animateComponent (lonePanel.get(), { 100, 0, 10, 10 }, 1.0f, 100, false, 1.0, 1.0);
    animator.animateComponent (&panel, { 1000, 0, 100, 50 }, 1.0f, 400, false, 1.0, 1.0);

    // Deleting it takes away the clock's component, yet the animator must keep a clock for the
    // panel still moving.
    lonePanel.reset();
    EXPECT_TRUE (animator.hasFrameClock());

    frameAt (1200);
    EXPECT_EQ (panel.getX(), 500);
    frameAt (1400);
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return !animator.hasFrameClock(); },
                                    "the animator to let its frame clock go"));
}

TEST_F (AnimatorTest, CancellingAProxiedMoveShowsThePanelWhereItWasHiddenWithoutAMessage)
{
    ChangeCounter changes (animator);
    // True asks for a proxy. The panel is hidden and the proxy becomes a second child of the
    // parent.
    animator.animateComponent (&panel, { 400, 0, 100, 50 }, 1.0f, 400, true, 0.0, 0.0);
    changes.take();

    auto* proxy = animator.findTaskFor (&panel)->getProxy();
    ASSERT_NE (proxy, nullptr);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (parent.getNumChildComponents(), 2);

    // Halfway with zero speeds: 2·0.5² = 0.5 of 400 px puts the proxy at 200.
    frameAt (1200);
    EXPECT_EQ (proxy->getX(), 200); // only the picture moves
    EXPECT_EQ (panel.getX(), 0);

    // Cancelling removes the proxy and shows the panel at its old bounds, sending no change
    // message.
    animator.cancelAllAnimations();
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (changes.take(), 0);

    frameAt (1300); // the next frame finds nothing and lets the clock go
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return !animator.hasFrameClock(); },
                                    "the animator to let its frame clock go"));
}

TEST_F (AnimatorTest, AProxiedMoveEndsWithThePanelShownAtItsDestination)
{
    panel.setVisible (false); // the double panel opens from hidden
    // The proxy is shown even though the panel started hidden.
    animator.animateComponent (&panel, { 400, 0, 100, 50 }, 1.0f, 100, true, 0.0, 0.0);
    EXPECT_TRUE (animator.findTaskFor (&panel)->getProxy()->isVisible());

    // At 1100 ms the 100 ms move is done: the proxy is gone and the panel shows at the target.
    frameAt (1100);
    EXPECT_FALSE (animator.isAnimating (&panel));
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (400, 0, 100, 50));
}

TEST (ProxyComponent, StandsInFrontForAHiddenComponentAndShowsItWhenDeleted)
{
    juce::Component parent, sibling, panel;
    parent.setBounds (0, 0, 300, 100);
    // The panel is added hidden, and the visible sibling is added after it.
    parent.addChildComponent (panel);
    parent.addAndMakeVisible (sibling);
    panel.setBounds (10, 10, 50, 50);

    {
        juce::QkProxyComponent proxy (panel);
        EXPECT_TRUE (proxy.isVisible());
        EXPECT_FALSE (panel.isVisible());
        // For a hidden component the proxy goes in front of every child, here at index 2 after the
        // panel and the sibling.
        EXPECT_EQ (parent.getIndexOfChildComponent (&proxy), 2); // frontmost
        EXPECT_EQ (proxy.getBounds(), panel.getBounds());
        bool clicksOnIt = true, clicksOnChildren = true;
        proxy.getInterceptsMouseClicks (clicksOnIt, clicksOnChildren);
        EXPECT_FALSE (clicksOnIt || clicksOnChildren);
    }

    // Destroying the proxy removes it from the parent and shows the panel.
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (parent.getNumChildComponents(), 2);
}

TEST (ProxyComponent, GoesJustBehindAVisibleComponentWhichItHides)
{
    juce::Component parent, panel, front;
    parent.setBounds (0, 0, 300, 100);
    parent.addAndMakeVisible (panel);
    parent.addAndMakeVisible (front);

    juce::QkProxyComponent proxy (panel);
    // For a visible panel the proxy goes just behind it, so the later sibling stays in front of
    // both.
    EXPECT_LT (parent.getIndexOfChildComponent (&proxy), parent.getIndexOfChildComponent (&panel));
    EXPECT_FALSE (panel.isVisible());
}

//==============================================================================
/** On a real window the display refresh drives the animator and a proxy shows the component's picture. */
struct AnimatorOnScreen : public ::testing::Test
{
    struct Panel : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };

    AnimatorOnScreen()
    {
        // Opening a real desktop window can raise X errors, which are ignored here.
        qktest::ignoreXErrors();
        window.setBounds (100, 100, 400, 100);
        window.addChildComponent (panel);
        panel.setBounds (0, 0, 100, 100);
        // A temporary window on the desktop gives the animator real display refreshes.
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }

    ~AnimatorOnScreen() override { window.removeFromDesktop(); }

    juce::Component window;
    Panel panel;
};

TEST_F (AnimatorOnScreen, DisplayRefreshesCarryAProxiedMoveToItsEnd)
{
    juce::QkVBlankComponentAnimator animator;
    animator.animateComponent (&panel, { 300, 0, 100, 100 }, 1.0f, 150, true, 0.0, 0.0);

    auto* proxy = animator.findTaskFor (&panel)->getProxy();
    ASSERT_NE (proxy, nullptr);
    auto* handler = proxy->getAccessibilityHandler();
    // A proxy either has no accessibility handler or one that is ignored.
    EXPECT_TRUE (handler == nullptr || handler->isIgnored());

    // No frameAt here: display refreshes must carry the move to its end and then release the
    // clock.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return !animator.isAnimating (&panel); }));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (300, 0, 100, 100));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return !animator.hasFrameClock(); }));
}
