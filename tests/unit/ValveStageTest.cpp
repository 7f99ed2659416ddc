#include <gtest/gtest.h>

#include "controls/XZVE_PirnoSwitch.h"
#include "plugin/Main.h"
#include "support/ControlTestSupport.h"
#include "support/ParamRecorder.h"
#include "support/PeerMouse.h"

using namespace ParamData;
using qktest::oneGesture;

namespace
{
class ValveStageTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }

    int hoverHint() const { return (int) manager.getNonAutomatableParamValue (AUTOMATABLE_PARAM_ID); }

    ZVEqPluginInstance processor;
    ZVEqParamsManager& manager{ *processor.paramsManager };
};

bool opaqueAt (const juce::Image& image, float x, float y) { return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)).getAlpha() == 255; }
} // namespace

TEST_F (ValveStageTest, ToggleGeometryAndPicturesFollowItsWidth)
{
    XZVE_TormelSwitch toggle (manager);
    toggle.setBounds (0, 0, 108, 108);

    EXPECT_EQ (toggle.pivot, juce::Point<int> (54, 59));
    EXPECT_EQ (toggle.hitRadius, 47);

    // The truncated distance decides: 47.9 px is still inside, 48 px is out.
    EXPECT_TRUE (toggle.hitTest (54 + 47, 59));
    EXPECT_TRUE (toggle.hitTest (54 + 33, 59 + 34)); // hypot 47.4
    EXPECT_FALSE (toggle.hitTest (54 + 48, 59));
    EXPECT_FALSE (toggle.hitTest (0, 0));

    // On: the lever's tip points straight up; off: towards the upper left, 54 degrees round the pivot.
    const float w = 216.0f;
    ASSERT_EQ (toggle.onImage.getBounds(), juce::Rectangle<int> (0, 0, 216, 216));
    EXPECT_TRUE (opaqueAt (toggle.onImage, 0.5f * w, 0.12f * w));
    EXPECT_FALSE (opaqueAt (toggle.offImage, 0.5f * w, 0.12f * w));
    EXPECT_TRUE (opaqueAt (toggle.offImage, 0.17f * w, 0.31f * w));
    EXPECT_FALSE (opaqueAt (toggle.onImage, 0.17f * w, 0.31f * w));

    // A later, smaller switch takes the cached pictures but has its own pivot and radius.
    XZVE_TormelSwitch second (manager);
    second.setBounds (0, 0, 54, 54);
    EXPECT_EQ (second.onImage, toggle.onImage);
    EXPECT_EQ (second.offImage, toggle.offImage);
    EXPECT_EQ (second.pivot, juce::Point<int> (27, 30));
    EXPECT_EQ (second.hitRadius, 24);
}

TEST_F (ValveStageTest, EachPressAndReleaseFlipsTheValveOnceInOneGestureWithNoSource)
{
    XZVE_PirnoSwitch group (manager);
    group.setBounds (0, 0, 170, 272);
    auto& toggle = group.toggle;
    const auto pivot = toggle.getBounds().getPosition().toFloat() + toggle.pivot.toFloat();

    qktest::ParamRecorder recorder (manager, { VALVE_ENGAGE });
    qktest::GestureLog log (manager, VALVE_ENGAGE);
    qktest::PeerMouse mouse (group);

    mouse.click (pivot);
    EXPECT_EQ (log.take(), oneGesture ("1"));
    EXPECT_TRUE (toggle.isOn);
    EXPECT_TRUE (group.lamp.isOn);

    // Released far outside the switch, the press still flips it back.
    mouse.press (pivot);
    EXPECT_EQ (log.take(), (std::vector<std::string>{ "begin" }));
    mouse.release ({ 400.0f, 400.0f });
    EXPECT_EQ (log.take(), (std::vector<std::string>{ "set 0", "end" }));
    EXPECT_FALSE (toggle.isOn);

    for (const auto& e : recorder.events)
        EXPECT_EQ (e.source, nullptr);

    // A press inside the toggle's square but outside its disc falls through to "FLAT" under it: with the valve off,
    // that is one gesture setting 0.
    const auto toggleBox = toggle.getBounds().toFloat();
    const auto corner = toggleBox.getTopLeft() + juce::Point<float> (6.0f, 6.0f);
    ASSERT_TRUE (group.flatLabel.getBounds().toFloat().contains (corner));
    EXPECT_EQ (group.getComponentAt (corner.roundToInt()), &group.flatLabel);
    mouse.click (corner);
    EXPECT_EQ (log.take(), oneGesture ("0"));
}

