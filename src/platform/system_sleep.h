#pragma once

#include <functional>
#include <memory>

namespace platform {

// Tells the program when the system is back from sleep: a keyboard may have lost its settings memory over
// it while its node stayed, so nothing else would make the program look again. Watching ends with the object.
class SystemSleepWatch
{
public:
    virtual ~SystemSleepWatch() = default;
};

using ResumeHandler = std::function<void()>;
// Starts watching; the handler runs on the program's thread after each resume.
using SystemSleepWatchFactory = std::function<std::unique_ptr<SystemSleepWatch>(ResumeHandler)>;

} // namespace platform
