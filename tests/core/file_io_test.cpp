/*
 * Exercises the file helpers in a fresh temporary folder. WriteFileAtomic must replace a file
 * whole or leave it untouched, with private modes and no leftover files. ReadFile must tell a read
 * file from a missing, too large or unreadable one. CreatePrivateFolders and RemoveFileInFolder
 * must keep to absolute paths. The fixture supplies the folder, byte conversion, content reads and
 * a listing of names, which the tests compare to show that no temporary file was left behind.
 * Permission cases run through AsUnprivilegedUser, and the size-limit case runs in a forked child.
 */
#include "tests/support/caught_log.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "core/log.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test
{
protected:
    static core::Bytes AsBytes(const std::string& text)
    {
        // Views the string's characters as bytes, embedded NULs included; the size comes from the
        // string, not from a terminator.
        return core::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    static std::string Content(const fs::path& file)
    {
        const auto data = core::ReadWholeFile(file);
        // A failed read yields "<missing>", which no test content matches, so a failed read cannot
        // pass as an empty file.
        return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
    }
    std::vector<std::string> Names() const
    {
        // The order follows the directory iterator, so the listing is only compared where one name
        // is expected.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fwtest::TempFolder temp_{"fw-file-io"};
    // Declared after temp_, so members are initialised in that order and temp_ already exists when
    // its path is taken.
    const fs::path folder_ = temp_.Path();
};

TEST_F(FileIoTest, WritesAndReplacesWithoutLeavingTemporaryFiles)
{
    const fs::path file = folder_ / "profile.bin";
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("first content")));
    EXPECT_EQ(Content(file), "first content");
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("2nd")));
    EXPECT_EQ(Content(file), "2nd");
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("")));
    EXPECT_EQ(Content(file), "");
    EXPECT_EQ(core::FileSize(file), 0);
    // Only the target remains, so whatever temporary file the write used was renamed or removed.
    EXPECT_EQ(Names(), std::vector<std::string>{"profile.bin"});
}

// Files hold typed texts and program paths: whatever the umask, a new one is the user's alone, and a rewrite keeps
// the mode of the file it replaces where that is stricter.
TEST_F(FileIoTest, WrittenFilesArePrivate)
{
    const auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    // A umask of 0 lets the checked modes come from the write alone; the old mask is put back
    // after the loop.
    const mode_t umaskBefore = ::umask(0);
    struct Case
    {
        const char* name;
        std::optional<fs::perms> before; // the file's mode before the write; none: no file
        fs::perms after;
    };
    // A new file and files open to others end as 0600; an owner-read-only file stays 0400, which
    // is stricter than 0600.
    const Case cases[] = {
        {"new", std::nullopt, fs::perms::owner_read | fs::perms::owner_write},
        {"open to all", fs::perms::all, fs::perms::owner_read | fs::perms::owner_write},
        {"readable by others", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
         fs::perms::owner_read | fs::perms::owner_write},
        {"read-only", fs::perms::owner_read, fs::perms::owner_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_ / (std::string(c.name) + ".NFW");
        if (c.before) {
            // The old file is written first and then given the mode under test, so the second
            // write is the one that replaces it.
            ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("old")));
            fs::permissions(file, *c.before);
        }
        ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("new")));
        EXPECT_EQ(modeOf(file), c.after);
    }
    ::umask(umaskBefore);
}

