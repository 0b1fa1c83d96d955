#pragma once

#include "platform/event_loop.h"
#include "platform/program_starts.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The path of a process's executable (the target of <procRoot>/<pid>/exe); none when the process is gone
// or not ours to read.
std::optional<std::string> ProcessExecutable(const std::filesystem::path& procRoot, pid_t pid);

// The processes of one user in a /proc tree, and which of them are new since the last look. Only process ids
// not seen at the last look are read; ids that are gone are forgotten, so a reused id counts as new again.
class ProcessScan
{
public:
    ProcessScan(std::filesystem::path procRoot, uid_t user);

    // Takes every process there now as known.
    void Baseline();
    // The executables of the user's processes that appeared since the last look; processes that cannot be
    // read are skipped.
    std::vector<std::string> NewPrograms();
    std::size_t KnownCount() const { return known_.size(); }

private:
    // Process ids in the tree now, ascending; with a handler, it is called for each id not known before.
    std::vector<pid_t> List(const std::function<void(int folder, pid_t pid)>& onNew) const;

    std::filesystem::path procRoot_;
    uid_t user_;
    std::vector<pid_t> known_;
};

// Programs seen starting as new processes of this user: a look at /proc at most once a second while watching
// (a timerfd watched by the event loop), nothing while not.
class ProcProgramWatch final : public ProgramStartWatch
{
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    explicit ProcProgramWatch(EventLoop& loop, std::filesystem::path procRoot = "/proc",
                              std::chrono::milliseconds interval = kInterval);
    ~ProcProgramWatch() override;
    ProcProgramWatch(const ProcProgramWatch&) = delete;
    ProcProgramWatch& operator=(const ProcProgramWatch&) = delete;

    void SetHandler(Handler handler) override { handler_ = std::move(handler); }
    void SetWatching(bool on) override;
    bool IsWatching() const override { return watch_ != nullptr; }
    const char* Describe() const override { return "new processes of this user in /proc"; }

private:
    void Tick();

    EventLoop& loop_;
    ProcessScan scan_;
    std::chrono::milliseconds interval_;
    int timer_ = -1;
    std::unique_ptr<FdWatch> watch_;
    Handler handler_;
};

} // namespace platform
