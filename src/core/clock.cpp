/*
 * Reads the machine's steady clock as wrapping 32-bit milliseconds and shares one instance as the
 * program's clock.
 */
#include "core/clock.h"

#include <chrono>

namespace core {

std::uint32_t SteadyClock::Ticks() const
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

const Clock& SystemClock()
{
    static const SteadyClock clock;
    return clock;
}

} // namespace core
