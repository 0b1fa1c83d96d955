#pragma once

#include "platform/event_loop.h"
#include "platform/linux/x11_program_watch.h"
#include "platform/program_starts.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace platform {

// Whether the desktop session is a Wayland one, from its WAYLAND_DISPLAY and XDG_SESSION_TYPE (null: not set).
bool IsWaylandSession(const char* waylandDisplay, const char* sessionType);

// The watch of program starts that follows the desktop. In an X11 session: new windows in the client list while
// the display's window manager keeps one, new processes otherwise (no display, a window manager without a client
// list, or none). In a Wayland session the X server (XWayland) lists only its own clients' windows: new processes
// are watched, and beside them the client list when there is one, each process told once by whichever sees it
// first. The choice is made when watching starts and again when a window manager starts or ends while watching;
// each new choice is told once.
class DesktopProgramWatch final : public ProgramStartWatch
{
public:
    using Tell = std::function<void(const char* source)>;

    // windows: null without a display.
    DesktopProgramWatch(EventLoop& loop, std::unique_ptr<X11ProgramWatch> windows,
                        std::unique_ptr<ProgramStartWatch> processes, bool waylandSession, Tell tell);
    ~DesktopProgramWatch() override;
    DesktopProgramWatch(const DesktopProgramWatch&) = delete;
    DesktopProgramWatch& operator=(const DesktopProgramWatch&) = delete;

    void SetHandler(Handler handler) override { handler_ = std::move(handler); }
    void SetWatching(bool on) override;
    bool IsWatching() const override { return on_; }
    // The sources chosen last.
    const char* Describe() const override;

private:
    enum class Sources
    {
        None,
        Windows,
        Processes,
        Both,
    };
    void Choose();
    // A start seen by a source; with both watching, a process already told by the other is not told again.
    void Started(const ProgramStart& start);

    EventLoop& loop_;
    std::unique_ptr<X11ProgramWatch> windows_;
    std::unique_ptr<ProgramStartWatch> processes_;
    bool wayland_;
    Tell tell_;
    Handler handler_;
    Sources chosen_ = Sources::None;
    bool on_ = false;
    // The processes told lately while both sources watch (id, start time); the oldest are forgotten first.
    std::deque<std::pair<int, unsigned long long>> told_;
    static constexpr std::size_t kToldKept = 1024;
    // Posted re-choices find out through it whether the watch still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The watch for this desktop; its choices go to the log.
std::unique_ptr<ProgramStartWatch> CreateProgramStartWatch(EventLoop& loop);

} // namespace platform
