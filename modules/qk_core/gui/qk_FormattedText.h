#pragma once

namespace juce
{

/** A read-only text view that understands a few inline tags: "<b>bold</b>", "<u>underlined</u>" and
    "<i>italic</i>". The tags stay in the text but are drawn in a font too small to take visible room; the
    characters between a pair take the pair's font. Pairs are applied one after the other in table order,
    so they do not combine: a pair inside another ends in its own font only. Message thread only. */
class QkFormattedText : public Component
{
public:
    QkFormattedText();

    /** Fills the token table (plain, bold, underlined, italic) with fonts derived from the base font. */
    void defineTokens();

    /** Re-applies the fonts to the view's current text; call after the text, the fonts or the colours change. */
    void renderText();

    void setBaseFont (const Font& newBaseFont) { baseFont = newBaseFont; }
    const Font& getBaseFont() const noexcept { return baseFont; }

    TextEditor& getTextView() noexcept { return textView; }

    void resized() override;

private:
    TextEditor textView;
    StringArray startTokens, endTokens;
    Array<Font> fonts;
    Font baseFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QkFormattedText)
};

} // namespace juce
