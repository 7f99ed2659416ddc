#include <gtest/gtest.h>

#include "analyser/ZVE_FFT_SettingsWindow.h"
#include "plugin/Main.h"
#include "support/GoldenImage.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ParamRecorder.h"
#include "support/PeerMouse.h"
#include "support/ScreenGrab.h"

#include <cmath>

using namespace ParamData;

namespace
{
using SettingsRecorder = qktest::NonAutomatableLog;

/** A panel on a processor's parameters and an analyser view, as the settings window builds it. */
class AnalyserSettingsPanel : public ::testing::Test
{
protected:
    void set (int id, juce::var value) { params.setNonAutomatableParamValue (nullptr, id, value); }
    juce::var get (int id) { return params.getNonAutomatableParamValue (id); }

    /** A new panel, once its knobs' start values have come back from the message queue. */
    std::unique_ptr<ZVE_FFT_SettingsComponent> makePanel()
    {
        auto panel = std::make_unique<ZVE_FFT_SettingsComponent> (params, view);
        EXPECT_TRUE (qktest::deliverPostedMessages());
        return panel;
    }

    static juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

    /** Writes the image to $QK_RENDER_DIR/<name>.png when that is set, to look at. */
    static void keep (const juce::Image& image, const juce::String& name)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("QK_RENDER_DIR", {});

        if (dir.isEmpty())
            return;

        const auto file = juce::File (dir).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& params = *processor.paramsManager;
    juce::QK_FFT_AnalyserView view{ processor.fftProcessor, nullptr, nullptr };
};

const std::initializer_list<int> analyserIds = { ANALYSER_RESOLUTION, ANALYSER_SPEED, ANALYSER_SLOPE, ANALYSER_ZOOM, ANALYSER_FREEZE, ANALYSER_ON_OFF, ANALYSER_CHANNEL, ANALYSER_HEIGHT };
} // namespace

TEST_F (AnalyserSettingsPanel, LayoutFollowsTheScaleFactor)
{
    auto panel = makePanel();
    auto& p = *panel;
    using R = juce::Rectangle<int>;

    EXPECT_EQ (p.getBounds(), R (0, 0, 720, 200));
    EXPECT_EQ (p.powerLabel.getBounds(), R (40, 15, 75, 20));
    EXPECT_EQ (p.powerButton->getBounds(), R (44, 54, 70, 70));

    const juce::Slider* knobs[] = { p.resolutionSlider.get(), p.speedSlider.get(), p.tiltSlider.get(), p.zoomSlider.get() };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (knobs[i]->getBounds(), R (180 + 140 * i, 50, 75, 75)) << i;

    EXPECT_EQ (p.freezeButton->getBounds(), R (337, 135, 40, 20));
    EXPECT_EQ (p.channelLabel.getBounds(), R (15, 150, 128, 20));
    EXPECT_EQ (p.windowSizeLabel.getBounds(), R (175, 150, 128, 20));

    const juce::Component* bottom[] = { p.inputButton.get(), p.outputButton.get(), p.inputOutputButton.get(), &p.smallButton, &p.mediumButton, &p.largeButton };
    const int bottomX[] = { 15, 59, 103, 175, 219, 263 };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (bottom[i]->getBounds(), R (bottomX[i], 170, 40, 20)) << i;

    // The editor's reading of SCALE FACTOR: not finite is 1, the rest is held to 0.5..2.
    struct Case
    {
        double scale;
        R panel, power;
    };

    for (const auto& c : { Case{ 0.75, { 0, 0, 540, 150 }, { 33, 40, 52, 52 } },
                           Case{ 1.25, { 0, 0, 900, 250 }, { 55, 67, 87, 87 } },
                           Case{ std::nan (""), { 0, 0, 720, 200 }, { 44, 54, 70, 70 } },
                           Case{ 9.0, { 0, 0, 1440, 400 }, { 88, 108, 140, 140 } } })
    {
        set (SCALE_FACTOR, c.scale);
        auto scaled = makePanel();
        EXPECT_EQ (scaled->getBounds(), c.panel) << c.scale;
        EXPECT_EQ (scaled->powerButton->getBounds(), c.power) << c.scale;
    }
}

