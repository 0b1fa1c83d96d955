#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// What a process that started runs, as far as it can be told from outside.
struct ProgramStart
{
    // The files it runs, each resolved by ProgramFile: its executable, the script an interpreter runs, the
    // Windows program a Wine loader runs.
    std::vector<std::string> paths;
    // A Windows program whose folder could not be told (a "C:\" path without a readable Wine prefix, a path
    // that names no file here): its file name alone ("Game.exe").
    std::string windowsFileName;
    // The process: its id and its start time since boot (clock ticks), which tell it from a later process that
    // reuses the id. 0 when unknown.
    int pid = 0;
    unsigned long long startTime = 0;
};

// Tells when another program of the user starts. Only what starts while the watch is on is told: switching it
// on takes everything that runs then as known. Everything happens on the GUI thread, the handler included.
class ProgramStartWatch
{
public:
    using Handler = std::function<void(const ProgramStart& start)>;

    virtual ~ProgramStartWatch() = default;

    virtual void SetHandler(Handler handler) = 0;
    // Off, the watch costs nothing.
    virtual void SetWatching(bool on) = 0;
    virtual bool IsWatching() const = 0;
    // How the watch learns of new programs, in words for the log.
    virtual const char* Describe() const = 0;
};

} // namespace platform
