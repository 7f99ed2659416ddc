#pragma once

#include "ZVEq_ParamBinding.h"
#include "model/ParamsManager.h"

/** The valve stage's pilot lamp: a jewel lamp in a knurled bezel that glows red while VALVE ENGAGE is on.
    A click toggles VALVE ENGAGE in one gesture (begun on press, written and ended on release). The lit and
    unlit pictures are rendered once, at twice the component's size, and shared through the image cache;
    paint() draws the current one at half scale. Message thread only. */
class XZVE_TormelDiode : public juce::Component,
                         public juce::QkParamsManager::AutomatableParamListener
{
public:
    explicit XZVE_TormelDiode (ZVEqParamsManager& manager);
    ~XZVE_TormelDiode() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    static constexpr juce::int64 onImageKey = 17;
    static constexpr juce::int64 offImageKey = 18;

    juce::Image onImage;
    juce::Image offImage;
    bool isOn = false;

private:
    void renderPictures();

    // No source on its writes: the lamp lights from the model's notification of its own change.
    ZVEq_ParamBinding binding{ *this, ZVEq_ParamBinding::OwnWrites::heard };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_TormelDiode)
};
