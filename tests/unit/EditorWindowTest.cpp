#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "plugin/Main.h"
#include "support/DebugOutputCapture.h"
#include "support/MessagePump.h"
#include "support/ParamRecorder.h"
#include "support/PeerMouse.h"

#include <cmath>

using namespace ParamData;

namespace
{
using Editor = ZVEqAudioProcessorEditor;
using qktest::NonAutomatableLog;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

bool isListening (ZVEqParamsManager& m, Editor& e, int nonAutomatableId)
{
    return m.getNonAutomatableParameter (nonAutomatableId)->listeners.contains (&e);
}

bool isListeningToAutomatable (ZVEqParamsManager& m, Editor& e, int id)
{
    return m.getAutomatableParameter (id)->listeners.contains (&e);
}

int countProxies (juce::Component& parent)
{
    int n = 0;

    for (auto* c : parent.getChildren())
        if (dynamic_cast<juce::QkProxyComponent*> (c) != nullptr)
            ++n;

    return n;
}

/** A processor as the VST3 wrapper builds it: the wrapper type is read once, at construction. */
struct NextPluginIs
{
    explicit NextPluginIs (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
};

struct Instance : NextPluginIs, ZVEqPluginInstance
{
    explicit Instance (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : NextPluginIs (type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }
};

class EditorWindowTest : public ::testing::Test
{
protected:
    void set (int id, juce::var value) { manager.setNonAutomatableParamValue (nullptr, id, value); }

    Editor& open()
    {
        editor.reset (static_cast<Editor*> (processor.createEditor()));
        return *editor;
    }

    /** Where a child laid out in the internal space lies in window pixels. */
    juce::Rectangle<int> onScreen (juce::Component& child) const { return editor->getLocalArea (&child, child.getLocalBounds()); }

    Instance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
    std::unique_ptr<Editor> editor;
};

/** The view settings that size the window. */
struct View
{
    bool doubleView = false, snapshotBar = false, analyser = false;
    int analyserHeight = 1;
    bool hints = false;
    double scale = 1.0;

    void applyTo (juce::QkParamsManager& m) const
    {
        m.setNonAutomatableParamValue (nullptr, SCALE_FACTOR, scale);
        m.setNonAutomatableParamValue (nullptr, DOUBLE_WINDOW, doubleView);
        m.setNonAutomatableParamValue (nullptr, SNAPSHOT_VISIBLE, snapshotBar);
        m.setNonAutomatableParamValue (nullptr, ANALYSER_HEIGHT, analyserHeight);
        m.setNonAutomatableParamValue (nullptr, ANALYSER_ON_OFF, analyser);
        m.setNonAutomatableParamValue (nullptr, HINTS_VISIBLE, hints);
    }
};
} // namespace

//==============================================================================
TEST_F (EditorWindowTest, SizesFollowTheStoredAndTheChangedViewSettings)
{
    const struct
    {
        const char* name;
        View view;
        int width, height;
    } cases[] = {
        { "defaults", {}, 1332, 222 },
        { "double view", { true }, 1332, 420 },
        { "snapshot bar", { false, true }, 1332, 312 },
        { "analyser height 0", { false, false, true, 0 }, 1332, 419 },
        { "analyser height 1 (517.5 halves to even)", { false, false, true, 1 }, 1332, 518 },
        { "analyser height 2", { false, false, true, 2 }, 1332, 616 },
        { "double, bar, height 2", { true, true, true, 2 }, 1332, 904 },
        { "double, bar, height 2, hints", { true, true, true, 2, true }, 1332, 944 },
        { "scale 0.75 (166.5 halves to even)", { false, false, false, 1, false, 0.75 }, 999, 166 },
        { "scale 1.5, everything on", { true, true, true, 2, true, 1.5 }, 1998, 1416 },
    };

    for (const auto& c : cases)
    {
        // Opened on the stored settings, and an editor open at the defaults when they change.
        View{}.applyTo (manager);
        c.view.applyTo (manager);
        open();
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.name << " (stored)";

        View{}.applyTo (manager);
        open();
        c.view.applyTo (manager);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.name << " (changed)";

        EXPECT_EQ (editor->getChartView().isVisible(), c.view.analyser) << c.name;
        EXPECT_EQ (editor->getHintBar().isVisible(), c.view.hints) << c.name;
        EXPECT_EQ (editor->getSnapshotBar().isVisible(), c.view.snapshotBar) << c.name;
        EXPECT_TRUE (editor->getPanel (0).isVisible()) << c.name;
        EXPECT_EQ (editor->getPanel (1).isVisible(), c.view.doubleView) << c.name;
    }

    View{}.applyTo (manager);
    open();
    EXPECT_EQ (onScreen (editor->getMenuBar()), juce::Rectangle<int> (0, 0, 1332, 25));
    EXPECT_EQ (onScreen (editor->getPanel (0)), juce::Rectangle<int> (0, 25, 1332, 197));

    // The second panel sits below the first in the double view, below the snapshot bar when it is open.
    View{ true, true }.applyTo (manager);
    EXPECT_EQ (onScreen (editor->getSnapshotBar()), juce::Rectangle<int> (0, 25, 1332, 90));
    EXPECT_EQ (onScreen (editor->getPanel (0)), juce::Rectangle<int> (0, 115, 1332, 197));
    EXPECT_EQ (onScreen (editor->getPanel (1)), juce::Rectangle<int> (0, 313, 1332, 197));

    View{ true, true, true, 2, true, 1.5 }.applyTo (manager);
    EXPECT_EQ (editor->getChartView().getBounds(), juce::Rectangle<int> (0, 765, 1998, 591));
    EXPECT_EQ (editor->getHintBar().getBounds(), juce::Rectangle<int> (0, 1356, 1998, 60));
    EXPECT_EQ (editor->getResizeCorner().getBounds(), juce::Rectangle<int> (1971, 1389, 27, 27));
    EXPECT_EQ (onScreen (editor->getMenuBar()), juce::Rectangle<int> (0, 0, 1998, 38));
    EXPECT_EQ (juce::QkPluginEditor::findGuiScale (&editor->getHintBar()), 1.5);
}

TEST_F (EditorWindowTest, EveryViewAnalyserAndScaleLaysTheWindowAndItsPartsOut)
{
    // Halves go to the even neighbour, as the layout rounds.
    const auto roundEven = [] (double x)
    { return (int) std::nearbyint (x); };

    enum class Channels
    {
        stereoSingle,
        stereoDouble,
        mono
    };

    // Logical heights: menu bar and a panel (222), the second panel (198), the analyser (197, 295.5, 394).
    const struct
    {
        const char* name;
        Channels channels;
        double logicalHeight[4]; // analyser off, heights 0, 1, 2
    } views[] = {
        { "stereo single", Channels::stereoSingle, { 222, 419, 517.5, 616 } },
        { "stereo double", Channels::stereoDouble, { 420, 617, 715.5, 814 } },
        { "mono", Channels::mono, { 222, 419, 517.5, 616 } },
    };

    // One window lives through every change; combinations are also opened fresh on their stored values.
    open();

    for (const auto& v : views)
        for (int analyser = 0; analyser < 4; ++analyser)
            for (const double scale : { 0.75, 1.0, 1.5, 2.0 })
            {
                const auto name = juce::String (v.name) + ", analyser " + (analyser == 0 ? juce::String ("off") : "height " + juce::String (analyser - 1)) + ", scale " + juce::String (scale);
                const bool doubleView = v.channels == Channels::stereoDouble;

                const auto apply = [&]
                {
                    set (PROCESSOR_BUS_COUNT, v.channels == Channels::mono ? 1 : 2);
                    View{ doubleView, false, analyser > 0, std::max (0, analyser - 1), false, scale }.applyTo (manager);
                };

                const auto check = [&] (const char* how)
                {
                    SCOPED_TRACE (name + " (" + how + ")");
                    const auto w = roundEven (1332.0 * scale), h = roundEven (v.logicalHeight[analyser] * scale);
                    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, w, h));

                    // The internal space is twice the logical size, drawn at half the scale.
                    const auto transform = juce::AffineTransform::scale ((float) (0.5 * scale));
                    EXPECT_EQ (editor->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 2664, 50));
                    EXPECT_EQ (editor->getPanel (0).getBounds(), juce::Rectangle<int> (0, 50, 2664, 394));
                    EXPECT_EQ (editor->getPanel (1).getBounds(), juce::Rectangle<int> (0, doubleView ? 446 : 50, 2664, 394));
                    // One channel leaves the second panel as it was, lying behind the first.
                    if (v.channels != Channels::mono)
                    {
                        EXPECT_EQ (editor->getPanel (1).isVisible(), doubleView);
                    }

