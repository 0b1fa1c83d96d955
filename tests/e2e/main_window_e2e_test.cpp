#include "tests/e2e/program_under_x.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Its main window comes up, "Apply" is clicked with the pointer and the profiles are written.
using MainWindowEndToEnd = ProgramUnderX;

TEST_F(MainWindowEndToEnd, ApplyWritesTheProfiles)
{
    const std::optional<Rect> apply = ElementRect(folder_ / "skins" / "skin_main.ini", "Apply");
    ASSERT_TRUE(apply.has_value()) << "no Apply element in the generated main skin";

    std::string window;
    ASSERT_TRUE(fwtest::PollUntil(
        [&] {
            window = FirstLine("xdotool", {"search", "--onlyvisible", "--name", "Norvaltide Fenwarde gaming keyboard"});
            return !window.empty();
        },
        30s))
        << "the main window did not come up";

    // The software keyboard's profiles exist once it was attached; they are written again by "Apply".
    ASSERT_TRUE(fwtest::PollUntil([&] { return ProfileFiles().size() == 5u; }, 30s)) << "no keyboard was attached";
    for (const fs::path& file : ProfileFiles()) {
        fs::remove(file);
    }
    ASSERT_TRUE(ProfileFiles().empty());
    FirstLine("xdotool", {"mousemove", "--window", window, std::to_string((apply->left + apply->right) / 2),
                          std::to_string((apply->top + apply->bottom) / 2)});
    FirstLine("xdotool", {"click", "1"});
    EXPECT_TRUE(fwtest::PollUntil([&] { return ProfileFiles().size() == 5u; }, 10s));
    EXPECT_EQ(ProfileFiles().size(), 5u);
    EXPECT_EQ(program_.state(), QProcess::Running);
}

} // namespace
