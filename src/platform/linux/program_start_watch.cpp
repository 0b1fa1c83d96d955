#include "platform/linux/program_start_watch.h"

#include "core/log.h"
#include "platform/linux/proc_program_watch.h"
#include "platform/linux/x11_program_watch.h"

#include <string>

namespace platform {

std::unique_ptr<ProgramStartWatch> CreateProgramStartWatch(EventLoop& loop)
{
    std::unique_ptr<ProgramStartWatch> watch = X11ProgramWatch::Open(loop);
    if (!watch) {
        watch = std::make_unique<ProcProgramWatch>(loop);
    }
    core::Log(core::LogCategory::App, std::string("program-based profile switching follows ") + watch->Describe());
    return watch;
}

} // namespace platform
