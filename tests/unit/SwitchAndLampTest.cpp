#include <gtest/gtest.h>

#include "controls/XZVE_TormelDiode.h"
#include "controls/ZVEq_LAF.h"
#include "controls/ZVEq_Switch.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"
#include "support/MessagePump.h"

#include <cmath>

using namespace ParamData;
using qktest::mouseAtCentre;
using qktest::oneGesture;

namespace
{
class SwitchTest : public ::testing::Test
{
protected:
    SwitchTest() { panel.setBounds (0, 0, 600, 300); }

    /** A switch as the channel panel builds it: bound, added and laid out at twice the design height. */
    std::unique_ptr<ZVEq_Switch> makeSwitch (unsigned long buttons, unsigned long positions, int id, int width = 250)
    {
        auto s = std::make_unique<ZVEq_Switch> (buttons, positions);
        s->defineButtonParam (manager, id);
        s->addButtonToParent (&panel);
        s->setBounds (20, 40, width, 75);
        return s;
    }

    static void press (ZVEq_ToggleButton& button)
    {
        button.mouseDown (mouseAtCentre (button));
        button.mouseUp (mouseAtCentre (button));
    }

    int litPosition (ZVEq_Switch& s) const
    {
        for (int i = 0; i < s.diodes.size(); ++i)
            if (s.diodes[i]->getBounds().getCentre() == s.lightDiode->getBounds().getCentre())
                return i;

        return -1;
    }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
    juce::Component panel;
};

class ValveLampTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
};
} // namespace

TEST_F (SwitchTest, OneButtonStepsForwardAndWraps)
{
    manager.setParamValue (nullptr, HI_CUT_KHZ_CH1, 5000.0f);
    auto hiCut = makeSwitch (1, 3, HI_CUT_KHZ_CH1);
    qktest::GestureLog log (manager, HI_CUT_KHZ_CH1);

    const char* expected[] = { "10000", "20000", "5000" };
    const int positions[] = { 1, 2, 0 };

    for (int i = 0; i < 3; ++i)
    {
        press (*hiCut->toggleButtons[0]);
        EXPECT_EQ (log.take(), oneGesture (expected[i])) << "press " << i;
        EXPECT_EQ (hiCut->currentIndex.load(), positions[i]);
        EXPECT_EQ (litPosition (*hiCut), positions[i]);
        EXPECT_FALSE (hiCut->isTimerRunning());
    }
}

TEST_F (SwitchTest, TwoButtonsStopAtTheEndsAndStillWrite)
{
    manager.setParamValue (nullptr, LO_HZ_CH2, 20.0f);
    auto loHz = makeSwitch (2, 4, LO_HZ_CH2);
    qktest::GestureLog log (manager, LO_HZ_CH2);

    press (*loHz->toggleButtons[0]);
    EXPECT_EQ (log.take(), oneGesture ("20"));
    EXPECT_EQ (loHz->currentIndex.load(), 0);

    press (*loHz->toggleButtons[1]);
    EXPECT_EQ (log.take(), oneGesture ("30"));

    // Clicking the label of position 3 selects it like its diode.
    loHz->diodeLabels[3]->mouseDown (mouseAtCentre (*loHz->diodeLabels[3]));
    EXPECT_EQ (log.take(), oneGesture ("100"));
    EXPECT_EQ (litPosition (*loHz), 3);

    press (*loHz->toggleButtons[1]);
    EXPECT_EQ (log.take(), oneGesture ("100"));
    EXPECT_EQ (loHz->currentIndex.load(), 3);

    press (*loHz->toggleButtons[0]);
    EXPECT_EQ (log.take(), oneGesture ("60"));

    loHz->diodes[1]->mouseDown (mouseAtCentre (*loHz->diodes[1]));
    EXPECT_EQ (log.take(), oneGesture ("30"));
    EXPECT_EQ (litPosition (*loHz), 1);
}

