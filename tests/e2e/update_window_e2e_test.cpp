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

// The VQ31 keyboard runs 0.02, its built-in image is 0.03; the VQ47 one runs its built-in 0.05.
class UpdateWindowEndToEnd : public fwtest::ProgramUnderX
{
protected:
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        environment.insert("FENWARDE_SIMULATE_FIRMWARE", "Q2=0002,Fenwarde=0005");
        environment.insert("FENWARDE_LOG", "update");
    }
};

TEST_F(UpdateWindowEndToEnd, UpdateToolUpdatesTheOlderKeyboard)
{
    const std::optional<fwtest::ElementArea> tool = fwtest::ElementRect(Skins() / "skin_main.ini", "Update Tool");
    const std::optional<fwtest::ElementArea> update = fwtest::ElementRect(Skins() / "skin_update_hint.ini", "Update");
    ASSERT_TRUE(tool && update) << "no update elements in the generated skins";

    const std::string window = fwtest::WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(window.empty()) << "the main window did not come up";
    ASSERT_TRUE(fwtest::PollUntil(
        [&] { return desktop_.ErrorOutput().find("1 keyboard(s) with an update") != std::string::npos; }, 30s))
        << desktop_.ErrorOutput();

    fwtest::ClickIn(window, *tool);
    const std::string updateWindow = fwtest::WaitForWindow("UPDATE", 10s);
    ASSERT_FALSE(updateWindow.empty()) << "the update window did not come up";
    fwtest::ClickIn(updateWindow, *update);

    EXPECT_TRUE(fwtest::PollUntil(
        [&] { return desktop_.ErrorOutput().find("update of Q2 ended with state 230") != std::string::npos; }, 60s))
        << desktop_.ErrorOutput();
    EXPECT_TRUE(fwtest::PollUntil(
        [&] { return desktop_.ErrorOutput().find("0 keyboard(s) with an update") != std::string::npos; }, 10s));
    EXPECT_NE(desktop_.ErrorOutput().find("the header shows FW: 0.03"), std::string::npos) << desktop_.ErrorOutput();
    EXPECT_EQ(desktop_.Program().state(), QProcess::Running);
}

} // namespace
