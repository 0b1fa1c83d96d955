#include "platform/event_loop.h"
#include "platform/io_thread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A call that blocks until released, for at most ten seconds; its result tells which.
int BlockUntil(const std::atomic<bool>& released)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!released && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return released ? 42 : -7;
}

TEST(IoThread, CallsRunOnAThreadOfTheirOwnAndGiveTheirResult)
{
    platform::QueueEventLoop loop;
    platform::IoThread io(loop);
    std::thread::id ranOn;
    EXPECT_EQ(io.Run([&] {
        ranOn = std::this_thread::get_id();
        return 5;
    }),
              5);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(io.Run([] { return -1; }), -1);
}

TEST(IoThread, TheLoopKeepsRunningWhileACallBlocks)
{
    platform::QueueEventLoop loop;
    platform::IoThread io(loop);
    std::atomic<bool> released = false;
    // Only the GUI thread's loop can let the call end.
    loop.Post([&] { released = true; });
    EXPECT_EQ(io.Run([&] { return BlockUntil(released); }), 42);
}

TEST(IoThread, DestroyedByWhatItsWaitRunsTheWaitStillEndsWithTheCall)
{
    platform::QueueEventLoop loop;
    auto io = std::make_unique<platform::IoThread>(loop);
    std::atomic<bool> released = false;
    platform::IoThread* raw = io.get();
    // Destroyed while the call is under way: the call asks for it once it runs.
    EXPECT_EQ(raw->Run([&] {
        loop.Post([&] {
            io.reset();
            released = true;
        });
        return BlockUntil(released);
    }),
              42);
    EXPECT_EQ(io, nullptr);
}

} // namespace
