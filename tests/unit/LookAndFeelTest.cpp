/*
 * These tests cover ZVEq_LAF, the GuiTheme constants and the diode image helpers, by rendering
 * into offscreen images and comparing pixels. The comparisons are against hand-built expected
 * renders, blank images, golden files, or the same renders made in two separate child processes.
 * render gives each paint call a fresh transparent ARGB image. sharePixels tells whether two
 * images hold the same pixel storage, which is how the tests show that an image was reused or
 * taken from the cache rather than drawn again. Button images follow buttonSizeUpdated, the popup
 * and knob fonts follow sliderSizeUpdated, and knob state grows with each addSliderId.
 */
#include <gtest/gtest.h>

#include "controls/GuiTheme.h"
#include "controls/ZVEq_Diodes.h"
#include "controls/ZVEq_LAF.h"
#include "support/GoldenImage.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace
{
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

bool sharePixels (const juce::Image& a, const juce::Image& b)
{
    // Requires a valid image, because two null images both have no pixel data and would otherwise
    // count as shared.
    return a.isValid() && a.getPixelData() == b.getPixelData();
}

/** Every test starts from an image cache that holds nothing still in use. */
class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
};
} // namespace

TEST (GuiTheme, ComputedColoursAndFonts)
{
    EXPECT_EQ (GuiTheme::elementColour.getARGB(), 0xFF333333u);
    EXPECT_EQ (GuiTheme::selectedElementColour.getARGB(), 0xFF1A1A1Au);
    EXPECT_EQ (GuiTheme::mouseOverElementColour.getARGB(), 0x20FFFFFFu);
    EXPECT_EQ (GuiTheme::mouseDownElementColour.getARGB(), 0x16FFFFFFu);
    EXPECT_EQ (GuiTheme::filterHpfColour, GuiTheme::filterLpfColour);

    EXPECT_FLOAT_EQ (GuiTheme::calibriFontBold->getExtraKerningFactor(), 0.06f);
    EXPECT_FLOAT_EQ (GuiTheme::calibriFont->getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (GuiTheme::calibriFont->getHeight(), 14.0f);

    // The fonts come from the embedded files, not from whatever the system has installed.
    EXPECT_EQ (GuiTheme::calibriFont->getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (GuiTheme::calibriFontBold->getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (GuiTheme::latoFontBold->getTypefacePtr()->getStyle(), "Bold");
    EXPECT_NE (GuiTheme::calibriFont->getTypefacePtr()->getName(), GuiTheme::latoFontBold->getTypefacePtr()->getName());
    // A positive width for "GAIN" shows that the typeface actually measures glyphs.
    EXPECT_GT (GuiTheme::calibriFont->getStringWidthFloat ("GAIN"), 10.0f);
}

TEST_F (LookAndFeelTest, DrawsNothingForToggleButtonsAndTextEditorFrames)
{
    ZVEq_LAF lf;
    juce::ToggleButton toggle ("x");
    juce::TextEditor editor;

    const auto image = render (40, 40, [&] (juce::Graphics& g)
                               {
                                   lf.drawToggleButton (g, toggle, true, true);
                                   lf.fillTextEditorBackground (g, 40, 40, editor);
                                   lf.drawTextEditorOutline (g, 40, 40, editor); });

    // The three calls together must leave the 40 x 40 image identical to a blank one.
    EXPECT_EQ (qktest::countDifferentPixels (image, juce::Image (juce::Image::ARGB, 40, 40, true)), 0);
}

TEST_F (LookAndFeelTest, RegistersKnobsAndFollowsTheKnobScale)
{
    ZVEq_LAF lf;

    // Indices are handed out consecutively from 0. Each call adds one entry to knobAngle, knobTurn
    // and knobTurnAtDragStart, so three calls give size 3.
    EXPECT_EQ (lf.addSliderId(), 0);
    EXPECT_EQ (lf.addSliderId(), 1);
    EXPECT_EQ (lf.addSliderId(), 2);
    ASSERT_EQ (lf.knobAngle.size(), 3u);
    EXPECT_FLOAT_EQ (lf.knobAngle[1], 3.7699112f);
    EXPECT_FLOAT_EQ (lf.knobTurn[1], 0.0f);
    EXPECT_FLOAT_EQ (lf.knobTurnAtDragStart[2]->load(), 0.0f);

    // An index outside the registry (unregistered, or from another look-and-feel) rests at the start angle.
    EXPECT_FLOAT_EQ (lf.getKnobAngle (-1), 3.7699112f);
    EXPECT_FLOAT_EQ (lf.getKnobAngle (3), 3.7699112f);

    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 15.0f);
    // 234 is twice the design knob width of 117: the popup font goes from its initial 15 to 30,
    // and the knob font becomes 31.2.
    lf.sliderSizeUpdated (234);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (lf.knobFont.getHeight(), 31.2f);
}

TEST_F (LookAndFeelTest, PopupItemFlagsThatChangeNothing)
{
    ZVEq_LAF lf;
    const juce::Rectangle<int> area (0, 0, 160, 24);

    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (square);
    icon.setFill (juce::Colours::orange);

    // Renders one "Item" row with no separator, no submenu and no shortcut, so only the flags
    // under test vary between two renders.
    auto item = [&] (bool active, bool highlighted, bool ticked, const juce::Drawable* withIcon)
    {
        return render (160, 24, [&] (juce::Graphics& g)
                       { lf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, "Item", {}, withIcon, nullptr); });
    };

    // Highlighting an inactive item shows no highlight.
    EXPECT_EQ (qktest::countDifferentPixels (item (false, true, false, nullptr), item (false, false, false, nullptr)), 0);
    // With an icon the tick is not drawn.
    EXPECT_EQ (qktest::countDifferentPixels (item (true, false, true, &icon), item (true, false, false, &icon)), 0);
    // Without one it is; and an active item's text is brighter than an inactive one's.
    EXPECT_GT (qktest::countDifferentPixels (item (true, false, true, nullptr), item (true, false, false, nullptr)), 0);
    EXPECT_GT (qktest::countDifferentPixels (item (true, false, false, nullptr), item (false, false, false, nullptr)), 0);
}

namespace
{
using Samples = std::vector<std::pair<juce::String, juce::Image>>;

/** Popup-menu and label renders of a look-and-feel sized for the design knob width. */
Samples renderLookAndFeelSamples()
{
    // It yields six menu items, a section header, a background and four label states: 12 samples,
    // which is the file count the cross-process test expects.
    Samples samples;
    ZVEq_LAF lf;
    lf.sliderSizeUpdated (117);

    juce::DrawablePath icon;
    juce::Path triangle;
    triangle.addTriangle (0.0f, 0.0f, 10.0f, 5.0f, 0.0f, 10.0f);
    icon.setPath (triangle);
    icon.setFill (juce::Colours::orange);

    const juce::Rectangle<int> row (0, 0, 180, 26);

    auto menuItem = [&] (const char* name, bool separator, bool active, bool highlighted, bool ticked, bool subMenu, const juce::String& shortcut, const juce::Drawable* withIcon)
    {
        samples.emplace_back (name, render (row.getWidth(), row.getHeight(), [&] (juce::Graphics& g)
                                            { lf.drawPopupMenuItem (g, row, separator, active, highlighted, ticked, subMenu, "Recall hardware settings", shortcut, withIcon, nullptr); }));
    };

    menuItem ("popup-item", false, true, false, false, false, {}, nullptr);
    menuItem ("popup-item-highlighted", false, true, true, false, false, {}, nullptr);
    menuItem ("popup-item-inactive", false, false, false, false, false, {}, nullptr);
    menuItem ("popup-item-ticked", false, true, false, true, false, {}, nullptr);
    // One item combines an icon, a submenu arrow, a shortcut and highlighting, so that they share
    // one golden image.
    menuItem ("popup-item-icon-submenu-shortcut", false, true, true, false, true, "Ctrl+S", &icon);
    menuItem ("popup-separator", true, true, false, false, false, {}, nullptr);

    samples.emplace_back ("popup-section-header", render (180, 26, [&] (juce::Graphics& g)
                                                          { lf.drawPopupMenuSectionHeader (g, row, "FACTORY PRESETS"); }));
    samples.emplace_back ("popup-background", render (180, 90, [&] (juce::Graphics& g)
                                                      { lf.drawPopupMenuBackground (g, 180, 90); }));

    juce::Component parent;
    juce::Label label;
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 70, 24);
    label.setText ("12.5 kHz", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // The outline colour is set with 0xD9 alpha, so the golden images also cover a translucent
    // outline.
    label.setColour (juce::Label::outlineColourId, GuiTheme::filterHiBColour.withAlpha ((juce::uint8) 0xD9));
    label.setLookAndFeel (&lf);

    auto drawLabel = [&]
    { return render (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g)
                     { lf.drawLabel (g, label); }); };

    samples.emplace_back ("label", drawLabel());

    parent.setEnabled (false);
    samples.emplace_back ("label-disabled", drawLabel());

    // The editor is opened while the parent is still enabled. Disabling the parent afterwards
    // gives a disabled label that is already being edited.
    label.setEditable (true);
    parent.setEnabled (true);
    label.showEditor();
    parent.setEnabled (false);
    samples.emplace_back ("label-disabled-editing", drawLabel());
    // Passing true discards the editor's contents, so the label text stays "12.5 kHz" for the next
    // sample.
    label.hideEditor (true);

    // A 1 px width checks that drawing text with almost no room still produces a stable render.
    label.setBounds (0, 0, 1, 24);
    parent.setEnabled (true);
    samples.emplace_back ("label-narrow", drawLabel());

    label.setLookAndFeel (nullptr);
    return samples;
}
} // namespace

