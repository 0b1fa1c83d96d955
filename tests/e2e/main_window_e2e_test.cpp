#include "tests/e2e/program_under_x.h"

#include <fstream>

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

// The profile manager opened with the pointer: the active profile of the model shown renamed there by typing and
// confirmed, then applied in the main window, is in that profile's file (of whichever model is shown).
TEST_F(MainWindowEndToEnd, ARenamedProfileReachesItsFile)
{
    const fs::path mainSkin = folder_ / "skins" / "skin_main.ini";
    const fs::path managerSkin = folder_ / "skins" / "skin_profile_manager.ini";
    const std::optional<Rect> manage = ElementRect(mainSkin, "Profile Management");
    const std::optional<Rect> apply = ElementRect(mainSkin, "Apply");
    const std::optional<Rect> name = ElementRect(managerSkin, "Profile name");
    const std::optional<Rect> ok = ElementRect(managerSkin, "Ok");
    ASSERT_TRUE(manage && apply && name && ok) << "elements missing from the generated skins";

    const std::string window = WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(window.empty()) << "the main window did not come up";
    ASSERT_TRUE(fwtest::PollUntil([&] { return ProfileFiles().size() == 5u; }, 30s)) << "no keyboard was attached";

    ClickAt(window, *manage);
    const std::string manager = WaitForWindow("GAME PROFILE MANAGEMENT", 10s);
    ASSERT_FALSE(manager.empty()) << "the profile manager did not come up";
    ClickAt(manager, *name);
    // Typed into the focused edit, as a user types.
    FirstLine("xdotool", {"key", "ctrl+a"});
    FirstLine("xdotool", {"type", "Racing"});
    FirstLine("xdotool", {"key", "Return"});
    ClickAt(manager, *ok);
    ASSERT_TRUE(fwtest::PollUntil([&] { return WaitForWindow("GAME PROFILE MANAGEMENT", 0ms).empty(); }, 10s))
        << "the profile manager did not close";
    ClickAt(window, *apply);
    const auto renamed = [&] {
        for (const char* extension : {".NFW", ".Q2"}) {
            for (const fs::path& file : ProfileFiles(extension)) {
                std::ifstream in(file, std::ios::binary);
                std::string start(12, '\0');
                in.read(start.data(), 12);
                if (start == std::string("R\0a\0c\0i\0n\0g\0", 12)) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(fwtest::PollUntil(renamed, 10s));
}

} // namespace