                    EXPECT_FALSE (editor->getSnapshotBar().isVisible());

                    for (juce::Component* c : { (juce::Component*) &editor->getMenuBar(), (juce::Component*) &editor->getSnapshotBar(), (juce::Component*) &editor->getPanel (0), (juce::Component*) &editor->getPanel (1) })
                        EXPECT_EQ (c->getTransform(), transform);

                    // The chart sits under the last panel, as high as the analyser height asks.
                    auto& chart = editor->getChartView();
                    EXPECT_EQ (chart.isVisible(), analyser > 0);

                    if (analyser > 0)
                    {
                        const double factor[] = { 1.0, 1.5, 2.0 };
                        const auto top = roundEven (0.5 * scale * (doubleView ? 840 : 444));
                        EXPECT_EQ (chart.getBounds(), juce::Rectangle<int> (0, top, w, roundEven (197.0 * scale * factor[analyser - 1])));
                        EXPECT_EQ (chart.getAnalyserView().getBounds(), chart.getLocalBounds());
                        EXPECT_EQ (chart.getChartPanel()->getBounds(), chart.getLocalBounds());
                    }

                    const auto corner = roundEven (18.0 * scale);
                    EXPECT_EQ (editor->getResizeCorner().getBounds(), juce::Rectangle<int> (w - corner, h - corner, corner, corner));
                    EXPECT_FALSE (editor->getHintBar().isVisible());
                };

                apply();
                check ("changed");

                // Opening on stored values at the extreme scales (every size is reached by a change above).
                if (scale == 0.75 || scale == 2.0)
                {
                    auto kept = std::move (editor);
                    open();
                    check ("stored");
                    editor = std::move (kept);
                }
            }

    editor.reset();
    set (PROCESSOR_BUS_COUNT, 2);
}

TEST_F (EditorWindowTest, TheCornerGetsEachNewSizeCombinationAndNothingElse)
{
    View{ false, false, true, 1 }.applyTo (manager);
    auto& e = open();
    auto& corner = e.getResizeCorner();
    auto& limits = corner.getConstrainer();

    const auto expectCornerForHeight1 = [&] (const char* when)
    {
        EXPECT_EQ (corner.getDefaultWidth(), 1332) << when;
        EXPECT_EQ (corner.getDefaultHeight(), 517) << when;
        EXPECT_EQ (limits.getMinimumWidth(), 666) << when;
        EXPECT_EQ (limits.getMinimumHeight(), 259) << when;
        EXPECT_EQ (limits.getMaximumWidth(), 2664) << when;
        EXPECT_EQ (limits.getMaximumHeight(), 1035) << when;
        EXPECT_DOUBLE_EQ (limits.getFixedAspectRatio(), (double) (1332.0f / 517.5f)) << when;
        EXPECT_EQ (e.getLayoutId(), 1 + 2 * 3) << when;
    };

    EXPECT_EQ (e.getHeight(), 518);
    expectCornerForHeight1 ("at opening");

    // A scale change alone resizes the window and leaves the corner as it is.
    set (SCALE_FACTOR, 1.25);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1665, 647)); // 517.5 x 1.25 = 646.875
    expectCornerForHeight1 ("after a scale change");
    set (SCALE_FACTOR, 1.0);

    // A change too small to change the rounded height changes the width neither (1332 x 1.0015 would
    // round to 1334).
    set (SCALE_FACTOR, 1.0015);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1332, 518));
    set (SCALE_FACTOR, 1.0);

    // ANALYSER HEIGHT changed while the analyser is off changes neither the corner nor the size.
    set (ANALYSER_ON_OFF, false);
    const auto layoutOff = e.getLayoutId();
    const auto heightOff = e.getHeight();
    EXPECT_EQ (heightOff, 222);
    EXPECT_EQ (corner.getDefaultHeight(), 222);

    set (ANALYSER_HEIGHT, 2);
    EXPECT_EQ (e.getLayoutId(), layoutOff);
    EXPECT_EQ (e.getHeight(), heightOff);
    EXPECT_EQ (corner.getDefaultHeight(), 222);
    EXPECT_EQ (limits.getMaximumHeight(), 444);

    // Switched on, the analyser takes the height chosen while it was off, and the chart follows.
    set (ANALYSER_ON_OFF, true);
    EXPECT_EQ (e.getHeight(), 616);
    EXPECT_EQ (e.getChartView().getBounds(), juce::Rectangle<int> (0, 222, 1332, 394));
}

