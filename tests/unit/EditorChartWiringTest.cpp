#include <gtest/gtest.h>

#include "analyser/ZveqFilterBinPlot.h"
#include "chart/ChartHandle.h"
#include "chart/ChartPanel.h"
#include "chart/ChartTextBox.h"
#include "chart/DigitalPartGraphNodes.h"
#include "chart/PassivePartGraphNodes.h"
#include "controls/GuiTheme.h"
#include "editor/PluginEditor.h"
#include "plugin/Main.h"
#include "support/GoldenImage.h"
#include "support/MenuBarTestSupport.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerMouse.h"
#include "support/ScreenGrab.h"

#include <functional>

using namespace ParamData;

namespace
{
using Editor = ZVEqAudioProcessorEditor;

class EditorChartWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.reset (static_cast<Editor*> (processor.createEditor()));
        panel = dynamic_cast<ChartPanel*> (editor->getChartView().getChartPanel());
        ASSERT_NE (panel, nullptr);
    }

    ZVEqPluginInstance processor;
    std::unique_ptr<Editor> editor;
    ChartPanel* panel = nullptr;
};

struct Band
{
    const char* name;
    std::function<bool (XZVE_GraphPartNode*)> isRightKind;
    juce::Colour colour;
    int leftId, rightId;
};

template <class Node>
std::function<bool (XZVE_GraphPartNode*)> is()
{
    return [] (XZVE_GraphPartNode* n)
    { return dynamic_cast<Node*> (n) != nullptr; };
}
} // namespace

TEST_F (EditorChartWiring, TheChartTreeHoldsBothChannelsBandsInOrderWithTheirColoursAndHandles)
{
    const Band bands[] = {
        { "lo boost", is<LoBoostPartGraphNode>(), GuiTheme::filterLoBColour, 4, 256 },
        { "lo cut", is<LoCutPartGraphNode>(), GuiTheme::filterLoCColour, 8, 512 },
        { "hi boost", is<HiBoostPartGraphNode>(), GuiTheme::filterHiBColour, 16, 1024 },
        { "hi cut", is<HiCutPartGraphNode>(), GuiTheme::filterHicColour, 32, 2048 },
        { "hpf", is<HpfPartGraphNode>(), GuiTheme::filterHpfColour, 1, 64 },
        { "lpf", is<LpfPartGraphNode>(), GuiTheme::filterLpfColour, 2, 128 },
    };

    auto& root = panel->graphRoot;
    EXPECT_EQ (root.chartFreqRange, juce::Range<float> (10.0f, 35000.0f));
    EXPECT_EQ (root.chartGainRange, juce::Range<float> (-20.0f, 20.0f));
    bool clicksOnRoot = true, clicksOnChildren = true;
    root.getInterceptsMouseClicks (clicksOnRoot, clicksOnChildren);
    EXPECT_FALSE (clicksOnRoot || clicksOnChildren);

    ASSERT_EQ (root.children.size(), 1u);
    auto* channelSwitch = dynamic_cast<ChannelSwitchGraphNode*> (root.children[0].get());
    ASSERT_NE (channelSwitch, nullptr);
    ASSERT_EQ (channelSwitch->children.size(), 2u);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* channelNode = dynamic_cast<ChannelGraphNode*> (channelSwitch->children[(size_t) channel].get());
        ASSERT_NE (channelNode, nullptr);
        ASSERT_EQ (channelNode->children.size(), std::size (bands));

        for (size_t i = 0; i < std::size (bands); ++i)
        {
            const auto& band = bands[i];
            SCOPED_TRACE (std::string (band.name) + " of channel " + std::to_string (channel));
            auto* part = dynamic_cast<XZVE_GraphPartNode*> (channelNode->children[i].get());
            ASSERT_NE (part, nullptr);
            EXPECT_TRUE (band.isRightKind (part));
            EXPECT_EQ (part->colour, band.colour);

            const auto id = channel == 0 ? band.leftId : band.rightId;
            EXPECT_EQ ((int) part->bandId, id);
            ASSERT_NE (part->handle, nullptr);
            EXPECT_EQ ((int) part->handle->handleId, id);
            ASSERT_NE (part->handle->valueBox, nullptr);
            EXPECT_EQ (part->handle->valueBox->getParentComponent(), &root);
            EXPECT_EQ (part->chartFreqRange, juce::Range<float> (10.0f, 35000.0f));
            EXPECT_EQ (part->chartGainRange, juce::Range<float> (-20.0f, 20.0f));
        }
    }
}

