/*
 * Checks the texts shown in the window's header and how the tray icon behaves. Firmware numbers
 * become text as two hex bytes: the high byte without a leading zero, the low byte always as two
 * digits. The header texts combine the software version, the demo flag and the firmware text. The
 * tray tests build a TrayIcon and may first write .ico files into a temporary folder. They then
 * drive SetAttached, EnableMouse, SetLocked and menu triggers, and watch the enabled state of the
 * menu actions and the onConfig, onExit and onRgbServer callbacks.
 */
#include "fake_models.h"
#include "test_application.h"
#include "tests/support/temp_folder.h"

#include "app/header_texts.h"
#include "app/tray_icon.h"
#include "app/version.h"

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

TEST(HeaderTextsTest, FirmwareVersionsReadAsHexDigits)
{
    struct Case
    {
        std::uint16_t version;
        const char* text;
    };
    // For example, 0x1205 gives "12.05": the high byte 0x12 is written as hex without padding and
    // the low byte 0x05 as two digits, so the text reads like the hex number and not like its
    // decimal value.
    for (const Case c : {Case{0x0153, "1.53"}, Case{0x1205, "12.05"}, Case{0x0105, "1.05"}, Case{0x1234, "12.34"},
                         Case{0x0000, "0.00"}, Case{0xABCD, "AB.CD"}, Case{0x00FF, "0.FF"}}) {
        EXPECT_EQ(app::FirmwareText(c.version), c.text) << std::hex << c.version;
    }
}

TEST(HeaderTextsTest, VirtualDevicesAndDemoTexts)
{
    fakes::FakeDeviceServices services;
    fakes::FakeModel model(services, 1);
    // With no model, or with a model that has not attached anything, the firmware field shows
    // three dashes.
    EXPECT_EQ(app::CurrentFirmwareText(nullptr, false), "---");
    EXPECT_EQ(app::CurrentFirmwareText(&model, false), "---");
    // In demo mode PollAttach reports one device, and only after that does the firmware text
    // become the virtual device label.
    model.SetDemo(true);
    ASSERT_EQ(model.PollAttach(), 1);
    EXPECT_EQ(app::CurrentFirmwareText(&model, false), "(Virtual Device)");

    const std::string version = app::kFileVersion;
    // The demo flag only changes the prefix of the software part; the firmware text follows it
    // unchanged.
    EXPECT_EQ(app::SoftwareAndFirmwareText(true, "(Virtual Device)"), "DEMO-SW: " + version + ", FW: (Virtual Device)");
    EXPECT_EQ(app::SoftwareAndFirmwareText(false, "1.53"), "SW: " + version + ", FW: 1.53");
    EXPECT_EQ(app::HardwareVersionText("12.05"), "FW: 12.05");
    // The line break comes before the version even without the demo word, so the version always
    // sits on the second line.
    EXPECT_EQ(app::SoftwareVersionText(true), "DEMO\n" + version);
    EXPECT_EQ(app::SoftwareVersionText(false), "\n" + version);
}

class TrayIconTest : public ::testing::Test
{
protected:
    // Icons, images and menus need a QApplication, so EnsureApplication runs once before any test
    // of the suite.
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }
    // Writes a one-colour 16 by 16 icon under the given name; a failed ASSERT here ends only this
    // helper and not the calling test.
    void WriteIcon(const char* name, QColor colour) const
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString((folder_ / name).string()), "ICO"));
    }

    // temp_ is declared before folder_, so the folder already exists when folder_ copies its path,
    // because members are initialised in declaration order.
    fwtest::TempFolder temp_{"fw-tray"};
    const fs::path folder_ = temp_.Path();
};

TEST_F(TrayIconTest, IconsFollowTheAttachedState)
{
    WriteIcon("Icon.ico", Qt::blue);
    WriteIcon("IconUnplug.ico", Qt::gray);
    app::TrayIcon tray;
    // The tray looks for the files Icon.ico and IconUnplug.ico in the given folder.
    tray.LoadIcons(folder_);
    tray.SetAttached(false);
    EXPECT_TRUE(tray.ShowsUnpluggedIcon());
    EXPECT_FALSE(tray.ConfigItem().isEnabled());
    tray.SetAttached(true);
    EXPECT_TRUE(tray.ShowsAttachedIcon());
    EXPECT_TRUE(tray.ConfigItem().isEnabled());
}

