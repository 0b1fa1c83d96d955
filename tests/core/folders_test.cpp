/*
 * Checks how core picks the program's folders: where skins and other data are found, where
 * settings go, whether the program counts as a portable copy, whether a folder can be written, and
 * where temporary files go. Each fixture test gets a fresh temporary folder holding an empty bin
 * subfolder, which plays the program folder. Tests then add skins, files or permissions to it
 * before calling the core functions. Every expected folder ends in a slash, so the tests append an
 * empty component ("") to build them.
 */
#include "tests/support/caught_log.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include "core/folders.h"
#include "core/log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// True only for a non-empty path whose text ends in '/'. For example "/home/u/.config/fenwarde/"
// passes, while "/opt/fw" and the empty path do not.
bool EndsWithSlash(const fs::path& path)
{
    const std::string text = path.string();
    return !text.empty() && text.back() == '/';
}

class FoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(folder_ / "bin"); }

    // temp_ is declared before folder_ so it is constructed first; folder_ reads its path during
    // initialisation and would read an unbuilt object if the order were swapped.
    fwtest::TempFolder temp_{"fw-folders"};
    const fs::path folder_ = temp_.Path();
};

TEST_F(FoldersTest, SkinsBesideTheProgramElseInTheSharedDataFolder)
{
    // With no skins folder beside bin, skins come from share/fenwarde/skins next to bin, so
    // <temp>/bin/ gives <temp>/share/fenwarde/skins/. Once bin/skins exists it wins, with or
    // without the trailing slash on the program folder.
    const fs::path bin = folder_ / "bin" / "";
    EXPECT_EQ(core::SkinsFolderFor(bin), folder_ / "share" / "fenwarde" / "skins" / "");
    fs::create_directory(folder_ / "bin" / "skins");
    EXPECT_EQ(core::SkinsFolderFor(bin), bin / "skins" / "");
    EXPECT_EQ(core::SkinsFolderFor(folder_ / "bin"), bin / "skins" / "") << "program folder without the slash";
    EXPECT_TRUE(core::SkinsFolderFor(fs::path()).empty());
}

TEST_F(FoldersTest, DataFoldersByName)
{
    const fs::path bin = folder_ / "bin" / "";
    fs::create_directory(folder_ / "bin" / "skins");
    // A skins folder beside the program does not decide other data: firmware still comes from the
    // shared folder until bin/firmware itself exists.
    EXPECT_EQ(core::DataFolderFor(bin, "firmware"), folder_ / "share" / "fenwarde" / "firmware" / "");
    fs::create_directory(folder_ / "bin" / "firmware");
    EXPECT_EQ(core::DataFolderFor(bin, "firmware"), bin / "firmware" / "");
    EXPECT_TRUE(core::DataFolderFor(fs::path(), "firmware").empty());
}

TEST_F(FoldersTest, AFileNamedSkinsIsNoSkinsFolder)
{
    // Only a folder counts: a regular file named skins leaves the choice on the shared data
    // folder.
    std::ofstream(folder_ / "bin" / "skins") << "x";
    EXPECT_EQ(core::SkinsFolderFor(folder_ / "bin" / ""), folder_ / "share" / "fenwarde" / "skins" / "");
}

TEST(ConfigFolder, ChoiceByPortabilityAndEnvironment)
{
    const struct
    {
        const char* what;
        const char* program;
        bool portable;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"portable copy", "/opt/fw/", true, "/xdg", "/home/u", "/opt/fw/config/"},
        {"program folder without slash", "/opt/fw", true, "", "", "/opt/fw/config/"},
        {"XDG_CONFIG_HOME", "/usr/bin/", false, "/xdg", "/home/u", "/xdg/fenwarde/"},
        {"XDG_CONFIG_HOME with slash", "/usr/bin/", false, "/xdg/", "/home/u", "/xdg/fenwarde/"},
        {"HOME when XDG_CONFIG_HOME is unset", "/usr/bin/", false, "", "/home/u", "/home/u/.config/fenwarde/"},
        {"a relative XDG_CONFIG_HOME is ignored", "/usr/bin/", false, "rel", "/home/u", "/home/u/.config/fenwarde/"},
        {"nothing usable", "/usr/bin/", false, "", "", ""},
        {"relative HOME", "/usr/bin/", false, "", "home", ""},
        {"unknown program folder", "", true, "", "/home/u", "/home/u/.config/fenwarde/"},
    };
    // The rules are tried in order. A portable copy with a known program folder uses
    // program/config/; otherwise an absolute XDG_CONFIG_HOME gives xdg/fenwarde/; otherwise an
    // absolute HOME gives HOME/.config/fenwarde/; otherwise the result is empty. For example "rel"
    // is not absolute, so HOME "/home/u" gives "/home/u/.config/fenwarde/".
    for (const auto& c : cases) {
        const fs::path folder = core::ConfigFolderFor(c.program, c.portable, c.xdg, c.home);
        EXPECT_EQ(folder, fs::path(c.expected)) << c.what;
        EXPECT_TRUE(folder.empty() || EndsWithSlash(folder)) << c.what;
    }
}

