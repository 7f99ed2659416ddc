/*
 * A menu-bar test fixture built on HidRegistryFixture. It creates a plugin processor on the
 * simulated bus and opens its editor on demand. It offers helpers to set and read non-automatable
 * parameters, click buttons, and find popup menus and alert windows on the desktop. It can also
 * render components and count the pixels of a given colour. CommandLog registers with a command
 * manager for its lifetime and records the identifier of each command it is handed.
 */
#pragma once

#include "support/HidRegistryFixture.h"
#include "support/ParamRecorder.h"

#include "analyser/ZVE_FFT_SettingsWindow.h"
#include "editor/PluginEditor.h"
#include "support/ScreenGrab.h"

#include <vector>

namespace qktest
{
/** Takes every command off a processor's queue before anyone else does, and keeps their names. */
struct CommandLog : juce::CommandListener
{
    explicit CommandLog (juce::CommandManager& m)
        : manager (m) { manager.addCommandListener (this); }
    ~CommandLog() override { manager.removeCommandListener (this); }

    bool commandListenerCallback (juce::QkCommand* command) override
    {
        names.add (command->identifier.toString());
        return true;
    }

    juce::CommandManager& manager;
    juce::StringArray names;
};

/** A processor with its editor, on a simulated USB bus. Windows and popups open under Xvfb. */
struct MenuBarFixture : HidRegistryFixture
{
    std::unique_ptr<ZVEqPluginInstance> processor;
    std::unique_ptr<ZVEqAudioProcessorEditor> editor;

    void SetUp() override
    {
        // The base runs first so the backend factory points at the simulated bus and the registry
        // is held before the processor exists.
        HidRegistryFixture::SetUp();
        ignoreXErrors();
        processor = std::make_unique<ZVEqPluginInstance>();
    }

    void TearDown() override
    {
        // Popups go first, then the editor, and the messages they posted are delivered while the
        // processor still exists; the processor is reset before the base detaches the bus and
        // releases the registry.
        closePopups();
        editor.reset();
        EXPECT_TRUE (deliverPostedMessages());
        processor.reset();
        HidRegistryFixture::TearDown();
    }

    ZVEqParamsManager& model() { return *processor->paramsManager; }

    MenuBar& open()
    {
        // createEditor returns a base-class pointer; the cast takes it to be this plugin's editor.
        editor.reset (static_cast<ZVEqAudioProcessorEditor*> (processor->createEditor()));
        return editor->getMenuBar();
    }

    void set (int id, const juce::var& v) { model().setNonAutomatableParamValue (nullptr, id, v); }
    juce::var get (int id) { return model().getNonAutomatableParamValue (id); }

    /** Clicks a button as a host's mouse would, through the button's command message. */
    static void click (juce::Button& b)
    {
        b.triggerClick();
        EXPECT_TRUE (deliverPostedMessages()); // the button's command message
    }

    static void closePopups()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (deliverPostedMessages());
    }

    template <typename Type>
    static std::vector<Type*> onDesktop()
    {
        std::vector<Type*> found;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)))
                found.push_back (c);

        return found;
    }

    /** Popup menu windows that show, and the first of them (null when none shows). */
    static int countShownMenuWindows()
    {
        int n = 0;

        // Popup menu windows are recognised by the component name "menu" and counted only while
        // showing.
        for (auto* c : onDesktop<juce::Component>())
            n += c->getName() == "menu" && c->isShowing() ? 1 : 0;

        return n;
    }

    static juce::Component* shownMenuWindow()
    {
        for (auto* c : onDesktop<juce::Component>())
            if (c->getName() == "menu" && c->isShowing())
                return c;

        return nullptr;
    }

    // Counts every AlertWindow on the desktop, shown or not.
    static int countAlerts() { return (int) onDesktop<juce::AlertWindow>().size(); }

    static void dismissAlerts()
    {
        for (auto* alert : onDesktop<juce::AlertWindow>())
            alert->exitModalState (0);

        EXPECT_TRUE (deliverPostedMessages());
    }

    static juce::Image render (juce::Component& c)
    {
        // jmax keeps a zero-sized component from making an empty image; the image starts cleared
        // to transparent.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // Counts exact ARGB matches only, so blended edge pixels of a colour are not counted.
    static int countPixels (const juce::Image& image, juce::uint32 argb)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;

        return n;
    }
};
} // namespace qktest
