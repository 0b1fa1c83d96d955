#pragma once

#include "platform/event_loop.h"
#include "platform/linux/x11_program_watch.h"
#include "platform/program_starts.h"

#include <functional>
#include <memory>

namespace platform {

// The watch of program starts that follows the desktop: new windows in the client list while the display's
// window manager keeps one, new processes otherwise (no display, a window manager without a client list, or
// none). The choice is made when watching starts and again when a window manager starts or ends while watching;
// each new choice is told once.
class DesktopProgramWatch final : public ProgramStartWatch
{
public:
    using Tell = std::function<void(const char* source)>;

    // windows: null without a display.
    DesktopProgramWatch(EventLoop& loop, std::unique_ptr<X11ProgramWatch> windows,
                        std::unique_ptr<ProgramStartWatch> processes, Tell tell);
    ~DesktopProgramWatch() override;
    DesktopProgramWatch(const DesktopProgramWatch&) = delete;
    DesktopProgramWatch& operator=(const DesktopProgramWatch&) = delete;

    void SetHandler(Handler handler) override;
    void SetWatching(bool on) override;
    bool IsWatching() const override { return on_; }
    // The source chosen last.
    const char* Describe() const override { return chosen_->Describe(); }

private:
    void Choose();

    EventLoop& loop_;
    std::unique_ptr<X11ProgramWatch> windows_;
    std::unique_ptr<ProgramStartWatch> processes_;
    Tell tell_;
    ProgramStartWatch* chosen_ = nullptr;
    bool on_ = false;
    // Posted re-choices find out through it whether the watch still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The watch for this desktop; its choices go to the log.
std::unique_ptr<ProgramStartWatch> CreateProgramStartWatch(EventLoop& loop);

} // namespace platform
