#pragma once

#include "device/model/led_picture.h"
#include "device/model/model_context.h"

#include <memory>

namespace device {

class ProfileFront;
class SettingsLink;

// The keyboard picture of the model's pages: what the keyboard's LEDs show, read again every 50 ms while the
// preview is on and the picture can be seen. The timer sleeps while nothing could show the picture (no view,
// main window hidden or minimised) and wakes on Restart.
class LedPreview
{
public:
    static constexpr int kPreviewMs = 50;

    LedPreview(ModelContext& context, SettingsLink& link, const ProfileFront& profiles);
    ~LedPreview();
    LedPreview(const LedPreview&) = delete;
    LedPreview& operator=(const LedPreview&) = delete;

    const LedPicture& CurrentLedPicture() const { return picture_; }
    // Paints the picture from the keyboard's LED snapshot (read again first, or the last one).
    void Refresh(bool readFromKeyboard);
    // The preview timer's conditions for reading the LED snapshot.
    bool MayRun() const;
    void Start();
    void Stop();
    // Wakes a sleeping timer when the preview is on.
    void Restart();
    // Whether the preview is on, and whether its timer actually ticks.
    bool Active() const { return on_; }
    bool Ticking() const;

private:
    bool CanWake() const;
    void OnTimer();

    ModelContext& context_;
    SettingsLink& link_;
    const ProfileFront& profiles_;
    LedPicture picture_;
    std::unique_ptr<DeviceTimer> timer_;
    bool on_ = false;
};

} // namespace device
