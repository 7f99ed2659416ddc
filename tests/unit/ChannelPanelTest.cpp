/*
 * Exercises MainView, one channel's panel of the editor. The fixture builds a panel for CHANNEL_1
 * and then one for CHANNEL_2, both on the same processor, params manager and look-and-feel, so a
 * write made through one panel is seen by the other. Tests cover the child layout at 2664 x 394,
 * the ids each panel binds, the typed value texts, channel selection on a press, drag-mask writes,
 * and image-cache reuse. Clicks go either through PeerMouse in panel coordinates or through direct
 * handler calls. The last test compares the panel, drawn through a 0.5 scale, with a golden image.
 */
#include <gtest/gtest.h>

#include "editor/MainView.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"
#include "support/GoldenImage.h"
#include "support/ParamRecorder.h"
#include "support/PeerMouse.h"

using namespace ParamData;

namespace
{
/** Counts every write of one non-automatable id, equal values included. */
struct WriteCounter : juce::QkParamsManager::NonAutomatableParamListener
{
    // Registered with noInitialValue, so creating the counter does not count as a write.
    WriteCounter (juce::QkParamsManager& m, int paramId)
        : manager (m), id (paramId) { manager.addNonAutomatableParamListener (this, id, juce::QkParamsManager::noInitialValue); }

    // Local to a test, so it unregisters while the fixture's manager still exists.
    ~WriteCounter() override { manager.removeNonAutomatableParamListener (this, id); }

    // Counts each callback whatever the value, so a write that leaves the value unchanged still
    // shows up.
    void nonAutomatableParamValueChanged (int, juce::var) override { ++writes; }

    juce::QkParamsManager& manager;
    int id;
    int writes = 0;
};

class ChannelPanelTest : public ::testing::Test
{
protected:
    // Drops the cached images that nothing else holds any more, so the cache test sees pictures
    // made by this test's panels.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }

    /** The panels as the editor builds them, panel 0 first, at the editor's internal panel size. */
    void makePanels (int width = 2664, int height = 394)
    {
        // Order matters: the shared look-and-feel numbers encoders as they are built, giving panel
        // 0 indices 0 to 5 and panel 1 indices 6 to 11.
        for (auto channel : { CHANNEL_1, CHANNEL_2 })
        {
            panels.push_back (std::make_unique<MainView> (processor, manager, laf, channel));
            // The resize from zero runs the panel's layout, which the layout test then reads.
            panels.back()->setBounds (0, 0, width, height);
        }
    }

    void set (int id, juce::var value) { manager.setNonAutomatableParamValue (nullptr, id, value); }

    // Maps the child's centre into panel coordinates, the space that PeerMouse and the panel's
    // handlers use.
    static juce::Point<float> centreOf (MainView& panel, juce::Component& child) { return panel.getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat(); }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
    ZVEq_LAF laf;
    // Declared after the look-and-feel and the manager, so the panels are destroyed before either
    // of them.
    std::vector<std::unique_ptr<MainView>> panels;
};
} // namespace

