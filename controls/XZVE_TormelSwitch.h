#pragma once

#include "ZVEq_ParamBinding.h"
#include "model/ParamsManager.h"

/** The valve stage's panel toggle: a pear-shaped lever under a toothed nut, pointing straight up while VALVE ENGAGE
    is on and turned 54 degrees towards the upper left while it is off. Each press and release flips the parameter
    once, in one gesture, wherever the release happens; only presses inside the disc around the pivot reach it, the
    rest fall through to the group below.

    The two pictures are rendered once per process at twice the component's size and shared through the image cache;
    paint() draws one at half scale. Message thread only. */
class XZVE_TormelSwitch : public juce::Component, public juce::QkParamsManager::AutomatableParamListener
{
public:
    explicit XZVE_TormelSwitch (ZVEqParamsManager& manager);
    ~XZVE_TormelSwitch() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    using juce::QkParamsManager::AutomatableParamListener::paramValueChanged;
    void paramValueChanged (int id, float value) override;

    /** Sets VALVE ENGAGE to a position in one whole gesture with no source, also when it holds it already (the
        group's "FLAT" and "HEAT"). */
    void setPositionInGesture (bool on);

    static constexpr juce::int64 offImageKey = 19;
    static constexpr juce::int64 onImageKey = 20;

    juce::Image offImage;
    juce::Image onImage;
    juce::Point<int> pivot;
    int hitRadius = 0;
    bool isOn = false;

    // No source on its writes: the lever turns from the model's notification of its own change.
    ZVEq_ParamBinding binding{ *this, ZVEq_ParamBinding::OwnWrites::heard };

private:
    void renderPictures (float w, float h);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_TormelSwitch)
};