// The window's panels and its chart show the same channel whatever the bus count: the selected one in a
// two-channel instance, channel 0 for one channel, while no channel is published at all (both buses
// disabled) and for more than two, when SELECTED CHANNEL may be the unit's other channel or a stereo
// session's. The menu bar takes the instance for a two-channel one under the same rule.
TEST (EditorShownChannel, ThePanelsAndTheChartShowOneChannelForEveryBusCount)
{
    for (int busCount : { 0, 1, 2, 3 })
    {
        for (int selected : { 0, 1 })
        {
            SCOPED_TRACE ("bus count " + std::to_string (busCount) + ", selected " + std::to_string (selected));
            const auto expected = busCount == 2 ? selected : 0;
            EXPECT_EQ (ZVEqParamsManager::shownChannel (busCount, selected), expected);

            ZVEqPluginInstance processor;
            auto& m = *processor.paramsManager;
            m.setNonAutomatableParamValue (nullptr, PROCESSOR_BUS_COUNT, busCount);
            m.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, selected);
            m.setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, true);
            EXPECT_EQ (m.shownChannel(), expected);

            std::unique_ptr<Editor> editor (static_cast<Editor*> (processor.createEditor()));
            auto* chart = dynamic_cast<ChartPanel*> (editor->getChartView().getChartPanel());
            ASSERT_NE (chart, nullptr);

            // The panel in front of the other, or the only one shown.
            auto& shown = editor->getPanel (expected);
            auto& hidden = editor->getPanel (1 - expected);
            EXPECT_TRUE (shown.isVisible());
            EXPECT_TRUE (!hidden.isVisible() || editor->getIndexOfChildComponent (&shown) > editor->getIndexOfChildComponent (&hidden));

            ASSERT_NE (chart->shownChannel(), nullptr);
            EXPECT_EQ (chart->shownChannel()->channel, expected);
            EXPECT_EQ (editor->getMenuBar().isStereoInstance(), busCount == 2);
        }
    }
}

TEST_F (EditorChartWiring, TheChartLiesOverTheAnalyserAndFollowsItsVisibility)
{
    auto& chartView = editor->getChartView();
    auto& analyserView = chartView.getAnalyserView();

    EXPECT_GT (chartView.getIndexOfChildComponent (panel), chartView.getIndexOfChildComponent (&analyserView));

    for (const bool on : { true, false, true })
    {
        processor.paramsManager->setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, on);
        EXPECT_EQ (chartView.isVisible(), on);
        EXPECT_EQ (panel->isVisible(), on);
    }

    EXPECT_EQ (panel->getBounds(), chartView.getLocalBounds());
    EXPECT_EQ (panel->graphRoot.getBounds(), chartView.getLocalBounds());
}

