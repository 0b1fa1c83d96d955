/*
 * Checks how a profile's repeat delay and rate indices become captions and millisecond settings.
 * It also checks how StoredKeyRepeat tells temporary settings from permanent ones.
 */
#include "device/model/performance.h"
#include "platform/key_repeat.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(RepeatCaptions, ShowSecondsAndCharactersPerSecond)
{
    struct Case
    {
        int value;
        const char* delay;
        const char* rate;
    };
    // Each delay step adds a quarter second, starting at 0.25 s. Index 16 gives 0.25 + 16 × 0.25 =
    // 4.25 s, and index 31 gives 8.00 s.
    const Case cases[] = {
        {0, "Repeat Delay...0.25 Sec.", "Repeat Speed...2.50 T/S."},
        {1, "Repeat Delay...0.50 Sec.", "Repeat Speed...3.39 T/S."},
        {3, "Repeat Delay...1.00 Sec.", "Repeat Speed...5.16 T/S."},
        {16, "Repeat Delay...4.25 Sec.", "Repeat Speed...16.69 T/S."},
        {31, "Repeat Delay...8.00 Sec.", "Repeat Speed...30.00 T/S."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepeatDelayCaption("Repeat Delay", c.value), c.delay);
        EXPECT_EQ(RepeatRateCaption("Repeat Speed", c.value), c.rate);
    }
}

TEST(RepeatSettings, ProfileValuesBecomeMillisecondsWithinTheRange)
{
    struct Case
    {
        int delay;
        int rate;
        platform::KeyRepeatSettings expected;
    };
    // An index outside the range takes the nearest end. A delay of 9 gives 1000 ms like 3, and -5
    // gives 250 ms like 0. A rate of 99 gives 33 ms like 31, and -1 gives 400 ms like 0.
    const Case cases[] = {
        {0, 0, {250, 400}}, {1, 31, {500, 33}}, {3, 16, {1000, 60}}, {-5, -1, {250, 400}}, {9, 99, {1000, 33}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyRepeatOf(c.delay, c.rate), c.expected) << c.delay << " " << c.rate;
    }
}

// A Set with false is temporary, and Restore goes back to the last permanent value. That is first
// the one given at construction, then 500/33 after the permanent Set. A second Restore with
// nothing temporary pending adds no recorded call.
TEST(StoredKeyRepeat, RemembersPermanentSettingsAndRestoresThem)
{
    platform::StoredKeyRepeat repeat({600, 40});
    EXPECT_FALSE(repeat.IsAvailable());
    EXPECT_TRUE(repeat.Set({250, 100}, false));
    EXPECT_EQ(repeat.Get(), (platform::KeyRepeatSettings{250, 100}));
    repeat.Restore();
    EXPECT_EQ(repeat.Get(), (platform::KeyRepeatSettings{600, 40}));
    EXPECT_TRUE(repeat.Set({500, 33}, true));
    EXPECT_TRUE(repeat.Set({1000, 400}, false));
    repeat.Restore();
    EXPECT_EQ(repeat.Get(), (platform::KeyRepeatSettings{500, 33}));
    const std::size_t calls = repeat.Calls().size();
    repeat.Restore();
    EXPECT_EQ(repeat.Calls().size(), calls);
}

} // namespace
} // namespace device
