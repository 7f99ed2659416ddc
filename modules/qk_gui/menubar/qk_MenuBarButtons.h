#pragma once

namespace juce
{

/** The colours of the menu-bar kit. */
struct MainMenuColours
{
    Colour gradientTop{ 0xFF252629 };
    Colour gradientBottom{ 0xFF252629 };
    Colour spare{ 0x00000000 };
    /** Content of a toggled-on button (and of a highlighted shape button). */
    Colour toggledOn{ 0xFFD63232 };
    /** Content in the normal state; the USB icon's idle colour. */
    Colour normal{ 0xFFB3B6BD };
    /** Content while the button or any of its parents is disabled. */
    Colour disabled{ 0xFF51565F };
    /** The USB icon while lit, and its second blink colour. */
    Colour alert{ 0xFF0092FF };
};

/** A look-and-feel that gives the menu-bar kit its colours. */
class QkLookAndFeel : public LookAndFeel_V4
{
public:
    MainMenuColours mainMenuColours;
};

/** A button of the menu bar. Every one knows how wide its content is at a given height, which the bar lays
    itself out from. The hover state is not drawn; entering and leaving call the two hover functions.
    Message thread only. */
class MenuBarButton : public Button
{
public:
    MenuBarButton();

    void mouseEnter (const MouseEvent& e) override;
    void mouseExit (const MouseEvent& e) override;

    /** Takes the normal, toggled-on and disabled colours from the record. No repaint. */
    virtual void setColours (const MainMenuColours& colours);

    /** Sizes the content (icon or text) to the height, then repaints. */
    virtual void setContentHeight (float height) = 0;

    /** The width the content needs at a height, rounded up (text) or down (icons); 0 when empty. */
    virtual int getContentWidthForHeight (float height) = 0;

    /** The height last given to setContentHeight. */
    float getContentHeight() const noexcept { return contentHeight; }

    std::function<void()> onMouseEnterFunc = [] {};
    std::function<void()> onMouseExitFunc = [] {};

    Colour colour{ 0 };
    Colour toggledOnColour{ 0 };
    Colour disabledColour{ 0 };
    /** The fraction by which the content shrinks on each side while the button is held down. */
    float pressedShrink = 0.04f;
    /** Draws a shape button in its toggled-on colour whatever its state; text buttons ignore it. */
    bool highlighted = false;

protected:
    /** The content colour: disabled first, then toggled on (or highlighted when that counts), then normal. */
    Colour contentColour (bool highlightCounts) const;

    float contentHeight = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarButton)
};

/** An icon button: fills a vector path, kept positioned in button coordinates. */
class MenuBarShapeButton : public MenuBarButton
{
public:
    MenuBarShapeButton();

    /** Replaces the icon; a button that had an icon fits the new one to the old one's height. */
    void setShape (Path& newShape);
    const Path& getShape() const noexcept { return shape; }

    void resized() override;
    void paintButton (Graphics& g, bool isHighlighted, bool isDown) override;
    void setContentHeight (float height) override;
    int getContentWidthForHeight (float height) override;

protected:
    Path shape;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarShapeButton)
};

/** A text button: one line of text, centred, in the font the kit was handed (its height is the content
    height). */
class MenuBarTextButton : public MenuBarButton
{
public:
    explicit MenuBarTextButton (const Font& textFont);

    void setText (const String& newText);
    const String& getText() const noexcept { return text; }
    const Font& getFont() const noexcept { return font; }

    void resized() override;
    void paintButton (Graphics& g, bool isHighlighted, bool isDown) override;
    void setContentHeight (float height) override;
    int getContentWidthForHeight (float height) override;

private:
    Font font;
    String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarTextButton)
};

/** The USB icon: steady in the idle colour, steadily lit while active, and blinking (500 ms in each colour,
    idle first) while blinking and not active. */
class MenuBarUsbButton : public MenuBarShapeButton,
                         private Timer
{
public:
    MenuBarUsbButton() = default;
    ~MenuBarUsbButton() override;

    void setColours (const MainMenuColours& colours) override;

    /** A value equal to the stored one changes nothing, so a running blink keeps its phase. */
    void setActive (bool shouldBeActive);
    void setBlinking (bool shouldBlink);

    bool isActive() const noexcept { return active; }
    bool isBlinking() const noexcept { return blinking; }
    bool isBlinkTimerRunning() const noexcept { return isTimerRunning(); }
    int getBlinkTimerIntervalMs() const noexcept { return getTimerInterval(); }

    int blinkIntervalMs = 500;

private:
    void refresh();
    void timerCallback() override;

    bool active = false, blinking = false, blinkPhase = false;
    Colour idleColour{ 0 }, alertColour{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarUsbButton)
};

} // namespace juce