TEST_F (AnalyserSettingsPanel, DefaultLayoutOfTheBase)
{
    // The base's own layout, with plain widgets in its slots, at SCALE FACTOR 1.5: a grid of 1.
    struct Base : juce::QK_FFT_SettingsComponent
    {
        using QK_FFT_SettingsComponent::QK_FFT_SettingsComponent;
    };

    set (SCALE_FACTOR, 1.5);
    Base base (params, view);
    base.powerButton = std::make_unique<juce::TextButton>();
    base.freezeButton = std::make_unique<juce::TextButton>();
    base.inputButton = std::make_unique<juce::TextButton>();
    base.outputButton = std::make_unique<juce::TextButton>();
    base.inputOutputButton = std::make_unique<juce::TextButton>();

    for (auto* slot : { &base.resolutionSlider, &base.speedSlider, &base.tiltSlider, &base.zoomSlider })
        *slot = std::make_unique<juce::Slider>();

    base.setSize (1080, 300);
    using R = juce::Rectangle<int>;

    EXPECT_FLOAT_EQ (base.scale, 1.0f);
    EXPECT_EQ (base.powerButton->getBounds(), R (40, 53, 120, 150));
    const juce::Slider* knobs[] = { base.resolutionSlider.get(), base.speedSlider.get(), base.tiltSlider.get(), base.zoomSlider.get() };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (knobs[i]->getBounds(), R (230 + 190 * i, 53, 125, 150)) << i;
        EXPECT_EQ (knobs[i]->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knobs[i]->getTextBoxWidth(), 125);
        EXPECT_EQ (knobs[i]->getTextBoxHeight(), 30);
        EXPECT_TRUE (knobs[i]->isTextBoxEditable());
    }

    EXPECT_EQ (base.freezeButton->getBounds(), R (422, 213, 120, 50));
    EXPECT_EQ (base.inputButton->getBounds(), R (15, 250, 120, 40));
    EXPECT_EQ (base.outputButton->getBounds(), R (139, 250, 120, 40));
    EXPECT_EQ (base.inputOutputButton->getBounds(), R (263, 250, 120, 40));
}

TEST_F (AnalyserSettingsPanel, SettersWriteOnlyChangedValues)
{
    set (ANALYSER_ZOOM, -90.0);
    auto panel = makePanel();
    SettingsRecorder recorder (params, analyserIds);

    panel->setZoom (-90.0f);
    EXPECT_TRUE (recorder.writes.empty());
    panel->setZoom (-90.5f);
    ASSERT_EQ (recorder.writes.size(), 1u);
    EXPECT_EQ ((double) recorder.writes[0].second, -90.5);

    panel->chooseChannel (2);
    panel->setResolution (juce::fft2048);
    panel->setSpeed (0.75f);
    EXPECT_EQ (recorder.writes.size(), 1u);

    // An id of 0 or less never writes: it cannot reach IS CONNECTED through a setter.
    SettingsRecorder connection (params, { IS_CONNECTED });
    panel->onOffId = 0;
    panel->setAnalyserOnOff (true);
    panel->zoomId = -3;
    panel->setZoom (-50.0f);
    EXPECT_TRUE (connection.writes.empty());
    EXPECT_EQ (recorder.writes.size(), 1u);
}

TEST_F (AnalyserSettingsPanel, ButtonsFollowAndWriteTheirSettings)
{
    set (ANALYSER_CHANNEL, 2);
    set (ANALYSER_HEIGHT, 1);
    auto panel = makePanel();
    auto& p = *panel;

    // Built with CHANNEL 2 and HEIGHT 1.
    EXPECT_FALSE (p.inputButton->getToggleState());
    EXPECT_FALSE (p.outputButton->getToggleState());
    EXPECT_TRUE (p.inputOutputButton->getToggleState());
    EXPECT_FALSE (p.smallButton.getToggleState());
    EXPECT_TRUE (p.mediumButton.getToggleState());
    EXPECT_FALSE (p.largeButton.getToggleState());

    SettingsRecorder recorder (params, analyserIds);

    // ON/OFF changed elsewhere moves the power button; its click handler's echo writes nothing.
    set (ANALYSER_ON_OFF, true);
    EXPECT_TRUE (p.powerButton->getToggleState());
    set (ANALYSER_ON_OFF, false);
    EXPECT_FALSE (p.powerButton->getToggleState());
    EXPECT_EQ (recorder.writes.size(), 2u);
    recorder.writes.clear();

    // A click on the size button that is on writes nothing; x3 writes 2 once.
    p.mediumButton.triggerClick();
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_TRUE (recorder.writes.empty());
    p.largeButton.triggerClick();
    EXPECT_TRUE (qktest::deliverPostedMessages());
    ASSERT_EQ (recorder.writes.size(), 1u);
    EXPECT_EQ (recorder.writes[0], std::make_pair ((int) ANALYSER_HEIGHT, juce::var (2)));

    // From x1 as well.
    p.smallButton.triggerClick();
    EXPECT_TRUE (qktest::deliverPostedMessages());
    recorder.writes.clear();
    p.largeButton.triggerClick();
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (recorder.count (ANALYSER_HEIGHT), 1);
    EXPECT_EQ (get (ANALYSER_HEIGHT), juce::var (2));

    // The channel buttons, the power button and FREEZE write their settings once each.
    recorder.writes.clear();
    p.inputButton->triggerClick();
    p.powerButton->triggerClick();
    p.freezeButton->triggerClick();
    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_EQ (recorder.count (ANALYSER_CHANNEL), 1);
    EXPECT_EQ (get (ANALYSER_CHANNEL), juce::var (0));
    EXPECT_EQ (get (ANALYSER_ON_OFF), juce::var (true));
    EXPECT_EQ (get (ANALYSER_FREEZE), juce::var (true));
    EXPECT_EQ (recorder.writes.size(), 3u);
}

