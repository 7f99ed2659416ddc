/*
 * Builds the editor the label opens for typing. It takes the label's look-and-feel, font and
 * explicit colours, then sets its own colours so the typed text sits centred on a transparent box
 * with no outline, with the class's highlight colour behind selected text.
 */
#include "controls/HandleValueTextBox.h"

#include "controls/GuiTheme.h"

juce::TextEditor* HandleValueTextBox::createEditorComponent()
{
    auto* textEditor = new juce::TextEditor (getName(), 0);
    textEditor->setLookAndFeel (&getLookAndFeel());
    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*textEditor);

    // These are set after the copy, so they win over any colour the label holds for the same IDs.
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::textColourId, GuiTheme::labelColour);
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (highlightColour));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    textEditor->setJustification (juce::Justification::centred);
    return textEditor;
}
