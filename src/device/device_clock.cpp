/*
 * Reads the machine's monotonic clock in microseconds; DeviceClock derives its millisecond Ticks()
 * from this value.
 */
#include "device/device_clock.h"

#include <chrono>

namespace device {

std::uint64_t SteadyDeviceClock::Microseconds() const
{
    // The steady clock's epoch is unspecified, so only differences between two stamps mean
    // anything.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

} // namespace device