TEST_F (EditorChartWiring, TheAnalyserCarriesTheChartsStyle)
{
    auto& view = editor->getChartView().getAnalyserView();
    auto& analyser = view.getAnalyser();
    auto* ruler = dynamic_cast<ZveqFftAnalyserView::CustomRuller*> (&view.getRuler());
    ASSERT_NE (ruler, nullptr);

    EXPECT_EQ (view.drawMode, 2);
    EXPECT_EQ (ruler->minHz, 10.0f);
    EXPECT_EQ (ruler->maxHz, 35000.0f);
    EXPECT_EQ (analyser.minHz, 10.0f);
    EXPECT_EQ (analyser.maxHz, 35000.0f);
    EXPECT_EQ (view.backgroundColour, juce::Colour (0xFF0F0A0F));
    EXPECT_EQ (ruler->colour, juce::Colour (0xFF575757));

    const auto in = (size_t) processor.inputStreamId;
    const auto out = (size_t) processor.outputStreamId;
    ASSERT_LT (std::max (in, out), analyser.strokeColours.size());
    EXPECT_EQ (analyser.strokeColours[in], juce::Colour (0xC85A5A5A));
    EXPECT_EQ (analyser.fillColours[in], juce::Colour (0x643C323C));
    EXPECT_EQ (analyser.strokeColours[out], juce::Colour (0xFF969696));
    EXPECT_EQ (analyser.fillColours[out], juce::Colour (0x645A505A));
    EXPECT_EQ (analyser.streamModes.at (out), 0);

    // The plot's table has the size of the frames the analyser reads it with, at 44100 Hz until the engine
    // runs at another rate, which the next display refresh hands on.
    auto* plot = dynamic_cast<ZveqFilterSpectralPlot*> (analyser.getFilterSpectralPlot());
    ASSERT_NE (plot, nullptr);
    EXPECT_EQ (plot->getFFTSize(), analyser.getFftSizeInUse());
    EXPECT_EQ (plot->getSampleRate(), 44100.0);

    processor.fftProcessor.prepareToPlay (48000.0, 512, 2);
    view.runFrameUpdate();
    EXPECT_EQ (plot->getSampleRate(), 48000.0);
    EXPECT_EQ (plot->getFFTSize(), analyser.getFftSizeInUse());
}

TEST (EditorSources, NoPlaceholderIsLeftInTheWindowsSources)
{
    const auto sourceRoot = juce::File (QK_TEST_DATA_DIR).getParentDirectory().getParentDirectory();

    for (const auto* folder : { "editor", "analyser", "chart" })
    {
        const auto dir = sourceRoot.getChildFile (folder);
        ASSERT_TRUE (dir.isDirectory()) << folder;

        for (const auto& file : dir.findChildFiles (juce::File::findFiles, false))
            EXPECT_FALSE (file.loadFileAsString().containsIgnoreCase ("placeholder")) << file.getFullPathName();
    }
}

//==============================================================================
namespace
{
/** An editor whose analyser shows a fixed spectrum: the engine is prepared but never fed, so nothing but
    the written magnitudes reaches the curves. */
class EditorRender : public ::testing::Test
{
protected:
    EditorRender() { processor.prepareToPlay (48000.0, 512); }

    ~EditorRender() override
    {
        editor.reset();
        processor.fftProcessor.stopThread (2000);
        processor.releaseResources();
    }

    void set (int id, juce::var value) { processor.paramsManager->setNonAutomatableParamValue (nullptr, id, value); }

    /** Closes the open editor, if any, and opens a new one. */
    Editor& open()
    {
        editor.reset();
        editor.reset (static_cast<Editor*> (processor.createEditor()));
        auto& view = editor->getChartView().getAnalyserView();
        auto& a = view.getAnalyser();

        // A falling spectrum with a peak, the output a little quieter.
        for (size_t s = 0; s < 2 && s < a.streamMagnitudes.size(); ++s)
            for (int bin = 0; bin < a.getNumBufferBins(); ++bin)
            {
                const auto db = -30.0f - 12.0f * std::log2 (1.0f + (float) bin / 8.0f) + (bin == 40 ? 25.0f : 0.0f) - 6.0f * (float) s;
                a.streamMagnitudes[s].setSample (0, bin, std::pow (10.0f, db / 20.0f) / a.magnitudeNorm);
            }

        for (int i = 0; i < 30; ++i)
            view.runFrameUpdate();

        return *editor;
    }

