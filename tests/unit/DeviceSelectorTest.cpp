/*
 * Tests the menu bar's device selector, a popup that lists every attached simulated unit as a row
 * with a CONNECT or DISCONNECT button, then a separator and an information row once a unit is
 * bound. Each test attaches units to the fixture's simulated bus and waits for the registry to
 * list them. It calls the processor's timer tick, or waits for it, to bind a unit, then opens the
 * selector and walks the popup's items to reach its custom rows. Button clicks go straight through
 * onClick. Their effects are read back from the parameter model, the processor's stereo bridge,
 * the connection list and whether the popup window is still shown.
 */
#include "support/MenuBarTestSupport.h"

#include "support/FocusTakers.h"
#include "support/GoldenImage.h"

#include <functional>

using namespace ParamData;
using namespace qktest;

namespace
{
// Colours counted in rendered rows: a bound row has some pixels of `bound`, while a free row has
// none of it but does have `grey`.
constexpr juce::uint32 bound = 0xFF0092FF, grey = 0xFFB3B6BD;

// Adds a helper for the starting state shared by the connect and focus tests.
struct DeviceSelectorTest : MenuBarFixture
{
    /** Unit 101 bound to the instance, and unit 202 free beside it. */
    ::testing::AssertionResult bindOneUnitAndAttachAnother()
    {
        attachUnit (101);

        // Unit 101 must be seen as free before the tick can bind it.
        if (!waitForFreeUnits (1))
            return ::testing::AssertionFailure() << "unit 101 never came free";

        // Runs one connection tick directly rather than waiting for the timer, so binding starts
        // at once.
        processor->timerCallback();

        // pumpUntil keeps the message loop running until the condition holds or it gives up.
        if (!pumpUntil ([&]
                        { return isConnected (*processor); }))
            return ::testing::AssertionFailure() << "unit 101 was never bound";

        attachUnit (202);

        // Waiting for one free unit again is right because 101, now bound, no longer counts as
        // free.
        if (!waitForFreeUnits (1))
            return ::testing::AssertionFailure() << "unit 202 never came free";

        // An AssertionResult lets callers wrap the whole setup in ASSERT_TRUE and still see which
        // step failed.
        return ::testing::AssertionSuccess();
    }
};

/** The selector's entries, in order: custom rows, or null for a separator. */
std::vector<juce::PopupMenu::CustomComponent*> rowsOf (const juce::PopupMenu& menu)
{
    // Separators become nullptr, so indices match positions in the menu; in the stereo test, index
    // 3 is the separator.
    std::vector<juce::PopupMenu::CustomComponent*> rows;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        rows.push_back (it.getItem().isSeparator ? nullptr : it.getItem().customComponent.get());

    return rows;
}

/** The row at its ideal size, laid out. */
template <typename Row>
Row& sized (juce::PopupMenu::CustomComponent* c)
{
    // The cast checks that the entry is the row type the caller expects and records a failure if
    // it is not.
    auto* row = dynamic_cast<Row*> (c);
    EXPECT_NE (row, nullptr);
    // getIdealSize reports the row's preferred size, and setSize lays out its children so their
    // bounds can be checked afterwards.
    int w = 0, h = 0;
    row->getIdealSize (w, h);
    row->setSize (w, h);
    return *row;
}

bool showsButton (MenuBar::DeviceRow& row, const juce::String& text)
{
    // Holds only when the button is visible, is a child of this row, is enabled and carries
    // exactly this label.
    return row.button.isVisible() && row.button.getParentComponent() == &row && row.button.isEnabled() && row.button.getButtonText() == text;
}

} // namespace

