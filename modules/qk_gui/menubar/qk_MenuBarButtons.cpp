/*
 * Implements the menu-bar buttons: a base that picks the content colour from enabled, toggle and
 * highlight state and forwards hover to two callbacks, an icon button that keeps a path fitted in
 * its bounds, a text button whose font height is the content height, and the USB icon, whose timer
 * swaps its colour. The bar lays itself out from getContentWidthForHeight, and setContentHeight
 * then sizes each button's content.
 */
namespace juce
{

MenuBarButton::MenuBarButton()
    : Button ("MenuBarButton")
{
    // Only an edit box ever holds the keyboard focus: a window that gets the focus back from the window
    // manager hands it to the component that held it last, and that must never be a button clicked earlier
    // rather than the box the user is typing into.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void MenuBarButton::mouseEnter (const MouseEvent& e)
{
    Button::mouseEnter (e);

    if (onMouseEnterFunc)
        onMouseEnterFunc();
}

void MenuBarButton::mouseExit (const MouseEvent& e)
{
    Button::mouseExit (e);

    if (onMouseExitFunc)
        onMouseExitFunc();
}

void MenuBarButton::setColours (const MainMenuColours& c)
{
    colour = c.normal;
    toggledOnColour = c.toggledOn;
    disabledColour = c.disabled;
}

Colour MenuBarButton::contentColour (bool highlightCounts) const
{
    if (!isEnabled()) // false also while any parent is disabled
        return disabledColour;

    // Shape buttons pass true and text buttons pass false, so highlighted only ever colours an
    // icon; the toggle state wins either way.
    if (getToggleState() || (highlightCounts && highlighted))
        return toggledOnColour;

    return colour;
}

//==============================================================================
MenuBarShapeButton::MenuBarShapeButton()
{
    // Non-zero winding fills overlapping subpaths of an icon solidly instead of cutting holes
    // where they cross.
    shape.setUsingNonZeroWinding (true);
}

void MenuBarShapeButton::setShape (Path& newShape)
{
    // Both are read before clear() empties the path. An old icon 12 px tall makes a new 100-unit
    // path 12 px tall and centred; a first shape keeps its own coordinates.
    const auto hadShape = !shape.isEmpty();
    const auto previousHeight = shape.getBounds().getHeight();

    shape.clear();
    shape.addPath (newShape);

    if (hadShape)
        setContentHeight (previousHeight);
}

void MenuBarShapeButton::resized()
{
    if (!shape.isEmpty())
    {
        // The box keeps the shape's size and only moves it: for a 40 by 20 button and a 10 by 12
        // shape it spans x 15..25 and y 4..16.
        const auto box = shape.getBounds().withCentre (getLocalBounds().toFloat().getCentre());
        shape.scaleToFit (box.getX(), box.getY(), box.getWidth(), box.getHeight(), true);
    }

    repaint();
}

void MenuBarShapeButton::setContentHeight (float height)
{
    contentHeight = height;

    if (shape.isEmpty())
        return;

    // The margin taken from the height is used on all sides: height 18 in a 30-high button leaves
    // 6 px around it.
    const auto margin = ((float) getHeight() - height) / 2.0f;
    shape.scaleToFit (margin, margin, (float) getWidth() - 2.0f * margin, height, true);
    repaint();
}

int MenuBarShapeButton::getContentWidthForHeight (float height)
{
    const auto bounds = shape.getBounds();

    // A shape without height (empty, or a flat line) has no width to scale.
    if (shape.isEmpty() || !(bounds.getHeight() > 0.0f))
        return 0;

    // Width follows the aspect ratio and is truncated: a 24 by 16 icon at height 20 needs 30.
    return (int) (bounds.getWidth() * height / bounds.getHeight());
}

void MenuBarShapeButton::paintButton (Graphics& g, bool, bool isDown)
{
    if (shape.isEmpty())
        return;

    g.setColour (contentColour (true));

    if (isDown)
    {
        const auto box = shape.getBounds();
        // Only the drawing shrinks, by pressedShrink of the size on each side (20 px wide loses
        // 0.8 px per side); the stored path is untouched.
        const auto pressed = box.reduced (box.getWidth() * pressedShrink, box.getHeight() * pressedShrink);
        g.fillPath (shape, shape.getTransformToScaleToFit (pressed, true));
    }
    else
    {
        g.fillPath (shape);
    }
}

//==============================================================================
MenuBarTextButton::MenuBarTextButton (const Font& textFont)
    : font (textFont) {}

void MenuBarTextButton::setText (const String& newText)
{
    text = newText;
    repaint();
}

void MenuBarTextButton::resized()
{
    repaint();
}

void MenuBarTextButton::setContentHeight (float height)
{
    contentHeight = height;
    font.setHeight (height);
    repaint();
}

int MenuBarTextButton::getContentWidthForHeight (float height)
{
    if (text.isEmpty())
        return 0;

    // Measured on a copy at the asked height and rounded up, so the stored font is unchanged.
    return (int) std::ceil (font.withHeight (height).getStringWidthFloat (text));
}

void MenuBarTextButton::paintButton (Graphics& g, bool, bool isDown)
{
    g.setColour (contentColour (false));
    g.setFont (isDown ? font.withHeight (font.getHeight() * (1.0f - pressedShrink)) : font);
    g.drawFittedText (text, getLocalBounds(), Justification::centred, 1);
}

//==============================================================================
MenuBarUsbButton::~MenuBarUsbButton()
{
    stopTimer();
}

void MenuBarUsbButton::setColours (const MainMenuColours& c)
{
    idleColour = c.normal;
    alertColour = c.alert;
    // The base sets colour to normal; it is overwritten with the current phase's colour, so a
    // palette change keeps the blink where it is.
    MenuBarShapeButton::setColours (c);
    colour = blinkPhase ? alertColour : idleColour;
    repaint();
}

void MenuBarUsbButton::setActive (bool shouldBeActive)
{
    if (shouldBeActive != active)
    {
        active = shouldBeActive;
        refresh();
    }
}

void MenuBarUsbButton::setBlinking (bool shouldBlink)
{
    if (shouldBlink != blinking)
    {
        blinking = shouldBlink;
        refresh();
    }
}

void MenuBarUsbButton::refresh()
{
    stopTimer();
    // Active wins and shows lit with no timer. Otherwise a blink starts in the idle phase, so its
    // first interval is idle; with neither flag the icon stays idle.
    blinkPhase = active;

    if (!blinkPhase && blinking)
        startTimer (blinkIntervalMs);

    colour = blinkPhase ? alertColour : idleColour;
    repaint();
}

void MenuBarUsbButton::timerCallback()
{
    blinkPhase = !blinkPhase;
    colour = blinkPhase ? alertColour : idleColour;
    repaint();
}

} // namespace juce
