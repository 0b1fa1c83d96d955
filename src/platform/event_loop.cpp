#include "platform/event_loop.h"

#include <utility>

namespace platform {

QueueEventLoop::QueueEventLoop(IdleStep idleStep) : idleStep_(std::move(idleStep)) {}

void QueueEventLoop::Post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    arrived_.notify_all();
}

int QueueEventLoop::RunPending()
{
    // Tasks are taken one at a time, so a task that pumps the loop itself runs the others in order.
    std::size_t pending = PendingCount();
    int count = 0;
    for (; pending > 0; --pending) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                break;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ++count;
    }
    return count;
}

void QueueEventLoop::ProcessEvents(std::chrono::microseconds maxWait)
{
    if (RunPending() > 0) {
        return;
    }
    if (idleStep_) {
        idleStep_(maxWait);
    } else {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, maxWait, [this] { return !tasks_.empty() || terminating_; });
    }
    RunPending();
}

bool QueueEventLoop::IsTerminating() const
{
    std::lock_guard lock(mutex_);
    return terminating_;
}

void QueueEventLoop::SetTerminating(bool terminating)
{
    {
        std::lock_guard lock(mutex_);
        terminating_ = terminating;
    }
    arrived_.notify_all();
}

std::size_t QueueEventLoop::PendingCount() const
{
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

} // namespace platform