TEST_F (DeviceSelectorTest, AStereoInstanceListsEachUnitWithWhatItMayDoAndTheBoundUnitsInformation)
{
    auto a = attachUnit (101);
    ASSERT_TRUE (waitForFreeUnits (1));
    processor->timerCallback(); // the only free unit is bound
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*processor); }));
    attachUnit (202);
    ASSERT_TRUE (waitForFreeUnits (1));
    // Its serial number is never learned, so its row shows connection ID -1 and no button.
    auto silent = std::make_shared<ZVEqSimulatedUnit> (303);
    silent->setSilent (true); // never tells its serial number
    bus->attach (silent);
    // All three units must be listed before the selector is opened, or the row count would vary.
    ASSERT_TRUE (pumpUntil ([&]
                            { return registry->getConnectionList()->size() == 3; }));
    // Five lines give the information row text to show and, later, to copy.
    set (CONNECTED_DEVICE_INFO, "line 1\nline 2\nline 3\nline 4\nline 5");

    auto& bar = open();
    bar.openDeviceSelector();
    ASSERT_NE (bar.getDeviceMenu(), nullptr);
    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    expectMatchesGolden (render (*shownMenuWindow()), "device-selector");

    const auto rows = rowsOf (*bar.getDeviceMenu());
    // Three unit rows, the separator and the information row.
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_EQ (rows[3], nullptr); // the separator

    auto& rowA = sized<MenuBar::DeviceRow> (rows[0]);
    auto& rowB = sized<MenuBar::DeviceRow> (rows[1]);
    auto& rowC = sized<MenuBar::DeviceRow> (rows[2]);
    auto& info = sized<MenuBar::ConnectedDeviceInfoComponent> (rows[4]);

    EXPECT_EQ (rowA.getText(), "QK xZVE, connection ID: 101");
    EXPECT_TRUE (rowA.connectedHere);
    EXPECT_TRUE (showsButton (rowA, "DISCONNECT"));
    // Only the bound row is drawn with the `bound` colour.
    EXPECT_GT (countPixels (render (rowA), bound), 0);

    EXPECT_EQ (rowB.getText(), "QK xZVE, connection ID: 202");
    EXPECT_FALSE (rowB.connectedHere);
    EXPECT_TRUE (showsButton (rowB, "CONNECT"));
    EXPECT_EQ (countPixels (render (rowB), bound), 0);
    EXPECT_GT (countPixels (render (rowB), grey), 0);

    // The silent unit still gets a row, but with no serial there is nothing to connect to.
    EXPECT_EQ (rowC.getText(), "QK xZVE, connection ID: -1");
    EXPECT_FALSE (rowC.button.isVisible());

    // Row layout: a stereo row is 600 by 50. The button at x 470 with width 125 ends at 595,
    // leaving a 5-pixel right margin. The information row is 600 by 200, and its copy button, at
    // 295 with width 300, also ends at 595 and sits 5 pixels above the bottom (155 + 40 = 195).
    EXPECT_EQ (rowA.getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 50));
    EXPECT_EQ (rowB.button.getBounds(), juce::Rectangle<int> (470, 5, 125, 40));
    EXPECT_EQ (info.getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 200));
    EXPECT_EQ (info.copyButton.getBounds(), juce::Rectangle<int> (295, 155, 300, 40));
    EXPECT_EQ (info.copyButton.getButtonText(), "COPY TO CLIPBOARD");

    // Copying leaves the selector as it is.
    info.copyButton.onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "line 1\nline 2\nline 3\nline 4\nline 5");
    EXPECT_EQ (bar.getDeviceMenu()->getNumItems(), 4); // four rows besides the separator
}

TEST_F (DeviceSelectorTest, ConnectingAnotherUnitRecordsTheChoiceLetsTheBoundOneGoAndClosesTheSelector)
{
    ASSERT_TRUE (bindOneUnitAndAttachAnother());

    auto& bar = open();
    bar.openDeviceSelector();
    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    // Index 1 is unit 202, the free unit.
    auto& rowB = sized<MenuBar::DeviceRow> (rowsOf (*bar.getDeviceMenu())[1]);
    ASSERT_TRUE (showsButton (rowB, "CONNECT"));

    // Records which of these three ids are written, in order of writing.
    NonAutomatableLog writes (model(), { SHOULD_BE_CONNECTED, CONNECTED_DEV_SN, CONNECTED_DEV_CHANNEL });
    rowB.button.onClick();

    // The choice is written as a whole: the wish to connect, then the serial, then the channel.
    EXPECT_EQ (writes.writtenIds(), (std::vector<int>{ SHOULD_BE_CONNECTED, CONNECTED_DEV_SN, CONNECTED_DEV_CHANNEL }));
    EXPECT_TRUE ((bool) get (SHOULD_BE_CONNECTED));
    EXPECT_EQ ((juce::int64) get (CONNECTED_DEV_SN), 202);
    EXPECT_EQ ((int) get (CONNECTED_DEV_CHANNEL), 2);
    EXPECT_EQ (processor->hidBridgeStereo, nullptr); // A's bridge is gone at once
    // The first entry, unit 101, no longer has a listener attached.
    EXPECT_EQ ((*registry->getConnectionList())[0]->listener0, nullptr);
    // An emptied menu means the selector was dismissed by the click.
    EXPECT_EQ (bar.getDeviceMenu()->getNumItems(), 0);
    EXPECT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() == nullptr; }));

    // The next tick binds B.
    ASSERT_TRUE (pumpUntil ([&]
                            { return processor->hidBridgeStereo != nullptr && isConnected (*processor); },
                            "the connection timer's next tick to bind B"));
    // Unit 202's entry now has the processor's new bridge as its listener.
    EXPECT_EQ ((*registry->getConnectionList())[1]->listener0, processor->hidBridgeStereo.get());

    // DISCONNECT lets it go and wants no unit.
    bar.openDeviceSelector();
    // The bound unit keeps its place as row 1.
    auto& rowBound = sized<MenuBar::DeviceRow> (rowsOf (*bar.getDeviceMenu())[1]);
    ASSERT_TRUE (showsButton (rowBound, "DISCONNECT"));
    rowBound.button.onClick();
    // SHOULD_BE_CONNECTED goes false, so no unit is wanted after this.
    EXPECT_FALSE ((bool) get (SHOULD_BE_CONNECTED));
    EXPECT_EQ (processor->hidBridgeStereo, nullptr);
    EXPECT_EQ (bar.getDeviceMenu()->getNumItems(), 0);
}