TEST_F(FileIoTest, FoldersAreMadePrivateAndExistingOnesLeftAsTheyAre)
{
    const auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    fs::create_directory(folder_ / "shared");
    // A folder that already exists with mode 0750 and must still have that mode afterwards.
    fs::permissions(folder_ / "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path settings = folder_ / "shared" / "config" / "fenwarde";
    const mode_t umaskBefore = ::umask(0);
    EXPECT_TRUE(core::CreatePrivateFolders(settings));
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(settings), fs::perms::owner_all);
    EXPECT_EQ(modeOf(settings.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(modeOf(folder_ / "shared"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_TRUE(core::CreatePrivateFolders(settings)) << "a folder that is there";
    // Relative paths are refused, and so is a path that runs through a regular file.
    EXPECT_FALSE(core::CreatePrivateFolders("relative/folder"));
    std::ofstream(folder_ / "a file") << "x";
    EXPECT_FALSE(core::CreatePrivateFolders(folder_ / "a file" / "below"));
}

TEST_F(FileIoTest, AFailedWriteKeepsTheOldContent)
{
    // Something at the path that a file cannot replace.
    const fs::path folderInTheWay = folder_ / "taken";
    fs::create_directory(folderInTheWay);
    std::ofstream(folderInTheWay / "inside") << "keep";
    // A non-empty folder at the target path cannot be replaced by a file, so the write fails and
    // the folder's content stays.
    EXPECT_FALSE(core::WriteFileAtomic(folderInTheWay, AsBytes("new")));
    EXPECT_EQ(Content(folderInTheWay / "inside"), "keep");
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});

    // A missing parent is not created: the write fails and the listing is unchanged.
    EXPECT_FALSE(core::WriteFileAtomic(folder_ / "missing" / "file.bin", AsBytes("new")));
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

TEST_F(FileIoTest, AReadOnlyFolderKeepsTheOldContent)
{
    const fs::path file = folder_ / "settings.ini";
    fwtest::AsUnprivilegedUser(folder_, [&] {
        ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("old")));
        // With the folder set to read and search only, no new entry can be made in it, so the
        // replacement cannot happen and the old file is kept.
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(core::WriteFileAtomic(file, AsBytes("new")));
        EXPECT_EQ(Content(file), "old");
        EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
    });
}

// A new file takes the old one's place: another link to the old file keeps the old content, which a write
// into the old file itself would have changed.
TEST_F(FileIoTest, TheOldFileIsReplacedNotWrittenOver)
{
    const fs::path file = folder_ / "profile.bin";
    const fs::path link = folder_ / "link.bin";
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("old content")));
    fs::create_hard_link(file, link);
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("new")));
    EXPECT_EQ(Content(file), "new");
    EXPECT_EQ(Content(link), "old content");
}

TEST_F(FileIoTest, ReadsAndMeasuresFiles)
{
    const fs::path file = folder_ / "data.bin";
    // NUL, 0xFF, LF and CR must come back unchanged, with no text translation.
    const std::string bytes("\x00\xFF\x10\n\r", 5);
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes(bytes)));
    EXPECT_EQ(Content(file), bytes);
    EXPECT_EQ(core::FileSize(file), 5);
    EXPECT_FALSE(core::ReadWholeFile(folder_ / "missing").has_value());
    EXPECT_EQ(core::FileSize(folder_ / "missing"), -1);
    EXPECT_EQ(core::FileSize(folder_), -1);
}

TEST_F(FileIoTest, ReadTellsAMissingFileFromOneThatIsThereButUnreadable)
{
    const fs::path file = folder_ / "data.bin";
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("abc")));
    fs::create_directory(folder_ / "folder");
    const struct
    {
        const char* what;
        fs::path path;
        std::uint64_t maxSize;
        core::FileStatus status;
    } cases[] = {
        {"a file", file, 100, core::FileStatus::Read},
        {"a file of exactly the largest size", file, 3, core::FileStatus::Read},
        {"a longer file is not read", file, 2, core::FileStatus::TooLarge},
        {"nothing there", folder_ / "missing", 100, core::FileStatus::Missing},
        {"no folder there", folder_ / "missing" / "data.bin", 100, core::FileStatus::Missing},
        {"a relative path", fs::path("data.bin"), 100, core::FileStatus::Missing},
        {"a folder in the file's place", folder_ / "folder", 100, core::FileStatus::Unreadable},
        {"a device", fs::path("/dev/null"), 100, core::FileStatus::Unreadable},
    };
    // The size limit is inclusive: the three-byte file is read with a limit of 3 and is TooLarge
    // with a limit of 2. Bytes are filled only when the status is Read.
    for (const auto& c : cases) {
        const core::FileRead read = core::ReadFile(c.path, c.maxSize);
        EXPECT_EQ(read.status, c.status) << c.what;
        EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), c.status == core::FileStatus::Read ? "abc" : "")
            << c.what;
    }
}