// A preset, a snapshot or a host state loaded while the window is open changes the settings under the panel:
// every widget follows, nothing is written back, and a click then writes from what the panel shows.
TEST_F (AnalyserSettingsPanel, AnOpenPanelFollowsEverySettingItShows)
{
    auto panel = makePanel();
    auto& p = *panel;
    SettingsRecorder recorder (params, analyserIds);

    set (ANALYSER_RESOLUTION, 7);
    set (ANALYSER_SPEED, 0.3);
    set (ANALYSER_SLOPE, -2.5);
    set (ANALYSER_ZOOM, -40.0);
    set (ANALYSER_FREEZE, true);
    set (ANALYSER_CHANNEL, 1);
    set (ANALYSER_HEIGHT, 2);
    ASSERT_TRUE (qktest::deliverPostedMessages());

    EXPECT_EQ (p.resolutionSlider->getValue(), 7.0);
    EXPECT_NEAR (p.speedSlider->getValue(), 0.3, 1e-6);
    EXPECT_EQ (p.speedKnob->valueDisplay.getText(), "30%");
    EXPECT_NEAR (p.tiltSlider->getValue(), -2.5, 1e-6);
    EXPECT_EQ (p.tiltKnob->valueDisplay.getText(), "-2.5 dB/oct.");
    EXPECT_NEAR (p.zoomSlider->getValue(), -40.0, 1e-5);
    EXPECT_EQ (p.zoomKnob->valueDisplay.getText(), "40.0 dB");
    EXPECT_TRUE (p.freezeButton->getToggleState());
    EXPECT_FALSE (p.inputButton->getToggleState());
    EXPECT_TRUE (p.outputButton->getToggleState());
    EXPECT_FALSE (p.inputOutputButton->getToggleState());
    EXPECT_FALSE (p.smallButton.getToggleState());
    EXPECT_FALSE (p.mediumButton.getToggleState());
    EXPECT_TRUE (p.largeButton.getToggleState());
    EXPECT_EQ (recorder.writes.size(), 7u) << "only the changes made elsewhere";

    // Each click writes the change it shows.
    recorder.writes.clear();
    p.freezeButton->triggerClick();
    p.inputButton->triggerClick();
    p.smallButton.triggerClick();
    ASSERT_TRUE (qktest::deliverPostedMessages()); // a triggered click arrives as a posted message
    EXPECT_EQ (get (ANALYSER_FREEZE), juce::var (false));
    EXPECT_EQ (get (ANALYSER_CHANNEL), juce::var (0));
    EXPECT_EQ (get (ANALYSER_HEIGHT), juce::var (0));
    EXPECT_EQ (recorder.writes.size(), 3u);
}

