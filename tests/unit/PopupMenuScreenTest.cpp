#include <gtest/gtest.h>

#include "controls/ZVEq_LAF.h"
#include "support/MessagePump.h"
#include "support/ScreenGrab.h"

namespace
{
/** The product look-and-feel, counting the popup-menu calls that the real window paint makes. */
struct CountingLookAndFeel : public ZVEq_LAF
{
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override
    {
        ++backgrounds;
        ZVEq_LAF::drawPopupMenuBackground (g, width, height);
    }

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcut, const juce::Drawable* icon, const juce::Colour* colour) override
    {
        ++items;
        ZVEq_LAF::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcut, icon, colour);
    }

    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name) override
    {
        ++headers;
        ZVEq_LAF::drawPopupMenuSectionHeader (g, area, name);
    }

    int backgrounds = 0, items = 0, headers = 0;
};

juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && c->getPeer() != nullptr && !c->getWantsKeyboardFocus())
            return c;

    return nullptr;
}
} // namespace

TEST (PopupMenuOnScreen, IsDrawnByTheProductLookAndFeel)
{
    qktest::ignoreXErrors();
    CountingLookAndFeel lf;

    // A menu closes itself soon after it opens unless one of the process's windows has the keyboard focus,
    // as an editor in a host has when the user clicks a menu button. Waiting for that focus first keeps a
    // slow start of the X server's focus events from closing the menu before it paints.
    juce::Component owner;
    owner.setBounds (600, 100, 200, 100);
    owner.setWantsKeyboardFocus (true);
    owner.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    owner.setVisible (true);
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    {
                                        if (! owner.hasKeyboardFocus (false))
                                            owner.grabKeyboardFocus();
                                        return juce::Process::isForegroundProcess() && owner.hasKeyboardFocus (false); },
                                    "the owner window to take the keyboard focus"));

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lf);
    menu.addSectionHeader ("FACTORY PRESETS");
    menu.addItem (1, "Recall hardware settings");
    menu.addSeparator();
    menu.addItem (2, "Open preset from file...", false);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 10, 10 }).withMinimumWidth (240));

    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    { return findMenuWindow() != nullptr && lf.backgrounds > 0 && lf.items >= 3; },
                                    "the menu window to show and paint its items"));

    EXPECT_GE (lf.headers, 1);

    auto* window = findMenuWindow();
    ASSERT_NE (window, nullptr);
    const auto bounds = window->getScreenBounds();
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();

    // The painted image reaches the X server some time after the paint calls, later under load: read the
    // window until the server shows it mapped with the painted rows, rather than after a fixed time.
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE (qktest::pumpUntil ([&]
                                    {
                                        pixels = qktest::grabWindowPixels (handle, bounds.getWidth(), bounds.getHeight());
                                        return pixels.size() == (size_t) (bounds.getWidth() * bounds.getHeight())
                                               && (pixels[(size_t) (3 * bounds.getWidth() + bounds.getWidth() - 6)] & 0xFFFFFFu) != 0; },
                                    "the menu window mapped with its painted rows"));
    ASSERT_EQ (pixels.size(), (size_t) (bounds.getWidth() * bounds.getHeight()));

    auto at = [&] (int x, int y)
    { return juce::Colour (0xFF000000u | pixels[(size_t) (y * bounds.getWidth() + x)]); };

    // Right of the texts the product's grey gradient shows: 0x37 at the top darkening to 0x28 at the bottom.
    const int x = bounds.getWidth() - 6;
    const auto top = at (x, 3);
    const auto bottom = at (x, bounds.getHeight() - 4);

    for (auto c : { top, bottom })
    {
        EXPECT_EQ (c.getRed(), c.getGreen());
        EXPECT_EQ (c.getGreen(), c.getBlue());
        EXPECT_GE (c.getRed(), 0x27);
        EXPECT_LE (c.getRed(), 0x38);
    }

    EXPECT_GT (top.getRed(), bottom.getRed());

    // Somewhere in the rows is the menu text colour's light grey.
    int textPixels = 0;
    for (auto p : pixels)
        if (((p >> 16) & 0xFF) > 0x90)
            ++textPixels;

    EXPECT_GT (textPixels, 20);

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (qktest::pumpUntil ([]
                                    { return findMenuWindow() == nullptr; },
                                    "the menu window to go"));
    menu.setLookAndFeel (nullptr);
}
