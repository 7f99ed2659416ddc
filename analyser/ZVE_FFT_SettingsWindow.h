#pragma once

#include "ZVE_FFT_SettingsComponent.h"

#include <functional>

/** The analyser settings in a desktop window of their own: native title bar, close button only, fixed
    size (the panel's 720 x 200 times SCALE FACTOR), always on top. The builder (the menu bar) keeps a
    safe pointer to it, deletes it when ANALYSER SETTINGS WINDOW OPEN turns off elsewhere, and replaces
    onCloseButtonClick to clear that setting when the user closes the window.

    Closing (close button or Escape) runs onCloseButtonClick once and hides the window at once; the window
    deletes itself after the event that closed it has returned, so nothing is dispatched into a deleted
    window. Message thread only. */
class ZVE_FFT_SettingsWindow : public juce::DocumentWindow
{
public:
    ZVE_FFT_SettingsWindow (juce::QkParamsManager& params, juce::QK_FFT_AnalyserView& analyserView);
    ~ZVE_FFT_SettingsWindow() override;

    /** Escape without shift, control, alt or command closes the window; every other key is passed on. */
    bool keyPressed (const juce::KeyPress& key) override;

    void closeButtonPressed() override;

    ZVE_FFT_SettingsComponent& getSettingsPanel() noexcept { return settingsPanel; }

    /** Called once when the window closes itself; the builder replaces it. */
    std::function<void()> onCloseButtonClick = [] {};

private:
    ZVE_FFT_SettingsComponent settingsPanel;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVE_FFT_SettingsWindow)
};