TEST_F (ChannelPanelTest, PlacesEveryChildAtTheEditorsPanelSize)
{
    makePanels();
    auto& p = *panels[0];

    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { &p.levelMeter, { 20, 20, 70, 354 } },
        { &p.dspPanel, { 110, 20, 360, 354 } },
        { &p.engageButton, { 666, 266, 40, 75 } },
        { &p.loHzSwitch, { 908, 266, 171, 75 } },
        { &p.hiBoostKHzSwitch, { 1512, 266, 441, 75 } },
        { &p.hiCutKHzSwitch, { 1978, 266, 126, 75 } },
        { &p.loBoostKnob, { 566, 17, 234, 234 } },
        { &p.loCutKnob, { 874, 17, 234, 234 } },
        { &p.hiBoostCurveKnob, { 1244, 127, 234, 234 } },
        { &p.hiBoostKnob, { 1614, 17, 234, 234 } },
        { &p.hiCutKnob, { 1924, 17, 234, 234 } },
        { &p.gainKnob, { 2204, 127, 234, 234 } },
        { &p.makerLogo, { 1165, 13, 400, 119 } },
        { &p.productLogo, { 2210, 29, 220, 82 } },
        { &p.valveLogo, { 2458, 34, 160, 64 } },
        { &p.valveStage, { 2458, 106, 170, 272 } },
        { &p.overlay, { 0, 0, 2664, 394 } },
    };

    for (const auto& [child, bounds] : layout)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // Tilted 4.14 degrees counter-clockwise about the centre of its bounds.
    const auto tilt = p.valveLogo.getTransform();
    // The pivot is the centre of the logo's bounds: 2458 + 160 / 2 = 2538 and 34 + 64 / 2 = 66.
    const auto expected = juce::AffineTransform::rotation (juce::degreesToRadians (-4.14f), 2538.0f, 66.0f);
    const float got[] = { tilt.mat00, tilt.mat01, tilt.mat02, tilt.mat10, tilt.mat11, tilt.mat12 };
    const float want[] = { expected.mat00, expected.mat01, expected.mat02, expected.mat10, expected.mat11, expected.mat12 };

    // The trig values are compared within 1e-3 rather than exactly.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (got[i], want[i], 1.0e-3f) << "matrix entry " << i;

    EXPECT_FALSE (p.overlay.isVisible());
    EXPECT_TRUE (p.overlay.isAlwaysOnTop());
    bool forItself = true, forChildren = true;
    p.overlay.getInterceptsMouseClicks (forItself, forChildren);
    EXPECT_FALSE (forItself);
    EXPECT_FALSE (forChildren);
    // Last among the children, so it is painted above all of them.
    EXPECT_EQ (p.getIndexOfChildComponent (&p.overlay), p.getNumChildComponents() - 1);
    EXPECT_TRUE (p.isOpaque());
}

TEST_F (ChannelPanelTest, EachPanelBindsItsChannelsIdsAndBothShareTheValveStage)
{
    makePanels();
    auto& second = *panels[1];

    // Per-control ids in a fixed order, from engage (index 0) to gain (index 9).
    const int firstIds[] = { panels[0]->engageId, panels[0]->loBoostId, panels[0]->loCutId, panels[0]->loHzId, panels[0]->hiBoostCurveId, panels[0]->hiBoostId, panels[0]->hiBoostKHzId, panels[0]->hiCutId, panels[0]->hiCutKHzId, panels[0]->gainId };
    const int secondIds[] = { second.engageId, second.loBoostId, second.loCutId, second.loHzId, second.hiBoostCurveId, second.hiBoostId, second.hiBoostKHzId, second.hiCutId, second.hiCutKHzId, second.gainId };

    for (int i = 0; i < 10; ++i)
    {
        // Panel 0 has even ids and panel 1 odd ones: id = 2 * index + panel, so panel 1's HI BOOST
        // (index 5) is 11.
        EXPECT_EQ (firstIds[i], 2 * i);
        EXPECT_EQ (secondIds[i], 2 * i + 1);
    }

    // The shared look-and-feel numbers panel 0's encoders 0 to 5 and panel 1's 6 to 11.
    int expectedIndex = 0;

    for (auto& panel : panels)
        for (auto* knob : { &panel->loBoostKnob, &panel->loCutKnob, &panel->hiBoostCurveKnob, &panel->hiBoostKnob, &panel->hiCutKnob, &panel->gainKnob })
            EXPECT_EQ (knob->knobIndex, expectedIndex++);

    // Dragging panel 1's HI BOOST up changes parameter 11 and nothing else.
    qktest::ParamRecorder recorder (manager, {});
    // Built with an empty list and then told to watch every id, so a write to any parameter is
    // recorded.
    recorder.watchAll();
    {
        // Scoped so the whole drag ends before the checks below.
        qktest::PeerMouse mouse (second);
        const auto knob = centreOf (second, second.hiBoostKnob);
        mouse.press (knob);
        mouse.moveTo (knob - juce::Point<float> (0.0f, 20.0f));
        mouse.moveTo (knob - juce::Point<float> (0.0f, 60.0f));
        mouse.release (knob - juce::Point<float> (0.0f, 60.0f));
    }

    // An upward drag of 60 pixels in two steps raises the value above 0.
    EXPECT_GT (manager.getParamValue (HI_BOOST_CH2), 0.0f);
    ASSERT_FALSE (recorder.events.empty());

    for (const auto& e : recorder.events)
        EXPECT_EQ (e.id, HI_BOOST_CH2);

    // Flipping the valve stage in one panel moves the other's lever and lamp.
    {
        qktest::PeerMouse mouse (*panels[0]);
        auto& toggle = panels[0]->valveStage.toggle;
        // The toggle's pivot is in toggle coordinates and is mapped into panel 0's space.
        mouse.click (panels[0]->getLocalPoint (&toggle, toggle.pivot).toFloat());
    }

    EXPECT_EQ (manager.getParamValue (VALVE_ENGAGE), 1.0f);
    // Only panel 0 was clicked; panel 1's lever and lamp follow the shared parameter.
    EXPECT_TRUE (second.valveStage.toggle.isOn);
    EXPECT_TRUE (second.valveStage.lamp.isOn);
}