// A host's view holds the window before the host attaches it; until then the framework would pass a resize on
// to the host from a thread that is not the host's. Every setting that sizes the window only has its size kept
// then, and the window takes it as the view goes on the screen.
TEST_F (EditorWindowTest, InAHostsViewNotYetOnTheScreenASizeIsKeptAndTakenOnceItIsThere)
{
    qktest::ignoreXErrors();

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "scale", [&]
          { set (SCALE_FACTOR, 1.5); } },
        { "double view", [&]
          { set (DOUBLE_WINDOW, true); } },
        { "snapshot bar", [&]
          { set (SNAPSHOT_VISIBLE, true); } },
        { "analyser", [&]
          { set (ANALYSER_ON_OFF, true); } },
        { "analyser height", [&]
          { set (ANALYSER_ON_OFF, true), set (ANALYSER_HEIGHT, 2); } },
        { "hints", [&]
          { set (HINTS_VISIBLE, true); } },
    };

    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        View{}.applyTo (manager);
        auto& e = open();
        ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (1332, 222));

        juce::Component view;
        view.addAndMakeVisible (e);
        change();

        // Nothing moves in the unattached view; the size is only kept.
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (1332, 222));
        ASSERT_TRUE (e.getKeptSize().has_value());
        const auto kept = *e.getKeptSize();

        // A window opened anew on the same settings has the size that was kept.
        {
            Editor fresh (processor, manager);
            EXPECT_EQ (juce::Point<int> (fresh.getWidth(), fresh.getHeight()), kept);
        }

        // Attached: the view goes on the screen, and the window takes the kept size there.
        view.addToDesktop (0);
        EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), kept);
        EXPECT_FALSE (e.getKeptSize().has_value());

        view.removeChildComponent (&e);
        editor.reset();
    }

    // A setting that brings the size back to the one the window has leaves nothing to take.
    View{}.applyTo (manager);
    auto& e = open();
    juce::Component view;
    view.addAndMakeVisible (e);
    set (SCALE_FACTOR, 1.5);
    set (SCALE_FACTOR, 1.0);
    EXPECT_FALSE (e.getKeptSize().has_value());
    view.addToDesktop (0);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (1332, 222));
    view.removeChildComponent (&e);
    editor.reset();
}

TEST_F (EditorWindowTest, AScaleFactorOutsideTheRangeIsAppliedAtItsLimitAndOneThatIsNoNumberAsOne)
{
    const struct
    {
        double stored;
        int width, height;
        double applied;
    } cases[] = {
        { 0.0, 666, 111, 0.5 },
        { -1.0, 666, 111, 0.5 },
        { notANumber, 1332, 222, 1.0 },
        { 7.0, 2664, 444, 2.0 },
        { std::numeric_limits<double>::infinity(), 1332, 222, 1.0 },
    };

    for (const auto& c : cases)
    {
        for (const bool stored : { true, false })
        {
            qktest::DebugOutputCapture debugOutput;
            set (SCALE_FACTOR, stored ? c.stored : 1.0);
            open();

            if (!stored)
                set (SCALE_FACTOR, c.stored);

            const auto name = juce::String (c.stored) + (stored ? " stored" : " written");
            EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << name;

            for (juce::Component* child : { static_cast<juce::Component*> (&editor->getMenuBar()), static_cast<juce::Component*> (&editor->getSnapshotBar()), static_cast<juce::Component*> (&editor->getPanel (0)), static_cast<juce::Component*> (&editor->getPanel (1)) })
            {
                EXPECT_EQ (child->getTransform(), juce::AffineTransform::scale ((float) (0.5 * c.applied))) << name;
                EXPECT_EQ (onScreen (*child).getWidth(), c.width) << name;
            }

            const auto corner = juce::roundToInt (18.0 * c.applied);
            EXPECT_EQ (editor->getResizeCorner().getBounds(), juce::Rectangle<int> (c.width - corner, c.height - corner, corner, corner)) << name;
            EXPECT_EQ ((double) editor->editorParams[0]->value, c.applied) << name;

            // The model keeps what was written.
            const auto kept = (double) manager.getNonAutomatableParamValue (SCALE_FACTOR);
            EXPECT_TRUE (kept == c.stored || (std::isnan (kept) && std::isnan (c.stored))) << name;

            editor.reset();
            EXPECT_FALSE (debugOutput.sawAssertion()) << name << ": " << debugOutput.output();
        }
    }
}