    /** The pictures show the window as it opens: the chart's opening fade (the channel fill fading in) is held
        where it starts, as in a render that no display refresh has stepped. The analyser smooths its curves a
        step further at every display refresh, which come as often as the machine's load allows: the curves are
        held where open() left them, so every later refresh draws them again exactly as a render does. */
    static void holdAnimations (Editor& e)
    {
        auto* panel = dynamic_cast<ChartPanel*> (e.getChartView().getChartPanel());
        ASSERT_NE (panel, nullptr);
        panel->graphRoot.clock = [start = panel->graphRoot.lastTime]
        { return start; };

        auto& analyser = e.getChartView().getAnalyserView().getAnalyser();
        analyser.smoothing = [&analyser] (float& value, const int& stream, const int& bin, const float&)
        { value = analyser.smoothedY[(size_t) stream][(size_t) bin]; };
    }

    juce::Image render()
    {
        auto& e = open();
        return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    }

    /** Opens the editor in a window on the screen, reads the window back from the X server until it shows
        the window's own render, and compares that with the golden picture. The window stays open until the
        next open(). */
    void expectScreenMatchesGolden (const juce::String& golden)
    {
        qktest::ignoreXErrors();
        auto& e = open();
        holdAnimations (e);
        e.addToDesktop (0);
        auto* peer = e.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto handle = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

        // The pointer rests in the middle of the screen, inside the larger windows, and would bring up the
        // chart's hover state: the window lets it through.
        ASSERT_TRUE (qktest::letPointerPassThrough (handle));
        e.setVisible (true);

        const auto window = e.getScreenBounds();
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
        ASSERT_TRUE (screen.contains (window))
            << "this window needs a screen of at least " << window.getRight() << " x " << window.getBottom() << ", and the screen is "
            << screen.getWidth() << " x " << screen.getHeight() << " (scripts/test runs the tests on a 2800 x 2000 Xvfb screen)";

        const auto w = e.getWidth(), h = e.getHeight();
        const auto expected = qktest::throughPng (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f));

        // What the X server shows arrives some time after the paint: read until the screen shows the whole
        // picture (each test has a screen of its own, so nothing else draws over the window meanwhile). The
        // analyser and the chart repaint their own area at every display refresh, and JUCE paints an area with
        // the area's corner as origin, which can move an antialiased edge by a step of rounding: the window is
        // painted whole before each read.
        juce::Image shot (juce::Image::ARGB, w, h, false);
        const auto grab = [&]
        {
            e.repaint();
            peer->performAnyPendingRepaintsNow();
            const auto pixels = qktest::grabWindowPixels (handle, w, h);

            if (pixels.size() != (size_t) (w * h))
                return false;

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    shot.setPixelAt (x, y, juce::Colour (0xFF000000u | pixels[(size_t) (y * w + x)]));

            return qktest::countDifferentPixels (shot, expected) == 0;
        };

        EXPECT_TRUE (qktest::pumpUntil (grab, "the window on screen to match its own render")) << qktest::countDifferentPixels (shot, expected) << " pixels differ from the window's own render";
        qktest::expectMatchesGolden (shot, golden);
    }

    ZVEqPluginInstance processor;
    std::unique_ptr<Editor> editor;
};
} // namespace

TEST_F (EditorRender, TheDefaultWindowWithTheAnalyserOnMatchesItsPicture)
{
    set (ANALYSER_ON_OFF, true);
    const auto image = render();
    EXPECT_EQ (image.getWidth(), 1332);
    qktest::expectMatchesGolden (image, "editor-default-analyser");
}

