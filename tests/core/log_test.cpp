/*
 * Tests category logging. SetLogCategories takes a comma-separated list of names, turns on just
 * those and reports whether every name was known, while User messages are always on. SetLogSink
 * replaces where messages go and returns the sink it replaced. The default sink writes one line
 * per message to standard error. Logging and category state are global, so each test restores the
 * previous sink and resets the categories afterwards.
 */
#include "core/log.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using core::LogCategory;

// Catches what is logged and puts the previous sink and categories back afterwards.
class LogTest : public testing::Test
{
protected:
    // Every message the sink receives goes into lines. The destructor puts back the previous sink
    // and resets the categories to "", which leaves only User on for later tests.
    LogTest()
    {
        previous_ = core::SetLogSink(
            [this](LogCategory category, std::string_view message) { lines.emplace_back(category, message); });
    }
    ~LogTest() override
    {
        core::SetLogSink(std::move(previous_));
        core::SetLogCategories("");
    }

    std::vector<std::pair<LogCategory, std::string>> lines;

private:
    core::LogSink previous_;
};

// Names are trimmed of spaces, empty entries are skipped and matching is case-sensitive, so "HID"
// is unknown. An unknown name makes SetLogCategories return false, but the known names in the same
// list still take effect. "all" turns on all ten categories.
TEST_F(LogTest, OnlyTheNamedCategoriesAreWrittenAndUserMessagesAlways)
{
    const struct
    {
        const char* names;
        bool known;
        std::vector<LogCategory> on;
    } cases[] = {
        {"", true, {LogCategory::User}},
        {"hid,device", true, {LogCategory::User, LogCategory::Hid, LogCategory::Device}},
        {"rgb", true, {LogCategory::User, LogCategory::Rgb}},
        {" skin , files ,", true, {LogCategory::User, LogCategory::Files, LogCategory::Skin}},
        {"hid,bogus", false, {LogCategory::User, LogCategory::Hid}},
        {"HID", false, {LogCategory::User}},
        {"all",
         true,
         {LogCategory::User, LogCategory::Hid, LogCategory::Device, LogCategory::Files, LogCategory::Skin,
          LogCategory::Macro, LogCategory::Update, LogCategory::Instance, LogCategory::App, LogCategory::Rgb}},
    };
    const LogCategory every[] = {LogCategory::User, LogCategory::Hid,   LogCategory::Device, LogCategory::Files,
                                 LogCategory::Skin, LogCategory::Macro, LogCategory::Update, LogCategory::Instance,
                                 LogCategory::App,  LogCategory::Rgb};
    for (const auto& c : cases) {
        EXPECT_EQ(core::SetLogCategories(c.names), c.known) << c.names;
        lines.clear();
        // Every category is logged in the order of every, and lines keep that order, so each c.on
        // must list its categories in that order too, as " skin , files ," does.
        for (const LogCategory category : every) {
            EXPECT_EQ(core::LogEnabled(category), std::find(c.on.begin(), c.on.end(), category) != c.on.end())
                << c.names << " " << core::LogCategoryName(category);
            core::Log(category, core::LogCategoryName(category));
        }
        ASSERT_EQ(lines.size(), c.on.size()) << c.names;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, c.on[i]) << c.names;
            EXPECT_EQ(lines[i].second, core::LogCategoryName(c.on[i])) << c.names;
        }
    }
}

// Four threads each log 500 numbered messages at the same time. Every message must arrive whole,
// and each thread's messages must arrive in the order sent.
TEST_F(LogTest, MessagesFromManyThreadsArriveWhole)
{
    core::SetLogCategories("hid");
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                core::Log(LogCategory::Hid, "thread " + std::to_string(t) + " message " + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& [category, message] : lines) {
        EXPECT_EQ(category, LogCategory::Hid);
        // The thread digit sits at index 7, right after "thread "; a single digit is enough
        // because kThreads is below 10.
        const int t = message[7] - '0';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(message, "thread " + std::to_string(t) + " message " + std::to_string(next[t]));
        ++next[t];
    }
}

// Without a test sink, a category message is written as "fenwarde [name]: text" and a User message
// without a category name. Hid is not enabled here, so its message is not written.
TEST(Log, StandardErrorGetsOneLineNamingTheCategory)
{
    core::SetLogCategories("device");
    testing::internal::CaptureStderr();
    core::Log(LogCategory::Device, "attached");
    core::Log(LogCategory::Hid, "not shown");
    core::Log(LogCategory::User, "install the udev rule");
    const std::string written = testing::internal::GetCapturedStderr();
    core::SetLogCategories("");
    EXPECT_EQ(written, "fenwarde [device]: attached\nfenwarde: install the udev rule\n");
}

} // namespace