TEST_F (EditorWindowTest, PaintsBlackWithASeparatorAboveTheChartOnlyWhileTheAnalyserIsOn)
{
    auto& e = open();
    EXPECT_TRUE (e.isOpaque());

    const auto paintOwn = [&e]
    {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paint (g);
        return image;
    };

    const auto countOtherThanBlack = [] (const juce::Image& image)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); x += 7)
                if (image.getPixelAt (x, y).getARGB() != 0xFF000000)
                    ++n;

        return n;
    };

    EXPECT_EQ (countOtherThanBlack (paintOwn()), 0);

    set (ANALYSER_ON_OFF, true);
    const auto top = e.getChartView().getY();
    ASSERT_EQ (top, 222);
    const auto image = paintOwn();

    for (int x : { 0, 700, 1331 })
    {
        EXPECT_EQ (image.getPixelAt (x, top - 1).getARGB(), 0xFF404040) << x;
        EXPECT_EQ (image.getPixelAt (x, top - 2).getARGB(), 0xFF000000) << x;
        EXPECT_EQ (image.getPixelAt (x, top).getARGB(), 0xFF000000) << x;
    }

    // Only that one row differs from black.
    EXPECT_EQ (countOtherThanBlack (image), (1332 + 6) / 7);
}

//==============================================================================
TEST_F (EditorWindowTest, AOneChannelInstanceShowsItsOnlyChannelAndNeverFollowsLinkingOrTheDoubleView)
{
    set (PROCESSOR_BUS_COUNT, 1);
    set (DOUBLE_WINDOW, true);
    set (SELECTED_CHANNEL, 1);
    manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);

    NonAutomatableLog log (manager, { DOUBLE_WINDOW, SELECTED_CHANNEL });
    qktest::ParamRecorder linked (manager, { CHANNEL_LINKED });
    auto& e = open();

    // SELECTED CHANNEL is the unit's selection and CHANNEL LINKED a host parameter: opening writes neither.
    ASSERT_EQ (log.writes.size(), 1u);
    EXPECT_EQ (log.writes[0].first, DOUBLE_WINDOW);
    EXPECT_TRUE (log.writes[0].second.equals (false));
    EXPECT_TRUE (linked.events.empty());
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 1);

    EXPECT_FALSE (isListeningToAutomatable (manager, e, CHANNEL_LINKED));
    EXPECT_FALSE (isListening (manager, e, DOUBLE_WINDOW));
    EXPECT_TRUE (isListening (manager, e, IS_CONNECTED));
    EXPECT_TRUE (isListening (manager, e, CONNECTED_DEV_CHANNEL));
    EXPECT_EQ (e.getHeight(), 222);
    EXPECT_TRUE (e.getPanel (0).isVisible());
    EXPECT_FALSE (e.getPanel (1).isVisible());

    // DOUBLE WINDOW written by anyone changes nothing here.
    set (DOUBLE_WINDOW, true);
    EXPECT_EQ (e.getHeight(), 222);

    // Becoming a stereo instance while open swaps the registrations.
    set (PROCESSOR_BUS_COUNT, 2);
    EXPECT_TRUE (isListeningToAutomatable (manager, e, CHANNEL_LINKED));
    EXPECT_TRUE (isListening (manager, e, DOUBLE_WINDOW));
    EXPECT_FALSE (isListening (manager, e, IS_CONNECTED));
    EXPECT_FALSE (isListening (manager, e, CONNECTED_DEV_CHANNEL));
    EXPECT_EQ (e.getHeight(), 420);

    // And back: the double view closes with the one-channel writes.
    set (PROCESSOR_BUS_COUNT, 1);
    EXPECT_EQ (e.getHeight(), 222);
    EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (DOUBLE_WINDOW));
    EXPECT_FALSE (isListening (manager, e, DOUBLE_WINDOW));
    EXPECT_FALSE (isListeningToAutomatable (manager, e, CHANNEL_LINKED));

    // Closed, it has left every list it joined.
    const auto* asListener = static_cast<juce::QkParamsManager::NonAutomatableParamListener*> (&e);
    editor.reset();

    for (int id = 0; id < manager.getNumNonAutomatableParams(); ++id)
        EXPECT_FALSE (manager.getNonAutomatableParameter (id)->listeners.contains (const_cast<juce::QkParamsManager::NonAutomatableParamListener*> (asListener))) << id;
}

TEST_F (EditorWindowTest, AStereoInstanceFollowsLinkingAndTheDoubleView)
{
    auto& e = open();
    EXPECT_TRUE (isListeningToAutomatable (manager, e, CHANNEL_LINKED));
    EXPECT_TRUE (isListeningToAutomatable (manager, e, SNAPSHOT));
    EXPECT_TRUE (isListening (manager, e, DOUBLE_WINDOW));
    EXPECT_FALSE (isListening (manager, e, IS_CONNECTED));
    EXPECT_FALSE (isListening (manager, e, CONNECTED_DEV_CHANNEL));

    for (auto id : { PROCESSOR_BUS_COUNT, SCALE_FACTOR, ANALYSER_ON_OFF, ANALYSER_HEIGHT, SNAPSHOT_VISIBLE, SELECTED_CHANNEL, HINTS_VISIBLE })
        EXPECT_TRUE (isListening (manager, e, id)) << id;

    // Back to front: snapshot bar, chart, menu bar, second panel; then the hint bar, because opening
    // brought the selected panel and then the corner to the front.
    const juce::Component* order[] = { &e.getSnapshotBar(), &e.getChartView(), &e.getMenuBar(), &e.getPanel (1), &e.getHintBar(), &e.getPanel (0), &e.getResizeCorner() };

    for (int i = 1; i < (int) std::size (order); ++i)
        EXPECT_LT (e.getIndexOfChildComponent (order[i - 1]), e.getIndexOfChildComponent (order[i])) << i;
}

