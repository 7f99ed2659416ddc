/*
 * Tests that a HandleValueTextBox inside a plain parent opens an in-place editor styled from the
 * box and ZVEq_LAF, and that typing and then Return commits the text with a single change
 * notification. The fixture's constructor sets up the look-and-feel, editability, starting text
 * and a counting listener, and its destructor undoes them in reverse. Each test opens the editor
 * with showEditor and reaches it through getCurrentTextEditor.
 */
#include <gtest/gtest.h>

#include "controls/GuiTheme.h"
#include "controls/HandleValueTextBox.h"
#include "controls/ZVEq_LAF.h"
#include "support/MessagePump.h"

namespace
{
struct TextChangeCounter : public juce::Label::Listener
{
    // The commit test expects exactly one call, so opening the editor and typing into it must not
    // notify.
    void labelTextChanged (juce::Label*) override { ++changes; }
    int changes = 0;
};

/** The box inside a parent, as the chart shows it. The parent gets no window of its own: nothing here
    needs one. */
struct HandleValueTextBoxTest : public ::testing::Test
{
    HandleValueTextBoxTest()
    {
        box.setLookAndFeel (&laf);
        // Editable on single and double click; losing focus does not discard the edit.
        box.setEditable (true, true, false);
        box.setText ("1000", juce::dontSendNotification);
        box.addListener (&counter);

        window.setLookAndFeel (&laf);
        window.setSize (200, 60);
        window.addAndMakeVisible (box);
        box.setBounds (10, 10, 120, 30);
    }

    ~HandleValueTextBoxTest() override
    {
        // Passing true discards any text still in an open editor, so teardown adds no commit or
        // notification before the listener is removed.
        box.hideEditor (true);
        box.removeListener (&counter);
        // Both components drop their pointer to laf here, so neither still refers to it when the
        // members are destroyed.
        box.setLookAndFeel (nullptr);
        window.setLookAndFeel (nullptr);
    }

    ZVEq_LAF laf;
    juce::Component window;
    // The editor must carry this name, as checked below.
    HandleValueTextBox box{ "hpf frequency" };
    TextChangeCounter counter;
};

TEST_F (HandleValueTextBoxTest, OpensATransparentCentredEditorInTheLabelColour)
{
    box.showEditor();
    auto* editor = box.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getName(), juce::String ("hpf frequency"));
    EXPECT_EQ (editor->getPasswordCharacter(), (juce::juce_wchar) 0);
    EXPECT_EQ (&editor->getLookAndFeel(), &laf);
    EXPECT_EQ (editor->getFont(), laf.getLabelFont (box));
    EXPECT_EQ (editor->getJustificationType(), juce::Justification (juce::Justification::centred));

    // Most ids must resolve to transparent black; only the text, highlight and highlighted-text
    // colours are visible.
    const struct
    {
        int id;
        juce::Colour colour;
    } colours[] = {
        { juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack },
        { juce::TextEditor::textColourId, GuiTheme::labelColour },
        { juce::TextEditor::highlightColourId, juce::Colour (0xFFA9CCDB) },
        { juce::TextEditor::highlightedTextColourId, juce::Colours::black },
        { juce::TextEditor::outlineColourId, juce::Colours::transparentBlack },
        { juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack },
        { juce::TextEditor::shadowColourId, juce::Colours::transparentBlack },
    };

    for (const auto& c : colours)
        EXPECT_EQ (editor->findColour (c.id), c.colour) << "colour id " << juce::String::toHexString (c.id);
}

TEST_F (HandleValueTextBoxTest, ShowsTypedTextAndCommitsItOnReturn)
{
    box.showEditor();
    auto* editor = box.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // Selecting all makes the typed text replace the starting "1000".
    editor->selectAll();
    for (auto c : juce::String ("2,5 khz"))
        editor->keyPressed (juce::KeyPress (c, 0, c));

    EXPECT_EQ (editor->getText(), juce::String ("2,5 khz"));

    // The typed text is painted in the label colour on a transparent background.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), false);
    int textPixels = 0, otherOpaquePixels = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            // Fully transparent pixels are the background and are skipped.
            if (p.getAlpha() == 0)
                continue;

            // A tolerance of 24 per channel lets anti-aliased edges of the glyphs count as text.
            // Any other visible pixel, such as an outline or a filled background, counts against
            // the test.
            const auto nearLabelColour = std::abs (p.getRed() - GuiTheme::labelColour.getRed()) < 24
                                         && std::abs (p.getGreen() - GuiTheme::labelColour.getGreen()) < 24
                                         && std::abs (p.getBlue() - GuiTheme::labelColour.getBlue()) < 24;
            ++(nearLabelColour ? textPixels : otherOpaquePixels);
        }
    }

    // More than 20 text pixels shows that the glyphs were actually drawn.
    EXPECT_GT (textPixels, 20);
    EXPECT_EQ (otherOpaquePixels, 0);

    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The editor closes later on the message thread, so the test pumps messages until it is gone.
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return box.getCurrentTextEditor() == nullptr; },
                                    "the text editor to close"));

    EXPECT_EQ (box.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (box.getText(), juce::String ("2,5 khz"));
    EXPECT_EQ (counter.changes, 1);
}
} // namespace