TEST_F(FoldersTest, WithoutAUsableConfigurationFolderTheProgramSaysSoAndGetsNone)
{
    // A random suffix keeps the relative name from matching anything already in the working
    // folder.
    const fs::path relative = "fw-relative-config-" + std::to_string(std::random_device()());
    fwtest::CaughtLog log(core::LogCategory::User);
    std::vector<std::string>& told = log.lines;
    const struct
    {
        const char* what;
        fs::path folder;
        fs::path expected;
    } cases[] = {
        {"no folder from the rules", fs::path(), fs::path()},
        {"a relative folder", relative / "", fs::path()},
        {"an absolute folder", folder_ / "home" / ".config" / "fenwarde" / "",
         folder_ / "home" / ".config" / "fenwarde" / ""},
    };
    for (const auto& c : cases) {
        // Cleared per case so the count shows exactly one user log line when no folder is usable,
        // and none when the absolute folder is accepted.
        told.clear();
        EXPECT_EQ(core::UsableConfigFolder(c.folder), c.expected) << c.what;
        EXPECT_EQ(told.size(), c.expected.empty() ? 1u : 0u) << c.what;
    }
}

TEST_F(FoldersTest, WritableFolders)
{
    EXPECT_TRUE(core::IsFolderWritable(folder_ / "bin"));
    // A missing path, the empty path and a regular file all count as not writable.
    EXPECT_FALSE(core::IsFolderWritable(folder_ / "missing"));
    EXPECT_FALSE(core::IsFolderWritable(fs::path()));
    std::ofstream(folder_ / "file") << "x";
    EXPECT_FALSE(core::IsFolderWritable(folder_ / "file"));

    fwtest::AsUnprivilegedUser(folder_, [&] {
        // With owner write removed, bin is not writable, and the config choice given that result
        // falls back to the HOME rule.
        fs::permissions(folder_ / "bin", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(core::IsFolderWritable(folder_ / "bin"));
        EXPECT_EQ(core::ConfigFolderFor(folder_ / "bin", core::IsFolderWritable(folder_ / "bin"), "", "/home/u"),
                  fs::path("/home/u/.config/fenwarde/"));
    });
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram)
{
    const fs::path folder = core::ProgramFolder();
    ASSERT_TRUE(EndsWithSlash(folder)) << folder;
    // FW_BINARY_DIR comes from the build; the test binary core_folders_test must sit in its
    // tests/core folder.
    EXPECT_TRUE(fs::equivalent(folder, fs::path(FW_BINARY_DIR) / "tests" / "core"));
    EXPECT_TRUE(fs::exists(folder / "core_folders_test"));
    // A test program has no skins beside it: it is not a portable copy and never writes beside itself.
    EXPECT_FALSE(core::IsPortableCopy(folder));
    EXPECT_NE(core::ConfigFolder(), folder / "config" / "");
}

// Only a program with its skins beside it keeps its settings there: an installed program in a folder that
// happens to be writable (root running /usr/bin/fenwarde) uses the user's configuration folder.
TEST_F(FoldersTest, PortableCopyHasItsSkinsBesideIt)
{
    EXPECT_FALSE(core::IsPortableCopy(folder_ / "bin"));
    EXPECT_FALSE(core::IsPortableCopy(fs::path()));
    fs::create_directory(folder_ / "bin" / "skins");
    EXPECT_TRUE(core::IsPortableCopy(folder_ / "bin"));
    std::ofstream(folder_ / "other") << "x";
    EXPECT_FALSE(core::IsPortableCopy(folder_ / "other"));
}

TEST_F(FoldersTest, TempFolderFollowsTmpdir)
{
    const char* old = std::getenv("TMPDIR");
    // Copied because the pointer from getenv may be invalidated by the setenv that follows.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", folder_.c_str(), 1);
    const fs::path temp = core::TempFolder();
    // Restored right after the call, before any expectation, so the rest of the test process sees
    // the original TMPDIR.
    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    // TempFolder gives TMPDIR with a trailing slash added.
    EXPECT_EQ(temp, folder_ / "");
}

} // namespace