TEST_F (EditorWindowTest, TheHostMapsOnlyTheFirstPanelsControlsAndTheSnapshotBar)
{
    auto& e = open();
    auto& p = e.getPanel (0);
    auto& second = e.getPanel (1);

    const std::pair<juce::Component*, int> cases[] = {
        { &p.engageButton, ENGAGE_CH1 },
        { p.engageButton.toggleButtons[0], ENGAGE_CH1 },
        { p.engageButton.lightDiode.get(), ENGAGE_CH1 },
        { &p.loHzSwitch, LO_HZ_CH1 },
        { p.loHzSwitch.toggleButtons[1], LO_HZ_CH1 },
        { &p.hiBoostKHzSwitch, HI_BOOST_KHZ_CH1 },
        { &p.hiCutKHzSwitch, HI_CUT_KHZ_CH1 },
        { &p.loBoostKnob, LO_BOOST_CH1 },
        { &p.loBoostKnob.nameLabel, -1 },
        { &p.loBoostKnob.valueBox, -1 },
        { &p.hiBoostCurveKnob, HI_BOOST_CURVE_CH1 },
        { &p.gainKnob, GAIN_CH1 },
        { &p.valveStage.lamp, VALVE_ENGAGE },
        { &p.valveStage.heatLabel, VALVE_ENGAGE },
        { &p.dspPanel.hpfKnob, DSP_HPF_FREQUENCY_CH1 },
        { &p.dspPanel.lpfKnob, DSP_LPF_FREQUENCY_CH1 },
        { &p.dspPanel.hpfSwitch, DSP_HPF_SLOPE_CH1 },
        { p.dspPanel.lpfSwitch.toggleButtons[0], DSP_LPF_SLOPE_CH1 },
        { &p.dspPanel, -1 },
        { &p, -1 },
        { &p.makerLogo, -1 },
        { &e.getSnapshotBar(), SNAPSHOT },
        { &e.getSnapshotBar().snapshots.snapshotButtons[0], SNAPSHOT },
        { &e.getSnapshotBar().snapshots.snapshotButtons[31], SNAPSHOT },
        { &second.engageButton, -1 },
        { &second.loBoostKnob, -1 },
        { &second.dspPanel.hpfKnob, -1 },
        { &second.valveStage.lamp, -1 },
        { &e.getMenuBar(), -1 },
        { &e, -1 },
    };

    for (const auto& [component, id] : cases)
        EXPECT_EQ (e.getControlParameterIndex (*component), id) << component->getName() << " expected " << id;
}

TEST_F (EditorWindowTest, KnobModifiersFollowThePluginFormat)
{
    using W = juce::AudioProcessor;
    const int ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;
    ASSERT_EQ (ctrl, juce::ModifierKeys::ctrlModifier); // Ctrl is the command key on this platform

    const std::tuple<W::WrapperType, int, int> table[] = {
        { W::wrapperType_VST, ctrl, shift },
        { W::wrapperType_VST3, ctrl, shift },
        { W::wrapperType_AAX, alt, ctrl },
        { W::wrapperType_AudioUnit, alt, shift },
        { W::wrapperType_AudioUnitv3, alt, shift },
        { W::wrapperType_Standalone, alt, shift },
        { W::wrapperType_Unity, alt, shift },
        { W::wrapperType_LV2, alt, shift },
        { W::wrapperType_Undefined, alt, shift },
    };

    for (const auto& [type, reset, fine] : table)
        EXPECT_EQ (Editor::modifiersForWrapper (type), std::make_pair (reset, fine)) << (int) type;

    // Every knob of both panels, and the menu bar for the analyser settings, get the format's pair.
    for (const auto& [type, reset, fine] : { table[1], table[2] })
    {
        Instance instance (type);
        ASSERT_EQ (instance.wrapperType, type);
        std::unique_ptr<Editor> e (static_cast<Editor*> (instance.createEditor()));

        EXPECT_EQ (e->getMenuBar().resetModifiers, reset);
        EXPECT_EQ (e->getMenuBar().fineModifiers, fine);

        for (int channel : { 0, 1 })
        {
            auto& p = e->getPanel (channel);

            for (ZVEq_Slider* knob : { static_cast<ZVEq_Slider*> (&p.loBoostKnob), static_cast<ZVEq_Slider*> (&p.loCutKnob), static_cast<ZVEq_Slider*> (&p.hiBoostCurveKnob), static_cast<ZVEq_Slider*> (&p.hiBoostKnob), static_cast<ZVEq_Slider*> (&p.hiCutKnob), static_cast<ZVEq_Slider*> (&p.gainKnob), static_cast<ZVEq_Slider*> (&p.dspPanel.hpfKnob), static_cast<ZVEq_Slider*> (&p.dspPanel.lpfKnob) })
            {
                EXPECT_EQ (knob->resetModifiers, reset) << (int) type << " knob " << knob->paramId;
                EXPECT_EQ (knob->fineModifiers, fine) << (int) type << " knob " << knob->paramId;
            }
        }
    }
}

TEST_F (EditorWindowTest, TheFirstEditorKeepsRenderedPicturesCachedAndASecondLeavesTheSetting)
{
    // With a timeout of 0 an unused cached picture goes at the cache's next sweep (its timer comes every 2 s,
    // later on a busy machine); with a day's timeout it stays.
    constexpr juce::int64 probeKey = 0x5EED0001;
    const auto probeIsCached = []
    { return juce::ImageCache::getFromHashCode (probeKey).isValid(); };

    const auto probeGoesAtASweep = [&]
    {
        juce::ImageCache::addImageToCache (juce::Image (juce::Image::ARGB, 4, 4, true), probeKey);
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        // Looked at only now and then: a look counts as a use, and a sweep in the same millisecond keeps it.
        while (probeIsCached())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            qktest::pumpMessages (100);
        }

        return true;
    };

    // Waiting cannot make a picture with a day's timeout go; the wait only gives a sweep the time to come.
    const auto probeSurvivesASweep = [&]
    {
        juce::ImageCache::addImageToCache (juce::Image (juce::Image::ARGB, 4, 4, true), probeKey);
        qktest::pumpMessages (2600);
        return probeIsCached();
    };

    // A second editor finds the first one's panel texture in the cache and leaves the setting as it is.
    open();
    ASSERT_TRUE (juce::ImageCache::getFromHashCode (MainView::textureKey).isValid());
    juce::ImageCache::setCacheTimeout (0);
    std::unique_ptr<Editor> second (static_cast<Editor*> (processor.createEditor()));
    EXPECT_TRUE (probeGoesAtASweep());
    second.reset();
    editor.reset();

    // The first editor of the process sets a day.
    juce::ImageCache::releaseUnusedImages();
    ASSERT_FALSE (juce::ImageCache::getFromHashCode (MainView::textureKey).isValid());

    open();
    EXPECT_TRUE (probeSurvivesASweep());
}

