#pragma once

#include "platform/event_loop.h"
#include "platform/program_starts.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Programs seen starting by the windows they open: new entries of the window manager's client list
// (_NET_CLIENT_LIST on the root window), each window's process from _NET_WM_PID or else the X server's
// resource extension (XRes), and its program from /proc. This program's own windows are left out. Runs on
// its own connection to the display, watched by the event loop.
class X11ProgramWatch final : public ProgramStartWatch
{
public:
    // Null when there is no display (null name: $DISPLAY).
    static std::unique_ptr<X11ProgramWatch> Open(EventLoop& loop, const char* displayName = nullptr);
    // New windows are seen only while an EWMH window manager runs and keeps its client list.
    bool KeepsClientList() const;
    // While set, onChange runs when a window manager starts (it marks the root window) or ends (its check
    // window goes): events the display sends, nothing is polled. Null stops listening.
    void ListenForWindowManager(std::function<void()> onChange);
    ~X11ProgramWatch() override;
    X11ProgramWatch(const X11ProgramWatch&) = delete;
    X11ProgramWatch& operator=(const X11ProgramWatch&) = delete;

    void SetHandler(Handler handler) override { handler_ = std::move(handler); }
    void SetWatching(bool on) override;
    bool IsWatching() const override { return watching_; }
    const char* Describe() const override { return "new windows in the X11 window manager's client list"; }

private:
    struct Connection;
    X11ProgramWatch(EventLoop& loop, std::unique_ptr<Connection> connection);

    void ReadEvents();
    // Root events and the descriptor watch while watching or listening; the manager's check window while
    // listening.
    void UpdateSelection();
    // Whether the client list was read (the window manager may have gone).
    bool ReadClientList(std::vector<unsigned long>& windows) const;
    int ProcessOf(unsigned long window) const;

    EventLoop& loop_;
    std::unique_ptr<Connection> connection_;
    // The client list as last read, ascending.
    std::vector<unsigned long> known_;
    // The list could not be read at the last change; the next one read is taken as it stands.
    bool listLost_ = false;
    bool watching_ = false;
    std::function<void()> onManagerChange_;
    // The window manager's check window whose end is listened for (0: none).
    unsigned long checkWindow_ = 0;
    std::unique_ptr<FdWatch> watch_;
    Handler handler_;
};

} // namespace platform
