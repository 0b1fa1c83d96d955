#pragma once

#include "platform/event_loop.h"
#include "platform/program_starts.h"

#include <memory>

namespace platform {

// The watch of program starts for this desktop: the X11 client list when there is a display whose window
// manager keeps one, else new processes in /proc. The choice is written to the log once.
std::unique_ptr<ProgramStartWatch> CreateProgramStartWatch(EventLoop& loop);

} // namespace platform
