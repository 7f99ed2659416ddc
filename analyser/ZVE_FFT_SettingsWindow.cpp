#include "ZVE_FFT_SettingsWindow.h"

ZVE_FFT_SettingsWindow::ZVE_FFT_SettingsWindow (juce::QkParamsManager& params, juce::QK_FFT_AnalyserView& analyserView)
    : juce::DocumentWindow ("QK xZVE Analyser Settings", juce::Colour (0xFF36383D), juce::DocumentWindow::closeButton, true), settingsPanel (params, analyserView)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentNonOwned (&settingsPanel, true);
    setAlwaysOnTop (true);
}

ZVE_FFT_SettingsWindow::~ZVE_FFT_SettingsWindow()
{
    // The panel is a member: it leaves the window before it dies with it.
    clearContentComponent();
}

bool ZVE_FFT_SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && !(mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        closeButtonPressed();
        return true;
    }

    return false;
}

void ZVE_FFT_SettingsWindow::closeButtonPressed()
{
    // A second close before the deletion (Escape, then the button) changes nothing more.
    if (closing)
        return;

    closing = true;
    juce::Component::SafePointer<ZVE_FFT_SettingsWindow> self (this);

    if (onCloseButtonClick)
        onCloseButtonClick();

    // The callback's listeners may have deleted the window already.
    if (self == nullptr)
        return;

    setVisible (false);

    // JUCE is still inside this window's event handling: delete it once that has returned, unless the
    // builder has deleted it first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZVE_FFT_SettingsWindow> (this)]
                                     { delete safe.getComponent(); });
}
