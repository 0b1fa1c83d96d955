/*
 * Exercises the X11 client-list watch, and the desktop watch that chooses between it and a process
 * source, on the test run's real X display. Each test starts openbox through SpawnedProgram and
 * pumps a QueueEventLoop by hand inside PollUntil, so the watches' events reach their handlers.
 * The tests then check which paths, ProgramStarts or chosen sources were told. A test skips when
 * DISPLAY, openbox or xmessage is missing, and the desktop tests also skip when a window manager
 * already runs.
 */
#include "tests/support/poll.h"
#include "tests/support/spawned_program.h"
#include "tests/support/temp_folder.h"

#include "platform/event_loop.h"
#include "platform/linux/proc_program_watch.h"
#include "platform/linux/program_start_watch.h"
#include "platform/linux/x11_program_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// Xlib's macros (None, Bool) come after the test framework's headers, which use those names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::X11ProgramWatch;

// Under the test run's X server with openbox: a windowed program started at a mixed-case path is told by its
// path; a window of the watching program itself is not.
TEST(X11ProgramWatchTest, NewClientWindowsAreToldByTheirProgramsPath)
{
    if (std::getenv("DISPLAY") == nullptr || ::access("/usr/bin/openbox", X_OK) != 0 ||
        ::access("/usr/bin/xmessage", X_OK) != 0) {
        GTEST_SKIP() << "needs an X display with openbox and xmessage";
    }
    platform::QueueEventLoop loop;
    fwtest::SpawnedProgram windowManager("openbox", {});
    ASSERT_TRUE(windowManager.Started());
    // The watch is opened before any client window exists; the poll below waits until the window
    // manager it just started is seen keeping a client list.
    std::unique_ptr<X11ProgramWatch> watch = X11ProgramWatch::Open(loop);
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(fwtest::PollUntil([&] { return watch->KeepsClientList(); }, 10s))
        << "no client list from the window manager";
    std::vector<std::string> started;
    // Every path of each start is appended, so one start carrying several paths adds several
    // entries.
    watch->SetHandler([&](const platform::ProgramStart& start) {
        started.insert(started.end(), start.paths.begin(), start.paths.end());
    });
    watch->SetWatching(true);

    // A second connection maps a window owned by this test process itself; the check at the end
    // expects it never to be told.
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(own, window);
    XSync(own, False);

    fwtest::TempFolder folder;
    fs::create_directories(folder / "Tools");
    // The expected path is compared after fs::canonical, so the told path must be the resolved one
    // with its mixed case kept as on disk.
    const fs::path program = folder / "Tools" / "XMessage";
    fs::copy_file("/usr/bin/xmessage", program);
    // Gives the copy owner execute rights so it can be spawned under its new name.
    fs::permissions(program, fs::perms::owner_all);
    fwtest::SpawnedProgram message(program.string(), {"switch"});
    ASSERT_TRUE(message.Started());
    const auto heard = [&](const fs::path& path) {
        return std::find(started.begin(), started.end(), path.string()) != started.end();
    };
    EXPECT_TRUE(fwtest::PollUntil(
        [&] {
            // Only pumping the loop lets the watch's X events reach the handler; without it the
            // poll would never see the path.
            loop.ProcessEvents(10ms);
            return heard(fs::canonical(program));
        },
        10s, 0ms));
    // /proc/self/exe resolves to this test binary, whose window was mapped above.
    EXPECT_FALSE(heard(fs::read_symlink("/proc/self/exe"))) << "the program's own window";
    XDestroyWindow(own, window);
    XCloseDisplay(own);

    watch->SetWatching(false);
    EXPECT_FALSE(watch->IsWatching());
}

// The desktop's watch takes new processes while no window manager runs, new windows once one starts, and new
// processes again when it ends; each choice is told once.
TEST(DesktopProgramWatchTest, FollowsAWindowManagerThatStartsAndEnds)
{
    if (std::getenv("DISPLAY") == nullptr || ::access("/usr/bin/openbox", X_OK) != 0) {
        GTEST_SKIP() << "needs an X display with openbox";
    }
    platform::QueueEventLoop loop;
    std::unique_ptr<X11ProgramWatch> windows = X11ProgramWatch::Open(loop);
    ASSERT_NE(windows, nullptr);
    // A window manager of an earlier test may still be ending.
    if (!fwtest::PollUntil([&] { return !windows->KeepsClientList(); }, 5s)) {
        GTEST_SKIP() << "a window manager runs on this display";
    }
    // Both descriptions are taken before the sources are moved into the desktop watch; they are
    // the expected values of Describe and of the told choices.
    const std::string byWindow = windows->Describe();
    auto processes = std::make_unique<platform::ProcProgramWatch>(loop);
    const std::string byProcess = processes->Describe();
    std::vector<std::string> told;
    // The fourth argument is false here and true in the Wayland test; the last callback receives
    // the description of each source the watch switches to.
    platform::DesktopProgramWatch watch(loop, std::move(windows), std::move(processes), false,
                                        [&](const char* source) { told.emplace_back(source); });
    watch.SetWatching(true);
    // With no window manager running, the process source is the choice from the start.
    EXPECT_EQ(watch.Describe(), byProcess);
    const auto becomes = [&](const std::string& source) {
        return fwtest::PollUntil(
            [&] {
                loop.ProcessEvents(10ms);
                return watch.Describe() == source && watch.IsWatching();
            },
            10s, 0ms);
    };
    {
        // openbox lives only for this block; after it the watch is expected to fall back to
        // processes.
        fwtest::SpawnedProgram windowManager("openbox", {});
        ASSERT_TRUE(windowManager.Started());
        EXPECT_TRUE(becomes(byWindow)) << "the window manager that started was not followed";
    }
    EXPECT_TRUE(becomes(byProcess)) << "the window manager that ended was not followed";
    // The initial choice and each switch are told exactly once, in order.
    EXPECT_EQ(told, (std::vector<std::string>{byProcess, byWindow, byProcess}));
    watch.SetWatching(false);
    EXPECT_FALSE(watch.IsWatching());
}

