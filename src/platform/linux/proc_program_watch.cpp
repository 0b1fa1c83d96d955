#include "platform/linux/proc_program_watch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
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
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::optional<std::string> ReadLinkAt(int folder, const std::string& name)
{
    // Linux paths are at most PATH_MAX (4096) bytes; a longer answer is cut and refused.
    std::array<char, 4097> buffer{};
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace

std::optional<std::string> ProcessExecutable(const std::filesystem::path& procRoot, pid_t pid)
{
    const int folder = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return std::nullopt;
    }
    std::optional<std::string> path = ReadLinkAt(folder, std::to_string(pid) + "/exe");
    ::close(folder);
    return path;
}

ProcessScan::ProcessScan(std::filesystem::path procRoot, uid_t user) : procRoot_(std::move(procRoot)), user_(user) {}

std::vector<pid_t> ProcessScan::List(const std::function<void(int folder, pid_t pid)>& onNew) const
{
    std::vector<pid_t> pids;
    DIR* dir = ::opendir(procRoot_.c_str());
    if (dir == nullptr) {
        return pids;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> pid = PidOf(entry->d_name);
        if (!pid) {
            continue;
        }
        pids.push_back(*pid);
        if (onNew && !std::binary_search(known_.begin(), known_.end(), *pid)) {
            onNew(::dirfd(dir), *pid);
        }
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

void ProcessScan::Baseline()
{
    known_ = List(nullptr);
}

std::vector<std::string> ProcessScan::NewPrograms()
{
    std::vector<std::string> programs;
    known_ = List([&](int folder, pid_t pid) {
        const std::string name = std::to_string(pid);
        struct stat status = {};
        if (::fstatat(folder, name.c_str(), &status, 0) != 0 || status.st_uid != user_) {
            return;
        }
        if (std::optional<std::string> path = ReadLinkAt(folder, name + "/exe")) {
            programs.push_back(std::move(*path));
        }
    });
    return programs;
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
    scan_.Baseline();
    watch_ = loop_.WatchReadable(timer_, [this] { Tick(); });
}

void ProcProgramWatch::Tick()
{
    std::uint64_t expirations = 0;
    if (::read(timer_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) {
        return;
    }
    for (const std::string& program : scan_.NewPrograms()) {
        // The handler may switch the watch off.
        if (!handler_ || !IsWatching()) {
            return;
        }
        handler_(program);
    }
}

} // namespace platform
