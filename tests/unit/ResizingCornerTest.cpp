/*
 * Checks the resize grip that sits in an editor's corner. It tests which points the grip reacts
 * to, how a drag becomes either a scale factor in the params manager or, without a design size, a
 * direct resize of the editor, and when the grip paints. It also checks that the grip does nothing
 * once its editor has been destroyed. The fixture takes its params manager from a plugin instance,
 * uses a bare component as the editor, and places the grip in that editor's bottom-right 20x20
 * corner. Each test feeds the grip a press then a drag through pressAndDrag and reads the results
 * back from the manager.
 */
#include <gtest/gtest.h>

#include "controls/ZVEq_ResizingCorner.h"
#include "model/ParamsManager.h"
#include "plugin/Main.h"
#include "support/MouseEvents.h"

using namespace ParamData;

namespace
{
// The limits are half and double this size, so the expected scale range is 666 / 1332 = 0.5 to
// 2664 / 1332 = 2.0.
constexpr int designWidth = 1332, designHeight = 222;

struct ResizingCornerTest : public ::testing::Test
{
    ResizingCornerTest()
    {
        editor.setBounds (0, 0, designWidth, designHeight);
        corner = std::make_unique<QK_MyResizableCornerComponent> (&editor, manager);
        corner->setBounds (designWidth - 20, designHeight - 20, 20, 20);
        // The first pair is the design size and the next two pairs are the minimum and maximum
        // sizes, as the scale limits checked in the tests show.
        corner->setSizeAndLimits (designWidth, designHeight, designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    }

    // The scale is stored as a juce::var, so it is cast to double before numeric comparisons.
    double scaleFactor() const { return (double) manager->getNonAutomatableParamValue (SCALE_FACTOR); }

    /** A plain press on the grip followed by a drag of dx, dy pixels. */
    void pressAndDrag (float dx, float dy, juce::ModifierKeys mods = {})
    {
        // The drag event carries the press position as its mouse-down point, so the grip sees a
        // delta of exactly dx, dy from (10, 10).
        const juce::Point<float> start (10.0f, 10.0f);
        corner->mouseDown (qktest::mouseEventOn (*corner, start, start, mods));
        corner->mouseDrag (qktest::mouseEventOn (*corner, start + juce::Point<float> (dx, dy), start, mods));
    }

    bool paintsTriangle()
    {
        const auto image = corner->createComponentSnapshot (corner->getLocalBounds(), false);
        // Pixel (18, 18) lies inside the triangle near the bottom-right corner; any alpha there
        // means the triangle was drawn.
        return image.getPixelAt (18, 18).getAlpha() > 0;
    }

    ZVEqPluginInstance processor;
    juce::QkParamsManager* manager = processor.paramsManager;
    juce::Component editor;
    std::unique_ptr<QK_MyResizableCornerComponent> corner;
};

TEST_F (ResizingCornerTest, HitsOnlyTheBandAlongTheHypotenuse)
{
    // Only a band along the diagonal hits: (10, 6) is inside it and (10, 4) just outside, and the
    // far corner (19, 19) counts.
    EXPECT_FALSE (corner->hitTest (0, 0));
    EXPECT_TRUE (corner->hitTest (10, 6));
    EXPECT_FALSE (corner->hitTest (10, 4));
    EXPECT_TRUE (corner->hitTest (19, 19));

    // With no width there is no band, so even the origin must miss.
    corner->setSize (0, 20);
    EXPECT_FALSE (corner->hitTest (0, 0));
}

TEST_F (ResizingCornerTest, DragSetsTheScaleWithinItsLimits)
{
    EXPECT_FLOAT_EQ (corner->getMinScale(), 0.5f);
    EXPECT_FLOAT_EQ (corner->getMaxScale(), 2.0f);

    const struct
    {
        float dx;
        double scale;
    } drags[] = { { 1000.0f - designWidth, 1000.0 / designWidth }, { -5000.0f, 0.5 }, { 5000.0f, 2.0 }, { 0.0f, 1.0 } };

    for (const auto& d : drags)
    {
        pressAndDrag (d.dx, 3.0f);
        EXPECT_NEAR (scaleFactor(), d.scale, 1.0e-6) << "dx " << d.dx;
    }

    EXPECT_NEAR (scaleFactor(), 1.0, 1.0e-6);
    // The grip writes only SCALE_FACTOR; the bare editor never reacts to it, so its bounds stay at
    // the design size.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight)); // the editor resizes itself
}

TEST_F (ResizingCornerTest, PressClosesTheAnalyserSettingsAndCommandPressResetsTheScale)
{
    manager->setNonAutomatableParamValue (nullptr, ANALYSER_SETTINGS_WINDOW_OPEN, true);
    manager->setNonAutomatableParamValue (nullptr, SCALE_FACTOR, 1.5);

    pressAndDrag (0.0f, 0.0f);
    EXPECT_FALSE ((bool) manager->getNonAutomatableParamValue (ANALYSER_SETTINGS_WINDOW_OPEN));

    manager->setNonAutomatableParamValue (nullptr, ANALYSER_SETTINGS_WINDOW_OPEN, true);
    manager->setNonAutomatableParamValue (nullptr, SCALE_FACTOR, 1.5);

    // The drag after a reset press does not undo the reset from the last plain press's start bounds.
    pressAndDrag (400.0f, 0.0f, juce::ModifierKeys::commandModifier);
    // Comparing with var (1.0) and checking isDouble makes sure the reset stores a double and not
    // an int.
    EXPECT_EQ (manager->getNonAutomatableParamValue (SCALE_FACTOR), juce::var (1.0));
    EXPECT_TRUE (manager->getNonAutomatableParamValue (SCALE_FACTOR).isDouble());
    EXPECT_FALSE ((bool) manager->getNonAutomatableParamValue (ANALYSER_SETTINGS_WINDOW_OPEN));

    pressAndDrag (333.0f, 0.0f);
    // The plain drag is measured from the editor's 1332 px width: (1332 + 333) / 1332 = 1.25.
    EXPECT_NEAR (scaleFactor(), 1.25, 1.0e-3);
}

TEST_F (ResizingCornerTest, PaintsOnlyWhileTheMouseIsOverTheEditor)
{
    // Registered without the current value: a value set before the grip existed does not show it.
    manager->setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    corner = std::make_unique<QK_MyResizableCornerComponent> (&editor, manager);
    corner->setBounds (0, 0, 20, 20);
    // Writing the value again after construction is what makes the grip paint.
    EXPECT_FALSE (paintsTriangle());

    manager->setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, true);
    EXPECT_TRUE (paintsTriangle());
    // A top-left pixel stays transparent: only the bottom-right triangle is painted.
    EXPECT_EQ (corner->createComponentSnapshot ({ 0, 0, 20, 20 }, false).getPixelAt (2, 2).getAlpha(), 0);