TEST_F (ValveStageTest, HostChangesMoveTheLeverWithoutAClick)
{
    XZVE_TormelSwitch toggle (manager);
    toggle.setBounds (0, 0, 108, 108);
    qktest::FakeWidget host (manager);

    const auto offSnapshot = toggle.createComponentSnapshot (toggle.getLocalBounds());
    host.turn (VALVE_ENGAGE, 1.0f);
    EXPECT_TRUE (toggle.isOn);
    const auto onSnapshot = toggle.createComponentSnapshot (toggle.getLocalBounds());

    // At the lever's upright tip: drawn when on, bare when off.
    EXPECT_GT (onSnapshot.getPixelAt (54, 13).getAlpha(), 200);
    EXPECT_EQ (offSnapshot.getPixelAt (54, 13).getAlpha(), 0);

    // Values that round to a non-zero integer count as on.
    host.turn (VALVE_ENGAGE, 0.4f);
    EXPECT_FALSE (toggle.isOn);
    host.turn (VALVE_ENGAGE, 0.6f);
    EXPECT_TRUE (toggle.isOn);
}

TEST_F (ValveStageTest, FlatAndHeatSetTheirValueInOneGestureAtThePress)
{
    XZVE_PirnoSwitch group (manager);
    group.setBounds (0, 0, 170, 272);
    qktest::GestureLog log (manager, VALVE_ENGAGE);
    qktest::PeerMouse mouse (group);

    const struct
    {
        XZVE_PirnoSwitch::ValueLabel& label;
        const char* value;
    } presses[] = { { group.heatLabel, "1" }, { group.heatLabel, "1" }, { group.flatLabel, "0" }, { group.flatLabel, "0" } };

    for (const auto& p : presses)
    {
        // The left edge of "FLAT" lies outside the toggle's disc; "HEAT" is clear of it.
        const auto at = p.label.getBounds().toFloat().getCentre().withX ((float) p.label.getX() + 4.0f);
        mouse.press (at);
        EXPECT_EQ (log.take(), oneGesture (p.value)) << p.label.text;
        mouse.moveTo (at + juce::Point<float> (30.0f, 30.0f));
        mouse.release (at + juce::Point<float> (30.0f, 30.0f));
        EXPECT_TRUE (log.take().empty()) << p.label.text;
    }
}

TEST_F (ValveStageTest, HoveringAnyPartOfTheGroupShowsTheValveHint)
{
    XZVE_PirnoSwitch group (manager);
    group.setBounds (0, 0, 170, 272);
    qktest::PeerMouse mouse (group);

    const std::pair<const char*, juce::Point<float>> places[] = {
        { "lamp", group.lamp.getBounds().getCentre().toFloat() },
        { "toggle", (group.toggle.getPosition() + group.toggle.pivot).toFloat() },
        { "HEAT", group.heatLabel.getBounds().getCentre().toFloat() },
        { "FLAT", group.flatLabel.getBounds().toFloat().getTopLeft() + juce::Point<float> (3.0f, 3.0f) },
    };

    for (const auto& [name, at] : places)
    {
        mouse.moveTo (at);
        EXPECT_EQ (hoverHint(), VALVE_ENGAGE) << name;
        mouse.leave();
        EXPECT_EQ (hoverHint(), -1) << name;
    }
}

TEST_F (ValveStageTest, GroupLaysItsChildrenOutFromItsWidth)
{
    XZVE_PirnoSwitch group (manager);

    for (const int scale : { 1, 2 })
    {
        group.setBounds (0, 0, 85 * scale, 136 * scale);
        auto r = [scale] (int x, int y, int w, int h)
        { return juce::Rectangle<int> (x * scale, y * scale, w * scale, h * scale); };

        EXPECT_EQ (group.flatLabel.getBounds(), r (0, 66, 28, 12)) << scale;
        EXPECT_EQ (group.heatLabel.getBounds(), r (26, 53, 31, 12)) << scale;
        EXPECT_EQ (group.lamp.getBounds(), r (16, 0, 50, 50)) << scale;
        EXPECT_EQ (group.toggle.getBounds(), r (14, 65, 54, 54)) << scale;
        EXPECT_FLOAT_EQ (group.flatLabel.font.getHeight(), 10.38f * (float) scale);
    }

    // The toggle lies in front of the labels and the lamp.
    EXPECT_EQ (group.getIndexOfChildComponent (&group.toggle), group.getNumChildComponents() - 1);
}
