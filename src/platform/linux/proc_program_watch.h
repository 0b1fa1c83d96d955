#pragma once

#include "platform/event_loop.h"
#include "platform/linux/proc_process.h"
#include "platform/program_starts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The processes of one user in a /proc tree, and which of them started a program since the last look. Only
// process ids not seen at the last look are read; ids that are gone are forgotten, so a reused id counts as new
// again.
//
// A process seen between its fork and its exec still runs its parent's program (the same executable and command
// line): it is not told then, but looked at again at each look until its program changes (then it is told) or it
// is older than kExecWait (a fork that runs on as it is starts no program).
class ProcessScan
{
public:
    static constexpr std::chrono::seconds kExecWait{5};

    ProcessScan(std::filesystem::path procRoot, uid_t user);

    // Takes every process there now as known.
    void Baseline();
    // The programs of the user's processes that started since the last look; processes that cannot be read are
    // skipped.
    std::vector<ProgramStart> NewPrograms();
    std::size_t KnownCount() const { return known_.size(); }
    // Processes still waiting for their exec.
    std::size_t WaitingCount() const { return waiting_.size(); }

private:
    // A process first seen with its parent's program, and a hash of that program (executable and command line).
    struct Waiting
    {
        pid_t pid = 0;
        unsigned long long startTime = 0;
        std::size_t program = 0;
    };
    // At most this many wait: a burst of forks beyond it is not waited for.
    static constexpr std::size_t kMaxWaiting = 1024;

    // Process ids in the tree now, ascending; with a handler, it is called for each id not known before.
    std::vector<pid_t> List(int procFolder, const std::function<void(pid_t pid)>& onNew) const;
    void LookAtNew(int procFolder, pid_t pid, std::vector<ProgramStart>& started);
    void LookAgainAtWaiting(int procFolder, std::vector<ProgramStart>& started);
    // Seconds since boot, from <procRoot>/uptime.
    std::optional<double> Uptime(int procFolder) const;

    std::filesystem::path procRoot_;
    uid_t user_;
    long ticksPerSecond_;
    std::vector<pid_t> known_;
    std::vector<Waiting> waiting_;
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