TEST_F (AnalyserSettingsPanel, KnobsStartFromTheSettingsAndWriteOnlyWhatTheyChanged)
{
    set (ANALYSER_RESOLUTION, 9);
    set (ANALYSER_SPEED, 0.25);
    set (ANALYSER_SLOPE, 9.0);  // outside the knob's range
    set (ANALYSER_ZOOM, -80.0); // the parameter's default; the knob's reset value is -90
    SettingsRecorder recorder (params, analyserIds);
    auto panel = makePanel();

    EXPECT_EQ (panel->resolutionSlider->getValue(), 9.0);
    EXPECT_NEAR (panel->speedSlider->getValue(), 0.25, 1e-6);
    EXPECT_NEAR (panel->zoomSlider->getValue(), -80.0, 1e-5);
    EXPECT_NEAR (panel->tiltSlider->getValue(), 6.0, 1e-6);

    // Only the clamped SLOPE comes back as a write.
    ASSERT_EQ (recorder.writes.size(), 1u);
    EXPECT_EQ (recorder.writes[0].first, (int) ANALYSER_SLOPE);
    EXPECT_NEAR ((double) recorder.writes[0].second, 6.0, 1e-6);

    // Value texts, and what typed text becomes.
    auto& speed = *panel->speedKnob;
    EXPECT_EQ (speed.valueDisplay.getText(), "25%");
    EXPECT_EQ (panel->tiltKnob->valueDisplay.getText(), "6.0 dB/oct.");
    EXPECT_EQ (panel->zoomKnob->valueDisplay.getText(), "80.0 dB");
    EXPECT_FALSE (panel->resolutionKnob->showValueDisplay);

    struct Typed
    {
        ZVE_FFT_Slider* knob;
        const char* text;
        double value;
        const char* shown;
    };

    const Typed typed[] = {
        { panel->speedKnob, "50", 0.5, "50%" },
        { panel->speedKnob, "75 %", 0.75, "75%" },
        { panel->speedKnob, "50%", 0.5, "50%" },
        { panel->speedKnob, "75", 0.75, "75%" },
        { panel->speedKnob, "letters", 0.75, "75%" },
        { panel->tiltKnob, "9", 6.0, "6.0 dB/oct." },
        { panel->tiltKnob, "-2.5dB", -2.5, "-2.5 dB/oct." },
        { panel->tiltKnob, "-2.5", -2.5, "-2.5 dB/oct." },
        { panel->zoomKnob, "60", -60.0, "60.0 dB" },
        { panel->zoomKnob, "-60", -60.0, "60.0 dB" },
        { panel->zoomKnob, "", -60.0, "60.0 dB" },
    };

    for (const auto& t : typed)
    {
        t.knob->valueDisplay.setText (t.text, juce::sendNotificationSync);
        EXPECT_NEAR (t.knob->getValue(), t.value, 1e-6) << t.text;
        EXPECT_EQ (t.knob->valueDisplay.getText(), juce::String (t.shown)) << t.text;
    }

    EXPECT_TRUE (qktest::deliverPostedMessages());
    EXPECT_NEAR ((double) get (ANALYSER_SPEED), 0.75, 1e-6);

    // A drag writes at once, one value per step it crosses.
    auto& resolution = *panel->resolutionSlider;
    const juce::Point<float> from (37.0f, 300.0f), to (37.0f, 200.0f);
    resolution.mouseDown (qktest::mouseEventOn (resolution, from, from));
    resolution.mouseDrag (qktest::mouseEventOn (resolution, to, from));
    EXPECT_EQ (get (ANALYSER_RESOLUTION), juce::var (10));

    EXPECT_NEAR ((double) get (ANALYSER_SLOPE), -2.5, 1e-6);
    EXPECT_EQ ((double) get (ANALYSER_ZOOM), -60.0);
}

TEST_F (AnalyserSettingsPanel, MatchesItsGoldenImage)
{
    set (ANALYSER_ON_OFF, true);
    set (ANALYSER_RESOLUTION, 7);
    set (ANALYSER_SPEED, 0.5);
    set (ANALYSER_SLOPE, 3.0);
    set (ANALYSER_ZOOM, -60.0);
    set (ANALYSER_FREEZE, true);
    set (ANALYSER_CHANNEL, 0);
    set (ANALYSER_HEIGHT, 2);
    auto panel = makePanel();
    const auto image = render (*panel);
    keep (image, "analyser-settings-panel");
    qktest::expectMatchesGolden (image, "analyser-settings-panel");
}

