/*
 * Tests how the Linux process watch notices programs that start. After Baseline, ProcessScan reads
 * a /proc-like folder and reports each new process of its user once. ProcProgramWatch polls such a
 * scan on an event loop while watching is on. Most cases use a made-up /proc with chosen
 * executables, arguments, environments and start times. Each ProgramStart the scan yields carries
 * candidate paths, a pid and a start time, and ProgramSwitching turns it into a profile-select
 * message for the linked model. Real children are copies of /bin/sleep started from a temporary
 * folder.
 */
#include "fake_models.h"
#include "tests/support/made_up_proc.h"
#include "tests/support/poll.h"
#include "tests/support/spawned_program.h"
#include "tests/support/temp_folder.h"

#include "app/instance_messages.h"
#include "app/model_registry.h"
#include "app/program_switching.h"
#include "core/text.h"
#include "platform/event_loop.h"
#include "platform/linux/proc_program_watch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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
        // Sets read, write and execute for the owner only, so the copy can run.
        fs::permissions(path_, fs::perms::owner_all);
        // The path is canonical so it matches, as a string, the form the scan reports.
        path_ = fs::canonical(path_);
    }
    bool Start()
    {
        // The argument 60 keeps the child alive for the test. Started reports whether spawning
        // worked.
        running_.emplace(path_.string(), std::vector<std::string>{"60"});
        return running_->Started();
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
    std::optional<fwtest::SpawnedProgram> running_;
};

// Whether a start names the file as its program.
bool Contains(const std::vector<platform::ProgramStart>& starts, const fs::path& path)
{
    // True when any start lists the path among its candidates. The comparison is by exact string.
    return std::any_of(starts.begin(), starts.end(), [&](const platform::ProgramStart& start) {
        return std::find(start.paths.begin(), start.paths.end(), path.string()) != start.paths.end();
    });
}

// The programs the starts name, one list per start.
std::vector<std::vector<std::string>> PathsOf(const std::vector<platform::ProgramStart>& starts)
{
    std::vector<std::vector<std::string>> paths;
    for (const platform::ProgramStart& start : starts) {
        paths.push_back(start.paths);
    }
    return paths;
}

TEST(ProcessScanTest, ARealChildIsNewOnceAndOnlyForItsUser)
{
    fwtest::TempFolder folder;
    ChildProgram child(folder);
    // others scans for a user id that owns none of these children.
    ProcessScan mine("/proc", ::getuid());
    ProcessScan others("/proc", ::getuid() + 1);
    // Baseline records the processes already running, so only later ones are new.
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
    // Creates a process folder with an exe link. An empty exe leaves no link, so that executable
    // cannot be read. The target need not exist.
    const auto process = [&](const std::string& pid, const std::string& exe) {
        fs::create_directories(proc / pid);
        if (!exe.empty()) {
            fs::create_symlink(exe, proc / pid / "exe");
        }
    };
    // Pid 12 exists before the baseline, so it is known and not reported.
    process("12", "/usr/bin/old");
    ProcessScan scan(proc.Path(), ::getuid());
    scan.Baseline();
    EXPECT_EQ(scan.KnownCount(), 1u);
    // Only 10 is a readable process. 11 has no exe link, and "self" and "007x" are not plain
    // numbers.
    process("10", "/opt/Game/Run");
    process("11", "");
    process("self", "/usr/bin/self");
    process("007x", "/usr/bin/x");
    using Paths = std::vector<std::vector<std::string>>;
    EXPECT_EQ(PathsOf(scan.NewPrograms()), Paths{{"/opt/Game/Run"}});
    EXPECT_TRUE(scan.NewPrograms().empty());
    // Removing 12 reports nothing but lets the scan forget it, so when 12 comes back with another
    // executable it is new.
    fs::remove_all(proc / "12");
    EXPECT_TRUE(scan.NewPrograms().empty());
    process("12", "/usr/bin/new");
    EXPECT_EQ(PathsOf(scan.NewPrograms()), Paths{{"/usr/bin/new"}});
}