TEST_F (LookAndFeelTest, PopupMenuAndLabelRendersMatchTheirGoldenImages)
{
    // Each sample is compared against the golden image stored under the same name.
    for (const auto& [name, image] : renderLookAndFeelSamples())
        qktest::expectMatchesGolden (image, name);
}

TEST_F (LookAndFeelTest, DisabledLabelBeingEditedKeepsItsOwnOuterOutline)
{
    ZVEq_LAF lf;
    lf.sliderSizeUpdated (117);

    juce::Component parent;
    juce::Label label;
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 70, 24);
    label.setColour (juce::Label::outlineColourId, juce::Colour (0xFF1982C4));
    label.setEditable (true);
    label.setLookAndFeel (&lf);

    auto draw = [&]
    { return render (70, 24, [&] (juce::Graphics& g)
                     { lf.drawLabel (g, label); }); };

    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    parent.setEnabled (false);
    const auto editing = draw();
    label.hideEditor (true);
    const auto notEditing = draw();

    // Row 0 at the centre column is the outer outline. With the strongly blue outline colour, the
    // edited label must show at least 40 more blue there than the same label after editing ends.
    EXPECT_GT (editing.getPixelAt (35, 0).getBlue(), notEditing.getPixelAt (35, 0).getBlue() + 40);
    label.setLookAndFeel (nullptr);
}

