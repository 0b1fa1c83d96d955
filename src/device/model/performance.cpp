/*
 * Converts a profile's stored key-repeat positions into seconds, characters per second, caption
 * text and the millisecond values handed to the desktop.
 */
#include "device/model/performance.h"

#include "core/text.h"

#include <algorithm>
#include <cmath>

namespace device {

double RepeatDelaySeconds(int delay)
{
    // Steps of 0.25 s: delay 0 gives 0.25 s and delay 3 gives 1.0 s.
    return (delay * 250 + 250) * 0.001;
}

float RepeatRatePerSecond(int rate)
{
    // Linear from 2.5 at rate 0 to 30 at rate 31. Rate 15 gives about 15.81.
    return static_cast<float>(static_cast<long double>(rate) * 27.5L / 31.0L + 2.5L);
}

std::string RepeatDelayCaption(const std::string& rowText, int delay)
{
    return rowText + core::FormatText("...%.2f Sec.", RepeatDelaySeconds(delay));
}

std::string RepeatRateCaption(const std::string& rowText, int rate)
{
    return rowText + core::FormatText("...%.2f T/S.", static_cast<double>(RepeatRatePerSecond(rate)));
}

platform::KeyRepeatSettings KeyRepeatOf(int delay, int rate)
{
    const int clampedDelay = std::clamp(delay, 0, kMaxRepeatDelay);
    const int clampedRate = std::clamp(rate, 0, kMaxRepeatRate);
    const double perSecond = RepeatRatePerSecond(clampedRate);
    // The interval is the rounded reciprocal. Rate 31 gives 30 per second, or 33 ms, and delay 1
    // gives 500 ms.
    return {static_cast<int>(std::lround(RepeatDelaySeconds(clampedDelay) * 1000.0)),
            static_cast<int>(std::lround(1000.0 / perSecond))};
}

} // namespace device
