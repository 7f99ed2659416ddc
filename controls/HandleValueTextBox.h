#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editable value label beside a chart band handle. It is a plain label except for the editor it opens
    for typing: transparent, centred, in the theme's label colour, with a light blue selection. Message
    thread only. */
class HandleValueTextBox : public juce::Label
{
public:
    using juce::Label::Label;

    static constexpr juce::uint32 highlightColour = 0xFFA9CCDB;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HandleValueTextBox)
};
