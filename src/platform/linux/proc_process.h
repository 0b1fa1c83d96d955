#pragma once

#include "platform/process_program.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// Reading one process's folder in a /proc tree. Everything in it comes from another process and is bounded:
// links at most a path's length, the command line and the environment at most their caps.

// The fields of <pid>/stat that are used: the parent's id and the start time since boot, in clock ticks.
struct ProcStat
{
    pid_t parent = 0;
    unsigned long long startTime = 0;
};
// The process's name (field 2) is in parentheses and may hold anything, parentheses and spaces included: the
// fields are counted from the last ')'.
std::optional<ProcStat> ParseProcStat(std::string_view text);

// The arguments of a command line (NUL-separated, as <pid>/cmdline holds it), at most maxCount. When the text was
// cut at its cap, the last argument, which may be cut, is left out.
std::vector<std::string> SplitCommandLine(std::string_view text, bool cut, std::size_t maxCount);

// The value of a variable in an environment block (NUL-separated "NAME=value"); none when it is not there.
std::optional<std::string> EnvironmentValue(std::string_view block, std::string_view name);

// One process's folder in a /proc tree, open while the object lives.
class ProcProcess
{
public:
    // At most this much of the command line is read: the program's path and its first arguments are in it.
    static constexpr std::size_t kCommandLineCap = 32 * 1024;
    // At most this much of the environment: variables past it count as not set.
    static constexpr std::size_t kEnvironmentCap = 256 * 1024;
    static constexpr std::size_t kMaxArguments = 64;

    // procFolder: the /proc tree, open; none when the process is gone or its folder cannot be opened.
    static std::optional<ProcProcess> Open(int procFolder, pid_t pid);
    ~ProcProcess();
    ProcProcess(ProcProcess&& other) noexcept;
    ProcProcess& operator=(ProcProcess&&) = delete;
    ProcProcess(const ProcProcess&) = delete;
    ProcProcess& operator=(const ProcProcess&) = delete;

    pid_t Pid() const { return pid_; }
    std::optional<uid_t> Owner() const;
    std::optional<ProcStat> Stat() const;
    // The target of <pid>/exe.
    std::optional<std::string> Executable() const;
    // <pid>/cmdline as it stands, up to its cap; whether it was cut.
    std::optional<std::string> CommandLine(bool& cut) const;
    std::string WorkingFolder() const;
    std::optional<std::string> Environment(std::string_view name) const;
    // Its program from its executable and command line as read (cut: the command line was cut at its cap) and its
    // start time; the working folder and environment are read when needed.
    ProgramStart ProgramFrom(const std::string& executable, std::string_view commandLine, bool cut,
                             unsigned long long startTime) const;
    // Its program, read now; none when its executable cannot be read.
    std::optional<ProgramStart> Program() const;

private:
    ProcProcess(int folder, pid_t pid) : folder_(folder), pid_(pid) {}

    int folder_ = -1;
    pid_t pid_ = 0;
};

// The program of process pid in the /proc tree at procRoot; none when it is gone or not ours to read.
std::optional<ProgramStart> ReadProcessProgram(const std::string& procRoot, pid_t pid);

} // namespace platform