TEST_F (EditorRender, EveryLayoutRendersAtItsSize)
{
    struct Case
    {
        const char* name;
        bool doubleView;
        bool analyser;
        int analyserHeight;
        double scale;
        int width, height;
    };

    const Case cases[] = {
        { "default", false, false, 0, 1.0, 1332, 222 },
        { "double", true, false, 0, 1.0, 1332, 420 },
        { "height0", false, true, 0, 1.0, 1332, 419 },
        { "height1", false, true, 1, 1.0, 1332, 518 },
        { "height2", false, true, 2, 1.0, 1332, 616 },
        { "double-height2-scale0.75", true, true, 2, 0.75, 999, 610 },
        { "double-height1-scale1.5", true, true, 1, 1.5, 1998, 1073 },
        { "height2-scale1.5", false, true, 2, 1.5, 1998, 924 },
    };

    const auto dir = juce::SystemStats::getEnvironmentVariable ("QK_RENDER_DIR", {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (SCALE_FACTOR, c.scale);
        set (DOUBLE_WINDOW, c.doubleView);
        set (ANALYSER_HEIGHT, c.analyserHeight);
        set (ANALYSER_ON_OFF, c.analyser);

        const auto image = render();
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);

        EXPECT_EQ (editor->getChartView().isVisible(), c.analyser);

        if (dir.isNotEmpty())
        {
            const auto file = juce::File (dir).getChildFile (juce::String ("editor-") + c.name + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}

//==============================================================================
TEST_F (EditorRender, ClosingAtAnyMomentOfWhatAUserStartsLeavesNothingRunning)
{
    qktest::ignoreXErrors();
    auto& manager = *processor.paramsManager;
    juce::Random random (22);
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();
    set (ANALYSER_ON_OFF, true);

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        set (DOUBLE_WINDOW, false);
        set (SNAPSHOT_VISIBLE, false);
        set (ANALYSER_SETTINGS_WINDOW_OPEN, false);

        editor.reset (static_cast<Editor*> (processor.createEditor()));
        auto& e = *editor;
        e.addToDesktop (0);
        e.setVisible (true);
        set (MOUSE_OVER_EDITOR, true);

        // The window opens under the pointer, where a user's pointer rests: a menu closed under it sends the
        // window a mouse-enter. The window moves, not the pointer, which other tests on this screen share.
        e.setCentrePosition (juce::Desktop::getMousePosition());

        auto& panel = *dynamic_cast<ChartPanel*> (e.getChartView().getChartPanel());
        auto& bar = e.getMenuBar();

        // What a user does in the window, in this order; the window closes after a random number of steps,
        // each followed by a random share of real time, so every animation is cut at some moment.
        const std::function<void()> steps[] = {
            [&]
            {
                manager.setNonAutomatableParamValue (&e, DOUBLE_WINDOW, true);
                e.openDoublePanel (true, true);
            },
            [&]
            { bar.onSnapshotLabelClick(); },
            [&]
            {
                auto* handle = panel.shownHandle (LO_BOOST_LEFT);

                if (handle == nullptr)
                    ADD_FAILURE() << "the LO BOOST handle is not shown";
                else
                {
                    const auto at = handle->bounds.getCentre();
                    panel.mouseMove (qktest::mouseEventOn (panel, at, at));
                    panel.mouseDown (qktest::mouseEventOn (panel, at, at));
                    panel.mouseDrag (qktest::mouseEventOn (panel, at.translated (0.0f, -10.0f), at));

                    if (random.nextBool())
                        panel.mouseUp (qktest::mouseEventOn (panel, at.translated (0.0f, -10.0f), at));
                }
            },
            [&]
            { bar.openMenu(); },
            [&]
            {
                juce::PopupMenu::dismissAllActiveMenus();
                bar.openPresetMenu();
            },
            [&]
            {
                juce::PopupMenu::dismissAllActiveMenus();
                bar.openDeviceSelector();
            },
            [&]
            {
                juce::PopupMenu::dismissAllActiveMenus();
                set (ANALYSER_SETTINGS_WINDOW_OPEN, true);
            },
        };

        const auto stepsBeforeClosing = random.nextInt ((int) std::size (steps) + 1);

        for (int i = 0; i < stepsBeforeClosing; ++i)
        {
            steps[i]();
            qktest::pumpMessages (random.nextInt (40));
        }

        // A slide begins after a short pause and is over within about half a second: a close up to 0.7 s
        // after starting one lands anywhere from before it moves to after it ends.
        if (stepsBeforeClosing == 1 || stepsBeforeClosing == 2)
            qktest::pumpMessages (random.nextInt (700));

        editor.reset();

        EXPECT_FALSE (desktop.getAnimator().isAnimating());
        EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (MOUSE_OVER_EDITOR));

        // No menu or settings window outlives the editor, and a timer or frame callback still pointing into
        // the closed window would run now (the sanitizers would say so).
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return desktop.getNumComponents() == windowsBefore; },
                                        "every window of the closed editor gone"));
        qktest::pumpMessages (20);
    }

    set (ANALYSER_SETTINGS_WINDOW_OPEN, false);
}