TEST_F(TrayIconTest, MissingIconsAreNoError)
{
    WriteIcon("Icon.ico", Qt::blue);
    app::TrayIcon onlyAttached;
    onlyAttached.LoadIcons(folder_);
    onlyAttached.SetAttached(false);
    EXPECT_TRUE(onlyAttached.ShowsAttachedIcon()) << "without the unplugged icon the attached one stands in";

    app::TrayIcon none;
    // A folder that does not exist leaves the tray with no icon at all, yet SetAttached still
    // enables the configuration item.
    none.LoadIcons(folder_ / "missing");
    none.SetAttached(true);
    EXPECT_TRUE(none.Icon().icon().isNull());
    EXPECT_TRUE(none.ConfigItem().isEnabled());
}

TEST_F(TrayIconTest, AClickOpensOnlyWithMouseHandlingAndConfigEnabled)
{
    app::TrayIcon tray;
    int opened = 0;
    // Activate calls onConfig only when mouse handling is on and the configuration item is
    // enabled; the three calls below test mouse off, then both on, then detached.
    tray.onConfig = [&] { ++opened; };
    tray.SetAttached(true);
    tray.Activate();
    EXPECT_EQ(opened, 0) << "mouse handling is off during start-up";
    tray.EnableMouse(true);
    tray.Activate();
    EXPECT_EQ(opened, 1);
    tray.SetAttached(false);
    tray.Activate();
    EXPECT_EQ(opened, 1) << "no keyboard: nothing to open";

    // Of these activation reasons only a single click (Trigger) and a double click open the
    // window.
    for (const auto& [reason, opens] :
         {std::pair{QSystemTrayIcon::Trigger, true}, std::pair{QSystemTrayIcon::DoubleClick, true},
          std::pair{QSystemTrayIcon::Context, false}, std::pair{QSystemTrayIcon::MiddleClick, false}}) {
        EXPECT_EQ(app::TrayIcon::OpensWindow(reason), opens) << reason;
    }
}

TEST_F(TrayIconTest, MenuShowsConfigLightingServerAndExit)
{
    app::TrayIcon tray;
    tray.SetTexts("Configuration", "Check for online updates", "Exit");
    tray.SetRgbServerText("Lighting server");
    // With the update check hidden, the visible list keeps only the separators around the lighting
    // server item.
    tray.SetCheckUpdateVisible(false);
    std::vector<std::string> shown;
    for (QAction* item : tray.Menu().actions()) {
        if (item->isVisible()) {
            shown.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Configuration", "-", "Lighting server", "-", "Exit"}));
    EXPECT_EQ(tray.Menu().defaultAction(), &tray.ConfigItem());
    int exits = 0;
    tray.onExit = [&] { ++exits; };
    // Triggering the exit action calls onExit once.
    tray.ExitItem().trigger();
    EXPECT_EQ(exits, 1);
}

// The server's item is a check mark: the user's click switches it, the program only shows the setting.
TEST_F(TrayIconTest, LightingServerItemSwitchesOnlyOnTheUsersClick)
{
    app::TrayIcon tray;
    std::vector<bool> switched;
    tray.onRgbServer = [&](bool on) { switched.push_back(on); };
    ASSERT_TRUE(tray.RgbServerItem().isCheckable());
    // Setting the check mark from the program does not call onRgbServer. Each trigger flips the
    // mark and reports the new state, so starting from checked the first click reports false and
    // the second reports true.
    tray.SetRgbServerChecked(true);
    EXPECT_TRUE(switched.empty());
    tray.RgbServerItem().trigger();
    tray.RgbServerItem().trigger();
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
}

} // namespace

// While the program is busy no menu item may start anything; unlocked, each item is as it was.
TEST_F(TrayIconTest, LockedMenuDisablesEveryItemAndUnlockRestoresEach)
{
    app::TrayIcon tray;
    tray.SetAttached(true);
    tray.SetCheckUpdateEnabled(false);
    const auto states = [&] {
        return std::vector<bool>{tray.ConfigItem().isEnabled(), tray.CheckUpdateItem().isEnabled(),
                                 tray.RgbServerItem().isEnabled(), tray.ExitItem().isEnabled()};
    };
    // While locked, later SetAttached and SetCheckUpdateEnabled calls are remembered but not
    // applied. Unlocking applies them, so the final detach disables only the configuration item.
    tray.SetLocked(true);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));
    tray.SetAttached(false);
    tray.SetAttached(true);
    tray.SetCheckUpdateEnabled(true);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false})) << "changes while locked wait for the unlock";
    tray.SetLocked(false);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    tray.SetAttached(false);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true}));
}