    manager->setNonAutomatableParamValue (nullptr, MOUSE_OVER_EDITOR, false);
    EXPECT_FALSE (paintsTriangle());
}

TEST_F (ResizingCornerTest, WithoutADesignSizeADragResizesTheComponentWithinTheLimits)
{
    // A zero design size makes both scale limits 1.0, and a drag then resizes the editor instead
    // of the scale.
    corner->setSizeAndLimits (0, 0, 100, 50, 400, 200);
    EXPECT_FLOAT_EQ (corner->getMinScale(), 1.0f);
    EXPECT_FLOAT_EQ (corner->getMaxScale(), 1.0f);

    editor.setBounds (10, 20, 200, 100);
    const auto scaleBefore = manager->getNonAutomatableParamValue (SCALE_FACTOR);

    pressAndDrag (50.0f, 30.0f);
    // 200 + 50 by 100 + 30 gives 250 by 130, and the editor's position is kept.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 20, 250, 130));

    pressAndDrag (-1000.0f, -1000.0f);
    // A huge shrink clamps to the minimum size, 100 by 50.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 20, 100, 50));

    EXPECT_EQ (manager->getNonAutomatableParamValue (SCALE_FACTOR), scaleBefore);
}

TEST_F (ResizingCornerTest, DoesNothingOnceTheEditorIsGone)
{
    auto doomed = std::make_unique<juce::Component>();
    corner = std::make_unique<QK_MyResizableCornerComponent> (doomed.get(), manager);
    corner->setBounds (0, 0, 20, 20);
    corner->setSizeAndLimits (designWidth, designHeight, designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    manager->setNonAutomatableParamValue (nullptr, ANALYSER_SETTINGS_WINDOW_OPEN, true);
    // The grip outlives its editor here; after this, a press must neither close the analyser
    // settings nor change the scale.
    doomed.reset();

    pressAndDrag (-300.0f, 0.0f);
    EXPECT_TRUE ((bool) manager->getNonAutomatableParamValue (ANALYSER_SETTINGS_WINDOW_OPEN));
    EXPECT_EQ (manager->getNonAutomatableParamValue (SCALE_FACTOR), juce::var (1.0));
}
} // namespace
