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

// Program-based switching in the real program: profile 3 of the VQ47 links a copy of a small program (by default
// stored in other letter case than its file has); starting the copy switches that keyboard to the profile, which
// the program then writes as the active one. With a window manager the new window tells it; with no display at
// all, or in a Wayland session, the new process does.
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
        device::ProfileStore profiles(device::kVq47Description, Folder() / "config");
        profiles.Load(-1);
        profiles.Profile(2)->SetProgramPath(Linked().string());
        ASSERT_TRUE(profiles.Save(2));
    }

    // The path profile 3 links: the copy's path in other letter case, the folder in capitals, the file in small
    // letters.
    virtual fs::path Linked() const
    {
        std::string file = copy_;
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return Folder() / "GAMES DIR" / file;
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
        StartAndExpectProfile3(program_path_, arguments);
    }
    void StartAndExpectProfile3(const fs::path& program, const std::vector<std::string>& arguments)
    {
        ASSERT_NE(ActiveProfile(), "2");
        const auto switched = [this] { return ActiveProfile() == "2"; };
        std::vector<std::unique_ptr<fwtest::SpawnedProgram>> started;
        for (int attempt = 0; attempt < 10 && !switched(); ++attempt) {
            started.push_back(std::make_unique<fwtest::SpawnedProgram>(program.string(), arguments));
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

// A Wayland session beside the X server: new processes are watched too, so a program that opens no window
// switches. The program is linked and started through a symbolic link in another folder, as /usr/bin names the
// programs of /usr/lib.
class SwitchingThroughALink : public ProgramSwitchingEndToEnd
{
protected:
    SwitchingThroughALink() : ProgramSwitchingEndToEnd("/usr/bin/sleep", "Sleeper") {}
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        ProgramSwitchingEndToEnd::BeforeProgramStarts(environment);
        fs::create_directories(Folder() / "bin");
        fs::create_symlink(program_path_, Linked());
        environment.insert("WAYLAND_DISPLAY", "wayland-fenwarde-test");
        environment.insert("FENWARDE_LOG", "app");
    }
    fs::path Linked() const override { return Folder() / "bin" / "sleeper"; }
};

TEST_F(SwitchingThroughALink, ALinkedProgramStartedThroughALinkSwitchesTheKeyboard)
{
    StartAndExpectProfile3(Linked(), {"30"});
    EXPECT_NE(desktop_.ErrorOutput().find("follows new processes of this user in /proc (a Wayland session)"),
              std::string::npos)
        << desktop_.ErrorOutput();
}

// Wine's loader runs a Windows game: a stand-in named wine64-preloader whose command line names the linked ".exe"
// as Wine names it, by its "Z:" path, switches the keyboard. No display: the new process tells it.
class SwitchingByWineLoader : public ProgramSwitchingEndToEnd
{
protected:
    SwitchingByWineLoader() : ProgramSwitchingEndToEnd(FW_WINE_STAND_IN, "wine64-preloader") {}
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        fs::create_directories(Linked().parent_path());
        std::ofstream(Linked()) << "MZ";
        ProgramSwitchingEndToEnd::BeforeProgramStarts(environment);
        environment.remove("DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    fs::path Linked() const override { return Folder() / "Windows Games" / "Racer" / "Racer.exe"; }
};

TEST_F(SwitchingByWineLoader, AWineLoaderRunningTheLinkedExeSwitchesTheKeyboard)
{
    std::string windows = "Z:" + Linked().string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    StartLinkedProgramAndExpectProfile3({windows, "-windowed"});
}

} // namespace
