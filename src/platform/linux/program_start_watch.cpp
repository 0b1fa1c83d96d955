#include "platform/linux/program_start_watch.h"

#include "core/log.h"
#include "platform/linux/proc_program_watch.h"

#include <string>
#include <utility>

namespace platform {

DesktopProgramWatch::DesktopProgramWatch(EventLoop& loop, std::unique_ptr<X11ProgramWatch> windows,
                                         std::unique_ptr<ProgramStartWatch> processes, Tell tell)
    : loop_(loop), windows_(std::move(windows)), processes_(std::move(processes)), tell_(std::move(tell))
{
    Choose();
}

DesktopProgramWatch::~DesktopProgramWatch()
{
    alive_.reset();
    if (windows_) {
        windows_->ListenForWindowManager(nullptr);
        windows_->SetWatching(false);
    }
    processes_->SetWatching(false);
}

void DesktopProgramWatch::SetHandler(Handler handler)
{
    if (windows_) {
        windows_->SetHandler(handler);
    }
    processes_->SetHandler(std::move(handler));
}

void DesktopProgramWatch::SetWatching(bool on)
{
    if (on == on_) {
        return;
    }
    on_ = on;
    Choose();
}

void DesktopProgramWatch::Choose()
{
    ProgramStartWatch* const before = chosen_;
    chosen_ =
        windows_ && windows_->KeepsClientList() ? static_cast<ProgramStartWatch*>(windows_.get()) : processes_.get();
    if (chosen_ != before && tell_) {
        tell_(chosen_->Describe());
    }
    if (windows_) {
        // A window manager that starts or ends changes the choice; it is made again outside the display's event
        // handling, which the change would otherwise switch off under itself.
        std::function<void()> onChange;
        if (on_) {
            onChange = [this, alive = std::weak_ptr<bool>(alive_)] {
                loop_.Post([this, alive] {
                    if (!alive.expired() && on_) {
                        Choose();
                    }
                });
            };
        }
        windows_->ListenForWindowManager(std::move(onChange));
    }
    for (ProgramStartWatch* source : {static_cast<ProgramStartWatch*>(windows_.get()), processes_.get()}) {
        if (source != nullptr && source != chosen_) {
            source->SetWatching(false);
        }
    }
    chosen_->SetWatching(on_);
}

std::unique_ptr<ProgramStartWatch> CreateProgramStartWatch(EventLoop& loop)
{
    return std::make_unique<DesktopProgramWatch>(
        loop, X11ProgramWatch::Open(loop), std::make_unique<ProcProgramWatch>(loop), [](const char* source) {
            core::Log(core::LogCategory::App, std::string("program-based profile switching follows ") + source);
        });
}

} // namespace platform