//==============================================================================
TEST_F (AnalyserSettingsPanel, HelpTooltipsFollowHintsVisible)
{
    const auto tooltipWindows = [] (juce::Component& panel)
    {
        int n = 0;

        for (auto* child : panel.getChildren())
            n += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;

        return n;
    };

    auto panel = makePanel();
    EXPECT_EQ (tooltipWindows (*panel), 0);
    EXPECT_EQ (panel->tooltipLookAndFeel, nullptr);

    set (HINTS_VISIBLE, true);
    set (HINTS_VISIBLE, true);
    EXPECT_EQ (tooltipWindows (*panel), 1);
    ASSERT_NE (panel->tooltipWindow, nullptr);
    EXPECT_EQ (&panel->tooltipWindow->getLookAndFeel(), panel->tooltipLookAndFeel.get());
    EXPECT_FALSE (panel->tooltipWindow->isOpaque());

    set (HINTS_VISIBLE, false);
    EXPECT_EQ (tooltipWindows (*panel), 0);
    EXPECT_EQ (panel->tooltipLookAndFeel, nullptr);

    // A panel built while hints are on has its tips at once; every widget carries one.
    set (HINTS_VISIBLE, true);
    auto helped = makePanel();
    EXPECT_EQ (tooltipWindows (*helped), 1);
    EXPECT_TRUE (helped->zoomSlider->getTooltip().startsWith ("ZOOM SLIDER"));
    EXPECT_TRUE (helped->largeButton.getTooltip().startsWith ("PANEL SIZE (LARGE)"));
}

TEST_F (AnalyserSettingsPanel, TooltipPlacementAndSize)
{
    set (HINTS_VISIBLE, true);
    auto panel = makePanel();
    auto& look = *panel->tooltipLookAndFeel;
    const auto area = panel->getLocalBounds(); // 720 x 200
    const juce::String text = panel->tiltSlider->getTooltip();

    // Left and upper half: right of and below the pointer; about 400 px of text plus the margins.
    const auto tip = look.getTooltipBounds (text, { 100, 20 }, area);
    EXPECT_LE (tip.getWidth(), 421);
    EXPECT_GE (tip.getWidth(), 300);
    EXPECT_EQ (tip.getX(), 124);
    EXPECT_EQ (tip.getY(), 26);

    // Right half: it ends 12 px left of the pointer.
    const auto right = look.getTooltipBounds ("short tip", { 600, 20 }, area);
    EXPECT_EQ (right.getRight(), 588);

    // Lower half: above the pointer. At the edges: pushed back inside.
    const auto low = look.getTooltipBounds ("short tip", { 100, 190 }, area);
    EXPECT_EQ (low.getBottom(), 184);
    const auto edge = look.getTooltipBounds (text, { 350, 190 }, area);
    EXPECT_TRUE (area.contains (edge)) << edge.toString();
    EXPECT_EQ (edge.getRight(), 720);

    // The tip follows the panel's scale.
    panel->scale = 2.0f;
    EXPECT_GT (look.getTooltipBounds ("short tip", { 10, 10 }, { 0, 0, 2000, 2000 }).getWidth(), right.getWidth() * 3 / 2);

    // Drawn: an outlined white box, a few px in.
    panel->scale = 1.0f;
    juce::Image image (juce::Image::ARGB, tip.getWidth(), tip.getHeight(), true);
    {
        juce::Graphics g (image);
        look.drawTooltip (g, text, tip.getWidth(), tip.getHeight());
    }
    keep (image, "analyser-settings-tooltip");
    EXPECT_EQ (image.getPixelAt (tip.getWidth() / 2, 0).getBrightness(), 0.0f);
    EXPECT_GT (image.getPixelAt (tip.getWidth() / 2, 3).getBrightness(), 0.9f);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // the rounded corner
}

