#pragma once

#include "device/model/model_context.h"
#include "device/model/performance.h"

#include <cstdint>

namespace device {

class ProfileFront;
class SettingsLink;

// The performance page's settings of the current profile: key rollover, game mode and its options (sent to the
// keyboard live), and the desktop's key repeat (felt at once, made permanent by Apply).
class PerformanceSettings
{
public:
    PerformanceSettings(ModelContext& context, ProfileFront& profiles, SettingsLink& link);

    void SetRollover(Rollover rollover);
    void SetGameMode(bool on);
    // A game-mode option box; the Windows-key box (bit 0) changes nothing.
    void SetGameOption(std::uint8_t bit, bool checked);
    void SetRepeatDelay(int position);
    void SetRepeatRate(int position);
    // Gives the desktop a profile's repeat values while the keyboard is open and supported.
    void ApplyRepeatToWindows(int delay, int rate, bool permanent);

private:
    void RepeatSliderMoved();

    ModelContext& context_;
    ProfileFront& profiles_;
    SettingsLink& link_;
};

} // namespace device
