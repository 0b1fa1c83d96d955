#include "platform/io_thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

// How long one turn of the wait may sleep; a finished call wakes it at once.
constexpr std::chrono::milliseconds kWaitSlice{100};

struct Job
{
    IoThread::Call call;
    int result = -1;
    bool done = false;
};

} // namespace

struct IoThread::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    bool stop = false;
    bool running = false;
    std::thread thread;
};

IoThread::IoThread(EventLoop& loop) : loop_(loop), shared_(std::make_shared<Shared>())
{
    shared_->thread = std::thread([shared = shared_, &loop] {
        std::unique_lock lock(shared->mutex);
        while (true) {
            shared->changed.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
            if (shared->stop) {
                // Whoever still waits learns that its call was cancelled.
                for (const auto& job : shared->jobs) {
                    job->done = true;
                }
                shared->jobs.clear();
                return;
            }
            const std::shared_ptr<Job> job = shared->jobs.front();
            shared->jobs.pop_front();
            shared->running = true;
            lock.unlock();
            const int result = job->call();
            lock.lock();
            job->result = result;
            job->done = true;
            shared->running = false;
            // Wakes the waiting GUI thread; after the end nobody waits on this thread any more.
            if (!shared->stop) {
                loop.Post([] {});
            }
        }
    });
}

IoThread::~IoThread()
{
    bool blocked = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        blocked = shared_->running;
    }
    shared_->changed.notify_all();
    // A call blocked in the kernel would hold the GUI thread here: let it end by itself instead.
    if (blocked) {
        shared_->thread.detach();
    } else {
        shared_->thread.join();
    }
}

int IoThread::Run(Call call)
{
    // The wait may destroy this object: it keeps only what it shares with the thread.
    const std::shared_ptr<Shared> shared = shared_;
    EventLoop& loop = loop_;
    const auto job = std::make_shared<Job>();
    job->call = std::move(call);
    {
        std::lock_guard lock(shared->mutex);
        if (shared->stop) {
            return -1;
        }
        shared->jobs.push_back(job);
    }
    shared->changed.notify_all();
    while (true) {
        {
            std::lock_guard lock(shared->mutex);
            if (job->done) {
                return job->result;
            }
        }
        loop.ProcessEvents(kWaitSlice);
    }
}

} // namespace platform