TEST_F (ChannelPanelTest, ValueTextsReadTypedSumsRefuseWordsAndShowHiCutAsItsPosition)
{
    makePanels();
    auto& p = *panels[0];

    // Presets: LO_CUT at 3 lets the "abc" case show "3.0" again, and HI_CUT at 0 makes the "5"
    // commit a change.
    manager.setParamValue (nullptr, LO_CUT_CH1, 3.0f);
    manager.setParamValue (nullptr, HI_CUT_CH1, 0.0f);

    // Typed into the knob's value box and committed: each commit that changes the value is one gesture.
    const struct
    {
        // Each row gives the text typed, the gestures expected, and the text the box shows
        // afterwards. "2+3" is summed to 5, a typed 9 on gain ends as 8, and a typed 5 on HI CUT
        // ends as 5.1.
        ZVEq_Encoder& knob;
        int id;
        const char* typed;
        std::vector<std::string> heard;
        const char* shown;
    } commits[] = {
        { p.loBoostKnob, LO_BOOST_CH1, "2+3", qktest::oneGesture ("5"), "5.0" },
        { p.gainKnob, GAIN_CH1, "9", qktest::oneGesture ("8"), "8.0" },
        { p.hiCutKnob, HI_CUT_CH1, "5", qktest::oneGesture ("5.1"), "5.1" },
        { p.loCutKnob, LO_CUT_CH1, "abc", {}, "3.0" }, // no number: nothing is written, the box shows the value again
    };

    for (const auto& c : commits)
    {
        qktest::GestureLog log (manager, c.id);
        // A synchronous notification runs the commit before log.take reads the log.
        c.knob.valueBox.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (log.take(), c.heard) << c.typed;
        EXPECT_EQ (c.knob.valueBox.getText(), c.shown) << c.typed;
    }

    EXPECT_FLOAT_EQ (manager.getParamValue (LO_CUT_CH1), 3.0f);

    // HI CUT shows its position over the travel: mid travel is the stop 5.1, the end 10.
    EXPECT_EQ (p.hiCutKnob.textFromValueFunction (5.1), "5.1");
    EXPECT_EQ (p.hiCutKnob.textFromValueFunction (10.0), "10.0");
    // A typed 15 comes back as 10, the end of the travel.
    EXPECT_NEAR (p.hiCutKnob.valueFromTextFunction ("15"), 10.0, 1.0e-6);
    EXPECT_EQ (p.gainKnob.textFromValueFunction (-3.2), "-3.2");
}

