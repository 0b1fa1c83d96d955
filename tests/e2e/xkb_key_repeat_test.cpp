/*
 * Checks XkbKeyRepeat against the test display's server: settings written with Set are read back
 * through a second connection, Restore returns to the settings last made permanent, invalid values
 * are refused, and Open fails when no server answers. The fixture saves the server's settings in
 * SetUp and writes them back permanently in TearDown, so each test leaves the display's repeat as
 * it found it.
 */
#include "platform/linux/xkb_key_repeat.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace platform {
namespace {

class XkbKeyRepeatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        repeat = XkbKeyRepeat::Open();
        ASSERT_NE(repeat, nullptr);
        original = repeat->Get();
        ASSERT_TRUE(original.has_value());
    }
    void TearDown() override
    {
        if (repeat && original) {
            (void)repeat->Set(*original, true);
        }
    }

    std::unique_ptr<XkbKeyRepeat> repeat;
    std::optional<KeyRepeatSettings> original;
};

TEST_F(XkbKeyRepeatTest, TheServerGivesBackWhatWasSet)
{
    // Each pair is written non-permanently and must be read back exactly.
    const KeyRepeatSettings cases[] = {{250, 400}, {1000, 33}, {500, 60}};
    for (const KeyRepeatSettings& settings : cases) {
        ASSERT_TRUE(repeat->Set(settings, false));
        // A second connection sees the server-wide setting.
        const auto other = XkbKeyRepeat::Open();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->Get(), settings);
    }
}

TEST_F(XkbKeyRepeatTest, RestoreReturnsToTheSettingsFoundFirstUntilOneIsMadePermanent)
{
    ASSERT_TRUE(repeat->Set({750, 100}, false));
    repeat->Restore();
    EXPECT_EQ(repeat->Get(), original);
    // Setting with true moves the point Restore returns to; the following non-permanent Set is
    // undone by Restore.
    ASSERT_TRUE(repeat->Set({500, 33}, true));
    ASSERT_TRUE(repeat->Set({1000, 400}, false));
    repeat->Restore();
    EXPECT_EQ(repeat->Get(), (KeyRepeatSettings{500, 33}));
}

TEST_F(XkbKeyRepeatTest, NonsenseSettingsAreRefused)
{
    // A zero first field or a negative second field is refused, and the server keeps the saved
    // settings.
    EXPECT_FALSE(repeat->Set({0, 33}, false));
    EXPECT_FALSE(repeat->Set({500, -1}, false));
    EXPECT_EQ(repeat->Get(), original);
}

TEST(XkbKeyRepeatWithoutDisplay, NoServerGivesNoService)
{
    // No server is expected on this display name, so Open yields nullptr rather than an object.
    EXPECT_EQ(XkbKeyRepeat::Open(":4711"), nullptr);
}

} // namespace
} // namespace platform
