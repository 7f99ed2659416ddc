#pragma once

#include <qk_gui/qk_gui.h>

/** The editor's hint line: turns the id of the hovered control (AUTOMATABLE PARAM ID or NON AUTOMATABLE
    PARAM ID) into its help text and publishes it as HINT DESCRIPTION, which the bar itself shows.
    Message thread only. */
class HintBar : public juce::qk_hint_bar
{
public:
    explicit HintBar (juce::QkParamsManager& manager);
    ~HintBar() override;

    void nonAutomatableParamValueChanged (int id, juce::var value) override;
    void hintBarResized() override {}

    /** The help text of an automatable id, empty when it has none. */
    static juce::String textForAutomatableId (int id);
    /** The help text of a non-automatable id, empty when it has none. */
    static juce::String textForNonAutomatableId (int id);

private:
    juce::QkParamsManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBar)
};