TEST_F (ChannelPanelTest, APressSelectsThePanelsChannelInTheUnlinkedDoubleView)
{
    makePanels();
    auto& second = *panels[1];

    // Points across panel 1, in its coordinates: the bare texture, controls, labels, pictures and
    // sub-panels, all of which must select channel 1.
    const std::pair<const char*, juce::Point<float>> places[] = {
        { "texture", { 520.0f, 380.0f } },
        { "knob", centreOf (second, second.gainKnob) },
        { "curve icon", centreOf (second, *second.hiBoostCurveKnob.widePictogram) },
        { "switch label", centreOf (second, *second.hiBoostKHzSwitch.diodeLabels[3]) },
        { "engage", centreOf (second, second.engageButton) },
        { "filter section", centreOf (second, second.dspPanel) },
        { "valve group", centreOf (second, second.valveStage.heatLabel) },
        { "maker logo", centreOf (second, second.makerLogo) },
    };

    qktest::PeerMouse mouse (second);

    for (const auto& [name, at] : places)
    {
        // The state is reset each round so every click starts from channel 0 selected.
        set (DOUBLE_WINDOW, true);
        manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
        set (SELECTED_CHANNEL, 0);
        mouse.click (at);
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 1) << name;

        // Linked, or in the single view, the selection stays.
        set (SELECTED_CHANNEL, 0);
        // Linked, a click leaves the selection at 0.
        manager.setParamValue (nullptr, CHANNEL_LINKED, 1.0f);
        mouse.click (at);
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 0) << name << " linked";

        manager.setParamValue (nullptr, CHANNEL_LINKED, 0.0f);
        set (DOUBLE_WINDOW, false);
        mouse.click (at);
        EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 0) << name << " single view";
    }

    // The level meter is the one child whose presses the panel does not hear.
    set (DOUBLE_WINDOW, true);
    // Double view and unlinked still hold from the loop's last round, so only the level meter
    // explains the unchanged 0.
    mouse.click (centreOf (second, second.levelMeter));
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 0);

    // The knob under the greyed panel still works: the press went on to it.
    second.overlay.setVisible (true);
    // The overlay is shown but takes no clicks, so the drag reaches the knob and the press still
    // selects channel 1.
    const float gainBefore = manager.getParamValue (GAIN_CH2);
    const auto knob = centreOf (second, second.gainKnob);
    mouse.press (knob);
    mouse.moveTo (knob - juce::Point<float> (0.0f, 50.0f));
    mouse.release (knob - juce::Point<float> (0.0f, 50.0f));
    EXPECT_GT (manager.getParamValue (GAIN_CH2), gainBefore);
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (SELECTED_CHANNEL), 1);
}

TEST_F (ChannelPanelTest, APressWritesTheEmptyDragMaskEvenWhenItHoldsItAlready)
{
    makePanels();
    // The over mask is empty, so the press below is free to write the drag mask.
    set (MOUSE_OVER_FILTER, (int) NO_HANDLE);
    set (MOUSE_DRAG_FILTER, (int) NO_HANDLE);
    // Created after the presets, so only writes made by the press are counted.
    WriteCounter dragWrites (manager, MOUSE_DRAG_FILTER);

    panels[0]->mouseDown (qktest::mouseAt (*panels[0], { 520.0f, 380.0f }));
    // One write even though the value was already NO_HANDLE.
    EXPECT_EQ (dragWrites.writes, 1);
    EXPECT_EQ ((int) manager.getNonAutomatableParamValue (MOUSE_DRAG_FILTER), (int) NO_HANDLE);

    // While a chart handle is hovered, the panel leaves the drag mask to the chart.
    set (MOUSE_OVER_FILTER, (int) HI_BOOST_LEFT);
    // With a handle hovered, the count stays at 1: the panel wrote nothing.
    panels[0]->mouseDown (qktest::mouseAt (*panels[0], { 520.0f, 380.0f }));
    EXPECT_EQ (dragWrites.writes, 1);
}

