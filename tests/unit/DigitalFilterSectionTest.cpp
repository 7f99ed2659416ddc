/*
 * Tests ZVEq_DspPanel, one channel's digital filter section, driven through the parameter manager
 * of a real processor. The panel has high-pass and low-pass knobs with value boxes and slope
 * switches. The tests cover the mirrored layout and the background image that all panels share
 * from the image cache. They check the default readouts and the kHz switch, and that a knob is
 * enabled only while its slope is on. They check that a disabled knob ignores mouse input yet
 * still ends a gesture begun earlier. They cover parsing of typed frequencies into one gesture,
 * and finally compare a rendered panel against a golden image.
 */
#include <gtest/gtest.h>

#include "controls/XZVE_FilterSlider.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"
#include "support/GoldenImage.h"
#include "support/MouseEvents.h"
#include "support/ParamRecorder.h"

using namespace ParamData;

namespace
{
class DigitalFilterSectionTest : public ::testing::Test
{
protected:
    // Drops cached images that nothing holds, so no unreferenced leftover from an earlier test
    // remains in the cache.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }

    std::unique_ptr<ZVEq_DspPanel> makePanel (int channel = 0)
    {
        auto panel = std::make_unique<ZVEq_DspPanel> (manager, channel);
        // A fixed 360 by 354 size, so the layout checks below have exact numbers.
        panel->setBounds (0, 0, 360, 354);
        return panel;
    }

    /** Types into a knob's value box and commits the text, as Return does. */
    static void type (ZVEq_Slider& knob, const juce::String& text)
    {
        knob.valueBox.showEditor();
        auto* editor = knob.valueBox.getCurrentTextEditor();
        // When the box opens no editor, this assertion returns from the helper early.
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        // Passing false keeps the typed text, so it is committed as Return would commit it.
        knob.valueBox.hideEditor (false);
    }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
};
} // namespace

TEST_F (DigitalFilterSectionTest, LaysOutMirroredAndRendersItsBackgroundOnceForAllPanels)
{
    auto panel = makePanel();

    // Mirrored about x 180: the high-pass knob ends at 183 (23 + 160), and 360 − 183 = 177 is
    // where the low-pass knob starts. The switches work the same way (360 − 166 = 194). The value
    // box is inset 12 pixels on each side and sits 25 pixels above the knob's bottom.
    EXPECT_EQ (panel->hpfKnob.getBounds(), juce::Rectangle<int> (23, 71, 160, 160));
    EXPECT_EQ (panel->lpfKnob.getBounds(), juce::Rectangle<int> (177, 71, 160, 160));
    EXPECT_EQ (panel->hpfSwitch.getBounds(), juce::Rectangle<int> (40, 246, 126, 75));
    EXPECT_EQ (panel->lpfSwitch.getBounds(), juce::Rectangle<int> (194, 246, 126, 75));
    EXPECT_EQ (panel->hpfKnob.valueBox.getBounds(), juce::Rectangle<int> (23 + 12, 71 + 160 - 25, 136, 40));

    const auto cached = juce::ImageCache::getFromHashCode (ZVEq_DspPanel::panelImageKey);
    ASSERT_TRUE (cached.isValid());
    // The cached background is twice the panel's size in each dimension.
    EXPECT_EQ (cached.getBounds(), juce::Rectangle<int> (0, 0, 720, 708));
    // The same pixel data means the panel holds the cached image itself, not a copy rendered
    // again.
    EXPECT_EQ (panel->panelImage.getPixelData(), cached.getPixelData());

    auto second = makePanel (1);
    EXPECT_EQ (second->panelImage.getPixelData(), cached.getPixelData()); // taken, not rendered again

    // Each panel's knobs take the first rotation slots of the panel's own look-and-feel.
    EXPECT_EQ (second->hpfKnob.knobIndex, 0);
    EXPECT_EQ (second->lpfKnob.knobIndex, 1);
}

TEST_F (DigitalFilterSectionTest, ShowsItsDefaultsWithTheHighPassAtMidTravelAt100Hz)
{
    auto panel = makePanel();

    EXPECT_EQ (panel->hpfKnob.valueBox.getText(), "20.0 Hz");
    EXPECT_EQ (panel->lpfKnob.valueBox.getText(), "20.0 kHz");
    // 100 Hz sits at the middle of the high-pass knob's travel.
    EXPECT_NEAR (panel->hpfKnob.valueToProportionOfLength (100.0), 0.5, 1.0e-9);

    EXPECT_EQ (ZVEq_FilterSlider::frequencyText (999.9), "999.9 Hz");
    // From 1000 Hz the readout switches to kHz with one decimal.
    EXPECT_EQ (ZVEq_FilterSlider::frequencyText (1000.0), "1.0 kHz");
}

TEST_F (DigitalFilterSectionTest, AKnobIsDisabledExactlyWhileItsSlopeIsOff)
{
    // Only channel 2's low-pass slope is on, so its knob alone starts enabled.
    manager.setParamValue (nullptr, DSP_LPF_SLOPE_CH2, 24.0f);
    auto left = makePanel (0);
    auto right = makePanel (1);

    EXPECT_FALSE (left->hpfKnob.isEnabled());
    EXPECT_FALSE (left->lpfKnob.isEnabled());
    EXPECT_FALSE (right->hpfKnob.isEnabled());
    EXPECT_TRUE (right->lpfKnob.isEnabled());

    qktest::FakeWidget host (manager);

    for (float slope : { 12.0f, 24.0f, 0.0f })
    {
        host.turn (DSP_HPF_SLOPE_CH1, slope);
        // The left high-pass knob follows its slope each time the slope is turned through the fake
        // host widget.
        EXPECT_EQ (left->hpfKnob.isEnabled(), slope != 0.0f) << slope;
        EXPECT_FALSE (left->lpfKnob.isEnabled()) << slope;
        EXPECT_FALSE (right->hpfKnob.isEnabled()) << slope;
    }
}

