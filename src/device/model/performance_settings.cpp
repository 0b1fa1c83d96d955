/*
 * Applies performance-page changes to the current profile's bytes and passes them on. Rollover,
 * game mode and game-option bits are written to the state bytes and sent live through
 * SettingsLink. The repeat sliders clamp their position, store it, refresh the performance page
 * and push the values to the desktop without making them permanent.
 */
#include "device/model/performance_settings.h"

#include "device/model/profile_front.h"
#include "device/model/settings_link.h"

#include <algorithm>

namespace device {

PerformanceSettings::PerformanceSettings(ModelContext& context, ProfileFront& profiles, SettingsLink& link)
    : context_(context), profiles_(profiles), link_(link)
{}

void PerformanceSettings::SetRollover(Rollover rollover)
{
    profiles_.Current().SetState(state_byte::kRollover, static_cast<std::uint8_t>(rollover));
    link_.SendLive(LivePart::State);
}

void PerformanceSettings::SetGameMode(bool on)
{
    profiles_.Current().SetState(state_byte::kGameMode, on ? 1 : 0);
    link_.SendLive(LivePart::State);
}

void PerformanceSettings::SetGameOption(std::uint8_t bit, bool checked)
{
    // Without this early return, the Windows-key box would still trigger a live send.
    if (bit == 0) {
        return;
    }
    const std::uint8_t options = profiles_.Current().State(state_byte::kGameOptions);
    // Read-modify-write keeps the other option bits. For example, options 0x05 with Alt-F4 (0x04)
    // unchecked becomes 0x01.
    profiles_.Current().SetState(state_byte::kGameOptions,
                                 static_cast<std::uint8_t>(checked ? (options | bit) : (options & ~bit)));
    link_.SendLive(LivePart::State);
}

void PerformanceSettings::SetRepeatDelay(int position)
{
    // Clamped before storing, so this path only ever stores positions within 0..3 for delay and
    // 0..31 for rate.
    profiles_.Current().SetRepeatDelay(std::clamp(position, 0, kMaxRepeatDelay));
    RepeatSliderMoved();
}

void PerformanceSettings::SetRepeatRate(int position)
{
    profiles_.Current().SetRepeatRate(std::clamp(position, 0, kMaxRepeatRate));
    RepeatSliderMoved();
}

void PerformanceSettings::RepeatSliderMoved()
{
    if (context_.view != nullptr) {
        context_.view->RefreshPages(0);
    }
    // Felt at once, made permanent only by Apply.
    ApplyRepeatToWindows(profiles_.Current().RepeatDelay(), profiles_.Current().RepeatRate(), false);
}

void PerformanceSettings::ApplyRepeatToWindows(int delay, int rate, bool permanent)
{
    // Without an open keyboard with supported firmware, the desktop setting is left as it is.
    if (!context_.device.IsOpen() || !context_.device.FirmwareSupported()) {
        return;
    }
    platform::KeyRepeatService& repeat = context_.services.KeyRepeat();
    const platform::KeyRepeatSettings wanted = KeyRepeatOf(delay, rate);
    // A permanent setting is always handed over, so that the desktop remembers it even when it is in
    // force already.
    if (permanent || repeat.Get() != wanted) {
        (void)repeat.Set(wanted, permanent);
    }
}

} // namespace device
