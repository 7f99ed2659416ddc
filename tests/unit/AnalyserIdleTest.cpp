#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "plugin/Main.h"
#include "support/AnalyserTestSupport.h"
#include "support/MessagePump.h"
#include "support/ScreenGrab.h"

using namespace ParamData;

namespace
{
/** The editor in a window on the screen, with a counter of the window's display refreshes. */
class AnalyserIdle : public ::testing::Test
{
protected:
    AnalyserIdle()
    {
        processor.prepareToPlay (48000.0, 512);
        set (ANALYSER_SPEED, 1.0);
    }

    ~AnalyserIdle() override
    {
        refreshCounter = {};

        if (editor != nullptr)
            editor->removeFromDesktop();

        editor.reset();
        processor.fftProcessor.stopThread (2000);
        processor.releaseResources();
    }

    void set (int id, juce::var value) { processor.paramsManager->setNonAutomatableParamValue (nullptr, id, value); }

    void openOnScreen()
    {
        qktest::ignoreXErrors();
        refreshCounter = {}; // attached to the editor about to go
        editor.reset (static_cast<ZVEqAudioProcessorEditor*> (processor.createEditor()));
        editor->setVisible (true);
        editor->addToDesktop (0);
        refreshCounter = juce::VBlankAttachment (editor.get(), [this]
                                                 { ++refreshes; });
    }

    juce::QK_FFT_AnalyserView& view() { return editor->getChartView().getAnalyserView(); }

    /** Runs the display refresh of the window count times; false when it does not run. */
    bool runRefreshes (int count)
    {
        const auto target = refreshes + count;
        return qktest::pumpUntil ([&]
                                  { return refreshes >= target; });
    }

    /** Runs the view's frame update until a frame asks for no repaint, as still curves do. */
    bool settle()
    {
        for (int i = 0; i < 20000; ++i)
        {
            const auto before = view().getNumFramesRepainted();
            view().runFrameUpdate();

            if (view().getNumFramesRepainted() == before)
                return true;
        }

        return false;
    }

    /** Feeds silence to every stream until the running worker publishes a frame. */
    bool feedSilenceUntilFrame()
    {
        auto& engine = processor.fftProcessor;
        juce::AudioBuffer<float> block (2, 512);
        block.clear();

        for (int attempt = 0; attempt < 400; ++attempt)
        {
            for (int s = 0; s < engine.numStreams; ++s)
                engine.addBuffer (block);

            for (int wait = 0; wait < 20; ++wait)
            {
                if (engine.hasNewFrame())
                    return true;

                juce::Thread::sleep (1);
            }
        }

        return false;
    }

    struct Work
    {
        juce::uint32 builds, repaintedFrames, paints;
    };

    Work work()
    {
        return { view().getAnalyser().getNumCurveBuilds(), view().getNumFramesRepainted(), view().getNumPaints() };
    }

    ZVEqPluginInstance processor;
    std::unique_ptr<ZVEqAudioProcessorEditor> editor;
    juce::VBlankAttachment refreshCounter;
    int refreshes = 0;
};
} // namespace

TEST_F (AnalyserIdle, SwitchedOffTheAnalyserTakesNoRefreshWork)
{
    // Off when the window opens (the default) and off again after a round on.
    for (const bool roundOn : { false, true })
    {
        set (ANALYSER_ON_OFF, false);
        openOnScreen();

        if (roundOn)
        {
            set (ANALYSER_ON_OFF, true);
            ASSERT_TRUE (runRefreshes (3));
            set (ANALYSER_ON_OFF, false);
        }

        EXPECT_FALSE (editor->getChartView().isVisible());
        EXPECT_FALSE (view().isAttachedToDisplayRefresh()) << roundOn;

        const auto before = work();
        ASSERT_TRUE (runRefreshes (30));
        EXPECT_EQ (work().builds, before.builds) << roundOn;
        EXPECT_EQ (work().paints, before.paints) << roundOn;
    }
}

TEST_F (AnalyserIdle, AHiddenParentDetachesTheViewAndShowingItResumes)
{
    set (ANALYSER_ON_OFF, true);
    openOnScreen();
    auto& chartView = editor->getChartView();
    ASSERT_TRUE (view().isAttachedToDisplayRefresh());

    // The view keeps its own visible flag; its parent alone is hidden.
    chartView.setVisible (false);
    EXPECT_TRUE (view().isVisible());
    EXPECT_FALSE (view().isAttachedToDisplayRefresh());
    const auto before = work();
    set (ANALYSER_ZOOM, -60.0);
    ASSERT_TRUE (runRefreshes (10));
    EXPECT_EQ (work().builds, before.builds);

    // Shown again, the view draws what changed meanwhile.
    chartView.setVisible (true);
    EXPECT_TRUE (view().isAttachedToDisplayRefresh());
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return work().builds > before.builds; }))
        << "waited for a display refresh to rebuild the curves";
}

