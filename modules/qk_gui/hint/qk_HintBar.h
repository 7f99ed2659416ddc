#pragma once

namespace juce
{

/** The strip that shows a help text: whatever text one non-automatable parameter (the display id) holds,
    drawn by a QkFormattedText whose font follows the enclosing editor's GUI scale. It takes no mouse clicks.
    Message thread only. */
class qk_hint_bar : public Component,
                    public QkParamsManager::NonAutomatableParamListener
{
public:
    qk_hint_bar (QkParamsManager& manager, int displayId);
    ~qk_hint_bar() override;

    void paint (Graphics& g) override;
    void resized() override;

    /** Shows the display id's new text; any other id is ignored. */
    void nonAutomatableParamValueChanged (int id, var value) override;

    /** Called at the end of every layout; does nothing here. */
    virtual void hintBarResized() {}

    /** Height of the text at GUI scale 1. */
    static constexpr float baseFontHeight = 14.0f;

    /** The font factor for a GUI scale as an editor may hold it: 1 when it is not a finite number, else
        limited to the editor's own range of 0.5 to 2. */
    static double fontFactorForScale (double scale) noexcept;

    QkFormattedText& getFormattedText() noexcept { return formattedText; }

protected:
    QkParamsManager& paramsManager;
    const int displayParamId;
    QkFormattedText formattedText;
    Colour backgroundColour{ Colours::black };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qk_hint_bar)
};

} // namespace juce
