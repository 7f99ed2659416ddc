/*
 * Shows tagged text in a read-only TextEditor child that never takes the keyboard focus, restyling
 * the view's own text in place instead of parsing it into separate runs. Three parallel arrays
 * hold, for each index, a start tag, an end tag and the font for the characters between them;
 * entry 0 has no tags and holds the plain font. defineTokens derives those fonts from baseFont, so
 * a new base font shows only after defineTokens and then renderText. renderText resets everything
 * to the plain font, then for each pair in turn rewrites every tagged span in the tag and pair
 * fonts.
 */
namespace juce
{

QkFormattedText::QkFormattedText()
    : textView ({}, 0)
{
    // Runs before any setBaseFont, so the table starts out derived from a default Font.
    defineTokens();

    textView.setMultiLine (true, true);
    textView.setReturnKeyStartsNewLine (true);
    textView.setTabKeyUsedAsCharacter (true);
    textView.setReadOnly (true);
    // A view, not an edit box: it never holds the keyboard focus, which the window would otherwise hand back
    // to it in place of a value box being typed into.
    textView.setWantsKeyboardFocus (false);
    textView.setMouseClickGrabsKeyboardFocus (false);
    textView.setPopupMenuEnabled (false);
    textView.setColour (TextEditor::backgroundColourId, Colours::transparentBlack);
    textView.setColour (TextEditor::textColourId, Colours::white);
    textView.setColour (TextEditor::highlightColourId, Colours::aqua);
    textView.setColour (TextEditor::highlightedTextColourId, Colours::black);
    textView.setColour (TextEditor::outlineColourId, Colours::transparentBlack);
    textView.setColour (TextEditor::focusedOutlineColourId, Colours::transparentBlack);
    textView.setColour (TextEditor::shadowColourId, Colours::transparentBlack);
    textView.setJustification (Justification::centredLeft);
    addAndMakeVisible (textView);
}

void QkFormattedText::defineTokens()
{
    startTokens.clear();
    endTokens.clear();
    fonts.clear();

    startTokens.add ({});
    endTokens.add ({});
    fonts.add (baseFont);

    startTokens.add ("<b>");
    endTokens.add ("</b>");
    fonts.add (baseFont.boldened());

    startTokens.add ("<u>");
    endTokens.add ("</u>");
    fonts.add (baseFont.withStyle (Font::underlined));

    startTokens.add ("<i>");
    endTokens.add ("</i>");
    fonts.add (baseFont.italicised());
}

void QkFormattedText::renderText()
{
    auto text = textView.getText();
    const auto caret = textView.getCaretPosition();
    const auto plainFont = fonts.isEmpty() ? Font() : fonts.getReference (0);
    // Tags are drawn at a height of 0.1: they stay in the text yet take almost no room.
    const Font tagFont (0.1f);

    // The true also makes plain the font for later insertions, which clears the styling of every
    // earlier pass before the pairs are applied again.
    textView.applyFontToAllText (plainFont, true);

    for (int pair = 1; pair < startTokens.size(); ++pair)
    {
        const auto& startToken = startTokens[pair];
        const auto& endToken = endTokens[pair];
        const auto pairFont = isPositiveAndBelow (pair, fonts.size()) ? fonts.getReference (pair) : Font();

        auto s = startToken.isEmpty() ? 0 : text.indexOf (startToken);
        auto e = endToken.isEmpty() ? 0 : text.indexOf (endToken);

        // A pair's walk ends at a missing tag, or when the next end tag comes before the next
        // start tag.
        while (s < e && s != -1 && e != -1)
        {
            // Inserting over the selection replaces the span with text of the same length, so the
            // indexes found earlier stay valid. With "a<b>xy</b>": s is 1, e is 6, the region is 1
            // to 10, and the inner length is 9 - 3 - 4 = 2, giving "xy".
            textView.setHighlightedRegion ({ s, jmax (s, e + endToken.length()) });
            const auto selected = textView.getHighlightedText();
            const auto innerLength = selected.length() - startToken.length() - endToken.length();
            const auto inner = innerLength > 0 ? selected.substring (startToken.length(), startToken.length() + innerLength)
                                               : String();

            textView.setFont (tagFont);
            textView.insertTextAtCaret (startToken);
            textView.setFont (pairFont);
            textView.insertTextAtCaret (inner);
            textView.setFont (tagFont);
            textView.insertTextAtCaret (endToken);

            text = textView.getText();
            const auto previousEnd = e;
            s = text.indexOf (previousEnd, startToken);
            e = text.indexOf (previousEnd + 1, endToken);
        }
    }

    textView.setFont (plainFont);
    // Restored because each insertion moved the caret.
    textView.setCaretPosition (caret);
    textView.resized();
}

void QkFormattedText::resized()
{
    textView.setBounds (getLocalBounds());
}

} // namespace juce
