#include "tests/support/e2e_desktop.h"
#include "tests/support/spawned_program.h"

#include "device/model/profile_store.h"
#include "device/vq47/vq47_description.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

namespace {

using namespace fwtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Program-based switching in the real program: profile 3 of the VQ47 links a copy of a small program stored in
// other letter case than its file has; starting the copy switches that keyboard to the profile, which the
// program then writes as the active one. With a window manager the new window tells it; with no display at
// all, the new process does.
class ProgramSwitchingEndToEnd : public ProgramUnderX
{
protected:
    ProgramSwitchingEndToEnd(std::string original, std::string copy)
        : original_(std::move(original)), copy_(std::move(copy))
    {}

    // The profiles are linked before the program starts: it reads its profile files when it builds its pages.
    void BeforeProgramStarts(QProcessEnvironment&) override
    {
        fs::create_directories(Folder() / "config");
        fs::create_directories(Folder() / "Games Dir");
        program_path_ = Folder() / "Games Dir" / copy_;
        fs::copy_file(original_, program_path_);
        fs::permissions(program_path_, fs::perms::owner_all);
        // The same path in other letter case: the folder in capitals, the file in small letters.
        std::string file = copy_;
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        device::ProfileStore profiles(device::kVq47Description, Folder() / "config");
        profiles.Load(-1);
        profiles.Profile(2)->SetProgramPath((Folder() / "GAMES DIR" / file).string());
        ASSERT_TRUE(profiles.Save(2));
    }

    std::string ActiveProfile() const
    {
        std::ifstream in(Folder() / "config" / "config_NFW.ini");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("ActiveProfile=", 0) == 0) {
                return line.substr(14, 1);
            }
        }
        return {};
    }

    // Starts the linked copy until the VQ47 is on profile 3: the program looks only for programs that start after
    // its keyboards came, which nothing outside it shows, so each try is a new start of the copy.
    void StartLinkedProgramAndExpectProfile3(const std::vector<std::string>& arguments)
    {
        ASSERT_NE(ActiveProfile(), "2");
        const auto switched = [this] { return ActiveProfile() == "2"; };
        std::vector<std::unique_ptr<fwtest::SpawnedProgram>> started;
        for (int attempt = 0; attempt < 10 && !switched(); ++attempt) {
            started.push_back(std::make_unique<fwtest::SpawnedProgram>(program_path_.string(), arguments));
            ASSERT_TRUE(started.back()->Started());
            fwtest::PollUntil(switched, 1500ms);
        }
        EXPECT_TRUE(switched()) << "the linked program did not switch the keyboard";
    }

    std::string original_;
    std::string copy_;
    fs::path program_path_;
};

class SwitchingByWindow : public ProgramSwitchingEndToEnd
{
protected:
    SwitchingByWindow() : ProgramSwitchingEndToEnd("/usr/bin/xmessage", "XMessage") {}
};

// The pixels of an element of the main skin as the window shows them now (empty when they cannot be read).
std::string PixelsOf(const std::string& window, const ElementArea& rect)
{
    const std::string crop = std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) +
                             "+" + std::to_string(rect.left) + "+" + std::to_string(rect.top);
    return fwtest::RunProgram("import", {"-window", window, "-crop", crop, "+repage", "ppm:-"}, 5s).out;
}

// With the VQ47 shown, its profile selector shows the profile the program switched it to.
TEST_F(SwitchingByWindow, ANewWindowOfTheLinkedProgramSwitchesTheKeyboard)
{
    const fs::path mainSkin = Skins() / "skin_main.ini";
    const std::optional<ElementArea> next = ElementRect(mainSkin, "Next Device Page");
    const std::optional<ElementArea> model = ElementRect(mainSkin, "Device Select Popup");
    const std::optional<ElementArea> selector = ElementRect(mainSkin, "Profile Select");
    ASSERT_TRUE(next && model && selector) << "elements missing from the generated main skin";
    const std::string window = WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(window.empty()) << "the main window did not come up";
    // The VQ31 comes first (the model table's order); the next model is the VQ47.
    ASSERT_TRUE(fwtest::PollUntil([&] { return !PixelsOf(window, *model).empty(); }, 10s));
    const std::string firstModel = PixelsOf(window, *model);
    ClickIn(window, *next);
    ASSERT_TRUE(fwtest::PollUntil([&] { return PixelsOf(window, *model) != firstModel; }, 10s))
        << "the header did not change to the other model";
    const std::string before = PixelsOf(window, *selector);

    StartLinkedProgramAndExpectProfile3({"switch"});
    EXPECT_TRUE(fwtest::PollUntil([&] { return PixelsOf(window, *selector) != before; }, 5s))
        << "the profile selector still shows the profile from before";
}

// No display: the program runs without X11 and learns of the copy, which opens no window, from /proc.
class SwitchingByProcess : public ProgramSwitchingEndToEnd
{
protected:
    SwitchingByProcess() : ProgramSwitchingEndToEnd("/usr/bin/sleep", "Sleeper") {}
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        ProgramSwitchingEndToEnd::BeforeProgramStarts(environment);
        environment.remove("DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
};

TEST_F(SwitchingByProcess, ANewProcessOfTheLinkedProgramSwitchesTheKeyboard)
{
    StartLinkedProgramAndExpectProfile3({"30"});
}

} // namespace
