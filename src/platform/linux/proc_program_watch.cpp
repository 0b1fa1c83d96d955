/*
 * Finds programs started by one user's processes by comparing /proc listings. Each look lists the
 * numeric folders and reads only ids missing from the previous sorted list. A new process still
 * running its parent's executable and command line waits in waiting_, and is read again at each
 * look until its program changes, its id is reused, it ends, or it is older than kExecWait.
 * ProcProgramWatch arms a periodic timerfd, takes a baseline when switched on, and passes each new
 * program to its handler on every tick.
 */
#include "platform/linux/proc_program_watch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

namespace {

std::optional<pid_t> PidOf(std::string_view name)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names that are wholly a positive number are ids, so "self", "." and ".." are skipped.
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::size_t ProgramHash(const std::string& executable, const std::string& commandLine)
{
    return std::hash<std::string>{}(executable) ^ (std::hash<std::string>{}(commandLine)*31);
}

} // namespace

ProcessScan::ProcessScan(std::filesystem::path procRoot, uid_t user)
    : procRoot_(std::move(procRoot)), user_(user), ticksPerSecond_(std::max(1L, ::sysconf(_SC_CLK_TCK)))
{}

std::vector<pid_t> ProcessScan::List(int procFolder, const std::function<void(pid_t pid)>& onNew) const
{
    std::vector<pid_t> pids;
    // The listing has a descriptor of its own: the open folder's position is not the listing's to move.
    const int listed = ::openat(procFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return pids;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> pid = PidOf(entry->d_name);
        if (!pid) {
            continue;
        }
        pids.push_back(*pid);
        // known_ is still the previous look's list here and was sorted by the earlier List, so
        // binary_search holds. Before any look it is empty, and every id is new.
        if (onNew && !std::binary_search(known_.begin(), known_.end(), *pid)) {
            onNew(*pid);
        }
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

void ProcessScan::Baseline()
{
    waiting_.clear();
    const int folder = ::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When /proc cannot be opened the baseline is empty, so the next look treats every process
    // there as new.
    known_ = folder >= 0 ? List(folder, nullptr) : std::vector<pid_t>();
    if (folder >= 0) {
        ::close(folder);
    }
}

std::vector<ProgramStart> ProcessScan::NewPrograms()
{
    std::vector<ProgramStart> started;
    const int folder = ::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        known_.clear();
        waiting_.clear();
        return started;
    }
    std::vector<pid_t> fresh;
    known_ = List(folder, [&](pid_t pid) { fresh.push_back(pid); });
    // Waiting processes are checked before fresh ones, so a process parked in this look is not
    // read twice in it. Both steps rely on known_ already being the new list.
    LookAgainAtWaiting(folder, started);
    for (const pid_t pid : fresh) {
        LookAtNew(folder, pid, started);
    }
    ::close(folder);
    return started;
}

void ProcessScan::LookAtNew(int procFolder, pid_t pid, std::vector<ProgramStart>& started)
{
    const std::optional<ProcProcess> process = ProcProcess::Open(procFolder, pid);
    // An owner that cannot be read is an empty optional, which never equals user_, so the process
    // is skipped.
    if (!process || process->Owner() != user_) {
        return;
    }
    const std::optional<std::string> executable = process->Executable();
    if (!executable) {
        return;
    }
    bool cut = false;
    const std::string commandLine = process->CommandLine(cut).value_or(std::string());
    const std::optional<ProcStat> stat = process->Stat();
    const unsigned long long startTime = stat ? stat->startTime : 0;
    if (stat && stat->parent > 0) {
        if (const std::optional<ProcProcess> parent = ProcProcess::Open(procFolder, stat->parent)) {
            bool parentCut = false;
            // The same executable and command line as the parent means a fork not yet followed by
            // an exec. An unreadable parent command line never equals, so the process is told at
            // once. With waiting_ full, the process goes untold.
            if (parent->Executable() == executable && parent->CommandLine(parentCut) == commandLine) {
                if (waiting_.size() < kMaxWaiting) {
                    waiting_.push_back({pid, startTime, ProgramHash(*executable, commandLine)});
                }
                return;
            }
        }
    }
    started.push_back(process->ProgramFrom(*executable, commandLine, cut, startTime));
}

void ProcessScan::LookAgainAtWaiting(int procFolder, std::vector<ProgramStart>& started)
{
    if (waiting_.empty()) {
        return;
    }
    const std::optional<double> uptime = Uptime(procFolder);
    std::vector<pid_t> reused;
    std::erase_if(waiting_, [&](const Waiting& waiting) {
        if (!std::binary_search(known_.begin(), known_.end(), waiting.pid)) {
            return true;
        }
        const std::optional<ProcProcess> process = ProcProcess::Open(procFolder, waiting.pid);
        const std::optional<ProcStat> stat = process ? process->Stat() : std::nullopt;
        const std::optional<std::string> executable = process ? process->Executable() : std::nullopt;
        if (!stat || !executable) {
            return true;
        }
        // The process ended and another took its id between two looks: that one is new.
        if (stat->startTime != waiting.startTime) {
            // Reused ids are looked at as new only after erase_if, since LookAtNew may add to
            // waiting_ while it is being walked.
            reused.push_back(waiting.pid);
            return true;
        }
        bool cut = false;
        const std::string commandLine = process->CommandLine(cut).value_or(std::string());
        // A changed program means the exec happened; it is told with the start time first seen.
        if (ProgramHash(*executable, commandLine) != waiting.program) {
            started.push_back(process->ProgramFrom(*executable, commandLine, cut, waiting.startTime));
            return true;
        }
        // At 100 ticks a second, a start time of 50000 ticks is 500 s after boot. An uptime of
        // 506.2 gives an age of 6.2 s, over 5, and the entry is dropped untold. Without an uptime,
        // the entry is dropped at once.
        const double age =
            uptime ? *uptime - static_cast<double>(waiting.startTime) / static_cast<double>(ticksPerSecond_) : 0;
        return !uptime || age > static_cast<double>(kExecWait.count());
    });
    for (const pid_t pid : reused) {
        LookAtNew(procFolder, pid, started);
    }
}

std::optional<double> ProcessScan::Uptime(int procFolder) const
{
    const int file = ::openat(procFolder, "uptime", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    std::array<char, 64> text{};
    const ssize_t length = ::read(file, text.data(), text.size() - 1);
    ::close(file);
    if (length <= 0) {
        return std::nullopt;
    }
    double seconds = 0;
    // The file holds two numbers; from_chars stops at the space after the first, the uptime.
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, seconds);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return seconds;
}

ProcProgramWatch::ProcProgramWatch(EventLoop& loop, std::filesystem::path procRoot, std::chrono::milliseconds interval)
    : loop_(loop), scan_(std::move(procRoot), ::getuid()), interval_(interval)
{}

ProcProgramWatch::~ProcProgramWatch()
{
    SetWatching(false);
}

void ProcProgramWatch::SetWatching(bool on)
{
    if (on == IsWatching()) {
        return;
    }
    if (!on) {
        watch_.reset();
        ::close(timer_);
        timer_ = -1;
        return;
    }
    timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0) {
        return;
    }
    // The interval is split for itimerspec: 1500 ms gives 1 s and 500000000 ns. Since it_value
    // equals it_interval, the first tick comes one interval after switching on.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval_);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(interval_ - seconds);
    itimerspec period = {};
    period.it_interval.tv_sec = static_cast<time_t>(seconds.count());
    period.it_interval.tv_nsec = static_cast<long>(nanoseconds.count());
    period.it_value = period.it_interval;
    if (::timerfd_settime(timer_, 0, &period, nullptr) != 0) {
        ::close(timer_);
        timer_ = -1;
        return;
    }
    // The baseline is taken once the timer is armed, so processes already running when watching
    // starts are never told.
    scan_.Baseline();
    watch_ = loop_.WatchReadable(timer_, [this] { Tick(); });
}

void ProcProgramWatch::Tick()
{
    std::uint64_t expirations = 0;
    // Reading the expiration count clears the timer's readiness; several missed expirations still
    // give a single look.
    if (::read(timer_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) {
        return;
    }
    for (const ProgramStart& start : scan_.NewPrograms()) {
        // The handler may switch the watch off.
        if (!handler_ || !IsWatching()) {
            return;
        }
        handler_(start);
    }
}

} // namespace platform
