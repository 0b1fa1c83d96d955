#pragma once

#include <functional>
#include <string>

namespace platform {

// Tells when another program of the user starts, by the path of its executable (what /proc/PID/exe names).
// Only what starts while the watch is on is told: switching it on takes everything that runs then as known.
// Everything happens on the GUI thread, the handler included.
class ProgramStartWatch
{
public:
    using Handler = std::function<void(const std::string& executable)>;

    virtual ~ProgramStartWatch() = default;

    virtual void SetHandler(Handler handler) = 0;
    // Off, the watch costs nothing.
    virtual void SetWatching(bool on) = 0;
    virtual bool IsWatching() const = 0;
    // How the watch learns of new programs, in words for the log.
    virtual const char* Describe() const = 0;
};

} // namespace platform