// Holding a button steps at once and then once per tick of the switch's 350 ms hold timer, until the release.
// The ticks are driven here, between the test's own steps (the message loop does not run, so the real timer's
// ticks wait in the queue): JUCE's timer keeps its period between the ticks it posts, not between the ones the
// message thread runs, and a tick delivered late shortens the gap to the next one, so gaps measured on the wall
// clock of a loaded machine say nothing about the switch. The real timer is then shown to drive the repeat.
TEST_F (SwitchTest, HoldingAButtonRepeatsEvery350Milliseconds)
{
    manager.setParamValue (nullptr, HI_BOOST_KHZ_CH1, 3000.0f);
    auto hiBoost = makeSwitch (2, 10, HI_BOOST_KHZ_CH1);

    struct StepCounter : juce::QkParamsManager::AutomatableParamListener
    {
        using juce::QkParamsManager::AutomatableParamListener::paramGestureChanged;
        using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;

        void paramGestureChanged (int, bool starting) override { steps += starting ? 1 : 0; }
        int steps = 0;
    } counter;
    manager.addParamListener (&counter, HI_BOOST_KHZ_CH1, juce::QkParamsManager::noInitialValue);

    auto heldAt = [&] (int position)
    {
        EXPECT_EQ (counter.steps, position);
        EXPECT_EQ (hiBoost->currentIndex.load(), position);
        EXPECT_FLOAT_EQ (manager.getParamValue (HI_BOOST_KHZ_CH1), ZVEqParamsManager::getValueFromChoiceId (HI_BOOST_KHZ_CH1, position));
    };

    // The press steps at once and starts the hold timer; each tick steps once more.
    auto& up = *hiBoost->toggleButtons[1];
    up.mouseDown (mouseAtCentre (up));
    heldAt (1);
    ASSERT_TRUE (hiBoost->isTimerRunning());
    EXPECT_EQ (hiBoost->getTimerInterval(), 350);

    for (int tick = 1; tick <= 2; ++tick)
    {
        hiBoost->timerCallback();
        heldAt (1 + tick);
    }

    // The real timer goes on stepping while the button is held.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return counter.steps >= 4; },
                                    "the repeat timer to step four times"));
    EXPECT_TRUE (hiBoost->isTimerRunning());

    // Releasing adds no step and stops the repeat.
    up.mouseUp (mouseAtCentre (up));
    EXPECT_FALSE (hiBoost->isTimerRunning());
    const auto held = counter.steps;
    heldAt (held);
    qktest::pumpMessages (400);
    EXPECT_EQ (counter.steps, held);

    // Dragging off the held button steps once more and stops; dragging back on steps and restarts.
    up.mouseDown (mouseAtCentre (up));
    up.mouseDrag (qktest::mouseAt (up, { -40.0f, -40.0f }));
    EXPECT_FALSE (hiBoost->isTimerRunning());
    up.mouseDrag (mouseAtCentre (up));
    EXPECT_TRUE (hiBoost->isTimerRunning());
    up.mouseUp (mouseAtCentre (up));
    heldAt (held + 3);

    manager.removeParamListener (&counter, HI_BOOST_KHZ_CH1);
}

TEST_F (SwitchTest, HostChangeMovesTheLitDiodeWithoutWriting)
{
    manager.setParamValue (nullptr, HI_CUT_KHZ_CH1, 20000.0f);
    auto hiCut = makeSwitch (1, 3, HI_CUT_KHZ_CH1);

    // The stored position is lit from the start.
    EXPECT_EQ (hiCut->currentIndex.load(), 2);
    EXPECT_EQ (litPosition (*hiCut), 2);
    EXPECT_TRUE (hiCut->lightDiode->isVisible());

    qktest::GestureLog log (manager, HI_CUT_KHZ_CH1);
    manager.setParamValue (nullptr, HI_CUT_KHZ_CH1, 10000.0f);

    EXPECT_EQ (log.take(), std::vector<std::string>{ "set 10000" });
    EXPECT_EQ (hiCut->currentIndex.load(), 1);
    EXPECT_EQ (litPosition (*hiCut), 1);
    EXPECT_EQ (manager.getGestureDepth (HI_CUT_KHZ_CH1), 0);
}

TEST_F (SwitchTest, LayoutAtTwiceTheDesignHeight)
{
    ZVEq_LAF lf;

    struct Case
    {
        unsigned long buttons, positions;
        int id;
        int firstDiodeX;
    };
    const Case cases[] = { { 2, 10, HI_BOOST_KHZ_CH1, 36 }, { 2, 4, LO_HZ_CH1, 25 }, { 1, 3, HI_CUT_KHZ_CH1, 22 }, { 1, 2, ENGAGE_CH1, 36 } };

    for (const auto& c : cases)
    {
        ZVEq_Switch s (c.buttons, c.positions);
        s.setLookAndFeel (&lf);
        s.defineButtonParam (manager, c.id);
        s.addButtonToParent (&panel);
        s.setBounds (20, 40, 250, 75);

        EXPECT_EQ (s.diodes[0]->getBounds().getCentre(), juce::Point<int> (c.firstDiodeX, 15)) << c.positions;
        EXPECT_EQ (s.diodes[0]->getWidth(), 30);
        EXPECT_EQ (s.diodes[1]->getBounds().getCentreX() - s.diodes[0]->getBounds().getCentreX(), 41);
        EXPECT_EQ (s.diodeLabels[0]->getBounds().getCentre(), juce::Point<int> (20 + c.firstDiodeX, 40 + 15 - 26));
        EXPECT_EQ (s.diodeLabels[0]->getBounds().getWidth(), 60);
        EXPECT_EQ (s.diodeLabels[0]->getBounds().getHeight(), 26);
        EXPECT_FLOAT_EQ (s.diodeLabels[0]->getFont().getHeight(), 20.76f);
        EXPECT_EQ (s.diodeLabels[0]->getParentComponent(), &panel);
        EXPECT_EQ (s.toggleButtons[0]->getWidth(), 39);

        if (c.buttons == 2)
        {
            EXPECT_EQ (s.toggleButtons[1]->getBounds().getCentreX() - s.toggleButtons[0]->getBounds().getCentreX(), 66);
        }

        s.setLookAndFeel (nullptr);
    }

    // A switch built with no positions keeps its one diode and stays there.
    ZVEq_Switch empty (1, 0);
    EXPECT_EQ (empty.diodes.size(), 1);
    EXPECT_TRUE (empty.diodeLabels.isEmpty());
    press (*empty.toggleButtons[0]);
    EXPECT_EQ (empty.currentIndex.load(), 0);
}

