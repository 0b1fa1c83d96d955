/*
 * Checks that TicksSince stays right across the 32-bit wrap and that the system clock never reads
 * backwards.
 */
#include "core/clock.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(Clock, DifferencesStayRightAcrossTheWrap)
{
    const struct
    {
        std::uint32_t earlier, now, elapsed;
    } cases[] = {
        {1000, 1500, 500}, {0xFFFFFFF0u, 0x10, 0x20}, {0xFFFFFFFFu, 0, 1}, {5, 5, 0}, {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::TicksSince(c.earlier, c.now), c.elapsed) << c.earlier << " -> " << c.now;
    }
}

TEST(Clock, TheSystemClockDoesNotRunBackwards)
{
    const core::Clock& clock = core::SystemClock();
    const std::uint32_t first = clock.Ticks();
    const std::uint32_t second = clock.Ticks();
    // A clock that stepped back would give a wrapped difference near 2^32, far above the bound.
    EXPECT_LT(core::TicksSince(first, second), 1000u);
}

} // namespace