// The renders do not depend on anything in the process: a child process writes them, a second one writes
// them again, and the files are byte-identical.
TEST_F (LookAndFeelTest, SampleRendersAreIdenticalAcrossProcesses)
{
    // The environment variable sets the role: when it is present, this run is a child that only
    // writes the twelve PNGs into that directory and returns.
    const auto outDir = juce::SystemStats::getEnvironmentVariable ("QK_LAF_SAMPLE_DIR", {});

    if (outDir.isNotEmpty())
    {
        for (const auto& [name, image] : renderLookAndFeelSamples())
        {
            juce::FileOutputStream out (juce::File (outDir).getChildFile (name + ".png"));
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        return;
    }

    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Each TemporaryFile serves only as a unique path, which is turned into a directory below.
    juce::TemporaryFile first, second;

    // The children run this one test: a share of a sharded run (the sanitizer stage) would hold none of it.
    ::unsetenv ("GTEST_TOTAL_SHARDS");
    ::unsetenv ("GTEST_SHARD_INDEX");

    for (auto* dir : { &first, &second })
    {
        ASSERT_TRUE (dir->getFile().createDirectory());
        ::setenv ("QK_LAF_SAMPLE_DIR", dir->getFile().getFullPathName().toRawUTF8(), 1);

        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray{ exe.getFullPathName(),
                                                     "--gtest_filter=LookAndFeelTest.SampleRendersAreIdenticalAcrossProcesses" }));
        // Reading all of the output returns only once the child has finished, so the exit code is
        // final.
        child.readAllProcessOutput();
        EXPECT_EQ (child.getExitCode(), 0u);
        ::unsetenv ("QK_LAF_SAMPLE_DIR");
    }

    const auto files = first.getFile().findChildFiles (juce::File::findFiles, false, "*.png");
    EXPECT_EQ (files.size(), 12);

    for (const auto& file : files)
    {
        juce::MemoryBlock a, b;
        file.loadFileAsData (a);
        second.getFile().getChildFile (file.getFileName()).loadFileAsData (b);
        // Requiring a non-empty first file stops two failed loads from comparing equal.
        EXPECT_TRUE (a.getSize() > 0 && a == b) << file.getFileName();
    }

    first.getFile().deleteRecursively();
    second.getFile().deleteRecursively();
}

