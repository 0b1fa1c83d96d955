/*
 * Keeps the keyboard picture in step with the keyboard's LEDs by polling on a timer that the
 * preview owns. On each tick, MayRun decides between reading and painting a new snapshot through
 * Refresh, or calling Start, which lets the timer sleep when CanWake fails. on_ records whether
 * the preview is meant to run, apart from whether the timer ticks, so Restart can wake a sleeping
 * timer later.
 */
#include "device/model/led_preview.h"

#include "device/model/profile_front.h"
#include "device/model/settings_link.h"

namespace device {

LedPreview::LedPreview(ModelContext& context, SettingsLink& link, const ProfileFront& profiles)
    : context_(context), link_(link), profiles_(profiles)
{
    timer_ = context_.services.CreateTimer([this] { OnTimer(); });
}

LedPreview::~LedPreview() = default;

void LedPreview::Refresh(bool readFromKeyboard)
{
    ModelView* view = context_.view;
    if (view == nullptr || !view->HasKeyboardPicture() || !link_.DescriptionValid()) {
        return;
    }
    // The timer is stopped during the read and started again only if it was running. This stops a
    // tick from starting another refresh mid-read, and a stopped preview stays stopped.
    const bool wasRunning = on_;
    Stop();
    if (readFromKeyboard) {
        link_.ReadLedSnapshot();
    }
    // The description and the view are looked at again: both may have changed while the snapshot was read.
    view = context_.view;
    if (view != nullptr && link_.DescriptionValid()) {
        const core::Bytes description = link_.DescriptionBytes();
        const int rows = description[protocol::kDescRowsOffset];
        const int columns = description[protocol::kDescColumnsOffset];
        // The snapshot is cut to the length the protocol gives for this geometry before it is
        // painted.
        const std::size_t length =
            context_.model.Protocol().SnapshotLength(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns));
        const ModelProfile& current = profiles_.Current();
        picture_ = BuildLedPicture(context_.model, rows, columns, link_.KeyMap(), link_.LedSnapshot().first(length),
                                   current.State(state_byte::kBrightness), current.State(state_byte::kSideBrightness));
        view->ShowLedPicture(picture_);
    }
    if (wasRunning) {
        Start();
    }
}

bool LedPreview::MayRun() const
{
    const DeviceServices& services = context_.services;
    const ModelView* view = context_.view;
    const MainWindowState window = services.MainWindow();
    // Every condition must hold: this model's pages are shown in a visible, normal-sized
    // foreground main window, and there is no firmware update, busy device or sequencer, popup
    // menu, running skin handler, locked interface or held left button.
    return !services.IsTerminating() && !services.IsFirmwareUpdateRunning() && view != nullptr && view->PagesShown() &&
           services.CurrentModel() == &context_.device && view->HasKeyboardPicture() && window.visible &&
           !window.minimised && !window.maximised && window.foreground && !context_.device.IsBusy() &&
           !context_.device.Sequencer().Busy() && !services.IsPopupMenuShowing() && !services.IsSkinHandlerRunning() &&
           !services.IsUserInterfaceLocked() && !view->IsLeftButtonDown();
}

bool LedPreview::Ticking() const
{
    return timer_->IsActive();
}

// Without a view or with the main window out of sight no condition of the preview can come true before the
// application calls Restart, so the timer sleeps instead of waking the program every 50 ms.
bool LedPreview::CanWake() const
{
    const MainWindowState window = context_.services.MainWindow();
    return context_.view != nullptr && window.visible && !window.minimised;
}

void LedPreview::Start()
{
    on_ = true;
    if (CanWake()) {
        timer_->Start(kPreviewMs);
    } else {
        timer_->Stop();
    }
}

void LedPreview::Stop()
{
    on_ = false;
    timer_->Stop();
}

void LedPreview::Restart()
{
    if (on_) {
        Start();
    }
}

void LedPreview::OnTimer()
{
    if (MayRun()) {
        Refresh(true);
    } else {
        // When reading is not allowed now, Start either re-arms the timer or lets it sleep, as
        // CanWake decides.
        Start();
    }
}

} // namespace device
