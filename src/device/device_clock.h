#pragma once

#include "core/clock.h"

#include <cstdint>

namespace device {

// The device layer's time. Ticks() is the millisecond count of the time-outs and of the stamps a model
// keeps; Microseconds() keeps the transfers of one keyboard truly 2 ms apart, which a millisecond tick
// alone cannot (two stamps one tick apart may lie only a few microseconds apart).
class DeviceClock : public core::Clock
{
public:
    virtual std::uint64_t Microseconds() const = 0;
    std::uint32_t Ticks() const final { return static_cast<std::uint32_t>(Microseconds() / 1000); }
};

// The monotonic clock of the machine.
class SteadyDeviceClock final : public DeviceClock
{
public:
    std::uint64_t Microseconds() const override;
};

} // namespace device
