// The real program with "Simulate", its VQ31 software keyboard older than the built-in image: the update count
// shows it, "Update Tool" opens the update window, "Update" updates the keyboard and the header shows the new
// firmware version.

#include "tests/support/e2e_desktop.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(UpdateWindowEndToEnd, UpdateToolUpdatesTheOlderKeyboard)
{
    fwtest::DesktopSession desktop;
    if (!desktop.Skip().empty()) {
        GTEST_SKIP() << desktop.Skip();
    }
    const std::optional<fwtest::ElementArea> tool =
        fwtest::ElementRect(desktop.Folder() / "skins" / "skin_main.ini", "Update Tool");
    const std::optional<fwtest::ElementArea> update =
        fwtest::ElementRect(desktop.Folder() / "skins" / "skin_update_hint.ini", "Update");
    ASSERT_TRUE(tool && update) << "no update elements in the generated skins";
    const std::string failed = desktop.StartDesktop();
    ASSERT_TRUE(failed.empty()) << failed;
    // The VQ31 keyboard runs 0.02, its built-in image is 0.03; the VQ47 one runs its built-in 0.05.
    ASSERT_TRUE(desktop.StartProgram(
        {"Simulate"}, {{"FENWARDE_SIMULATE_FIRMWARE", "Q2=0002,Fenwarde=0005"}, {"FENWARDE_LOG", "update"}}));

    const std::string window = fwtest::WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(window.empty()) << "the main window did not come up";
    ASSERT_TRUE(fwtest::PollUntil(
        [&] { return desktop.ErrorOutput().find("1 keyboard(s) with an update") != std::string::npos; }, 30s))
        << desktop.ErrorOutput();

    fwtest::ClickIn(window, *tool);
    const std::string updateWindow = fwtest::WaitForWindow("UPDATE", 10s);
    ASSERT_FALSE(updateWindow.empty()) << "the update window did not come up";
    fwtest::ClickIn(updateWindow, *update);

    EXPECT_TRUE(fwtest::PollUntil(
        [&] { return desktop.ErrorOutput().find("update of Q2 ended with state 230") != std::string::npos; }, 60s))
        << desktop.ErrorOutput();
    EXPECT_TRUE(fwtest::PollUntil(
        [&] { return desktop.ErrorOutput().find("0 keyboard(s) with an update") != std::string::npos; }, 10s));
    EXPECT_NE(desktop.ErrorOutput().find("the header shows FW: 0.03"), std::string::npos) << desktop.ErrorOutput();
    EXPECT_EQ(desktop.Program().state(), QProcess::Running);
}

} // namespace