//==============================================================================
TEST_F (EditorWindowTest, AOneChannelInstanceBoundToAnotherChannelIsGreyedUntilAClickSelectsIt)
{
    set (PROCESSOR_BUS_COUNT, 1);
    set (CONNECTED_DEV_CHANNEL, 1);
    set (IS_CONNECTED, true);
    set (SELECTED_CHANNEL, 0);
    auto& e = open();
    auto& overlay = e.getPanel (0).overlay;

    EXPECT_TRUE (overlay.isVisible());
    juce::Image grey (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (grey);
        overlay.paint (g);
    }
    EXPECT_EQ (grey.getPixelAt (1, 1).getARGB(), 0x66000000u);

    // A click anywhere (here on the panel's texture) selects the bound channel on the unit.
    {
        qktest::PeerMouse mouse (e);
        mouse.click ({ 260.0f, 215.0f });
    }
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 1);
    EXPECT_FALSE (overlay.isVisible());

    // A reconnection that does not say the channel again leaves the panel grey.
    set (IS_CONNECTED, false);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (e.getConnectedChannel(), -1);
    set (IS_CONNECTED, true);
    EXPECT_TRUE (overlay.isVisible());

    // Choosing the bound channel ungreys it; another one greys it again.
    set (SELECTED_CHANNEL, 1);
    EXPECT_FALSE (overlay.isVisible());
    set (SELECTED_CHANNEL, 0);
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (EditorWindowTest, TheUnselectedPanelIsGreyedInTheUnlinkedDoubleViewAndLinkingOnlyRestacks)
{
    set (DOUBLE_WINDOW, true);
    set (SELECTED_CHANNEL, 0);
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    auto& e = open();
    auto& first = e.getPanel (0);
    auto& second = e.getPanel (1);

    EXPECT_FALSE (first.overlay.isVisible());
    EXPECT_TRUE (second.overlay.isVisible());

    set (SELECTED_CHANNEL, 1);
    EXPECT_TRUE (first.overlay.isVisible());
    EXPECT_FALSE (second.overlay.isVisible());

    manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    EXPECT_FALSE (first.overlay.isVisible());
    EXPECT_FALSE (second.overlay.isVisible());

    // Single view, linked: the selection changes the stacking and nothing else.
    set (DOUBLE_WINDOW, false);
    set (SELECTED_CHANNEL, 0);
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
    ASSERT_TRUE (first.isVisible());
    ASSERT_FALSE (second.isVisible());

    set (SELECTED_CHANNEL, 1);
    EXPECT_TRUE (first.isVisible());
    EXPECT_FALSE (second.isVisible());
    EXPECT_GT (e.getIndexOfChildComponent (&second), e.getIndexOfChildComponent (&first));
    EXPECT_EQ (e.getIndexOfChildComponent (&e.getResizeCorner()), e.getNumChildComponents() - 1);

    set (SELECTED_CHANNEL, 0);
    EXPECT_GT (e.getIndexOfChildComponent (&first), e.getIndexOfChildComponent (&second));

    // Unlinked, the selection shows its panel.
    manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
    set (SELECTED_CHANNEL, 1);
    EXPECT_FALSE (first.isVisible());
    EXPECT_TRUE (second.isVisible());
}

TEST_F (EditorWindowTest, TheSnapshotParameterLightsOneButtonOfTheGrid)
{
    auto& e = open();
    auto& buttons = e.getSnapshotBar().snapshots.snapshotButtons;

    const std::pair<float, int> cases[] = {
        { 40.0f, 31 },
        { -3.0f, 0 },
        { 7.9f, 7 },
        { (float) notANumber, 0 },
        { std::numeric_limits<float>::infinity(), 0 },
        { 12.0f, 12 },
    };

    for (const auto& [value, lit] : cases)
    {
        manager.setParamValue (nullptr, SNAPSHOT, value);

        for (int i = 0; i < (int) buttons.size(); ++i)
            EXPECT_EQ (buttons[(size_t) i].getToggleState(), i == lit) << value << " button " << i + 1;
    }

    // A click on a button selects its snapshot in one gesture, heard by everyone.
    qktest::ParamRecorder recorder (manager, { SNAPSHOT });
    buttons[4].triggerClick();
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return recorder.events.size() >= 3; },
                                    "the click's gesture (begin, value, end)"));
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, qktest::ParamRecorder::Event::begin);
    EXPECT_EQ (recorder.events[1].newValue, 4.0f);
    EXPECT_EQ (recorder.events[1].source, nullptr);
    EXPECT_EQ (recorder.events[2].kind, qktest::ParamRecorder::Event::end);
    EXPECT_TRUE (buttons[4].getToggleState());
}

TEST_F (EditorWindowTest, TheSnapshotLabelSlidesTheBarWhileAWriteFromElsewhereJumps)
{
    auto& e = open();
    auto& bar = e.getSnapshotBar();
    using State = juce::QkSnapshotsAnimated::State;

    // Opening: the window grows at once, then the grid slides in.
    e.getMenuBar().onSnapshotLabelClick();
    EXPECT_TRUE ((bool) manager.getNonAutomatableParamValue (SNAPSHOT_VISIBLE));
    EXPECT_EQ (bar.getState(), State::opening);
    EXPECT_EQ (e.getHeight(), 312);
    EXPECT_EQ (onScreen (e.getPanel (0)).getY(), 115);
    EXPECT_TRUE (bar.isVisible());
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return bar.getState() == State::open; }));

    // Closing: the grid slides out first, then the window shrinks.
    e.getMenuBar().onSnapshotLabelClick();
    EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (SNAPSHOT_VISIBLE));
    EXPECT_EQ (bar.getState(), State::closing);
    EXPECT_EQ (e.getHeight(), 312);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return bar.getState() == State::closed; }));
    EXPECT_EQ (e.getHeight(), 222);
    EXPECT_EQ (onScreen (e.getPanel (0)).getY(), 25);
    EXPECT_FALSE (bar.isVisible());

    // The same setting written by anyone else (the host state) jumps.
    set (SNAPSHOT_VISIBLE, true);
    EXPECT_EQ (bar.getState(), State::open);
    EXPECT_EQ (e.getHeight(), 312);
    EXPECT_EQ (bar.snapshots.getY(), 0);
}