TEST_F (EditorRender, TheWindowOnScreenShowsItsPictureAtTheDefaults)
{
    set (ANALYSER_ON_OFF, false);
    expectScreenMatchesGolden ("editor-stereo-single");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1332, 222));
}

TEST_F (EditorRender, TheListedViewsOnScreenShowTheirPictures)
{
    struct Case
    {
        const char* golden;
        int busCount;
        bool doubleView, snapshotBar, hints;
        int analyserHeight;
        double scale;
        bool linked;
    };

    // The double views at the three scales show the channels unlinked, the first one linked.
    const Case cases[] = {
        { "editor-double-snapshots-hints-height2", 2, true, true, true, 2, 1.0, true },
        { "editor-mono-height1", 1, false, false, false, 1, 1.0, true },
        { "editor-double-height1-scale0.75", 2, true, false, false, 1, 0.75, false },
        { "editor-double-height1-scale1.5", 2, true, false, false, 1, 1.5, false },
        { "editor-double-height1-scale2", 2, true, false, false, 1, 2.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.golden);
        processor.paramsManager->setParamValue (nullptr, CHANNEL_LINKED, c.linked ? 1.0f : 0.0f);
        set (PROCESSOR_BUS_COUNT, c.busCount);
        set (SCALE_FACTOR, c.scale);
        set (DOUBLE_WINDOW, c.doubleView);
        set (SNAPSHOT_VISIBLE, c.snapshotBar);
        set (HINTS_VISIBLE, c.hints);
        set (ANALYSER_HEIGHT, c.analyserHeight);
        set (ANALYSER_ON_OFF, true);
        expectScreenMatchesGolden (c.golden);
    }

    set (PROCESSOR_BUS_COUNT, 2);
}