TEST_F (AnalyserIdle, StillCurvesAreNeitherRebuiltNorRepainted)
{
    set (ANALYSER_RESOLUTION, (int) juce::fft2048);
    set (ANALYSER_ON_OFF, true);
    openOnScreen();
    auto& engine = processor.fftProcessor;
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return engine.isThreadRunning(); }))
        << "waited for the engine's worker to start";

    // No audio: the curves fall to the floor and then stand still on the window.
    ASSERT_TRUE (settle());
    ASSERT_TRUE (runRefreshes (3));
    auto before = work();
    ASSERT_TRUE (runRefreshes (30));
    EXPECT_EQ (work().builds, before.builds);
    EXPECT_EQ (work().repaintedFrames, before.repaintedFrames);
    EXPECT_EQ (work().paints, before.paints);

    // Silent frames arriving: each one is taken and built, but nothing moves, so nothing is repainted.
    before = work();

    for (int frame = 0; frame < 5; ++frame)
    {
        ASSERT_TRUE (feedSilenceUntilFrame()) << frame;
        view().runFrameUpdate();
    }

    EXPECT_EQ (work().builds, before.builds + 5);
    EXPECT_EQ (work().repaintedFrames, before.repaintedFrames);

    // A tone moves the curves; frozen, the silence after it leaves them where they are. How much of the tone
    // the first frame holds depends on where the worker's pass fell (the window's tail weighs little), so
    // the tone is fed until a frame holds enough of it to move what is drawn.
    juce::int64 position = 0;
    before = work();

    for (int frame = 0; frame < 8 && work().repaintedFrames == before.repaintedFrames; ++frame)
    {
        ASSERT_TRUE (qktest::feedSineUntilFrame (engine, 20, position)) << frame;
        view().runFrameUpdate();
    }

    EXPECT_GT (work().repaintedFrames, before.repaintedFrames) << "eight frames of a tone never moved the curves";

    // Silence until no frame holds any of the tone, the levels falling meanwhile.
    for (int frame = 0; frame < 16; ++frame)
    {
        ASSERT_TRUE (feedSilenceUntilFrame()) << frame;
        view().runFrameUpdate();
    }

    set (ANALYSER_FREEZE, true);
    view().runFrameUpdate(); // the setting itself is drawn once
    before = work();

    for (int frame = 0; frame < 5; ++frame)
    {
        ASSERT_TRUE (feedSilenceUntilFrame()) << frame;
        view().runFrameUpdate();
    }

    EXPECT_EQ (work().builds, before.builds + 5);
    EXPECT_EQ (work().repaintedFrames, before.repaintedFrames);

    // Unfrozen, the held levels fall again.
    set (ANALYSER_FREEZE, false);
    view().runFrameUpdate();
    before = work();
    view().runFrameUpdate();
    EXPECT_EQ (work().repaintedFrames, before.repaintedFrames + 1);
}

TEST_F (AnalyserIdle, EverySettingAndResponseChangeIsDrawn)
{
    set (ANALYSER_ON_OFF, true);
    openOnScreen();
    ASSERT_TRUE (settle());

    auto& a = view().getAnalyser();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        { "zoom", [&]
          { set (ANALYSER_ZOOM, -60.0); } },
        { "slope", [&]
          { set (ANALYSER_SLOPE, 3.0); } },
        { "resolution", [&]
          { set (ANALYSER_RESOLUTION, (int) juce::fft4096); } },
        { "connection", [&]
          { set (IS_CONNECTED, true); } },
        { "per-bin response", [&]
          { processor.paramsManager->setParamValue (nullptr, LO_BOOST_CH1, 7.0f); } },
        { "engage", [&]
          { processor.paramsManager->setParamValue (nullptr, ENGAGE_CH1, 0.0f); } },
        { "size", [&]
          { editor->getChartView().setSize (editor->getChartView().getWidth() - 10, 300); } },
    };

    for (const auto& [name, change] : changes)
    {
        ASSERT_TRUE (settle()) << name;
        const auto before = work();
        change();
        view().runFrameUpdate();
        EXPECT_EQ (a.getNumCurveBuilds(), before.builds + 1) << name;
        EXPECT_EQ (work().repaintedFrames, before.repaintedFrames + 1) << name;
    }
}
