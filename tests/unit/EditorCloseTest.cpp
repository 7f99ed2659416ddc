#include <gtest/gtest.h>

#include "chart/ChartHandle.h"
#include "chart/ChartPanel.h"
#include "editor/PluginEditor.h"
#include "plugin/Main.h"
#include "support/MessagePump.h"
#include "support/PeerMouse.h"

#include <functional>

using namespace ParamData;

namespace
{
using Editor = ZVEqAudioProcessorEditor;

/** A window on the screen that holds the editor, so the editor can close under a pointer that stays where
    it is (pressed or not), as a host closes it, and a new one open in its place. */
class EditorClose : public ::testing::Test
{
protected:
    EditorClose()
    {
        processor.prepareToPlay (48000.0, 512);
        set (ANALYSER_ON_OFF, true);
        set (DOUBLE_WINDOW, false);
        set (SNAPSHOT_VISIBLE, false);
        set (AUDITING_OPTION, true);
        manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
        manager.setParamValue (nullptr, LO_BOOST_CH1, 5.0f);
    }

    ~EditorClose() override
    {
        mouse.reset();
        editor.reset();
        processor.fftProcessor.stopThread (2000);
        processor.releaseResources();
    }

    void set (int id, juce::var value) { manager.setNonAutomatableParamValue (nullptr, id, value); }
    juce::var setting (int id) const { return manager.getNonAutomatableParamValue (id); }

    Editor& open()
    {
        editor.reset (static_cast<Editor*> (processor.createEditor()));
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());

        if (mouse == nullptr)
            mouse = std::make_unique<qktest::PeerMouse> (window);

        return *editor;
    }

    ChartPanel& chart() { return *dynamic_cast<ChartPanel*> (editor->getChartView().getChartPanel()); }

    juce::Point<float> centreOf (juce::Component& c) { return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); }
    juce::Point<float> handleCentre (int band) { return editor->getLocalPoint (&chart(), chart().shownHandle (band)->bounds.getCentre()); }

    /** Every knob of both panels. */
    std::vector<ZVEq_Slider*> knobs()
    {
        std::vector<ZVEq_Slider*> all;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& p = editor->getPanel (ch);
            all.insert (all.end(), { &p.loBoostKnob, &p.loCutKnob, &p.hiBoostCurveKnob, &p.hiBoostKnob, &p.hiCutKnob, &p.gainKnob, &p.dspPanel.hpfKnob, &p.dspPanel.lpfKnob });
        }

        return all;
    }

    /** What a window that was never under the pointer leaves, as anyone outside the window reads it. */
    void expectNothingLeftBehind (const char* what)
    {
        EXPECT_EQ ((int) setting (FILTER_AUDITION_LEFT), AUDITION_OFF) << what;
        EXPECT_EQ ((int) setting (FILTER_AUDITION_RIGHT), AUDITION_OFF) << what;
        EXPECT_FALSE ((bool) setting (MOUSE_OVER_EDITOR)) << what;
        EXPECT_FALSE ((bool) setting (MOUSE_OVER_CHART)) << what;
        EXPECT_EQ ((int) setting (MOUSE_OVER_FILTER), (int) NO_HANDLE) << what;
        EXPECT_EQ ((int) setting (MOUSE_DRAG_FILTER), (int) NO_HANDLE) << what;
        EXPECT_EQ ((juce::uint32) (int) setting (MOUSE_OVER_PARAM), ZVEq_Slider::noHoverBit) << what;
        EXPECT_EQ ((int) setting (AUTOMATABLE_PARAM_ID), -1) << what;
        EXPECT_EQ ((int) setting (NON_AUTOMATABLE_PARAM_ID), -1) << what;

        for (int id = 0; id < numAutomatableParams; ++id)
            EXPECT_EQ (manager.getGestureDepth (id), 0) << what << ", id " << id;
    }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
    juce::Component window;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<qktest::PeerMouse> mouse;
};
} // namespace

//==============================================================================
TEST_F (EditorClose, ClosingInTheMiddleOfWhatThePointerDoesLeavesNothingForTheNextWindow)
{
    qktest::ignoreXErrors();

    struct Case
    {
        const char* what;
        std::function<void()> before; // with the window open; the window then closes
    };

    const Case cases[] = {
        { "a knob held past its audition delay",
          [this]
          {
              mouse->press (centreOf (editor->getPanel (0).loBoostKnob));
              ASSERT_TRUE (qktest::pumpUntil ([&]
                                              { return (int) setting (FILTER_AUDITION_LEFT) == AUDITION_LO_BOOST; }))
                  << "the held knob's audition never started";
          } },
        { "a chart handle dragged past its audition delay",
          [this]
          {
              const auto at = handleCentre (LO_BOOST_LEFT);
              mouse->moveTo (at);
              mouse->press (at);
              mouse->moveTo (at.translated (0.0f, -20.0f));
              ASSERT_EQ (manager.getGestureDepth (LO_BOOST_CH1), 1);
              ASSERT_TRUE (qktest::pumpUntil ([&]
                                              { return (int) setting (FILTER_AUDITION_LEFT) == AUDITION_LO_BOOST; }))
                  << "the held handle's audition never started";
          } },
        { "a chart value box open",
          [this]
          {
              mouse->moveTo (handleCentre (LO_BOOST_LEFT));
              auto& box = *chart().shownHandle (LO_BOOST_LEFT)->valueBox;
              ASSERT_TRUE (box.isVisible());
              box.getLine (0)->showEditor();
              ASSERT_TRUE (box.getLine (0)->isBeingEdited());
          } },
        { "the pointer over a knob",
          [this]
          {
              mouse->moveTo (centreOf (editor->getPanel (0).hiBoostKnob));
              ASSERT_EQ ((int) setting (AUTOMATABLE_PARAM_ID), HI_BOOST_CH1);
              ASSERT_TRUE (editor->getPanel (0).hiBoostKnob.valueBox.isVisible());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open();
        ASSERT_TRUE (qktest::deliverPostedMessages()); // what the new window posted while it opened
        c.before();

        if (::testing::Test::HasFatalFailure())
            return;

        editor.reset();

        // The stereo linker closes mirrored gestures through messages it posts; nothing else needs the loop.
        ASSERT_TRUE (qktest::deliverPostedMessages());
        expectNothingLeftBehind (c.what);

        // The next window opens under the same still pointer: nothing in it shows the old hover.
        open();

        for (auto* knob : knobs())
            EXPECT_FALSE (knob->valueBox.isVisible()) << c.what << ": the value box of id " << knob->paramId;

        for (auto& [band, part] : chart().shownChannel()->parts)
        {
            EXPECT_FALSE (part->handle->hovered) << c.what << ": band " << band;
            EXPECT_FALSE (part->handle->valueBox->isVisible()) << c.what << ": band " << band;
        }

        // The pointer lets go and leaves; the window closes as it does when nothing happens in it.
        mouse->release ({ -1000.0f, -1000.0f });
        editor.reset();
        ASSERT_TRUE (qktest::deliverPostedMessages());
        expectNothingLeftBehind (c.what);
    }
}
