/*
 * Builds the plug-in's menu bar. Icon and text buttons are owned in `buttons` and the snapshot
 * controls are members, all coloured from a QkLookAndFeel when one is set. resized centres the
 * group, with the main menu button at the far left and the USB button near the right. The snapshot
 * index is kept within 0 to numSnapshots - 1, shown one-based and reported through
 * onSnapshotNumberChange.
 */
namespace juce
{

namespace
{
    MenuBarShapeButton* withIcon (MenuBarShapeButton* button, const unsigned char* data, size_t size)
    {
        auto icon = QkKitArtwork::loadPath (data, size);
        button->setShape (icon);
        return button;
    }

    MenuBarTextButton* withText (MenuBarTextButton* button, const String& text)
    {
        button->setText (text);
        return button;
    }
} // namespace

QkMainMenu::QkMainMenu (const Font& textFont)
    : snapshotLabel (textFont), snapshotNumberButton (textFont)
{
    using namespace QkKitArtwork;

    // `buttons` is later indexed by mainMenuButton, undoButton, copyButton, pasteButton,
    // resetButton and usbButton, so the order of these adds has to match those indices.
    buttons.add (withIcon (new MenuBarShapeButton(), mainMenuIcon, mainMenuIconSize));
    buttons.add (withIcon (new MenuBarShapeButton(), undoIcon, undoIconSize));
    buttons.add (withIcon (new MenuBarShapeButton(), redoIcon, redoIconSize));

    snapshotLabel.setText ("Snapshot:");
    withIcon (&previousSnapshotButton, previousIcon, previousIconSize);
    withIcon (&nextSnapshotButton, nextIcon, nextIconSize);

    buttons.add (withText (new MenuBarTextButton (textFont), "Copy"));
    buttons.add (withText (new MenuBarTextButton (textFont), "Paste"));
    buttons.add (withText (new MenuBarTextButton (textFont), "Reset"));

    auto* usb = new MenuBarUsbButton();
    usb->blinkIntervalMs = 500;
    buttons.add (withIcon (usb, usbIcon, usbIconSize));

    for (auto* button : buttons)
        addAndMakeVisible (button);

    addAndMakeVisible (snapshotLabel);
    addAndMakeVisible (previousSnapshotButton);
    addAndMakeVisible (nextSnapshotButton);
    addAndMakeVisible (snapshotNumberButton);

    // Each click is forwarded only when a callback has been set.
    snapshotLabel.onClick = [this]
    {
        if (onSnapshotLabelClick)
            onSnapshotLabelClick();
    };
    buttons[mainMenuButton]->onClick = [this]
    { openMenu(); };
    buttons[usbButton]->onClick = [this]
    { openDeviceSelector(); };
    previousSnapshotButton.onClick = [this]
    { stepSnapshot (-1); };
    nextSnapshotButton.onClick = [this]
    { stepSnapshot (1); };

    // Called once here so the colours apply from the start, since the framework calls it only on
    // later changes.
    lookAndFeelChanged();
}

QkMainMenu::~QkMainMenu() = default;

void QkMainMenu::lookAndFeelChanged()
{
    MainMenuColours colours;

    // Without a QkLookAndFeel, default MainMenuColours are used.
    if (auto* lf = dynamic_cast<QkLookAndFeel*> (&getLookAndFeel()))
        colours = lf->mainMenuColours;

    backgroundTopColour = colours.gradientTop;
    backgroundBottomColour = colours.gradientBottom;

    for (auto* button : buttons)
        button->setColours (colours);

    // The four snapshot controls are not in `buttons`, so their colours are set field by field.
    for (MenuBarButton* button : { static_cast<MenuBarButton*> (&snapshotLabel), static_cast<MenuBarButton*> (&previousSnapshotButton), static_cast<MenuBarButton*> (&snapshotNumberButton), static_cast<MenuBarButton*> (&nextSnapshotButton) })
    {
        button->colour = colours.normal;
        button->toggledOnColour = colours.toggledOn;
        button->disabledColour = colours.disabled;
    }

    repaint();
}

void QkMainMenu::paint (Graphics& g)
{
    const auto h = (float) getHeight();
    g.setGradientFill (ColourGradient (backgroundTopColour, 0.0f, 0.0f, backgroundBottomColour, 0.0f, h, false));
    g.fillAll();
    g.setColour (Colours::black);
    g.drawLine (0.0f, h, (float) getWidth(), h, 1.0f);
}

void QkMainMenu::resized()
{
    const auto h = getHeight();
    const auto w = getWidth();
    const auto hf = (float) h;

    const auto textHeight = 0.6f * hf;
    const auto gap = roundToInt (0.8f * hf);
    const auto padding = h - roundToInt (textHeight);

    const auto labelWidth = snapshotLabel.getContentWidthForHeight (textHeight);
    const auto copyWidth = buttons[copyButton]->getContentWidthForHeight (textHeight);
    const auto pasteWidth = buttons[pasteButton]->getContentWidthForHeight (textHeight);
    const auto resetWidth = buttons[resetButton]->getContentWidthForHeight (textHeight);

    // The group is five square buttons of width h (undo, redo, previous, number, next), three
    // gaps, four paddings (label, copy, paste, reset) and the content widths. For example, h = 30
    // gives a text height of 18, a gap of 24 and a padding of 12.
    const auto groupWidth = 5 * h + 3 * gap + 4 * padding + labelWidth + copyWidth + pasteWidth + resetWidth;
    auto x = (w - groupWidth) / 2;

    const auto place = [h] (MenuBarButton& button, int left, int width, float content)
    {
        button.setBounds (left, 0, width, h);
        button.setContentHeight (content);
        return left + width;
    };

    // Outside the centred group: the main menu at x 0, and USB at w - 1.2 h. For example, w 800
    // and h 30 put USB at 764.
    place (*buttons[mainMenuButton], 0, h, 0.7f * hf);
    x = place (*buttons[undoButton], x, h, 0.75f * hf);
    x = place (*buttons[redoButton], x, h, 0.75f * hf);
    x = place (snapshotLabel, x + gap, labelWidth + padding, textHeight);
    x = place (previousSnapshotButton, x, h, 0.4f * hf);
    x = place (snapshotNumberButton, x, h, textHeight);
    x = place (nextSnapshotButton, x, h, 0.4f * hf);
    x = place (*buttons[copyButton], x + gap, copyWidth + padding, textHeight);
    x = place (*buttons[pasteButton], x, pasteWidth + padding, textHeight);
    place (*buttons[resetButton], x + gap, resetWidth + padding, textHeight);
    place (*buttons[usbButton], (int) ((double) w - 1.2 * h), h, hf);

    repaint();
}

void QkMainMenu::showSnapshot (int index)
{
    // Out-of-range indices are clamped, so with 8 snapshots index 9 shows "8". Unlike
    // stepSnapshot, no callback is called.
    snapshotIndex = jlimit (0, numSnapshots - 1, index);
    snapshotNumberButton.setText (String (snapshotIndex + 1));
}

void QkMainMenu::stepSnapshot (int step)
{
    snapshotIndex = jlimit (0, numSnapshots - 1, snapshotIndex + step);
    snapshotNumberButton.setText (String (snapshotIndex + 1));
    snapshotNumberButton.repaint();

    // Called on every step, even when clamping at either end left the index unchanged.
    if (onSnapshotNumberChange)
        onSnapshotNumberChange (snapshotIndex);
}

} // namespace juce
