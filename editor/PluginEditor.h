#pragma once

#include <qk_core/qk_core.h>

#include "MenuBar.h"

class ZVEqPluginInstance;
class ZVEqParamsManager;

/** The plug-in's editor window. */
class ZVEqAudioProcessorEditor : public juce::QkPluginEditor
{
public:
    ZVEqAudioProcessorEditor (ZVEqPluginInstance& processor, ZVEqParamsManager& manager);
    ~ZVEqAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

    static constexpr int defaultWidth = 1332;
    static constexpr int defaultHeight = 222;

    MenuBar& getMenuBar() noexcept { return menuBar; }

private:
    ZVEqPluginInstance& processor;
    ZVEqParamsManager& paramsManager;
    MenuBar menuBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVEqAudioProcessorEditor)
};