//==============================================================================
TEST_F (LookAndFeelTest, ButtonImagesAtSize20)
{
    ZVEq_LAF lf;
    lf.buttonSizeUpdated (20);

    // At size 20, the cap, shade and glow images are 14 px (0.7 of the size), the shadow image is
    // 16 px, and the offsets are 3 and 3.6.
    EXPECT_EQ (lf.capImage.getBounds(), juce::Rectangle<int> (0, 0, 14, 14));
    EXPECT_EQ (lf.pressedShadeImage.getBounds(), juce::Rectangle<int> (0, 0, 14, 14));
    EXPECT_EQ (lf.pressedGlowImage.getBounds(), juce::Rectangle<int> (0, 0, 14, 14));
    EXPECT_EQ (lf.capShadowImage.getBounds(), juce::Rectangle<int> (0, 0, 16, 16));
    EXPECT_FLOAT_EQ (lf.capOffset, 3.0f);
    EXPECT_FLOAT_EQ (lf.capShadowOffset, 3.6f);

    // The cache holds the look-and-feel's own images under keys 13 to 16.
    EXPECT_TRUE (sharePixels (juce::ImageCache::getFromHashCode (13), lf.capImage));
    EXPECT_TRUE (sharePixels (juce::ImageCache::getFromHashCode (14), lf.capShadowImage));
    EXPECT_TRUE (sharePixels (juce::ImageCache::getFromHashCode (15), lf.pressedShadeImage));
    EXPECT_TRUE (sharePixels (juce::ImageCache::getFromHashCode (16), lf.pressedGlowImage));

    // Released: shadow and cap at (3, 3). Down: shadow at (3, 3), cap, shade and glow at (3.075, 3.075).
    juce::TextButton button;
    for (bool down : { false, true })
    {
        // Draws both states with a transparent colour and no highlight, then compares them against
        // the same images placed by hand.
        const auto drawn = render (20, 20, [&] (juce::Graphics& g)
                                   { lf.drawButtonBackground (g, button, juce::Colours::transparentBlack, false, down); });

        const auto expected = render (20, 20, [&] (juce::Graphics& g)
                                      {
                                          g.drawImageAt (lf.capShadowImage, 3, 3);
                                          if (! down)
                                          {
                                              g.drawImageAt (lf.capImage, 3, 3);
                                              return;
                                          }
                                          const auto at = juce::AffineTransform::translation (3.075f, 3.075f);
                                          g.drawImageTransformed (lf.capImage, at);
                                          g.drawImageTransformed (lf.pressedShadeImage, at);
                                          g.drawImageTransformed (lf.pressedGlowImage, at); });

        EXPECT_EQ (qktest::countDifferentPixels (drawn, expected), 0) << "down " << down;

        // Neither the colour nor the highlight flag changes anything.
        const auto other = render (20, 20, [&] (juce::Graphics& g)
                                   { lf.drawButtonBackground (g, button, juce::Colours::hotpink, true, down); });
        EXPECT_EQ (qktest::countDifferentPixels (drawn, other), 0);
    }

    // The cap is grey at its centre and its pressed glow is red on the recessed ring.
    EXPECT_EQ (lf.capImage.getPixelAt (7, 7).getARGB(), 0xFF969696u);
    EXPECT_GT (lf.pressedGlowImage.getPixelAt (7, 2).getAlpha(), 100);
    EXPECT_EQ (lf.pressedGlowImage.getPixelAt (7, 7).getAlpha(), 0);
}

