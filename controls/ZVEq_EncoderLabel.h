#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The name printed under an encoder knob, one word per line.

    Every mouse action on the name is handed to the knob that owns the label, with the same event, so
    pressing, dragging, scrolling or double-clicking the name works exactly like doing it on the knob. The
    knob sets the words, the font and the bounds when it is laid out. Message thread only. */
class ZVEq_EncoderLabel : public juce::Component
{
public:
    ZVEq_EncoderLabel();

    void setWords (const juce::StringArray& newWords);
    const juce::StringArray& getWords() const noexcept { return words; }

    void setTextColour (juce::Colour newColour);
    juce::Colour getTextColour() const noexcept { return textColour; }

    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }

    /** The knob that receives the mouse actions; not owned. */
    void setOwner (juce::Component* newOwner) noexcept { owner = newOwner; }
    juce::Component* getOwner() const noexcept { return owner; }

    /** The area word index is drawn in: lines of height / (number of words) pixels from the top, so any
        remainder of the height stays empty at the bottom. */
    juce::Rectangle<int> getLineArea (int index) const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    juce::StringArray words;
    juce::Colour textColour;
    juce::Font font;
    juce::Component* owner = nullptr;

    // A double-click may open something over the knob (a value editor), whose appearance makes the pointer
    // leave the label; the knob must not take that exit as the pointer leaving it.
    bool skipNextExit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEq_EncoderLabel)
};
