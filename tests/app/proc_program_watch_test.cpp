#include "tests/support/poll.h"
#include "tests/support/spawned_program.h"
#include "tests/support/temp_folder.h"

#include "platform/event_loop.h"
#include "platform/linux/proc_program_watch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::ProcessScan;
using platform::ProcProgramWatch;

// A copy of sleep at a path with mixed letter case, running from Start until the test ends.
class ChildProgram
{
public:
    explicit ChildProgram(const fwtest::TempFolder& folder)
    {
        fs::create_directories(folder / "Game Dir");
        path_ = folder / "Game Dir" / "SleepY";
        fs::copy_file("/bin/sleep", path_);
        fs::permissions(path_, fs::perms::owner_all);
        path_ = fs::canonical(path_);
    }
    bool Start()
    {
        running_.emplace(path_.string(), std::vector<std::string>{"60"});
        return running_->Started();
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
    std::optional<fwtest::SpawnedProgram> running_;
};

bool Contains(const std::vector<std::string>& paths, const fs::path& path)
{
    return std::find(paths.begin(), paths.end(), path.string()) != paths.end();
}

TEST(ProcessScanTest, ARealChildIsNewOnceAndOnlyForItsUser)
{
    fwtest::TempFolder folder;
    ChildProgram child(folder);
    ProcessScan mine("/proc", ::getuid());
    ProcessScan others("/proc", ::getuid() + 1);
    mine.Baseline();
    others.Baseline();
    ASSERT_TRUE(child.Start());
    EXPECT_TRUE(Contains(mine.NewPrograms(), child.Path()));
    EXPECT_FALSE(Contains(mine.NewPrograms(), child.Path())) << "a process is read only once";
    EXPECT_FALSE(Contains(others.NewPrograms(), child.Path())) << "another user's scan";
}

// A made-up /proc: entries that are no process or whose executable cannot be read are skipped, and a process
// id that went and came back is a new process.
TEST(ProcessScanTest, UnreadableEntriesAreSkippedAndReusedIdsAreNew)
{
    fwtest::TempFolder proc;
    const auto process = [&](const std::string& pid, const std::string& exe) {
        fs::create_directories(proc / pid);
        if (!exe.empty()) {
            fs::create_symlink(exe, proc / pid / "exe");
        }
    };
    process("12", "/usr/bin/old");
    ProcessScan scan(proc.Path(), ::getuid());
    scan.Baseline();
    EXPECT_EQ(scan.KnownCount(), 1u);
    process("10", "/opt/Game/Run");
    process("11", "");
    process("self", "/usr/bin/self");
    process("007x", "/usr/bin/x");
    EXPECT_EQ(scan.NewPrograms(), std::vector<std::string>{"/opt/Game/Run"});
    EXPECT_TRUE(scan.NewPrograms().empty());
    fs::remove_all(proc / "12");
    EXPECT_TRUE(scan.NewPrograms().empty());
    process("12", "/usr/bin/new");
    EXPECT_EQ(scan.NewPrograms(), std::vector<std::string>{"/usr/bin/new"});
}

TEST(ProcProgramWatchTest, TellsAStartingChildOnlyWhileWatching)
{
    fwtest::TempFolder folder;
    ChildProgram child(folder);
    platform::QueueEventLoop loop;
    ProcProgramWatch watch(loop, "/proc", std::chrono::milliseconds(50));
    std::vector<std::string> started;
    watch.SetHandler([&](const std::string& path) { started.push_back(path); });
    EXPECT_FALSE(watch.IsWatching());
    watch.SetWatching(true);
    ASSERT_TRUE(watch.IsWatching());
    ASSERT_TRUE(child.Start());
    EXPECT_TRUE(fwtest::PollUntil(
        [&] {
            loop.ProcessEvents(std::chrono::milliseconds(10));
            return Contains(started, child.Path());
        },
        std::chrono::seconds(5), std::chrono::milliseconds(0)));
    watch.SetWatching(false);
    EXPECT_FALSE(watch.IsWatching());
}

} // namespace
