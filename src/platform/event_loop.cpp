/*
 * Runs tasks on one thread without a toolkit: other threads Post tasks into a mutex-guarded deque
 * and wake a condition variable. Each ProcessEvents turn first polls the watched descriptors once
 * without blocking, then runs the tasks queued at its start. Only when nothing ran does it wait,
 * through the idle step or the condition variable, and then run the queue again. A watch is a
 * shared record held both by the loop's list and by the QueueFdWatch handle, whose destruction
 * unregisters it.
 */
#include "platform/event_loop.h"

#include <algorithm>
#include <poll.h>
#include <utility>

namespace platform {

class QueueEventLoop::QueueFdWatch final : public FdWatch
{
public:
    QueueFdWatch(QueueEventLoop& loop, std::shared_ptr<Watch> watch) : loop_(loop), watch_(std::move(watch)) {}
    ~QueueFdWatch() override
    {
        // A handler that ends its own watch is still running: it only leaves the list.
        watch_->fd = -1;
        // Setting fd to -1 first lets RunReadyWatches, which works on its own copy of the list,
        // skip this handler even after the watch has left watches_.
        auto& watches = loop_.watches_;
        watches.erase(std::remove(watches.begin(), watches.end(), watch_), watches.end());
    }
    QueueFdWatch(const QueueFdWatch&) = delete;
    QueueFdWatch& operator=(const QueueFdWatch&) = delete;

private:
    QueueEventLoop& loop_;
    std::shared_ptr<Watch> watch_;
};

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
    RunReadyWatches();
    // Any work done this turn ends it without waiting, so maxWait applies only to an idle turn.
    if (RunPending() > 0) {
        return;
    }
    if (idleStep_) {
        idleStep_(maxWait);
    } else {
        std::unique_lock lock(mutex_);
        // Also returns at once when terminating_ is set, so a terminating loop does not sleep
        // here.
        arrived_.wait_for(lock, maxWait, [this] { return !tasks_.empty() || terminating_; });
    }
    RunPending();
}

std::unique_ptr<FdWatch> QueueEventLoop::WatchReadable(int fd, Task onReadable)
{
    auto watch = std::make_shared<Watch>(Watch{fd, std::move(onReadable)});
    watches_.push_back(watch);
    return std::make_unique<QueueFdWatch>(*this, std::move(watch));
}

void QueueEventLoop::RunReadyWatches()
{
    if (watches_.empty()) {
        return;
    }
    // Handlers may add or end watches: work on a copy and skip the ones ended meanwhile.
    const std::vector<std::shared_ptr<Watch>> watches = watches_;
    std::vector<pollfd> fds;
    for (const auto& watch : watches) {
        fds.push_back({watch->fd, POLLIN, 0});
    }
    // A zero timeout makes this a non-blocking check; poll ignores a descriptor of -1 and leaves
    // its revents 0.
    if (poll(fds.data(), fds.size(), 0) <= 0) {
        return;
    }
    for (std::size_t i = 0; i < watches.size(); ++i) {
        // Any nonzero revents, hang-up or error included, runs the handler; fd >= 0 drops watches
        // whose handle an earlier handler of this pass destroyed.
        if (fds[i].revents != 0 && watches[i]->fd >= 0 && watches[i]->onReadable) {
            watches[i]->onReadable();
        }
    }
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
