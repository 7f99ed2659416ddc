#pragma once

#include <qk_core/qk_core.h>

class ZVEqPluginInstance;

/** The editor's menu bar. For now its command-listener part: it takes "showDeviceSelector" off the
    processor's command queue for as long as the editor lives and opens the device selector. Message thread. */
class MenuBar : public juce::Component,
                public juce::CommandListener
{
public:
    explicit MenuBar (ZVEqPluginInstance& processor);
    ~MenuBar() override;

    bool commandListenerCallback (juce::QkCommand* command) override;

    /** Shows the device selector; called once for every request, so a repeated one reopens it. */
    void openDeviceSelector();

    /** How often the selector was asked for. */
    int getNumDeviceSelectorRequests() const noexcept { return deviceSelectorRequests; }

private:
    ZVEqPluginInstance& processor;
    int deviceSelectorRequests = 0;

    JUCE_DECLARE_NON_COPYABLE (MenuBar)
};
