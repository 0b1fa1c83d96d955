/*
 * Tests QtEventLoop inside a real Qt application. Tasks posted from another thread run in order on
 * the application's thread, and an idle ProcessEvents returns by its timeout. The terminating flag
 * reads back what was set, and a readable pipe wakes the loop until its watch handle is dropped.
 * Waits pump ProcessEvents against a 10 s deadline, so a failure ends the test instead of hanging
 * it.
 */
#include "test_application.h"

#include "platform/qt/qt_event_loop.h"

#include <QThread>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(QtEventLoopTest, TasksPostedFromAnyThreadRunOnTheGuiThreadInOrder)
{
    testing_app::EnsureApplication();
    platform::QtEventLoop loop;
    std::vector<int> order;
    bool onGuiThread = true;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            loop.Post([&, i] {
                order.push_back(i);
                // The tasks run during ProcessEvents on the test's thread, and the poster thread
                // only posts. That is why the flag and the vector are not locked.
                onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        }
    });
    // Joining before pumping queues all three tasks before any of them runs. The order check
    // therefore tests queue order, not timing.
    poster.join();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (order.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        loop.ProcessEvents(100ms);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onGuiThread);
}

TEST(QtEventLoopTest, AnIdleWaitEndsOnItsOwnAndTerminationIsTold)
{
    testing_app::EnsureApplication();
    platform::QtEventLoop loop;
    const auto start = std::chrono::steady_clock::now();
    loop.ProcessEvents(2ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(loop.IsTerminating());
    loop.SetTerminating(true);
    EXPECT_TRUE(loop.IsTerminating());
}

TEST(QtEventLoopTest, AWatchedDescriptorWakesTheWaitAndRunsItsHandlerUntilTheWatchEnds)
{
    testing_app::EnsureApplication();
    platform::QtEventLoop loop;
    int fds[2] = {-1, -1};
    ASSERT_EQ(pipe(fds), 0);
    int calls = 0;
    auto watch = loop.WatchReadable(fds[0], [&] {
        char byte = 0;
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
        ++calls;
    });
    std::thread writer([&] { EXPECT_EQ(write(fds[1], "x", 1), 1); });
    writer.join();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
        loop.ProcessEvents(100ms);
    }
    EXPECT_EQ(calls, 1);

    // Dropping the handle from WatchReadable ends the watch. The second byte then stays unread in
    // the pipe and calls remains 1.
    watch.reset();
    EXPECT_EQ(write(fds[1], "x", 1), 1);
    loop.ProcessEvents(20ms);
    EXPECT_EQ(calls, 1);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
