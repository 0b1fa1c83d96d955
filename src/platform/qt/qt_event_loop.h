#pragma once

#include "platform/event_loop.h"

#include <atomic>

namespace platform {

// The GUI thread's Qt event loop behind the event-loop seam. Posting is safe from any thread; a wait
// sleeps in the event dispatcher with a timer to wake it, so waiting takes no processor time.
class QtEventLoop final : public EventLoop
{
public:
    void Post(Task task) override;
    void ProcessEvents(std::chrono::microseconds maxWait) override;
    bool IsTerminating() const override;
    [[nodiscard]] std::unique_ptr<FdWatch> WatchReadable(int fd, Task onReadable) override;
    void SetTerminating(bool terminating) override { terminating_ = terminating; }

private:
    std::atomic<bool> terminating_ = false;
};

} // namespace platform
