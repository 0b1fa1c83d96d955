#include "test_application.h"

#include "platform/qt/qt_event_loop.h"

#include <QThread>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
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
                onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        }
    });
    poster.join();
    while (order.size() < 3) {
        loop.ProcessEvents(1s);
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

} // namespace