// Process starts told by the test, standing in for the /proc source.
class ToldProcesses final : public platform::ProgramStartWatch
{
public:
    void SetHandler(Handler handler) override { handler_ = std::move(handler); }
    void SetWatching(bool on) override { on_ = on; }
    bool IsWatching() const override { return on_; }
    const char* Describe() const override { return "told processes"; }
    // Calls the stored handler at once on the caller's thread, with no check that one was set.
    void Tell(const platform::ProgramStart& start) const { handler_(start); }

private:
    Handler handler_;
    bool on_ = false;
};

// In a Wayland session the processes are watched, alone without a client list and beside it with one; a process
// seen by both is told once, by whichever saw it first.
TEST(DesktopProgramWatchTest, AWaylandSessionWatchesProcessesBesideTheClientList)
{
    if (std::getenv("DISPLAY") == nullptr || ::access("/usr/bin/openbox", X_OK) != 0 ||
        ::access("/usr/bin/xmessage", X_OK) != 0) {
        GTEST_SKIP() << "needs an X display with openbox and xmessage";
    }
    platform::QueueEventLoop loop;
    std::unique_ptr<X11ProgramWatch> windows = X11ProgramWatch::Open(loop);
    ASSERT_NE(windows, nullptr);
    if (!fwtest::PollUntil([&] { return !windows->KeepsClientList(); }, 5s)) {
        GTEST_SKIP() << "a window manager runs on this display";
    }
    // The reference stays usable only while watch, which takes ownership, is alive.
    auto processes = std::make_unique<ToldProcesses>();
    ToldProcesses& told = *processes;
    std::vector<std::string> choices;
    platform::DesktopProgramWatch watch(loop, std::move(windows), std::move(processes), true,
                                        [&](const char* source) { choices.emplace_back(source); });
    std::vector<platform::ProgramStart> started;
    watch.SetHandler([&](const platform::ProgramStart& start) { started.push_back(start); });
    watch.SetWatching(true);
    // With the Wayland flag set, processes are watched even though no client list exists yet.
    EXPECT_TRUE(told.IsWatching());
    EXPECT_NE(std::string(watch.Describe()).find("Wayland"), std::string::npos) << watch.Describe();

    fwtest::SpawnedProgram windowManager("openbox", {});
    ASSERT_TRUE(windowManager.Started());
    ASSERT_TRUE(fwtest::PollUntil(
        [&] {
            loop.ProcessEvents(10ms);
            // Two choices means the start of the window manager was followed after the first one.
            return choices.size() == 2;
        },
        10s, 0ms))
        << "the window manager that started was not followed";
    EXPECT_TRUE(told.IsWatching()) << "the processes are still watched beside the client list";

    fwtest::TempFolder folder;
    const fs::path program = folder / "Shown";
    fs::copy_file("/usr/bin/xmessage", program);
    fs::permissions(program, fs::perms::owner_all);
    fwtest::SpawnedProgram message(program.string(), {"both"});
    ASSERT_TRUE(message.Started());
    ASSERT_TRUE(fwtest::PollUntil(
        [&] {
            loop.ProcessEvents(10ms);
            return !started.empty();
        },
        10s, 0ms))
        << "the window was not told";
    // The window source told the start first, carrying the spawned pid and a non-zero start time.
    ASSERT_EQ(started.front().pid, message.Pid());
    EXPECT_NE(started.front().startTime, 0u);
    // The /proc source sees the same process: not told again. Another process is.
    told.Tell(started.front());
    EXPECT_EQ(started.size(), 1u);
    // Only the pid differs from the start already told, which is enough for it to count as a new
    // one.
    platform::ProgramStart other = started.front();
    other.pid += 1;
    told.Tell(other);
    EXPECT_EQ(started.size(), 2u);
    watch.SetWatching(false);
    // Stopping the desktop watch stops the process source as well.
    EXPECT_FALSE(told.IsWatching());
}

} // namespace