TEST_F (DigitalFilterSectionTest, ADisabledKnobTakesNoPressDragWheelOrDoubleClickButEndsAGestureBegunBefore)
{
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 0.0f);
    manager.setParamValue (nullptr, DSP_HPF_FREQUENCY_CH1, 100.0f);
    auto panel = makePanel();
    auto& knob = panel->hpfKnob;
    ASSERT_FALSE (knob.isEnabled());

    // The left button is held during the press and drag.
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // 100 pixels straight above the centre, so the drag moves upward.
    const auto above = centre - juce::Point<float> (0.0f, 100.0f);
    const auto press = [&]
    { knob.mouseDown (qktest::mouseEventOn (knob, centre, centre, held)); };
    const auto drag = [&]
    { knob.mouseDrag (qktest::mouseEventOn (knob, above, centre, held)); };
    const auto release = [&]
    { knob.mouseUp (qktest::mouseEventOn (knob, above, centre)); };

    // Records the begin, value and end events for this parameter.
    qktest::GestureLog log (manager, DSP_HPF_FREQUENCY_CH1);

    press();
    drag();
    release();

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    knob.mouseWheelMove (qktest::mouseEventOn (knob, centre, centre), wheel);

    knob.mouseDoubleClick (qktest::mouseEventOn (knob, centre, centre, {}, 2));

    // Nothing changed: the value is unchanged, no gesture was recorded, and the double-click
    // opened no editor.
    EXPECT_FLOAT_EQ (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), 100.0f);
    EXPECT_TRUE (log.take().empty());
    EXPECT_EQ (knob.valueBox.getCurrentTextEditor(), nullptr);

    // Switched off by automation in mid-drag: the drag stops there and the release still ends the gesture.
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
    press();
    drag();
    const auto dragged = manager.getParamValue (DSP_HPF_FREQUENCY_CH1);
    // Dragging upward raises the frequency.
    EXPECT_GT (dragged, 100.0f);

    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 0.0f);
    // A further drag after the slope turns off must leave the value where the first drag put it.
    knob.mouseDrag (qktest::mouseEventOn (knob, above - juce::Point<float> (0.0f, 100.0f), centre, held));
    release();

    EXPECT_FLOAT_EQ (manager.getParamValue (DSP_HPF_FREQUENCY_CH1), dragged);
    const auto events = log.take();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), "begin");
    EXPECT_EQ (events.back(), "end");
    // Depth 0 means every begin was matched by an end.
    EXPECT_EQ (manager.getGestureDepth (DSP_HPF_FREQUENCY_CH1), 0);
}

TEST_F (DigitalFilterSectionTest, TypedFrequenciesLandInOneGestureAndAnythingElseRestoresTheBox)
{
    struct Case
    {
        const char* typed;
        bool lowPass;
        float start, expected;
        const char* shown;
    };

    // Low-pass 500 lands at 1000, while "5000" equals the starting value and so records no
    // gesture.
    const Case cases[] = {
        { "1.2 kHz", true, 20000.0f, 1200.0f, "1.2 kHz" },
        { "1.2khz", true, 20000.0f, 1200.0f, "1.2 kHz" },
        { "1200", true, 20000.0f, 1200.0f, "1.2 kHz" },
        { "100", false, 20.0f, 100.0f, "100.0 Hz" },
        { "500", true, 20000.0f, 1000.0f, "1.0 kHz" },
        // Refused: a bare k is not a unit here, and words are not numbers.
        { "1.2k", true, 5000.0f, 5000.0f, "5.0 kHz" },
        { "abc", true, 5000.0f, 5000.0f, "5.0 kHz" },
        { "5000", true, 5000.0f, 5000.0f, "5.0 kHz" },
    };

    for (const auto& c : cases)
    {
        const auto id = c.lowPass ? DSP_LPF_FREQUENCY_CH1 : DSP_HPF_FREQUENCY_CH1;
        manager.setParamValue (nullptr, DSP_LPF_SLOPE_CH1, 12.0f);
        manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
        manager.setParamValue (nullptr, id, c.start);

        auto panel = makePanel();
        auto& knob = c.lowPass ? panel->lpfKnob : panel->hpfKnob;
        qktest::GestureLog log (manager, id);

        type (knob, c.typed);

        EXPECT_FLOAT_EQ (manager.getParamValue (id), c.expected) << c.typed;
        EXPECT_EQ (knob.valueBox.getText(), c.shown) << c.typed;

        // A gesture is recorded only when the value actually changes, carrying the new value as
        // its single step.
        if (c.expected != c.start)
            EXPECT_EQ (log.take(), qktest::oneGesture (juce::String (c.expected).toRawUTF8())) << c.typed;
        else
            EXPECT_TRUE (log.take().empty()) << c.typed;
    }
}

TEST_F (DigitalFilterSectionTest, LooksLikeTheHardware)
{
    manager.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 12.0f);
    manager.setParamValue (nullptr, DSP_HPF_FREQUENCY_CH1, 100.0f);
    manager.setParamValue (nullptr, DSP_LPF_FREQUENCY_CH1, 8000.0f);

    auto panel = makePanel();
    // A mask with the high-pass frequency's bit set marks that knob as hovered in the render.
    manager.setNonAutomatableParamValue (nullptr, MOUSE_OVER_PARAM, 1 << DSP_HPF_FREQUENCY_CH1);

    // The snapshot is taken at scale 1, so its size matches the panel's bounds.
    qktest::expectMatchesGolden (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), "digital-filter-section");
}