TEST_F (ChannelPanelTest, CachedPicturesAreRenderedOncePerProcess)
{
    makePanels();
    auto& first = *panels[0];

    // Each picture paired with the hash code it is stored under in the ImageCache.
    const std::pair<juce::int64, juce::Image*> firstPictures[] = {
        { 0, &first.backgroundTexture },
        { 2, &first.productLogo.logoImage },
        { 19, &first.valveStage.toggle.offImage },
        { 20, &first.valveStage.toggle.onImage },
        { 21, &first.valveLogo.logoImage },
        { 22, &first.levelMeter.backgroundImage },
        { 23, &first.levelMeter.lowLedImage },
        { 24, &first.levelMeter.midLedImage },
        { 25, &first.levelMeter.highLedImage },
        { 26, &first.levelMeter.unlitLedImage },
    };

    for (const auto& [key, image] : firstPictures)
        EXPECT_EQ (juce::ImageCache::getFromHashCode (key), *image) << "key " << key;

    EXPECT_TRUE (juce::ImageCache::getFromHashCode (1).isValid()) << "the filter section's background";

    // A second editor's panels (with their own look-and-feel) take every picture from the cache.
    ZVEq_LAF otherLaf;
    // Built after the first panels have filled the cache, and with its own look-and-feel.
    MainView later (processor, manager, otherLaf, CHANNEL_2);
    later.setBounds (0, 0, 2664, 394);

    // juce::Image equality compares the shared pixel data, so equal images mean the cached picture
    // was reused, not drawn again.
    EXPECT_EQ (later.backgroundTexture, first.backgroundTexture);
    EXPECT_EQ (later.productLogo.logoImage, first.productLogo.logoImage);
    EXPECT_EQ (later.valveLogo.logoImage, first.valveLogo.logoImage);
    EXPECT_EQ (later.valveStage.toggle.onImage, first.valveStage.toggle.onImage);
    EXPECT_EQ (later.valveStage.toggle.offImage, first.valveStage.toggle.offImage);
    EXPECT_EQ (later.levelMeter.backgroundImage, first.levelMeter.backgroundImage);
    EXPECT_EQ (later.levelMeter.unlitLedImage, first.levelMeter.unlitLedImage);

    // The grain is the same in every process: a fixed seed, not the host's rand().
    const auto again = MainView::renderTexture (64, 16);
    // Two renders at the same size must match pixel for pixel.
    EXPECT_EQ (qktest::countDifferentPixels (again, MainView::renderTexture (64, 16)), 0);

    // In the middle row, where the sheen is all but clear, every pixel lies in the grain's ranges.
    const int middle = again.getHeight() / 2;

    for (int x = 0; x < again.getWidth(); ++x)
    {
        const auto c = again.getPixelAt (x, middle);
        // ASSERT stops at the first pixel out of range, with its x in the message.
        ASSERT_TRUE (c.getRed() >= 35 && c.getRed() <= 60 && c.getGreen() >= 51 && c.getGreen() <= 76 && c.getBlue() >= 72 && c.getBlue() <= 97) << x;
    }
}

TEST_F (ChannelPanelTest, PanelAtScaleOneMatchesItsGoldenImage)
{
    // As the editor shows it at scale 1: laid out at 2664 x 394 and drawn through a 0.5 x scale.
    makePanels();
    // The panel is laid out at 2664 x 394 and drawn through a 0.5 scale inside this component of
    // the design size.
    juce::Component editor;
    editor.setSize (MainView::designWidth, MainView::designHeight);
    editor.addAndMakeVisible (*panels[0]);
    panels[0]->setTransform (juce::AffineTransform::scale (0.5f));

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        // The Graphics is scoped so drawing is finished before the image is compared.
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }

    qktest::expectMatchesGolden (image, "channel-panel");
    // Detaches the panel so it no longer has this local component as its parent.
    editor.removeAllChildren();
}
