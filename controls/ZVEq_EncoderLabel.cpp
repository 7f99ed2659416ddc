/*
 * Draws an encoder's name one word per line and passes each mouse event on to the knob set as
 * owner, so the name acts as part of the knob. The setters store the value and repaint.
 */
#include "controls/ZVEq_EncoderLabel.h"

#include "controls/GuiTheme.h"

ZVEq_EncoderLabel::ZVEq_EncoderLabel()
    : textColour (GuiTheme::labelColour)
{
}

void ZVEq_EncoderLabel::setWords (const juce::StringArray& newWords)
{
    words = newWords;
    repaint();
}

void ZVEq_EncoderLabel::setTextColour (juce::Colour newColour)
{
    textColour = newColour;
    repaint();
}

void ZVEq_EncoderLabel::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

juce::Rectangle<int> ZVEq_EncoderLabel::getLineArea (int index) const
{
    if (words.isEmpty())
        return {};

    // Integer division: a 25 px label with two words gets 12 px lines, and its bottom pixel stays
    // empty.
    const auto lineHeight = getHeight() / words.size();
    return { 0, index * lineHeight, getWidth(), lineHeight };
}

void ZVEq_EncoderLabel::mouseEnter (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseEnter (e);
}

void ZVEq_EncoderLabel::mouseExit (const juce::MouseEvent& e)
{
    // skipNextExit swallows exactly one exit and is then cleared whether or not it applied.
    if (owner != nullptr && !skipNextExit)
        owner->mouseExit (e);

    skipNextExit = false;
}

void ZVEq_EncoderLabel::mouseDown (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseDown (e);
}

void ZVEq_EncoderLabel::mouseDrag (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseDrag (e);
}

void ZVEq_EncoderLabel::mouseUp (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseUp (e);
}

void ZVEq_EncoderLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Set before forwarding, so an exit sent while the owner handles the double-click is already
    // skipped.
    skipNextExit = true;

    if (owner != nullptr)
        owner->mouseDoubleClick (e);
}

void ZVEq_EncoderLabel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (owner != nullptr)
        owner->mouseWheelMove (e, wheel);
}

void ZVEq_EncoderLabel::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (font);

    // At most one line per word: a word too wide for the label is squeezed or cut within its own
    // line.
    for (int i = 0; i < words.size(); ++i)
        g.drawFittedText (words[i], getLineArea (i), juce::Justification::centred, 1);
}