TEST_F (DeviceSelectorTest, NothingInTheSelectorTakesTheKeyboardFocus)
{
    // A bound unit (DISCONNECT), a free one (CONNECT) and the bound unit's information (COPY TO CLIPBOARD).
    ASSERT_TRUE (bindOneUnitAndAttachAnother());
    // A non-empty information text makes the information row show its COPY TO CLIPBOARD button.
    set (CONNECTED_DEVICE_INFO, "line 1");

    open().openDeviceSelector();
    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    auto& window = *shownMenuWindow();

    juce::Array<juce::Component*> takers;
    // Collects every component under the menu window that would accept keyboard focus.
    collectFocusTakers (window, takers);

    for (auto* c : takers)
        ADD_FAILURE() << describeComponentPath (*c) << " takes the keyboard focus";

    // The walk went through the rows' buttons.
    int buttons = 0;
    // A std::function lets the lambda call itself to recurse through children.
    std::function<void (juce::Component&)> countButtons = [&] (juce::Component& c)
    {
        buttons += dynamic_cast<juce::TextButton*> (&c) != nullptr && c.isVisible() ? 1 : 0;

        for (auto* child : c.getChildren())
            countButtons (*child);
    };
    countButtons (window);
    // Three visible buttons (DISCONNECT, CONNECT, COPY TO CLIPBOARD) prove that the focus walk
    // reached them and found none taking focus.
    EXPECT_EQ (buttons, 3);
}

TEST_F (DeviceSelectorTest, AOneChannelInstanceListsBothChannelsOfEachUnit)
{
    // With one bus, each unit is listed once per channel.
    withBusCount (*processor, 1);
    // Left false, so that both channel rows offer CONNECT when the selector opens.
    set (SHOULD_BE_CONNECTED, false);
    attachUnit (77);
    ASSERT_TRUE (waitForFreeUnits (1));

    auto& bar = open();
    bar.openDeviceSelector();
    const auto rows = rowsOf (*bar.getDeviceMenu());
    // Two channel rows. There is no separator or information row because nothing is bound yet.
    ASSERT_EQ (rows.size(), 2u);

    auto& left = sized<MenuBar::DeviceRow> (rows[0]);
    auto& right = sized<MenuBar::DeviceRow> (rows[1]);
    EXPECT_EQ (left.getText(), "QK xZVE, connection ID: 77, CHL");
    EXPECT_EQ (right.getText(), "QK xZVE, connection ID: 77, CHR");
    // Mono rows are 650 wide, and the button again ends 5 pixels from the right edge (520 + 125 =
    // 645).
    EXPECT_EQ (left.getLocalBounds(), juce::Rectangle<int> (0, 0, 650, 50));
    EXPECT_EQ (right.button.getBounds(), juce::Rectangle<int> (520, 5, 125, 40));
    EXPECT_TRUE (showsButton (left, "CONNECT"));
    EXPECT_TRUE (showsButton (right, "CONNECT"));

    // CONNECT on the right channel binds it.
    right.button.onClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return isConnected (*processor); }));
    // The right channel is recorded as channel 1.
    EXPECT_EQ ((int) get (CONNECTED_DEV_CHANNEL), 1);

    bar.openDeviceSelector();
    const auto again = rowsOf (*bar.getDeviceMenu());
    ASSERT_EQ (again.size(), 4u); // both channels, a separator and the information
    EXPECT_TRUE (showsButton (sized<MenuBar::DeviceRow> (again[0]), "CONNECT"));
    EXPECT_TRUE (showsButton (sized<MenuBar::DeviceRow> (again[1]), "DISCONNECT"));
    EXPECT_TRUE (sized<MenuBar::DeviceRow> (again[1]).connectedHere);
}

