#pragma once

#include "MainViewLogos.h"
#include "controls/XZVE_FilterSlider.h"
#include "controls/XZVE_LevelMeter.h"
#include "controls/XZVE_PirnoSwitch.h"
#include "controls/ZVEq_Encoder.h"
#include "controls/ZVEq_LAF.h"
#include "controls/ZVEq_Switch.h"
#include "model/ParamsManager.h"

class ZVEqPluginInstance;

/** One channel's replica of the unit's front panel on its grain texture: level meter, ENGAGE, the three frequency
    switches, six encoders with their value texts, the digital filter section, the valve stage, three logos and the
    overlay that greys the panel out. Every control is bound to the channel's own id of its pair (even ids for channel
    1, odd for channel 2); the valve stage is shared by both panels.

    The panel builds, binds and lays out its children and listens to no parameter itself. A press anywhere on it but
    its level meter selects its channel in the double view. Geometry is written in design units of a 1332-wide panel
    and scaled to the panel's width. Message thread only. */
class MainView : public juce::Component, public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    /** Greys a panel out; never takes a click, so the controls under it keep working. */
    class OverlayComp : public juce::Component
    {
    public:
        OverlayComp() = default;

        void mouseDown (const juce::MouseEvent&) override {}
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x66000000)); }
    };

    MainView (ZVEqPluginInstance& processor, ZVEqParamsManager& manager, ZVEq_LAF& laf, ParamData::ChannelId channel);
    ~MainView() override;

    void nonAutomatableParamValueChanged (int, juce::var) override {}

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The panel's design width; geometry scales with width / designWidth. */
    static constexpr int designWidth = 1332;
    static constexpr int designHeight = 197;
    static constexpr juce::int64 textureKey = 0;

    ZVEqParamsManager& paramsManager;
    ZVEq_LAF& laf;
    const ParamData::ChannelId channelId;

    int engageId, loBoostId, loCutId, loHzId, hiBoostCurveId, hiBoostId, hiBoostKHzId, hiCutId, hiCutKHzId, gainId;

    XZVE_LevelMeter levelMeter;
    ZVEq_RealButton engageButton;
    ZVEq_Switch loHzSwitch;
    ZVEq_Switch hiBoostKHzSwitch;
    ZVEq_Switch hiCutKHzSwitch;
    ZVEq_Encoder loBoostKnob;
    ZVEq_Encoder loCutKnob;
    ZVEq_Encoder hiBoostCurveKnob;
    ZVEq_Encoder hiBoostKnob;
    ZVEq_Encoder hiCutKnob;
    ZVEq_Encoder gainKnob;
    ZVEq_DspPanel dspPanel;
    XZVE_PirnoSwitch valveStage;
    juce::Image backgroundTexture;
    QK_Logo makerLogo;
    XZVE_Logo productLogo;
    Pirno_Logo valveLogo;
    OverlayComp overlay;

    /** Renders the grain texture for a panel of this size: the same pixels in every run and process. */
    static juce::Image renderTexture (int width, int height);

private:
    void setSlidersTextboxFunctions();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
