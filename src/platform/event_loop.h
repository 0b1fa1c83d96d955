#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Keeps a file-descriptor watch alive; destroying it (on the GUI thread) ends the watch.
class FdWatch
{
public:
    virtual ~FdWatch() = default;
};

// The GUI thread's event loop as the lower layers see it. Everything the program does runs on that
// thread; other threads (HID readers) only post to it. Waits pump it, so timers, input reports and
// device changes are handled while a transfer waits.
class EventLoop
{
public:
    using Task = std::function<void()>;

    virtual ~EventLoop() = default;

    // Queues a task for the GUI thread; safe from any thread.
    virtual void Post(Task task) = 0;
    // GUI thread only: handles what is pending; when nothing is, waits at most maxWait for something to
    // arrive and handles it. May run nested inside a task.
    virtual void ProcessEvents(std::chrono::microseconds maxWait) = 0;
    // True once the program is ending; waits stop then.
    virtual bool IsTerminating() const = 0;
    // GUI thread only: runs onReadable on the GUI thread whenever fd has something to read, for as long
    // as the returned watch lives. The handler must read what is there, or it runs again at once.
    [[nodiscard]] virtual std::unique_ptr<FdWatch> WatchReadable(int fd, Task onReadable) = 0;
    // The program is ending: waits stop (posted tasks still run, so that no poster waits forever).
    virtual void SetTerminating(bool terminating) = 0;
};

// A toolkit-free event loop: a queue of posted tasks. Tests, benchmarks and tools run on it. By default
// an idle ProcessEvents waits on the queue for real; a test hands in its own idle step (for example one
// that advances a manual clock) so that nothing sleeps.
class QueueEventLoop final : public EventLoop
{
public:
    using IdleStep = std::function<void(std::chrono::microseconds maxWait)>;

    QueueEventLoop() = default;
    explicit QueueEventLoop(IdleStep idleStep);

    void Post(Task task) override;
    void ProcessEvents(std::chrono::microseconds maxWait) override;
    bool IsTerminating() const override;
    // Watched descriptors are looked at once at the start of every ProcessEvents; an idle wait does not
    // end early for them.
    [[nodiscard]] std::unique_ptr<FdWatch> WatchReadable(int fd, Task onReadable) override;
    void SetTerminating(bool terminating) override;

    // Runs every task that is pending now (tasks they post wait for the next call); the number run.
    int RunPending();
    std::size_t PendingCount() const;

private:
    class QueueFdWatch;
    struct Watch
    {
        int fd;
        Task onReadable;
    };
    // Runs the handler of every watched descriptor that is readable now.
    void RunReadyWatches();

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Task> tasks_;
    IdleStep idleStep_;
    bool terminating_ = false;
    // GUI thread only; a removed watch leaves an empty slot until the next turn.
    std::vector<std::shared_ptr<Watch>> watches_;
};

} // namespace platform
