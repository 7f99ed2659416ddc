/*
 * Composes a two-word switch from a lamp, a toggle and the clickable words "FLAT" and "HEAT". All
 * are children of this component, which also listens to their mouse events. A click on a word sets
 * the toggle's position within a gesture. resized lays every child out from an 85 px reference
 * width.
 */
#include "XZVE_PirnoSwitch.h"

void XZVE_PirnoSwitch::ValueLabel::mouseDown (const juce::MouseEvent&)
{
    // A label without a click handler ignores the press.
    if (onClickFunc)
        onClickFunc();
}

void XZVE_PirnoSwitch::ValueLabel::paint (juce::Graphics& g)
{
    if (fillBackground)
        g.fillAll (backgroundColour);

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centred, true);
}

XZVE_PirnoSwitch::XZVE_PirnoSwitch (ZVEqParamsManager& manager)
    : paramsManager (manager), lamp (manager), toggle (manager)
{
    flatLabel.text = "FLAT";
    heatLabel.text = "HEAT";

    toggle.binding.publishHint (*this);

    // A press on a word is the whole gesture, also when the parameter already holds its value.
    flatLabel.onClickFunc = [this]
    { toggle.setPositionInGesture (false); };
    heatLabel.onClickFunc = [this]
    { toggle.setPositionInGesture (true); };

    // The toggle goes last, in front: "FLAT" reaches into its square.
    for (auto* child : std::initializer_list<juce::Component*>{ &flatLabel, &heatLabel, &lamp, &toggle })
        addAndMakeVisible (child);

    // The destructor removes the listener from the same four children.
    for (auto* child : std::initializer_list<juce::Component*>{ &lamp, &toggle, &heatLabel, &flatLabel })
        child->addMouseListener (this, false);
}

XZVE_PirnoSwitch::~XZVE_PirnoSwitch()
{
    for (auto* child : std::initializer_list<juce::Component*>{ &lamp, &toggle, &heatLabel, &flatLabel })
        child->removeMouseListener (this);
}

void XZVE_PirnoSwitch::resized()
{
    // At width 85, s is 1. The lamp is 50 px square at (16, 0), the toggle 54 px square at (14,
    // 65), and both words use a 10.38 px font.
    const float s = (float) getWidth() / 85.0f;
    auto scaled = [s] (float x, float y, float w, float h)
    { return juce::Rectangle<int> (juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s)); };

    const auto font = GuiTheme::calibriFontBold.withHeight (10.38f * s);
    flatLabel.font = font;
    heatLabel.font = font;

    flatLabel.setBounds (scaled (0, 66, 28, 12));
    heatLabel.setBounds (scaled (26, 53, 31, 12));
    lamp.setBounds (scaled (16, 0, 50, 50));
    toggle.setBounds (scaled (14, 65, 54, 54));
}
