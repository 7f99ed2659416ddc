#include "controls/HandleValueTextBox.h"

#include "controls/GuiTheme.h"

juce::TextEditor* HandleValueTextBox::createEditorComponent()
{
    auto* editor = new juce::TextEditor (getName(), 0);
    editor->setLookAndFeel (&getLookAndFeel());
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*editor);

    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, GuiTheme::labelColour);
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (highlightColour));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor->setJustification (juce::Justification::centred);
    return editor;
}