TEST_F (LookAndFeelTest, SecondLookAndFeelTakesTheCachedButtonImages)
{
    ZVEq_LAF first, second;
    first.buttonSizeUpdated (20);
    second.buttonSizeUpdated (20);

    EXPECT_TRUE (sharePixels (first.capImage, second.capImage));
    EXPECT_TRUE (sharePixels (first.capShadowImage, second.capShadowImage));
    EXPECT_TRUE (sharePixels (first.pressedShadeImage, second.pressedShadeImage));
    EXPECT_TRUE (sharePixels (first.pressedGlowImage, second.pressedGlowImage));

    // A repeated size renders nothing either; a cached image of another size is not taken.
    const auto before = first.capImage;
    first.buttonSizeUpdated (20);
    EXPECT_TRUE (sharePixels (before, first.capImage));

    ZVEq_LAF third;
    third.buttonSizeUpdated (40);
    // Size 40 gives a 28 px cap (0.7 x 40), not the cached 14 px one.
    EXPECT_EQ (third.capImage.getWidth(), 28);
}

TEST_F (LookAndFeelTest, ButtonSizesTooSmallToRenderPaintNothing)
{
    juce::TextButton button;

    // Sizes at or below 2 leave both images null, and drawing with null images must paint nothing
    // in either state.
    for (int size : { 2, 0, -4 })
    {
        ZVEq_LAF lf;
        lf.buttonSizeUpdated (size);

        EXPECT_TRUE (lf.capImage.isNull()) << size;
        EXPECT_TRUE (lf.capShadowImage.isNull()) << size;

        for (bool down : { false, true })
        {
            const auto image = render (8, 8, [&] (juce::Graphics& g)
                                       { lf.drawButtonBackground (g, button, juce::Colours::transparentBlack, false, down); });
            EXPECT_EQ (qktest::countDifferentPixels (image, juce::Image (juce::Image::ARGB, 8, 8, true)), 0) << size;
        }
    }
}

//==============================================================================
TEST_F (LookAndFeelTest, LitDiodeImage)
{
    juce::Image image;
    prepareLightDiodeImage (image, 7.5f, juce::Colour (0xFFE01515));

    // A radius of 7.5 gives a 15 x 15 image (twice the radius).
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 15, 15));

    const auto centre = image.getPixelAt (7, 7);
    EXPECT_NEAR (centre.getRed(), 0xE0, 3);
    EXPECT_NEAR (centre.getGreen(), 0xC0, 12);
    EXPECT_NEAR (centre.getBlue(), 0x96, 12);
    EXPECT_EQ (centre.getAlpha(), 255);

    // Red glow fading towards the edge, nothing in the corners.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (7, 1).getAlpha(), 0);
    // Alpha rises from row 1 towards row 3, so the glow grows stronger towards the centre.
    EXPECT_LT (image.getPixelAt (7, 1).getAlpha(), image.getPixelAt (7, 3).getAlpha());

    // The same radius keeps the image; a new colour renders again.
    const auto first = image;
    prepareLightDiodeImage (image, 7.5f, juce::Colour (0xFFE01515));
    EXPECT_TRUE (sharePixels (first, image));

    // The diode at 15 x 15 renders the same red. setDiodeColour must then render new pixels, with
    // green dominating at (7, 2).
    ButtonLightDiode diode (juce::Colour (0xFFE01515));
    diode.setSize (15, 15);
    const auto red = diode.getDiodeImage();
    diode.setDiodeColour (juce::Colours::green);
    EXPECT_FALSE (sharePixels (red, diode.getDiodeImage()));
    EXPECT_GT (diode.getDiodeImage().getPixelAt (7, 2).getGreen(), diode.getDiodeImage().getPixelAt (7, 2).getRed());

    // Nothing to render for a radius that rounds to no pixel.
    juce::Image none;
    // Twice 0.2 is 0.4, which rounds to no pixel, so the image stays null.
    prepareLightDiodeImage (none, 0.2f, juce::Colours::red);
    EXPECT_TRUE (none.isNull());
}

TEST_F (LookAndFeelTest, DarkDiodeFillsTheMiddleHalf)
{
    juce::Image image;
    // A 30 px image with a 7.5 radius is filled from 7.5 to 22.5, the middle half: x = 9 and x =
    // 15 are opaque, and x = 3 is clear.
    prepareDarkDiodeImage (image, 30.0f, 7.5f);

    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (image.getPixelAt (3, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (9, 15).getAlpha(), 255);

    // The radius stays a quarter of the size. The width is the size truncated toward zero, so 0.5
    // gives 0 and 1.0 gives 1.
    for (float size : { 0.0f, 0.5f, 1.0f, 2.0f })
    {
        juce::Image tiny;
        prepareDarkDiodeImage (tiny, size, size * 0.25f);
        EXPECT_EQ (tiny.getWidth(), (int) size);
    }
}