TEST(ProcProgramWatchTest, TellsAStartingChildOnlyWhileWatching)
{
    fwtest::TempFolder folder;
    ChildProgram child(folder);
    platform::QueueEventLoop loop;
    // The watch scans the real /proc every 50 ms.
    ProcProgramWatch watch(loop, "/proc", std::chrono::milliseconds(50));
    std::vector<platform::ProgramStart> started;
    watch.SetHandler([&](const platform::ProgramStart& start) { started.push_back(start); });
    EXPECT_FALSE(watch.IsWatching());
    watch.SetWatching(true);
    ASSERT_TRUE(watch.IsWatching());
    ASSERT_TRUE(child.Start());
    // Pumps the event loop so the watch's timer can fire and scan, until the child is reported or
    // the limit passes.
    EXPECT_TRUE(fwtest::PollUntil(
        [&] {
            loop.ProcessEvents(std::chrono::milliseconds(10));
            return Contains(started, child.Path());
        },
        std::chrono::seconds(5), std::chrono::milliseconds(0)));
    watch.SetWatching(false);
    EXPECT_FALSE(watch.IsWatching());
}

std::string Backslashed(const fs::path& path)
{
    // Turns every slash into a backslash, giving the Windows form of a Unix path to put after a Z:
    // drive.
    std::string windows = path.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// Every way a program is told from its process, from a made-up /proc through the scan to the profiles it
// switches: each case starts one process and links files to profiles; the messages posted are those expected.
TEST(ProcSwitchingTest, EachKindOfProgramSwitchesToItsLinkedProfile)
{
    // File and Link create entries under the made-up root and return their paths. The root stands
    // in for the whole filesystem as well as /proc.
    const fwtest::MadeUpProc proc;
    const auto file = [&](const std::string& path) { return proc.File(path); };
    const fs::path racer = file("games/racer");
    // A relative link, bin/racer to games/racer, so a program can be linked under either name.
    const fs::path viaLink = proc.Link("bin/racer", "../games/racer");
    const fs::path tool = file("games/tool.py");
    proc.Link("home/tools/tool", tool);
    const fs::path windowsGame = file("games/Win/Game.exe");
    const fs::path prefixGame = file("pfx/drive_c/Games/Racer/Racer.exe");
    const fs::path protonGame = file("compat/pfx/drive_c/Proton/Game2.exe");
    const fs::path launcherA = file("games/A/Launcher.exe");
    const fs::path launcherB = file("games/B/Launcher.exe");
    const fs::path wine64 = file("usr/bin/wine64-preloader");
    const fs::path wine = file("usr/bin/wine-preloader");
    const auto interpreter = [&](const std::string& name) { return file("usr/bin/" + name); };

    // One profile link: model index, profile index and the program file linked to it.
    struct Link
    {
        int model;
        int profile;
        fs::path path;
    };
    struct Case
    {
        const char* name;
        // After executable and arguments, a Process takes parent id, start time, working folder
        // and environment, as the python3 and Wine cases use them.
        fwtest::MadeUpProc::Process process;
        std::vector<Link> links;
        // (model, profile) of each message, in order.
        std::vector<std::pair<int, int>> switched;
    };
    // Interpreters are looked past to the script after their options, unless the option gives
    // inline code. Wine programs are found from a Unix path, a Z: path, or a C: path under
    // WINEPREFIX or STEAM_COMPAT_DATA_PATH, in any letter case. With no environment, a bare file
    // name picks a linked program only when one file has that name. Two different launchers tie,
    // and nothing switches.
    const std::vector<Case> cases = {
        {"a program linked through a symbolic link", {racer, {viaLink.string()}}, {{1, 2, viaLink}}, {{1, 2}}},
        {"started through the link, linked as its file", {racer, {viaLink.string()}}, {{0, 1, racer}}, {{0, 1}}},
        {"sh",
         {interpreter("sh"), {"/bin/sh", file("games/run.sh").string()}},
         {{1, 0, file("games/run.sh")}},
         {{1, 0}}},
        {"bash with an option",
         {interpreter("bash"), {"/bin/bash", "-e", file("games/run.sh").string()}},
         {{1, 0, file("games/run.sh")}},
         {{1, 0}}},
        {"python3, a relative script through a linked folder",
         {interpreter("python3"), {"python3", "-u", "tools/tool"}, 1, 100, proc.Path("home")},
         {{1, 3, tool}},
         {{1, 3}}},
        {"perl",
         {interpreter("perl"), {"perl", "-w", file("games/run.pl").string()}},
         {{0, 4, file("games/run.pl")}},
         {{0, 4}}},
        {"node",
         {interpreter("node"), {"node", file("games/run.js").string()}},
         {{1, 1, file("games/run.js")}},
         {{1, 1}}},
        {"inline code names no script",
         {interpreter("bash"), {"bash", "-c", file("games/run.sh").string()}},
         {{1, 0, file("games/run.sh")}},
         {}},
        {"Wine, a Unix path", {wine64, {"/usr/bin/wine64", windowsGame.string()}}, {{1, 2, windowsGame}}, {{1, 2}}},
        {"Wine, a Z: path",
         {wine64, {"Z:" + Backslashed(windowsGame) + " -windowed"}},
         {{1, 2, windowsGame}},
         {{1, 2}}},
        {"Wine, a C: path in WINEPREFIX, in other letter case",
         {wine64,
          {"C:\\GAMES\\Racer\\RACER.EXE"},
          1,
          100,
          {},
          {"HOME=/nowhere", "WINEPREFIX=" + proc.Path("pfx").string()}},
         {{1, 4, prefixGame}},
         {{1, 4}}},
        {"Proton, a C: path in STEAM_COMPAT_DATA_PATH",
         {wine, {"C:\\Proton\\Game2.exe"}, 1, 100, {}, {"STEAM_COMPAT_DATA_PATH=" + proc.Path("compat").string()}},
         {{0, 0, protonGame}},
         {{0, 0}}},
        {"no environment: the one linked program of that name",
         {wine, {"C:\\Proton\\Game2.exe"}},
         {{0, 0, protonGame}, {1, 0, protonGame}, {1, 3, racer}},
         {{0, 0}, {1, 0}}},
        {"no environment and two linked programs of that name: a tie",
         {wine64, {"C:\\Games\\launcher.exe"}},
         {{0, 1, launcherA}, {1, 1, launcherB}},
         {}},
        {"a full path that is not the linked one does not fall back to the name",
         {wine64, {"/usr/bin/wine64", launcherA.string()}},
         {{1, 1, launcherB}},
         {}},
        {"a program linked nowhere", {file("games/other"), {"other"}}, {{1, 2, racer}}, {}},
    };

    fake::FakeDeviceServices services;
    app::ModelRegistry models;
    // Both models are keyboards, category 1.
    const app::ModelRegistry::Factory factory = [](device::DeviceServices& s) {
        return std::make_unique<fakes::FakeModel>(s, 1);
    };
    const std::vector<app::ModelRegistry::Factory> factories = {factory, factory};
    ASSERT_EQ(models.CreateModels(factories, services, false), app::ModelRegistry::CreateResult::Ok);
    std::vector<std::pair<int, int>> switched;
    app::ProgramSwitching switching(
        models,
        [&](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
            EXPECT_EQ(message, app::kMsgSelectProfile);
            switched.emplace_back(static_cast<int>(wParam >> 8), static_cast<int>(wParam & 0xFF));
        },
        [] { return std::intptr_t{1}; });
    switching.Set(true, true);

    // Baseline runs before any case adds a process, so each case's process is the only new one.
    ProcessScan scan(proc.Root(), ::getuid());
    scan.Baseline();
    // Each case gets the next pid, so none is mistaken for one already read.
    int pid = 1000;
    for (const Case& c : cases) {
        for (int m = 0; m < 2; ++m) {
            // Clears every profile link of both models so no link from an earlier case can match.
            for (int p = 0; p < device::kProfileCount; ++p) {
                static_cast<fakes::FakeModel*>(models.At(m))->LinkProgram(p, u"");
            }
        }
        for (const Link& link : c.links) {
            static_cast<fakes::FakeModel*>(models.At(link.model))
                ->LinkProgram(link.profile, core::Utf8ToUtf16(link.path.string()));
        }
        // Refresh comes after the links change and before the process starts, so switching reads
        // this case's links.
        switching.Refresh();
        switched.clear();
        proc.Add(++pid, c.process);
        const std::vector<platform::ProgramStart> starts = scan.NewPrograms();
        ASSERT_EQ(starts.size(), 1u) << c.name;
        EXPECT_EQ(starts.front().pid, pid) << c.name;
        switching.ProgramStarted(starts.front());
        EXPECT_EQ(switched, c.switched) << c.name;
    }
}

// A process seen between fork and exec runs its parent's program: it is told once it runs its own, and not at all
// when it runs on as it is for longer than the wait.
TEST(ProcessScanTest, AProcessSeenBeforeItsExecIsLookedAtAgain)
{
    const fwtest::MadeUpProc proc;
    const fs::path shell = proc.File("usr/bin/bash");
    const fs::path game = proc.File("games/racer");
    const fwtest::MadeUpProc::Process parent{shell, {"bash"}, 1, 50};
    // Start times in stat are counted in clock ticks since boot, so 10 * ticks is 10 s. Uptime
    // 10.5 makes the fork 0.5 s old.
    const unsigned long long ticks = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
    // A fork of the shell, started at 10 s.
    const fwtest::MadeUpProc::Process fork{shell, {"bash"}, 50, 10 * ticks};
    fwtest::MadeUpProc::Process exec = fork;
    exec.executable = game;
    exec.arguments = {game.string(), "--fast"};
    proc.Add(50, parent);
    proc.SetUptime(10.5);
    ProcessScan scan(proc.Root(), ::getuid());
    scan.Baseline();

    proc.Add(51, fork);
    // Same executable and arguments as its parent, so the scan holds it as waiting instead of
    // reporting it.
    EXPECT_TRUE(scan.NewPrograms().empty()) << "the fork runs its parent's program";
    EXPECT_EQ(scan.WaitingCount(), 1u);
    EXPECT_TRUE(scan.NewPrograms().empty());
    // Same pid and start time with a new executable is taken as the waiting process's exec.
    proc.Add(51, exec);
    const std::vector<platform::ProgramStart> started = scan.NewPrograms();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started.front().paths, std::vector<std::string>{game.string()});
    EXPECT_EQ(started.front().pid, 51);
    EXPECT_EQ(started.front().startTime, 10 * ticks);
    EXPECT_EQ(scan.WaitingCount(), 0u);
    EXPECT_TRUE(scan.NewPrograms().empty()) << "told once";

    // The same shell running a script is no fork: it is told at once.
    proc.Add(52, fwtest::MadeUpProc::Process{shell, {"bash", game.string()}, 50, 10 * ticks});
    EXPECT_EQ(scan.NewPrograms().size(), 1u);

    // A fork that runs on as it is past the wait starts no program, nor does a later change of it.
    proc.Add(53, fork);
    EXPECT_TRUE(scan.NewPrograms().empty());
    // Uptime moves to 0.5 s past the wait. The waiting fork is dropped but still remembered, so
    // its later exec is not reported.
    proc.SetUptime(10.0 + static_cast<double>(ProcessScan::kExecWait.count()) + 0.5);
    EXPECT_TRUE(scan.NewPrograms().empty());
    EXPECT_EQ(scan.WaitingCount(), 0u);
    proc.Add(53, exec);
    EXPECT_TRUE(scan.NewPrograms().empty());

    // A waiting process whose id another process took between two looks: the new one is told.
    proc.SetUptime(10.5);
    proc.Add(54, fork);
    EXPECT_TRUE(scan.NewPrograms().empty());
    fwtest::MadeUpProc::Process other = exec;
    // A start time 7 ticks later marks a different process that reused id 54.
    other.startTime = 10 * ticks + 7;
    proc.Add(54, other);
    const std::vector<platform::ProgramStart> reused = scan.NewPrograms();
    ASSERT_EQ(reused.size(), 1u);
    EXPECT_EQ(reused.front().startTime, 10 * ticks + 7);

    // A fork whose process is gone is forgotten.
    proc.Add(55, fork);
    EXPECT_TRUE(scan.NewPrograms().empty());
    // The process disappears while waiting, and the scan drops it.
    fs::remove_all(proc.Root() / "55");
    EXPECT_TRUE(scan.NewPrograms().empty());
    EXPECT_EQ(scan.WaitingCount(), 0u);
}

} // namespace
