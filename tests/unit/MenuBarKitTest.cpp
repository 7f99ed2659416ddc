/*
 * Tests the menu-bar kit: a QkMainMenu subclass whose hooks are counted, along with standalone
 * shape and text buttons. The tests check layout, the snapshot stepper, click routing, colour
 * precedence, shape fitting and the USB icon's states. Components are painted into an ARGB image
 * and judged either by counting exact colour matches or by comparing with a golden image. Clicks
 * from triggerClick arrive as posted messages, so the tests deliver the queue before reading
 * counters. The blink test pumps until each colour appears rather than timing ticks.
 */
#include <gtest/gtest.h>

#include <qk_gui/qk_gui.h>

#include "controls/GuiTheme.h"
#include "support/GoldenImage.h"
#include "support/MenuBarColours.h"
#include "support/MessagePump.h"

using namespace qktest::menuBarColour;

namespace
{

/** The bar with its hooks counted. */
struct CountingBar : public juce::QkMainMenu
{
    // Given the same bold font the layout test measures text with, so the widths computed there
    // agree with the bar's.
    CountingBar()
        : juce::QkMainMenu (GuiTheme::latoFontBold) {}

    // Overriding both hooks with counters lets a test see that a click reached them without
    // running the base behaviour.
    void openMenu() override { ++menus; }
    void openDeviceSelector() override { ++selectors; }

    int menus = 0, selectors = 0;
};

// Counts only exact ARGB matches; anti-aliased edges blend into other values, so callers assert
// either zero or more than zero, never an exact count.
int countPixels (const juce::Image& image, juce::uint32 argb)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;

    return n;
}

// Each edge is compared within 0.001, which absorbs float rounding from scaling and centring a
// path.
void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f);
}

