#pragma once

#include "GuiTheme.h"
#include "XZVE_TormelDiode.h"
#include "XZVE_TormelSwitch.h"

#include <functional>

/** The valve-stage section of a channel panel: pilot lamp, toggle switch and the two words that name the switch's
    positions, all on VALVE ENGAGE. A press on "FLAT" sets it to 0 and on "HEAT" to 1, each as a whole gesture at the
    press; hovering any part shows the parameter's hint. The group draws nothing and lays its children out from its
    width alone (85 design units wide). Message thread only. */
class XZVE_PirnoSwitch : public juce::Qk_ComponentWithHint<juce::Component>
{
public:
    /** A text that runs a function when pressed. */
    class ValueLabel : public juce::Component
    {
    public:
        ValueLabel() = default;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        std::function<void()> onClickFunc = [] {};
        juce::Font font;
        juce::String text;
        juce::Colour textColour = GuiTheme::labelColour;
        juce::Colour backgroundColour{ 0x00000000 };
        bool fillBackground = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueLabel)
    };

    explicit XZVE_PirnoSwitch (ZVEqParamsManager& manager);
    ~XZVE_PirnoSwitch() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    ZVEqParamsManager& paramsManager;
    XZVE_TormelDiode lamp;
    XZVE_TormelSwitch toggle;
    ValueLabel flatLabel;
    ValueLabel heatLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_PirnoSwitch)
};