TEST_F(FileIoTest, AFileWithoutReadPermissionIsUnreadable)
{
    const fs::path file = folder_ / "data.bin";
    fwtest::AsUnprivilegedUser(folder_, [&] {
        ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("abc")));
        fs::permissions(file, fs::perms::none);
        // Without read permission the file exists but is Unreadable, and the write over it is
        // refused too; read permission is given back only to check the old content.
        EXPECT_EQ(core::ReadFile(file).status, core::FileStatus::Unreadable);
        EXPECT_FALSE(core::WriteFileAtomic(file, AsBytes("defaults")));
        fs::permissions(file, fs::perms::owner_read);
        EXPECT_EQ(Content(file), "abc");
    });
}

TEST_F(FileIoTest, AnUnreadableFileIsToldOnceAndNeverWrittenOverInThisRun)
{
    std::vector<std::string> told;
    // A folder in the file's place cannot be read, whoever runs the test.
    const fs::path file = folder_ / "macro.lum";
    {
        // Lines logged in the User category are caught in this scope and copied out before the
        // scope ends.
        const fwtest::CaughtLog log(core::LogCategory::User);
        fs::create_directory(file);
        EXPECT_EQ(core::ReadFile(file).status, core::FileStatus::Unreadable);
        EXPECT_FALSE(core::ReadWholeFile(file).has_value());
        told = log.lines;
    }
    // Two failed reads of the same path give one line, and that line names the path.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(file.string()), std::string::npos) << told[0];

    // Even once the obstacle is gone, whatever the user had there is not replaced by this run.
    fs::remove(file);
    // A path once found unreadable stays refused for writing even after it is gone, so nothing is
    // created.
    EXPECT_FALSE(core::WriteFileAtomic(file, AsBytes("defaults")));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileIoTest, RelativePathsAreNeverWritten)
{
    // A random name makes it unlikely that a file left in the working folder by another run is
    // taken for one written now.
    const fs::path relative = "fw_relative_" + std::to_string(std::random_device()());
    EXPECT_FALSE(core::WriteFileAtomic(relative, AsBytes("x")));
    EXPECT_FALSE(fs::exists(relative));
}

// A disk that fills up: the write past the process's file size limit fails with EFBIG.
TEST_F(FileIoTest, AWriteCutShortKeepsTheOldContent)
{
    const fs::path file = folder_ / "Default1.NFW";
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("old content")));
    // The child exits 2 when the limit could not be set, 1 when the cut-short write reported
    // success, and 0 when it failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent.
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        // A soft limit of 100 bytes against a 4096-byte write; the hard limit stays unlimited.
        const rlimit limit{100, RLIM_INFINITY};
        const bool limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        const bool written = core::WriteFileAtomic(file, AsBytes(std::string(4096, 'n')));
        ::_exit(!limited ? 2 : written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the cut-short write was reported as written";
    EXPECT_EQ(Content(file), "old content");
    EXPECT_EQ(Names(), std::vector<std::string>{"Default1.NFW"});
}

TEST_F(FileIoTest, RemovesOnlyFilesDirectlyInsideTheFolder)
{
    const fs::path inner = folder_ / "config";
    fs::create_directories(inner / "sub");
    std::ofstream(inner / "macro.lum") << "m";
    std::ofstream(folder_ / "outside.ini") << "o";
    const struct
    {
        const char* what;
        fs::path folder;
        fs::path name;
        bool removed;
    } cases[] = {
        {"no folder", fs::path(), "macro.lum", false},
        {"a relative folder", fs::path("config"), "macro.lum", false},
        {"a name that leaves the folder", inner, "../outside.ini", false},
        {"the parent folder", inner, "..", false},
        {"an absolute name", inner, folder_ / "outside.ini", false},
        {"a folder inside", inner, "sub", false},
        {"a missing file", inner, "config_main.ini", false},
        {"a file inside", inner, "macro.lum", true},
    };
    // Every case but the last must be refused: no folder, a relative folder, a name that leaves
    // the folder, the folder's parent, an absolute name, a subfolder and a missing file.
    for (const auto& c : cases) {
        EXPECT_EQ(core::RemoveFileInFolder(c.folder, c.name), c.removed) << c.what;
    }
    EXPECT_FALSE(fs::exists(inner / "macro.lum"));
    EXPECT_TRUE(fs::exists(inner / "sub"));
    EXPECT_TRUE(fs::exists(folder_ / "outside.ini"));
}

} // namespace