TEST_F (DeviceSelectorTest, AUnitTheUserMayNotOpenSaysWhatGrantsAccessAndOffersNoButton)
{
    auto refused = std::make_shared<ZVEqSimulatedUnit> (404);
    // The simulated open is refused, so the registry marks the entry accessDenied.
    refused->setOpenResult (juce::HidBackend::OpenResult::accessDenied);
    bus->attach (refused);

    auto& bar = open();
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                auto list = registry->getConnectionList();
                                return list->size() == 1 && (*list)[0]->accessDenied; }));
    // The USB button blinks while a listed unit cannot be opened.
    EXPECT_TRUE (pumpUntil ([&]
                            { return bar.getUsbButton().isBlinking(); }));

    bar.openDeviceSelector();
    const auto rows = rowsOf (*bar.getDeviceMenu());
    ASSERT_EQ (rows.size(), 1u);
    auto& row = sized<MenuBar::NoAccessRow> (rows[0]);
    // A row with no children has no button to press.
    EXPECT_TRUE (row.getChildren().isEmpty());
    expectMatchesGolden (render (row), "device-selector-no-access");

    // Access granted: the unit opens, is identified and offered.
    refused->setOpenResult (juce::HidBackend::OpenResult::opened);
    // After access is granted, a later open attempt succeeds and reads serial 404.
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                auto list = registry->getConnectionList();
                                return ! (*list)[0]->accessDenied && (*list)[0]->serialNumber == 404; },
                            "the next open attempt to succeed and identify the unit"));
}

TEST_F (DeviceSelectorTest, ARowWithoutASerialNumberOffersNoConnect)
{
    // The rows are built directly, without going through the menu.
    auto& bar = open();
    // The processor records no unit without a serial above 0, so such a row offers nothing to press.
    for (const auto& [serial, offered] : { std::pair<juce::int64, bool>{ -1, false }, { 0, false }, { 5, true } })
    {
        MenuBar::DeviceComponentStereo stereo (&bar, serial, false, true);
        MenuBar::DeviceComponentMono mono (&bar, serial, 1, false, true);
        // Serials -1 and 0 hide the button, and serial 5 shows it.
        EXPECT_EQ (stereo.button.isVisible(), offered) << serial;
        EXPECT_EQ (mono.button.isVisible(), offered) << serial;
    }
}

TEST_F (DeviceSelectorTest, EveryLaterOpeningFirstClosesOpenMenus)
{
    auto& bar = open();
    set (IS_CONNECTED, true); // shows the information row, so the selector has something to show
    bar.openPresetMenu();
    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    // A SafePointer goes null if the window is deleted, so the checks below cover both deletion
    // and dismissal.
    juce::Component::SafePointer<juce::Component> presetWindow (shownMenuWindow());

    bar.openDeviceSelector(); // the first opening dismisses nothing
    ASSERT_NE (presetWindow, nullptr);
    EXPECT_TRUE (presetWindow->isCurrentlyModal (false));

    ASSERT_TRUE (pumpUntil ([]
                            { return shownMenuWindow() != nullptr; }));
    juce::Component::SafePointer<juce::Component> selectorWindow;

    // The selector's window is the other desktop component named "menu".
    for (auto* c : onDesktop<juce::Component>())
        if (c->getName() == "menu" && c != presetWindow.getComponent())
            selectorWindow = c;

    ASSERT_NE (selectorWindow, nullptr);
    bar.openDeviceSelector(); // a later one closes every open menu, then shows itself
    // Each window is either gone or no longer modal.
    EXPECT_TRUE (presetWindow == nullptr || !presetWindow->isCurrentlyModal (false));
    EXPECT_TRUE (selectorWindow == nullptr || !selectorWindow->isCurrentlyModal (false));
}
