/*
 * Chooses where program starts come from: the X11 window watch when the window manager keeps a
 * client list, otherwise the /proc process watch, and both in a Wayland session with a client
 * list. Both sources report to Started, which drops repeats while both run. Choose runs at
 * construction, on each change of SetWatching, and, posted through the loop, when the window
 * manager starts or ends.
 */
#include "platform/linux/program_start_watch.h"

#include "core/log.h"
#include "platform/linux/proc_program_watch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

bool IsWaylandSession(const char* waylandDisplay, const char* sessionType)
{
    // A null pointer is an unset variable. An empty WAYLAND_DISPLAY does not count, and
    // XDG_SESSION_TYPE must be exactly "wayland".
    return (waylandDisplay != nullptr && *waylandDisplay != '\0') ||
           (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0);
}

DesktopProgramWatch::DesktopProgramWatch(EventLoop& loop, std::unique_ptr<X11ProgramWatch> windows,
                                         std::unique_ptr<ProgramStartWatch> processes, bool waylandSession, Tell tell)
    : loop_(loop), windows_(std::move(windows)), processes_(std::move(processes)), wayland_(waylandSession),
      tell_(std::move(tell))
{
    const auto started = [this](const ProgramStart& start) { Started(start); };
    // windows_ may be null and is checked wherever it is used; processes_ must not be null, since
    // it is used without a check.
    if (windows_) {
        windows_->SetHandler(started);
    }
    processes_->SetHandler(started);
    Choose();
}

DesktopProgramWatch::~DesktopProgramWatch()
{
    // Expiring alive_ first makes any Choose already posted to the loop do nothing once this
    // object is gone.
    alive_.reset();
    if (windows_) {
        windows_->ListenForWindowManager(nullptr);
        windows_->SetWatching(false);
    }
    processes_->SetWatching(false);
}

const char* DesktopProgramWatch::Describe() const
{
    switch (chosen_) {
    case Sources::Windows:
        return windows_->Describe();
    case Sources::Both:
        return "new processes of this user in /proc (a Wayland session), and beside them new windows in the X11 "
               "window manager's client list";
    case Sources::Processes:
    case Sources::None:
        break;
    }
    // Processes and None fall through to the process description, with the Wayland wording in a
    // Wayland session.
    return wayland_ ? "new processes of this user in /proc (a Wayland session)" : processes_->Describe();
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
    const Sources before = chosen_;
    const bool clientList = windows_ && windows_->KeepsClientList();
    // Without windows_ or a client list, the choice is Processes whatever the session; Choose
    // never picks None.
    chosen_ = clientList ? (wayland_ ? Sources::Both : Sources::Windows) : Sources::Processes;
    if (chosen_ != before && tell_) {
        tell_(Describe());
    }
    if (windows_) {
        // A window manager that starts or ends changes the choice; it is made again outside the display's event
        // handling, which the change would otherwise switch off under itself.
        std::function<void()> onChange;
        // While off, the listener is an empty function, so a window manager change schedules
        // nothing.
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
    if (chosen_ != Sources::Both) {
        told_.clear();
    }
    const bool windows = chosen_ == Sources::Windows || chosen_ == Sources::Both;
    const bool processes = chosen_ == Sources::Processes || chosen_ == Sources::Both;
    // The source that stops first, so that the two never both run unless both are chosen.
    if (windows_ && !windows) {
        windows_->SetWatching(false);
    }
    if (!processes) {
        processes_->SetWatching(false);
    }
    if (windows_ && windows) {
        windows_->SetWatching(on_);
    }
    if (processes) {
        processes_->SetWatching(on_);
    }
}

void DesktopProgramWatch::Started(const ProgramStart& start)
{
    // In Both, one process can arrive from both sources; the pair of id and start time tells a
    // reused id apart. Only the last kToldKept pairs are kept, oldest dropped first, and starts
    // without a pid are always passed on.
    if (chosen_ == Sources::Both && start.pid > 0) {
        const std::pair<int, unsigned long long> process{start.pid, start.startTime};
        if (std::find(told_.begin(), told_.end(), process) != told_.end()) {
            return;
        }
        told_.push_back(process);
        if (told_.size() > kToldKept) {
            told_.pop_front();
        }
    }
    if (handler_) {
        handler_(start);
    }
}

std::unique_ptr<ProgramStartWatch> CreateProgramStartWatch(EventLoop& loop)
{
    return std::make_unique<DesktopProgramWatch>(
        loop, X11ProgramWatch::Open(loop), std::make_unique<ProcProgramWatch>(loop),
        IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")), [](const char* source) {
            core::Log(core::LogCategory::App, std::string("program-based profile switching follows ") + source);
        });
}

} // namespace platform