//==============================================================================
TEST_F (ValveLampTest, ClickTogglesValveEngageInOneGesture)
{
    manager.setParamValue (nullptr, VALVE_ENGAGE, 0.0f);
    XZVE_TormelDiode lamp (manager);
    lamp.setBounds (0, 0, 40, 40);
    qktest::GestureLog log (manager, VALVE_ENGAGE);

    lamp.mouseDown (mouseAtCentre (lamp));
    EXPECT_EQ (log.take(), std::vector<std::string>{ "begin" });
    lamp.mouseUp (qktest::mouseAt (lamp, { 300.0f, 300.0f }));
    EXPECT_EQ (log.take(), (std::vector<std::string>{ "set 1", "end" }));
    EXPECT_TRUE (lamp.isOn);

    lamp.mouseDown (mouseAtCentre (lamp));
    lamp.mouseUp (mouseAtCentre (lamp));
    EXPECT_EQ (log.take(), oneGesture ("0"));
    EXPECT_FALSE (lamp.isOn);

    // Host values round: 0.6 lights it, 0.4 does not.
    manager.setParamValue (nullptr, VALVE_ENGAGE, 0.6f);
    EXPECT_TRUE (lamp.isOn);
    manager.setParamValue (nullptr, VALVE_ENGAGE, 0.4f);
    EXPECT_FALSE (lamp.isOn);
}

TEST_F (ValveLampTest, PicturesRenderOnceAndStayInsideTheBezel)
{
    manager.setParamValue (nullptr, VALVE_ENGAGE, 1.0f);
    XZVE_TormelDiode first (manager), second (manager);
    EXPECT_TRUE (first.isOn);

    first.setBounds (0, 0, 40, 40);
    second.setBounds (0, 0, 40, 40);

    ASSERT_EQ (first.onImage.getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (first.onImage.getPixelData(), second.onImage.getPixelData());
    EXPECT_EQ (first.offImage.getPixelData(), second.offImage.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (17).getPixelData(), first.onImage.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (18).getPixelData(), first.offImage.getPixelData());

    // The bezel has radius 32 about (40, 40): outside it only the lit picture's glow shows, out to radius 40.
    int glowPixels = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const float d = std::hypot ((float) x + 0.5f - 40.0f, (float) y + 0.5f - 40.0f);

            if (d > 33.0f)
            {
                EXPECT_EQ (first.offImage.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
                EXPECT_LE (first.onImage.getPixelAt (x, y).getAlpha(), 0x30) << x << "," << y;
                glowPixels += first.onImage.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }

            if (d > 40.5f)
            {
                EXPECT_EQ (first.onImage.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
            }
        }

    EXPECT_GT (glowPixels, 300);

    // The lens is bright red when lit and dim when not; the bezel is the same metal on both.
    EXPECT_GT (first.onImage.getPixelAt (40, 40).getRed(), first.offImage.getPixelAt (40, 40).getRed() + 40);

    // paint draws the picture at half size.
    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (canvas);
        first.paint (g);
    }
    EXPECT_GT (canvas.getPixelAt (20, 20).getAlpha(), 200);
    EXPECT_EQ (canvas.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (ValveLampTest, ZeroSizeDrawsNothing)
{
    XZVE_TormelDiode lamp (manager);
    lamp.setBounds (0, 0, 0, 0);
    lamp.resized();
    EXPECT_TRUE (lamp.onImage.isNull());

    juce::Image canvas (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (canvas);
    lamp.paint (g);
    EXPECT_EQ (canvas.getPixelAt (1, 1).getAlpha(), 0);
}