//==============================================================================
TEST_F (AnalyserSettingsPanel, WindowClosesOnEscapeAndDeletesItselfAfterwards)
{
    qktest::ignoreXErrors();
    set (SCALE_FACTOR, 1.25);

    struct MenuBarStandIn : juce::QkParamsManager::NonAutomatableParamListener
    {
        void nonAutomatableParamValueChanged (int, juce::var) override { ++calls; }
        int calls = 0;
    } menuBar;

    // The menu bar listens to the setting it writes: it must not hear its own write back.
    params.addNonAutomatableParamListener (&menuBar, ANALYSER_SETTINGS_WINDOW_OPEN, juce::QkParamsManager::noInitialValue);
    const juce::ScopeGuard leaveList{ [&]
                                      { params.removeNonAutomatableParamListener (&menuBar, ANALYSER_SETTINGS_WINDOW_OPEN); } };

    SettingsRecorder recorder (params, { ANALYSER_SETTINGS_WINDOW_OPEN });
    set (ANALYSER_SETTINGS_WINDOW_OPEN, true);
    recorder.writes.clear();
    menuBar.calls = 0;

    juce::Component::SafePointer<ZVE_FFT_SettingsWindow> window (new ZVE_FFT_SettingsWindow (params, view));
    // Should the window outlive a failed check, it goes before the parameters it listens to.
    const juce::ScopeGuard deleteLeftover{ [&]
                                           { delete window.getComponent(); } };
    window->onCloseButtonClick = [&]
    { params.setNonAutomatableParamValue (&menuBar, ANALYSER_SETTINGS_WINDOW_OPEN, false); };
    window->setVisible (true);

    EXPECT_EQ (window->getName(), "QK xZVE Analyser Settings");
    EXPECT_EQ (window->getWidth(), 900);
    EXPECT_EQ (window->getHeight(), 250);
    EXPECT_EQ (window->getSettingsPanel().getBounds(), juce::Rectangle<int> (0, 0, 900, 250));
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    const auto flags = window->getDesktopWindowStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ (flags & (juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton), 0);

    // Escape with a modifier is passed on.
    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys (mods), 0)));

    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (recorder.writes.empty());

    // Escape: hidden at once, the setting cleared once, deleted once the event has returned.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_FALSE (window->isVisible());
    window->closeButtonPressed();
    EXPECT_EQ (recorder.writes, (std::vector<std::pair<int, juce::var>>{ { ANALYSER_SETTINGS_WINDOW_OPEN, false } }));
    EXPECT_EQ (menuBar.calls, 0);

    EXPECT_TRUE (qktest::pumpUntil ([&]
                                    { return window == nullptr; }));
}

TEST_F (AnalyserSettingsPanel, AValueTypedAfterADoubleClickOnAKnobReachesItsSetting)
{
    qktest::ignoreXErrors();
    auto window = std::make_unique<ZVE_FFT_SettingsWindow> (params, view);
    window->setVisible (true);
    qktest::PeerMouse mouse (*window);
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    {
                                        if (window->isShowing() && ! peer->isFocused())
                                            peer->grabFocus();
                                        return window->isShowing() && peer->isFocused(); },
                                    "the window to show and hold the X input focus"));

    // Counts the times a value display is hidden while it is being typed into.
    struct HideCounter : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && !label->isVisible() && label->isBeingEdited())
                ++hiddenWhileEdited;
        }

        int hiddenWhileEdited = 0;
    };

    auto& panel = window->getSettingsPanel();
    const struct
    {
        ZVE_FFT_Slider* knob;
        int id;
        const char* typed;
        double value;
    } knobs[] = {
        { panel.speedKnob, ANALYSER_SPEED, "40", 0.4 },
        { panel.tiltKnob, ANALYSER_SLOPE, "-2.5", -2.5 },
        { panel.zoomKnob, ANALYSER_ZOOM, "60", -60.0 },
    };

    // With the window keeping the X input focus, and with a window manager that moves it to another window as
    // the click arrives and back once the editor is open.
    for (const auto focusLeavesAsTheClickArrives : { false, true })
    {
        for (const auto& k : knobs)
        {
            SCOPED_TRACE (k.knob->nameLabel.getText() + (focusLeavesAsTheClickArrives ? ", the focus leaving as the click arrives" : ""));
            set (k.id, k.knob == panel.speedKnob ? 0.25 : 0.0);
            ASSERT_TRUE (qktest::deliverPostedMessages());

            auto& display = k.knob->valueDisplay;
            HideCounter counter;
            display.addComponentListener (&counter);
            const juce::ScopeGuard stopCounting{ [&]
                                                 { display.removeComponentListener (&counter); } };

            const auto centre = window->getLocalPoint (k.knob, k.knob->getLocalBounds().getCentre()).toFloat();
            mouse.moveTo (centre);
            EXPECT_TRUE (display.isVisible());

            if (focusLeavesAsTheClickArrives)
                peer->handleFocusLoss();

            mouse.doubleClick (centre);
            ASSERT_TRUE (display.isBeingEdited());
            ASSERT_TRUE (qktest::deliverPostedMessages());

            if (focusLeavesAsTheClickArrives)
                peer->handleFocusGain();

            ASSERT_TRUE (display.isBeingEdited());
            EXPECT_TRUE (display.isVisible());
            EXPECT_EQ (counter.hiddenWhileEdited, 0);

            // The pointer may go elsewhere while the user types.
            mouse.leave();
            qktest::typeAndReturn (*peer, k.typed);
            ASSERT_TRUE (qktest::deliverPostedMessages());

            EXPECT_FALSE (display.isBeingEdited());
            EXPECT_NEAR ((double) get (k.id), k.value, 1e-6);
            // The edit closing with the pointer away hides the display.
            EXPECT_FALSE (display.isVisible());
            EXPECT_EQ (counter.hiddenWhileEdited, 0);
        }
    }
}

