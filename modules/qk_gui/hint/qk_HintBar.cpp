/*
 * Shows the text of one non-automatable parameter in a black strip. Registering with
 * sendInitialValue fills the text straight away, later changes replace it, and each layout
 * rescales the font to the editor's GUI scale. The listener is removed in the destructor.
 */
namespace juce
{

qk_hint_bar::qk_hint_bar (QkParamsManager& manager, int displayId)
    : paramsManager (manager), displayParamId (displayId)
{
    setInterceptsMouseClicks (false, false);
    paramsManager.addNonAutomatableParamListener (this, displayParamId, QkParamsManager::sendInitialValue);

    formattedText.getTextView().setColour (TextEditor::backgroundColourId, backgroundColour);
    formattedText.renderText();
    formattedText.getTextView().setColour (TextEditor::textColourId, Colours::white);
    formattedText.renderText();
    addAndMakeVisible (formattedText);
}

qk_hint_bar::~qk_hint_bar()
{
    paramsManager.removeNonAutomatableParamListener (this, displayParamId);
}

void qk_hint_bar::paint (Graphics& g)
{
    g.fillAll (backgroundColour);
}

double qk_hint_bar::fontFactorForScale (double scale) noexcept
{
    // For example, scale 3 gives 2, 0.2 gives 0.5 and NaN gives 1.
    return std::isfinite (scale) ? jlimit (0.5, 2.0, scale) : 1.0;
}

void qk_hint_bar::resized()
{
    formattedText.setBounds (getLocalBounds());

    const auto factor = fontFactorForScale (QkPluginEditor::findGuiScale (this));
    // Tokens are defined again after the font changes so the rendered text picks up the new size.
    formattedText.setBaseFont (Font (baseFontHeight * (float) factor));
    formattedText.defineTokens();
    formattedText.renderText();

    hintBarResized();
}

void qk_hint_bar::nonAutomatableParamValueChanged (int id, var value)
{
    if (id != displayParamId)
        return;

    formattedText.getTextView().setText (value.toString(), false);
    formattedText.renderText();
    repaint();
}

} // namespace juce