juce::Image render (juce::Component& c)
{
    // The last argument clears the image to transparent, so only what the component paints can
    // match a colour.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // Passing false keeps the component's own alpha applied while painting.
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (MenuBarKit, LaysTheBarOutFromItsContentWidths)
{
    CountingBar bar;
    bar.setBounds (0, 0, 2664, 50);

    const auto font = GuiTheme::latoFontBold.withHeight (30.0f);
    const auto widthOf = [&font] (const char* text)
    { return (int) std::ceil (font.getStringWidthFloat (text)); };
    // t is the text content height, g the gap between subgroups, p the padding added to each text
    // width, and h the bar height and square button width.
    const int t = 30, g = 40, p = 20, h = 50;
    const int label = widthOf ("Snapshot:"), copy = widthOf ("Copy"), paste = widthOf ("Paste"), reset = widthOf ("Reset");
    // The middle group is undo and redo (2h), the label, the three stepper parts (3h), then copy,
    // paste and reset; each text part carries p, and three gaps g separate redo from the label,
    // next from copy, and paste from reset.
    const int group = 5 * h + 3 * g + 4 * p + label + copy + paste + reset;
    // Integer division centres the group in the 2664 width, putting any odd pixel on the right.
    const int x = (2664 - group) / 2;

    auto& b = bar.buttons;
    // Button 0 sits at the left edge and button 6 at 2604, ending at 2654; each row gives x, width
    // and the expected content height, such as 35 for the first button, 37.5 for the two icons and
    // 20 for the stepper arrows.
    const struct
    {
        juce::MenuBarButton& button;
        int x, width;
        float content;
    } expected[] = {
        { *b[0], 0, h, 35.0f },
        { *b[1], x, h, 37.5f },
        { *b[2], x + h, h, 37.5f },
        { bar.snapshotLabel, x + 2 * h + g, label + p, (float) t },
        { bar.previousSnapshotButton, x + 2 * h + g + label + p, h, 20.0f },
        { bar.snapshotNumberButton, x + 3 * h + g + label + p, h, (float) t },
        { bar.nextSnapshotButton, x + 4 * h + g + label + p, h, 20.0f },
        { *b[3], x + 5 * h + 2 * g + label + p, copy + p, (float) t },
        { *b[4], x + 5 * h + 2 * g + label + copy + 2 * p, paste + p, (float) t },
        { *b[5], x + 5 * h + 3 * g + label + copy + paste + 3 * p, reset + p, (float) t },
        { *b[6], 2604, h, 50.0f },
    };

    for (const auto& e : expected)
    {
        // Tracing by x names the failing row.
        SCOPED_TRACE (e.x);
        EXPECT_EQ (e.button.getBounds(), juce::Rectangle<int> (e.x, 0, e.width, h));
        EXPECT_FLOAT_EQ (e.button.getContentHeight(), e.content);
    }

    EXPECT_EQ (b[5]->getRight() - b[1]->getX(), group); // the middle group is centred in the whole width
    EXPECT_FLOAT_EQ (bar.snapshotLabel.getFont().getHeight(), 30.0f);

    // Icons are fitted, centred, into the box of their content height.
    const auto undo = static_cast<juce::MenuBarShapeButton*> (b[1])->getShape().getBounds();
    // The undo icon comes out 37.5 wide, the same as its content height, centred in its button
    // horizontally and at 25, half the 50 height, vertically.
    EXPECT_NEAR (undo.getWidth(), 37.5f, 0.01f);
    EXPECT_NEAR (undo.getCentreX(), b[1]->getWidth() / 2.0f, 0.01f);
    EXPECT_NEAR (undo.getCentreY(), 25.0f, 0.01f);
    EXPECT_NEAR (bar.previousSnapshotButton.getShape().getBounds().getWidth(), 20.0f, 0.01f); // a 20 x 20 box
}

TEST (MenuBarKit, TheStepperStopsAtItsLimitsButAlwaysReports)
{
    CountingBar bar;
    bar.setBounds (0, 0, 2664, 50);
    EXPECT_EQ (bar.snapshotNumberButton.getText(), ""); // empty until the owner sets it

    std::vector<int> reported;
    bar.onSnapshotNumberChange = [&] (int index)
    { reported.push_back (index); };

    // Each case starts from an index, clicks one arrow, and expects the clamped index and its
    // one-based text: 0 stepping down stays 0 and shows 1, 31 stepping up stays 31 and shows 32,
    // and 4 moves to 5 or 3.
    const struct
    {
        int start, step, index;
        const char* text;
    } cases[] = { { 0, -1, 0, "1" }, { 31, 1, 31, "32" }, { 4, 1, 5, "6" }, { 4, -1, 3, "4" } };

    for (const auto& c : cases)
    {
        bar.showSnapshot (c.start);
        ASSERT_TRUE (reported.empty()); // setting it from outside reports nothing
        (c.step < 0 ? bar.previousSnapshotButton : bar.nextSnapshotButton).onClick();
        EXPECT_EQ (bar.snapshotIndex, c.index);
        EXPECT_EQ (bar.snapshotNumberButton.getText(), c.text);
        // Even at a limit, where the index does not move, exactly one report is made.
        EXPECT_EQ (reported, std::vector<int>{ c.index });
        reported.clear();
    }

    // An out-of-range value from outside is clamped to the last index, 31.
    bar.showSnapshot (40);
    EXPECT_EQ (bar.snapshotIndex, 31);
}

TEST (MenuBarKit, ClicksReachTheHooksAndTheLabelCallback)
{
    CountingBar bar;
    int labelClicks = 0;

    // triggerClick posts its action, so the counters only move once deliverPostedMessages runs.
    bar.buttons[juce::QkMainMenu::mainMenuButton]->triggerClick();
    bar.buttons[juce::QkMainMenu::usbButton]->triggerClick();
    bar.snapshotLabel.triggerClick();              // no callback yet: nothing happens
    ASSERT_TRUE (qktest::deliverPostedMessages()); // the buttons' command messages
    // The callback is assigned only after the first label click has been delivered, so that click
    // found no callback and the count ends at one.
    bar.onSnapshotLabelClick = [&]
    { ++labelClicks; };
    bar.snapshotLabel.triggerClick();
    ASSERT_TRUE (qktest::deliverPostedMessages()); // the buttons' command messages

    EXPECT_EQ (bar.menus, 1);
    EXPECT_EQ (bar.selectors, 1);
    EXPECT_EQ (labelClicks, 1);
}

TEST (MenuBarKit, ContentColourFollowsDisabledThenToggledOnThenHighlighted)
{
    juce::Component parent;
    CountingBar bar;
    parent.addAndMakeVisible (bar);
    parent.setBounds (0, 0, 2664, 50);
    bar.setBounds (0, 0, 2664, 50);

    auto& shape = *bar.buttons[juce::QkMainMenu::undoButton];
    auto& text = *bar.buttons[juce::QkMainMenu::copyButton];

    // Untoggled, enabled and not highlighted, the icon draws in the normal colour.
    EXPECT_GT (countPixels (render (shape), normal), 0);

    shape.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (countPixels (render (shape), toggledOn), 0);
    parent.setEnabled (false); // a disabled parent wins over the toggle
    EXPECT_GT (countPixels (render (shape), greyed), 0);
    EXPECT_EQ (countPixels (render (shape), toggledOn), 0);
    parent.setEnabled (true);
    shape.setToggleState (false, juce::dontSendNotification);

    // The highlighted flag lights a shape button in the toggled-on colour but leaves a text button
    // in its normal colour.
    shape.highlighted = true;
    text.highlighted = true;
    EXPECT_GT (countPixels (render (shape), toggledOn), 0);
    EXPECT_EQ (countPixels (render (text), toggledOn), 0);
    EXPECT_GT (countPixels (render (text), normal), 0);
}

TEST (MenuBarKit, EmptyContentMeasuresNothing)
{
    juce::MenuBarShapeButton shape;
    juce::MenuBarTextButton text (GuiTheme::latoFontBold);
    shape.setBounds (0, 0, 50, 50);
    shape.setContentHeight (30.0f);

    // With no shape or text set, both button kinds measure zero width at any height.
    EXPECT_EQ (shape.getContentWidthForHeight (30.0f), 0);
    EXPECT_EQ (text.getContentWidthForHeight (30.0f), 0);

    juce::Path flat; // a line without height has no width to scale either
    flat.startNewSubPath (0.0f, 5.0f);
    flat.lineTo (10.0f, 5.0f);
    shape.setShape (flat);
    EXPECT_EQ (shape.getContentWidthForHeight (30.0f), 0);
}

TEST (MenuBarKit, ANewShapeTakesTheHeightOfTheOldOne)
{
    juce::MenuBarShapeButton button;
    button.setBounds (0, 0, 100, 50);

    juce::Path square;
    square.addRectangle (500.0f, 500.0f, 10.0f, 10.0f);
    // No content height has been set yet, so the first shape keeps the place and size it was
    // given.
    button.setShape (square);
    expectNear (button.getShape().getBounds(), { 500.0f, 500.0f, 10.0f, 10.0f }); // as given

    button.setContentHeight (20.0f);
    juce::Path wide;
    wide.addRectangle (0.0f, 0.0f, 40.0f, 4.0f);
    // With a content height of 20, the 40 by 4 shape (ratio 10) would be 200 wide, more than the
    // 100-wide button. It is therefore width-bound: 70 wide and 7 high, centred at x 15 and at y
    // (50 - 7) / 2 = 21.5.
    button.setShape (wide);
    expectNear (button.getShape().getBounds(), { 15.0f, 21.5f, 70.0f, 7.0f }); // fitted to 20 high, width-bound
    // The measured width depends on the height alone: 20 × 10 = 200, whatever the button's width.
    EXPECT_EQ (button.getContentWidthForHeight (20.0f), 200);

    button.setBounds (0, 0, 200, 50); // keeps its size, centred again
    // (200 - 70) / 2 = 65; the shape's size and vertical place stay as they were.
    expectNear (button.getShape().getBounds(), { 65.0f, 21.5f, 70.0f, 7.0f });
}

TEST (MenuBarKit, UsbIconLooks)
{
    CountingBar bar;
    // The icon starts in the normal colour with no blink timer.
    auto& usb = bar.getUsbButton();
    EXPECT_EQ (usb.colour.getARGB(), normal);
    EXPECT_FALSE (usb.isBlinkTimerRunning());

    usb.setActive (true);
    EXPECT_EQ (usb.colour.getARGB(), alert);
    usb.setBlinking (true);
    EXPECT_EQ (usb.colour.getARGB(), alert); // active wins: steady, no timer
    EXPECT_FALSE (usb.isBlinkTimerRunning());

    usb.setActive (false); // still blinking: the blink restarts on the idle colour
    EXPECT_EQ (usb.colour.getARGB(), normal);
    EXPECT_TRUE (usb.isBlinkTimerRunning());

    usb.setBlinking (false);
    EXPECT_EQ (usb.colour.getARGB(), normal);
    EXPECT_FALSE (usb.isBlinkTimerRunning());
}

TEST (MenuBarKit, UsbIconBlinksHalfASecondInEachColourStartingIdle)
{
    CountingBar bar;
    auto& usb = bar.getUsbButton();

    usb.setBlinking (true);
    EXPECT_EQ (usb.colour.getARGB(), normal);
    // Blinking starts on the normal colour with a 500 ms timer, and each tick swaps colours.
    EXPECT_EQ (usb.getBlinkTimerIntervalMs(), 500);

    // The half cycles are JUCE's timer ticks at the interval above; a tick comes early by as long as the
    // one before it waited for the message thread, so on a busy machine they are not timed here.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return usb.colour.getARGB() == alert; }));

    usb.setBlinking (true); // repeating a flag keeps the phase
    // Turning off an icon that is already inactive keeps the blink in its alert phase rather than
    // resetting it to normal.
    usb.setActive (false);
    EXPECT_EQ (usb.colour.getARGB(), alert);
    EXPECT_EQ (usb.getBlinkTimerIntervalMs(), 500);

    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return usb.colour.getARGB() == normal; }));
}

TEST (MenuBarKit, LooksAsDrawn)
{
    CountingBar bar;
    bar.setBounds (0, 0, 1332, 50);
    // Index 6 shows as 7; with redo disabled and the USB icon active, the image also covers the
    // greyed and alert colours.
    bar.showSnapshot (6);
    bar.buttons[juce::QkMainMenu::redoButton]->setEnabled (false);
    bar.getUsbButton().setActive (true);

    qktest::expectMatchesGolden (render (bar), "menu-bar");
}
