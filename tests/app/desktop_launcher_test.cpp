#include "test_application.h"
#include "tests/support/poll.h"
#include "tests/support/temp_folder.h"

#include "core/log.h"
#include "platform/qt/desktop_launcher.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program at a path with a space and a quote starts once, with exactly that path and no arguments: it writes
// what it was given into a mark file.
TEST(DesktopLauncherTest, AnExecutableStartsWithItsExactPathAndNoArguments)
{
    testing_app::EnsureApplication();
    fwtest::TempFolder folder;
    const fs::path program = folder.Path() / "my tools" / "it's here; $(true)";
    fs::create_directories(program.parent_path());
    const fs::path mark = folder.Path() / "mark";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" >> \"" << mark.string() << "\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    platform::DesktopLauncher launcher;
    ASSERT_TRUE(launcher.Launch(program.string()));
    ASSERT_TRUE(fwtest::PollUntil([&] { return fs::exists(mark) && fs::file_size(mark) > 0; }, 5s, 5ms));
    std::ifstream in(mark);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A shell would have cut the path at the semicolon.
    EXPECT_EQ(written, program.string() + "|0");
}

TEST(DesktopLauncherTest, NothingToStartIsRefused)
{
    testing_app::EnsureApplication();
    platform::DesktopLauncher launcher;
    EXPECT_FALSE(launcher.Launch(""));
}

} // namespace
