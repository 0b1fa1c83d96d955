#pragma once

#include <cstdint>

namespace core {

// A 32-bit millisecond tick count that wraps around like the system tick it stands for; differences
// taken with TicksSince stay right across the wrap.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::uint32_t Ticks() const = 0;
};

// The monotonic clock of the machine.
class SteadyClock final : public Clock
{
public:
    std::uint32_t Ticks() const override;
};

// The clock the program runs on unless a test hands another one in.
const Clock& SystemClock();

constexpr std::uint32_t TicksSince(std::uint32_t earlier, std::uint32_t now)
{
    return now - earlier;
}

} // namespace core
