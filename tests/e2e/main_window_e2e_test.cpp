#include "tests/support/e2e_desktop.h"

#include <fstream>

namespace {

using namespace fwtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Its main window comes up, "Apply" is clicked with the pointer and the profiles are written.
using MainWindowEndToEnd = ProgramUnderX;

TEST_F(MainWindowEndToEnd, ApplyWritesTheProfiles)
{
    const std::optional<ElementArea> apply = ElementRect(Skins() / "skin_main.ini", "Apply");
    ASSERT_TRUE(apply.has_value()) << "no Apply element in the generated main skin";

    const std::string window = WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(window.empty()) << "the main window did not come up";

    // The software keyboard's profiles exist once it was attached; they are written again by "Apply".
    ASSERT_TRUE(PollUntil([&] { return ProfileFiles().size() == 5u; }, 30s)) << "no keyboard was attached";
    for (const fs::path& file : ProfileFiles()) {
        fs::remove(file);
    }
    ASSERT_TRUE(ProfileFiles().empty());
    ClickIn(window, *apply);
    // A loaded machine may take long to write them: the bound is generous, the wait ends as soon as they are there.
    EXPECT_TRUE(PollUntil([&] { return ProfileFiles().size() == 5u; }, 30s));
    EXPECT_EQ(ProfileFiles().size(), 5u);
    EXPECT_EQ(desktop_.Program().state(), QProcess::Running);
}

// The profile manager opened with the pointer: the active profile of the model shown renamed there by typing and
// confirmed, then applied in the main window, is in that profile's file (of whichever model is shown).
TEST_F(MainWindowEndToEnd, ARenamedProfileReachesItsFile)
{
    const fs::path mainSkin = Skins() / "skin_main.ini";
    const fs::path managerSkin = Skins() / "skin_profile_manager.ini";
    const std::optional<ElementArea> manage = ElementRect(mainSkin, "Profile Management");
    const std::optional<ElementArea> apply = ElementRect(mainSkin, "Apply");
    const std::optional<ElementArea> name = ElementRect(managerSkin, "Profile name");
    const std::optional<ElementArea> ok = ElementRect(managerSkin, "Ok");
    ASSERT_TRUE(manage && apply && name && ok) << "elements missing from the generated skins";

    const std::string window = WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(window.empty()) << "the main window did not come up";
    ASSERT_TRUE(PollUntil([&] { return ProfileFiles().size() == 5u; }, 30s)) << "no keyboard was attached";

    ClickIn(window, *manage);
    const std::string manager = WaitForWindow("GAME PROFILE MANAGEMENT", 10s);
    ASSERT_FALSE(manager.empty()) << "the profile manager did not come up";
    ClickIn(manager, *name);
    // Typed into the focused edit, as a user types.
    FirstLine("xdotool", {"key", "ctrl+a"});
    FirstLine("xdotool", {"type", "Racing"});
    FirstLine("xdotool", {"key", "Return"});
    ClickIn(manager, *ok);
    ASSERT_TRUE(PollUntil([&] { return WaitForWindow("GAME PROFILE MANAGEMENT", 0ms).empty(); }, 10s))
        << "the profile manager did not close";
    ClickIn(window, *apply);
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
    EXPECT_TRUE(PollUntil(renamed, 10s));
}

} // namespace
