#pragma once

#include "platform/event_loop.h"

#include <functional>
#include <memory>

namespace platform {

// A thread of its own for calls that may block in the kernel: a HID transfer can take the USB time-out of
// several seconds. The GUI thread hands a call over and waits by pumping the event loop, as every other
// wait does, so timers and input keep running. Calls run one at a time in the order given. Ending the
// thread cancels the calls not yet begun; one that is blocked finishes on its own, and nothing waits for it.
class IoThread
{
public:
    using Call = std::function<int()>;

    explicit IoThread(EventLoop& loop);
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // GUI thread only: runs call on the I/O thread and returns its result, -1 when it was cancelled. The
    // object may be destroyed by what the wait runs; the wait still ends when the call does.
    [[nodiscard]] int Run(Call call);

private:
    struct Shared;

    EventLoop& loop_;
    std::shared_ptr<Shared> shared_;
};

} // namespace platform