// In a host the editor is a child of the plug-in window's own component, which paints it from the picture the
// editor keeps while the analyser is hidden, repainting only where something changed: after each change below,
// what the host's window shows is the editor's own render, the areas that did not change included.
TEST_F (EditorRender, InsideTheHostsWindowThePictureShownFollowsEveryChange)
{
    struct HostWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    set (ANALYSER_ON_OFF, false);
    auto& e = open();
    holdAnimations (e);
    HostWindow window;
    window.setOpaque (true);
    window.addAndMakeVisible (e);

    // On the screen, as a host's window is when its settings change: a window inside one that is not there
    // yet keeps its size until it is.
    qktest::ignoreXErrors();
    window.addToDesktop (0);
    auto& m = *processor.paramsManager;
    juce::Image before;

    // The host's window, or the editor painting itself, at a device scale. The picture is kept at scales where
    // the window's size becomes whole device pixels; at others (1.25 and an odd size) the window paints itself.
    const auto paintAt = [&] (float scale, juce::Component& c)
    {
        window.setSize (e.getWidth(), e.getHeight());
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) e.getWidth() * scale), juce::roundToInt ((float) e.getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
        return image;
    };

    const auto expectShownAsRendered = [&] (const char* after)
    {
        SCOPED_TRACE (after);
        ASSERT_TRUE (qktest::deliverPostedMessages());
        EXPECT_EQ (e.getCachedComponentImage() != nullptr, !(bool) m.getNonAutomatableParamValue (ANALYSER_ON_OFF));

        // An area painted again on its own can differ from a whole paint by a step or two of rounding where its
        // drawing is antialiased or blurred across the area's edge; a picture left stale shows as a whole control
        // out of place.
        const auto own = paintAt (1.0f, e);
        EXPECT_LE (qktest::largestChannelDifference (paintAt (1.0f, window), own), 2);

        // Each change shows: a picture that stayed as it was would show it too.
        EXPECT_GT (qktest::largestChannelDifference (own, before), 2);
        before = own;

        for (const auto scale : { 2.0f, 1.25f })
            EXPECT_LE (qktest::largestChannelDifference (paintAt (scale, window), paintAt (scale, e)), 2) << scale;

        // The picture is left at scale 1, so that the next change is drawn into it as an area of its own.
        paintAt (1.0f, window);
    };

    expectShownAsRendered ("opening");

    // What repaints one control, what lays the window out again and what changes its scale.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "a knob moved by the host", [&]
          { m.setParamValue (nullptr, LO_BOOST_CH1, 0.7f); } },
        { "a button set by the host", [&]
          { m.setParamValue (nullptr, ENGAGE_CH1, m.getParamValue (ENGAGE_CH1) != 0.0f ? 0.0f : 1.0f); } },
        { "the double view", [&]
          { set (DOUBLE_WINDOW, true); } },
        { "scale 1.5", [&]
          { set (SCALE_FACTOR, 1.5); } },
        { "the analyser shown", [&]
          { set (ANALYSER_ON_OFF, true); } },
        { "the knob moved back", [&]
          { m.setParamValue (nullptr, LO_BOOST_CH1, 0.0f); } },
        { "the analyser hidden", [&]
          { set (ANALYSER_ON_OFF, false); } },
        { "the knob moved again", [&]
          { m.setParamValue (nullptr, LO_BOOST_CH1, 1.0f); } },
    };

    for (const auto& [name, change] : changes)
    {
        change();
        expectShownAsRendered (name);
    }

    window.removeChildComponent (&e);
}

