#pragma once

namespace juce
{

/** The reusable top bar of an editor: main menu, undo, redo, a snapshot stepper, copy, paste, reset and
    the USB icon, laid out in one row from the widths of their contents. Clicks go to the virtual hooks and
    the callbacks; an owner derives from it, gives the hooks their meaning and sets the onClick actions of
    undo, redo, copy, paste and reset. Message thread only.

    The text buttons draw in the font the owner hands to the constructor; copies of one font share its
    typeface, so a product makes one typeface per process for all of them. */
class QkMainMenu : public Component
{
public:
    explicit QkMainMenu (const Font& textFont);
    ~QkMainMenu() override;

    /** Indices of `buttons`. */
    enum ButtonIndex
    {
        mainMenuButton = 0,
        undoButton,
        redoButton,
        copyButton,
        pasteButton,
        resetButton,
        usbButton,
        numButtons
    };

    void lookAndFeelChanged() override;
    void paint (Graphics& g) override;
    void resized() override;

    /** Called by a click on the main-menu button. */
    virtual void openMenu() {}
    /** The hook through which an owner's popup menu reports the chosen item; the kit never calls it. */
    virtual void menuClosed (int /*itemId*/) {}
    /** Called by a click on the USB icon. */
    virtual void openDeviceSelector() {}

    /** Shows a snapshot chosen elsewhere: sets the index (limited to 0..31) and the number text, without
        calling onSnapshotNumberChange. */
    void showSnapshot (int index);

    MenuBarUsbButton& getUsbButton() noexcept { return *static_cast<MenuBarUsbButton*> (buttons[usbButton]); }

    static constexpr int numSnapshots = 32;

    /** Called with the new index after every click on a stepper arrow, also at a limit. */
    std::function<void (int)> onSnapshotNumberChange;
    /** Called by a click on the "Snapshot:" label. */
    std::function<void()> onSnapshotLabelClick;

    Colour backgroundTopColour{ 0 };
    Colour backgroundBottomColour{ 0 };

    /** The seven kit buttons, always in the order of ButtonIndex; an owner's own buttons are its own
        children, never entries here. */
    OwnedArray<MenuBarButton> buttons;

    MenuBarTextButton snapshotLabel;
    MenuBarShapeButton previousSnapshotButton;
    MenuBarTextButton snapshotNumberButton;
    MenuBarShapeButton nextSnapshotButton;

    int snapshotIndex = 0;

private:
    void stepSnapshot (int step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkMainMenu)
};

} // namespace juce