namespace
{
/** A settings window that always lives in the same memory: the next one built takes the place of a deleted
    one, so a deletion aimed at the deleted window would land on the new one instead of on freed memory. */
struct WindowInOneSlot : ZVE_FFT_SettingsWindow
{
    using ZVE_FFT_SettingsWindow::ZVE_FFT_SettingsWindow;

    static void* operator new (size_t size)
    {
        if (size > sizeof (slot) || slotTaken)
            throw std::bad_alloc();

        slotTaken = true;
        return slot;
    }

    static void operator delete (void*) noexcept { slotTaken = false; }

    alignas (std::max_align_t) static inline unsigned char slot[1 << 16];
    static inline bool slotTaken = false;
};
} // namespace

TEST_F (AnalyserSettingsPanel, WindowDeletedByItsBuilderBeforeItsOwnDeletionRuns)
{
    qktest::ignoreXErrors();
    ASSERT_LE (sizeof (WindowInOneSlot), sizeof (WindowInOneSlot::slot));

    // Closed, then deleted by the builder before the deletion the close queued has run.
    auto* closed = new WindowInOneSlot (params, view);
    closed->closeButtonPressed();
    delete closed;

    // The next window is built in the same place; the queued deletion must find the closed window gone and
    // leave this one alone.
    auto* next = new WindowInOneSlot (params, view);
    ASSERT_EQ (static_cast<void*> (next), static_cast<void*> (closed));
    juce::Component::SafePointer<ZVE_FFT_SettingsWindow> stillThere (next);
    ASSERT_TRUE (qktest::deliverPostedMessages());
    EXPECT_NE (stillThere.getComponent(), nullptr);
    delete stillThere.getComponent();
}

TEST_F (AnalyserSettingsPanel, WindowShowsThePanelOnScreen)
{
    qktest::ignoreXErrors();
    set (ANALYSER_ON_OFF, true);
    auto window = std::make_unique<ZVE_FFT_SettingsWindow> (params, view);
    window->setTopLeftPosition (50, 50);
    window->setVisible (true);

    const auto w = window->getWidth(), h = window->getHeight();
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();

    // What the X server shows arrives some time after the paint, and a window another test opens on the same
    // display may cover part of this one for a while: read until the lamp's red and the panel's top edge are
    // both there.
    std::vector<std::uint32_t> pixels;
    const auto at = [&] (int x, int y)
    { return juce::Colour (0xFF000000u | pixels[(size_t) (y * w + x)]); };

    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    {
                                        pixels = qktest::grabWindowPixels (handle, w, h);
                                        return pixels.size() == (size_t) (w * h) && at (79, 89).getRed() > 200
                                               && at (2, 0).getARGB() == 0xFF43464Du; },
                                    "the lamp's red and the panel's top edge on screen"));

    juce::Image shot (juce::Image::RGB, w, h, false);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            shot.setPixelAt (x, y, at (x, y));

    keep (shot, "analyser-settings-window");

    // The panel's gradient, light at the top and darker at the bottom.
    EXPECT_LT (at (2, h - 2).getBrightness(), at (2, 0).getBrightness());
}

TEST_F (AnalyserSettingsPanel, ADestroyedPanelLeavesEveryListItJoined)
{
    const auto listenerCounts = [this]
    {
        std::vector<int> counts;

        for (int id = 0; id < params.getNumNonAutomatableParams(); ++id)
            counts.push_back (params.getNonAutomatableParameter (id)->listeners.size());

        return counts;
    };

    const auto before = listenerCounts();
    auto panel = makePanel();
    EXPECT_NE (listenerCounts(), before);
    panel.reset();
    EXPECT_EQ (listenerCounts(), before);

    // Writes after it went reach nobody that is gone (ASan would report it).
    set (ANALYSER_ON_OFF, false);
    set (HINTS_VISIBLE, true);
}
