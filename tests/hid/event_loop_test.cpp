/*
 * Tests QueueEventLoop::WatchReadable over a real pipe. ProcessEvents calls a watch's handler
 * while its descriptor has data, and the watch object returned ends the handler's calls when it is
 * released, even from inside a handler.
 */
#include "platform/event_loop.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A pipe whose read end the loop watches.
struct Pipe
{
    // The ends stay -1 if pipe fails, and the expectation reports it.
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    void Write() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
    // Reads one byte; called only from a handler, after the loop has seen the read end readable.
    void Drain()
    {
        char byte = 0;
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
    }
    int fds[2] = {-1, -1};
};

TEST(QueueEventLoopWatch, RunsTheHandlerWhileTheDescriptorIsReadableAndStopsWithTheWatch)
{
    platform::QueueEventLoop loop([](std::chrono::microseconds) {});
    Pipe pipe;
    int calls = 0;
    auto watch = loop.WatchReadable(pipe.fds[0], [&] {
        ++calls;
        // Draining is what stops later calls: without it the byte would stay readable.
        pipe.Drain();
    });
    loop.ProcessEvents(0us);
    EXPECT_EQ(calls, 0);
    pipe.Write();
    loop.ProcessEvents(0us);
    EXPECT_EQ(calls, 1);
    // Drained: nothing more to read.
    loop.ProcessEvents(0us);
    EXPECT_EQ(calls, 1);

    // Releasing the watch ends the calls even though a fresh byte is waiting.
    watch.reset();
    pipe.Write();
    loop.ProcessEvents(0us);
    EXPECT_EQ(calls, 1);
}

TEST(QueueEventLoopWatch, AHandlerMayEndItsOwnWatchAndAnother)
{
    platform::QueueEventLoop loop([](std::chrono::microseconds) {});
    Pipe first;
    Pipe second;
    int firstCalls = 0;
    int secondCalls = 0;
    std::unique_ptr<platform::FdWatch> secondWatch;
    // The handler captures both watches by reference and ends the other watch and then its own
    // while the loop is dispatching.
    std::unique_ptr<platform::FdWatch> firstWatch = loop.WatchReadable(first.fds[0], [&] {
        ++firstCalls;
        secondWatch.reset();
        firstWatch.reset();
    });
    secondWatch = loop.WatchReadable(second.fds[0], [&] { ++secondCalls; });
    first.Write();
    second.Write();
    loop.ProcessEvents(0us);
    loop.ProcessEvents(0us);
    EXPECT_EQ(firstCalls, 1);
    // The first pipe is never drained, so a single first call shows its watch really ended. No
    // second call shows that a watch ended during a turn gets no further dispatch, or that it was
    // not yet reached.
    EXPECT_EQ(secondCalls, 0);
}

} // namespace