//==============================================================================
namespace
{
/** An open stereo editor whose double-view slide runs on frames a test steps by hand. */
class DoubleViewTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        open();
        editor->getAnimator().setClockForTesting ([this]
                                                  { return clockMs; });
    }

    /** The menu bar's double-view button: it writes DOUBLE WINDOW itself, then asks for the animation. */
    void pressDoubleView()
    {
        const auto open = !(bool) manager.getNonAutomatableParamValue (DOUBLE_WINDOW);
        manager.setNonAutomatableParamValue (editor.get(), DOUBLE_WINDOW, open);
        editor->openDoublePanel (open, true);
    }

    void frameAt (juce::uint32 ms)
    {
        clockMs = ms;
        editor->getAnimator().stepFrameForTesting();
    }

    juce::Component* slidingPicture() const
    {
        auto* task = editor->getAnimator().findTaskFor (&editor->getPanel (1));
        return task != nullptr ? task->getProxy() : nullptr;
    }

    bool waitForTimer()
    {
        return qktest::pumpUntil ([this]
                                  { return !editor->isTimerRunning(); });
    }

    void expectSingleViewWithLiveComponents (const char* when)
    {
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1332, 222)) << when;
        EXPECT_EQ (countProxies (*editor), 0) << when;
        EXPECT_EQ (editor->getMenuBarProxy(), nullptr) << when;
        EXPECT_EQ (editor->getLeftPanelProxy(), nullptr) << when;
        EXPECT_FALSE (editor->getAnimator().isAnimating (&editor->getPanel (1))) << when;
        EXPECT_TRUE (editor->getMenuBar().isVisible()) << when;
        EXPECT_TRUE (editor->getPanel (0).isVisible()) << when;
        EXPECT_FALSE (editor->getPanel (1).isVisible()) << when;
        EXPECT_EQ (editor->getPanel (1).getY(), 50) << when;
    }

    juce::uint32 clockMs = 10000;
};
} // namespace

TEST_F (DoubleViewTest, TheWindowGrowsThenTheSecondPanelSlidesOutBehindPictures)
{
    auto& e = *editor;
    auto& second = e.getPanel (1);

    pressDoubleView();

    // Growing: double height at once, pictures for the menu bar and the first panel.
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1332, 420));
    ASSERT_NE (e.getMenuBarProxy(), nullptr);
    ASSERT_NE (e.getLeftPanelProxy(), nullptr);
    EXPECT_TRUE (e.getMenuBarProxy()->isVisible());
    EXPECT_FALSE (e.getMenuBar().isVisible());
    EXPECT_FALSE (e.getPanel (0).isVisible());
    EXPECT_EQ (second.getY(), 50);
    EXPECT_TRUE (second.isVisible());
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 250);
    EXPECT_FALSE (e.getAnimator().isAnimating (&second));

    // Opening, after the 250 ms pause: a picture of the second panel slides from y 50 to 446 in 250 ms.
    ASSERT_TRUE (waitForTimer());
    ASSERT_NE (slidingPicture(), nullptr);
    EXPECT_FALSE (second.isVisible());

    frameAt (10000);
    EXPECT_EQ (slidingPicture()->getY(), 50);
    frameAt (10125);
    EXPECT_EQ (slidingPicture()->getY(), 248); // half way along the symmetric ease
    frameAt (10250);
    EXPECT_EQ (slidingPicture(), nullptr);
    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (0, 446, 2664, 394));
    EXPECT_TRUE (second.isVisible());

    // Double: once the animator says the slide has ended, the pictures go and the components are live.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return e.getMenuBarProxy() == nullptr; }));
    EXPECT_EQ (e.getLeftPanelProxy(), nullptr);
    EXPECT_EQ (countProxies (e), 0);
    EXPECT_TRUE (e.getMenuBar().isVisible());
    EXPECT_TRUE (e.getPanel (0).isVisible());
    EXPECT_EQ (e.getHeight(), 420);
    EXPECT_EQ (onScreen (second), juce::Rectangle<int> (0, 223, 1332, 197));

    // And shut again: the panel slides up, then the window shrinks.
    pressDoubleView();
    EXPECT_EQ (e.getHeight(), 420);
    ASSERT_NE (slidingPicture(), nullptr);
    frameAt (20000);
    frameAt (20250);

    // The animator reports the end of the slide in a message; taken now, so that the pause before the
    // window shrinks is seen from its start (a message loop slowed by a sanitizer could run the whole
    // pause before a test looked).
    e.getAnimator().dispatchPendingMessages();
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 250);
    EXPECT_EQ (e.getHeight(), 420);
    ASSERT_TRUE (waitForTimer());
    expectSingleViewWithLiveComponents ("after closing");
}

TEST_F (DoubleViewTest, PressingTwiceWithinHalfASecondEndsInTheSingleView)
{
    // Second press while the window grows, and while the panel slides: the slide turns round from where
    // the picture stood and takes as long as it had run.
    for (const int slidMs : { -1, 100 })
    {
        pressDoubleView();

        if (slidMs >= 0)
        {
            ASSERT_TRUE (waitForTimer());
            frameAt (clockMs);
            frameAt (clockMs + (juce::uint32) slidMs);
            ASSERT_NE (slidingPicture(), nullptr);
            const auto reached = slidingPicture()->getY();
            EXPECT_EQ (reached, 177); // 50 + 396 x 2 x 0.4^2

            pressDoubleView();
            ASSERT_NE (slidingPicture(), nullptr);
            EXPECT_EQ (slidingPicture()->getY(), reached);
            frameAt (clockMs);
            frameAt (clockMs + (juce::uint32) slidMs / 2);
            EXPECT_EQ (slidingPicture()->getY(), 114); // half way back: 177 - 127 / 2
            frameAt (clockMs + (juce::uint32) slidMs);
        }
        else
        {
            pressDoubleView();
            frameAt (clockMs);
            frameAt (clockMs + 1);
        }

        EXPECT_EQ (slidingPicture(), nullptr) << slidMs;
        ASSERT_TRUE (qktest::pumpUntil ([&]
                                        { return editor->getMenuBarProxy() == nullptr && !editor->isTimerRunning(); }))
            << slidMs;
        expectSingleViewWithLiveComponents (slidMs < 0 ? "second press while growing" : "second press mid-slide");
        clockMs += 1000;
    }
}