//==============================================================================
// A user's first minutes with the window, every step through the window's own mouse on the screen: what
// each step shows, and that closing leaves nothing behind.
TEST_F (EditorRender, AFirstSessionThroughTheMouseShowsWhatEachStepPromisesAndLeavesNothingBehind)
{
    qktest::ignoreXErrors();
    auto& m = *processor.paramsManager;
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();
    set (ANALYSER_ON_OFF, true);
    set (DOUBLE_WINDOW, false);
    m.setParamValue (nullptr, LO_BOOST_CH1, 0.0f);

    auto& e = open();
    auto mouse = std::make_unique<qktest::PeerMouse> (e);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return e.isShowing(); },
                                    "the window to show"));

    const auto centreOf = [&e] (juce::Component& c)
    { return e.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); };
    const auto shownMenu = &qktest::MenuBarFixture::shownMenuWindow;

    // Opening: the stereo window with the analyser under the chart.
    EXPECT_EQ (e.getWidth(), 1332);
    EXPECT_TRUE (e.getChartView().getAnalyserView().isShowing());

    // Turning a knob: dragging LO BOOST up raises it.
    const auto knob = centreOf (e.getPanel (0).loBoostKnob);
    mouse->press (knob);
    mouse->moveTo (knob.translated (0.0f, -60.0f));
    mouse->release (knob.translated (0.0f, -60.0f));
    const auto turned = m.getParamValue (LO_BOOST_CH1);
    EXPECT_GT (turned, 0.0f);

    // The chart: hovering the band's handle marks it, dragging it up raises the boost further.
    auto& panel = *dynamic_cast<ChartPanel*> (e.getChartView().getChartPanel());
    auto* handle = panel.shownHandle (LO_BOOST_LEFT);
    ASSERT_NE (handle, nullptr);
    const auto at = e.getLocalPoint (&panel, handle->bounds.getCentre());
    mouse->moveTo (at);
    EXPECT_EQ ((int) m.getNonAutomatableParamValue (MOUSE_OVER_FILTER), (int) LO_BOOST_LEFT);
    mouse->press (at);
    mouse->moveTo (at.translated (0.0f, -20.0f));
    mouse->release (at.translated (0.0f, -20.0f));
    EXPECT_GT (m.getParamValue (LO_BOOST_CH1), turned);

    // Each menu opens under its button and goes away when dismissed; the settings window likewise. With no
    // unit attached the device selector has no row to show, so no window opens for it.
    auto& bar = e.getMenuBar();

    for (auto* button : { static_cast<juce::Component*> (bar.buttons[juce::QkMainMenu::mainMenuButton]), static_cast<juce::Component*> (&bar.presetNameButton) })
    {
        SCOPED_TRACE (button->getName());
        mouse->click (centreOf (*button));
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return shownMenu() != nullptr; },
                                        "the menu to show"));
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (qktest::pumpUntil ([&]
                                        { return shownMenu() == nullptr; },
                                        "the menu to go"));
    }

    mouse->click (centreOf (*bar.buttons[juce::QkMainMenu::usbButton]));
    ASSERT_NE (bar.getDeviceMenu(), nullptr);
    EXPECT_EQ (bar.getDeviceMenu()->getNumItems(), 0);
    qktest::pumpMessages (50);
    EXPECT_EQ (shownMenu(), nullptr);

    mouse->click (centreOf (bar.analyserSettingsButton));
    EXPECT_NE (bar.getSettingsWindow(), nullptr);
    set (ANALYSER_SETTINGS_WINDOW_OPEN, false);
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return bar.getSettingsWindow() == nullptr; },
                                    "the settings window to close"));

    // The double view: the window grows and the second panel slides out from behind the first, on the editor's
    // own animator, and ends under it.
    const auto singleHeight = e.getHeight();
    ASSERT_EQ (e.getPanel (1).getY(), e.getPanel (0).getY());
    mouse->click (centreOf (bar.doublePanelButton));
    EXPECT_TRUE ((bool) m.getNonAutomatableParamValue (DOUBLE_WINDOW));
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return e.getPanel (1).isShowing() && e.getPanel (1).getY() >= e.getPanel (0).getBottom()
                                             && !e.getAnimator().isAnimating (&e.getPanel (1)); },
                                    "the second panel to slide out below the first"))
        << "second panel at y " << e.getPanel (1).getY() << ", first ends at " << e.getPanel (0).getBottom();
    EXPECT_GT (e.getHeight(), singleHeight);

    // The corner: dragging it right scales the whole window up.
    auto& corner = e.getResizeCorner();
    const auto grip = centreOf (corner);
    mouse->press (grip);
    mouse->moveTo (grip.translated (300.0f, 0.0f));
    mouse->release (grip.translated (300.0f, 0.0f));
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return (double) m.getNonAutomatableParamValue (SCALE_FACTOR) > 1.1 && e.getWidth() > 1500; },
                                    "the window to scale up"));
    EXPECT_GT ((double) m.getNonAutomatableParamValue (SCALE_FACTOR), 1.1);
    EXPECT_GT (e.getWidth(), 1500);

    // Closing: the pointer leaves, the window goes, and nothing of it stays on the desktop or runs on.
    mouse.reset();
    editor.reset();
    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return desktop.getNumComponents() == windowsBefore; },
                                    "every window of the closed editor gone"));
    EXPECT_FALSE (desktop.getAnimator().isAnimating());
    EXPECT_FALSE ((bool) m.getNonAutomatableParamValue (MOUSE_OVER_EDITOR));
}
