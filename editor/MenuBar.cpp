#include "MenuBar.h"

#include "plugin/Main.h"

MenuBar::MenuBar (ZVEqPluginInstance& p) : processor (p)
{
    processor.addCommandListener (this);
}

MenuBar::~MenuBar()
{
    processor.removeCommandListener (this);
}

bool MenuBar::commandListenerCallback (juce::QkCommand* command)
{
    if (command == nullptr || command->identifier != Ids::qkZVEq::showDeviceSelector)
        return false;

    openDeviceSelector();
    return true;
}

void MenuBar::openDeviceSelector()
{
    ++deviceSelectorRequests;
}