TEST_F (DoubleViewTest, DoubleWindowWrittenElsewherePlacesThePanelsAtOnce)
{
    set (DOUBLE_WINDOW, true);
    EXPECT_EQ (editor->getHeight(), 420);
    EXPECT_EQ (editor->getPanel (1).getY(), 446);
    EXPECT_TRUE (editor->getPanel (1).isVisible());
    EXPECT_EQ (editor->getMenuBarProxy(), nullptr);
    EXPECT_FALSE (editor->isTimerRunning());
    EXPECT_FALSE (editor->getAnimator().isAnimating (&editor->getPanel (1)));

    set (SNAPSHOT_VISIBLE, true);
    EXPECT_EQ (editor->getHeight(), 510);
    EXPECT_EQ (editor->getPanel (0).getY(), 230);
    EXPECT_EQ (editor->getPanel (1).getY(), 626);
}

TEST_F (DoubleViewTest, AWriteFromElsewhereDuringASlideDecidesWhereThePanelEnds)
{
    set (DOUBLE_WINDOW, true);

    // Closing: the panel slides up; a host state puts the double view back while it slides.
    pressDoubleView();
    ASSERT_NE (slidingPicture(), nullptr);
    frameAt (clockMs);
    frameAt (clockMs + 100);
    set (DOUBLE_WINDOW, true);
    frameAt (clockMs + 250);
    EXPECT_EQ (slidingPicture(), nullptr);

    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return editor->getMenuBarProxy() == nullptr; }));
    EXPECT_EQ (editor->getHeight(), 420);
    EXPECT_EQ (editor->getPanel (1).getY(), 446);
    EXPECT_TRUE (editor->getPanel (1).isVisible());
    EXPECT_FALSE (editor->isTimerRunning());
}

//==============================================================================
TEST_F (EditorWindowTest, MouseOverEditorIsTrueAnywhereInTheWindowAndFalseOnceOnLeaving)
{
    auto& e = open();
    NonAutomatableLog log (manager, { MOUSE_OVER_EDITOR });

    {
        qktest::PeerMouse mouse (e);
        mouse.moveTo ({ 100.0f, 10.0f }); // menu bar
        mouse.moveTo ({ 100.0f, 30.0f }); // onto the panel
        mouse.moveTo ({ 700.0f, 120.0f });
        mouse.moveTo ({ 1320.0f, 210.0f }); // the corner
        mouse.leave();

        ASSERT_EQ (log.writes.size(), 2u);
        EXPECT_TRUE (log.writes[0].second.equals (true));
        EXPECT_TRUE (log.writes[1].second.equals (false));
    }

    // Closing the window says so again, to everyone.
    log.writes.clear();
    set (MOUSE_OVER_EDITOR, true);
    log.writes.clear();
    editor.reset();
    ASSERT_EQ (log.writes.size(), 1u);
    EXPECT_TRUE (log.writes[0].second.equals (false));
}

TEST_F (EditorWindowTest, ClosingDuringASlideLeavesNothingBehind)
{
    const auto listenerCounts = [this]
    {
        std::vector<int> counts;

        for (int id = 0; id < manager.getNumNonAutomatableParams(); ++id)
            counts.push_back (manager.getNonAutomatableParameter (id)->listeners.size());

        for (int id = 0; id < manager.getNumAutomatableParams(); ++id)
            counts.push_back (manager.getAutomatableParameter (id)->listeners.size());

        return counts;
    };

    const auto before = listenerCounts();
    qktest::ignoreXErrors();

    // In a real window, so the display refresh really drives the slide.
    for (const char* what : { "double view", "snapshot bar" })
    {
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        set (MOUSE_OVER_EDITOR, true);

        if (juce::String (what) == "double view")
        {
            // The display refreshes come, but the slide's clock stands still: it is still under way when the
            // window closes, however slowly the machine runs the frames.
            e.getAnimator().setClockForTesting ([]
                                                { return (juce::uint32) 1000; });
            manager.setNonAutomatableParamValue (&e, DOUBLE_WINDOW, true);
            e.openDoublePanel (true, true);
            ASSERT_TRUE (qktest::pumpUntil ([&]
                                            { return e.getAnimator().isAnimating (&e.getPanel (1)); }));
            qktest::pumpMessages (60);
            ASSERT_TRUE (e.getAnimator().isAnimating (&e.getPanel (1)));
            ASSERT_TRUE (e.getAnimator().hasFrameClock());
        }
        else
        {
            // The pause before the slide ends here, on its own clock, so the slide is certainly under way
            // (on the desktop's animator) when the window closes.
            auto& bar = e.getSnapshotBar();
            juce::uint32 pauseClock = 1000;
            bar.setClockForTesting ([&pauseClock]
                                    { return pauseClock; });
            e.getMenuBar().onSnapshotLabelClick();
            ASSERT_EQ (bar.getState(), juce::QkSnapshotsAnimated::State::opening);
            pauseClock += (juce::uint32) bar.pauseMs;
            static_cast<juce::Timer&> (bar).timerCallback();
            ASSERT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&bar.snapshots));
        }

        editor.reset();
        EXPECT_FALSE ((bool) manager.getNonAutomatableParamValue (MOUSE_OVER_EDITOR)) << what;
        EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating()) << what;

        // Anything left pointing into the editor would run now (and the sanitizers would say so).
        qktest::pumpMessages (400);
        EXPECT_EQ (listenerCounts(), before) << what;

        set (DOUBLE_WINDOW, false);
        set (SNAPSHOT_VISIBLE, false);
    }
}
