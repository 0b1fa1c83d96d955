/*
 * Handles the show and exit commands, messages from other instances and tools, and timers.
 * MessageHandler acts on instance messages only when lParam carries kInstanceTag. Profile-switch
 * and key-action messages are checked by their own Accept functions against the window handle and
 * the model count. SendTimeSyncTo and TimeSyncTick share timeSyncTimer_: a busy tick sets the
 * interval to kTimeSyncRetryMs, and each SendTimeSyncTo restores kTimeSyncMs. SetRecordMode
 * switches macro recording on all models and arms recordModeTimer_ when turning it on.
 */
#include "app/instance_messages.h"
#include "app/main_window.h"
#include "app/tool_requests.h"

namespace app {

void TForm1::ConfigClick()
{
    ShowMainWindow(true, false);
}

void TForm1::ExitClick()
{
    // Marks the exit before close(), as the instance close message does.
    exitMark_ = 1;
    close();
}

void TForm1::MessageHandler(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const bool tagged = lParam == static_cast<std::intptr_t>(kInstanceTag);
    switch (message) {
    case kMsgInstanceClose:
        // Both codes close, but only kCloseAndDeleteCode also asks for the settings to be deleted
        // on exit. Any other code, or an untagged message, is ignored.
        if (tagged && (wParam == kCloseCode || wParam == kCloseAndDeleteCode)) {
            deleteSettingsOnExit_ = wParam == kCloseAndDeleteCode;
            exitMark_ = 1;
            close();
        }
        break;
    case kMsgInstanceShow:
        // The window is shown only once device events are enabled and startup has completed;
        // earlier requests are dropped.
        if (tagged && wParam == kCloseCode && deviceEventsEnabled_ && startupComplete_) {
            // A second start with nothing to show says why, instead of nothing at all; not from inside the message.
            if (!tray_.IsAttached()) {
                QMetaObject::invokeMethod(
                    this, [this] { TellWhyNoKeyboard(); }, Qt::QueuedConnection);
            }
            ShowMainWindow(true, false);
        }
        break;
    case kMsgSkinMoved:
        if (tagged && wParam == kCloseCode) {
            RestartModelTimers();
        }
        break;
    case kMsgSelectProfile:
        // Accept returns no target unless the message checks out against this window's handle and
        // the model count.
        if (const auto target = ProgramSwitching::Accept(wParam, lParam, Handle(), models_.Count())) {
            SwitchProfile(target->model, target->profile);
        }
        break;
    case kMsgKeyAction:
        if (const auto request = AcceptKeyAction(wParam, lParam, Handle(), models_.Count())) {
            RunKeyAction(*request);
        }
        break;
    default:
        break;
    }
}

void TForm1::RunKeyAction(const KeyActionRequest& request)
{
    device::TClassDevice* model = models_.At(request.model);
    if (model == nullptr) {
        return;
    }
    int key = request.keyIndex;
    const int profile = model->ActiveProfile();
    // Reads the key's text from the active profile: the typed string or the launch path, depending
    // on typeText. Empty text does nothing.
    const core::MutableBytes area =
        request.typeText ? model->KeyString(key, key, profile) : model->LaunchPath(key, key, profile);
    const std::string text = device::ReadKeyText(area);
    if (text.empty()) {
        return;
    }
    if (request.typeText) {
        // A missing typist or launcher skips the action, and the results of Type and Launch are
        // ignored.
        if (options_.typist) {
            [[maybe_unused]] const bool typed = options_.typist->Type(text);
        }
    } else if (options_.launcher) {
        [[maybe_unused]] const bool started = options_.launcher->Launch(text);
    }
}

void TForm1::SwitchProfile(int model, int profile)
{
    profiles_.SelectOn(profile, model);
    // An unknown model index still sends a time sync, which then goes to every model (see
    // SendTimeSyncTo).
    if (device::TClassDevice* target = models_.At(model)) {
        target->Apply(false);
    }
    SendTimeSyncTo(model);
}

std::optional<std::string> TForm1::AnswerTool(const platform::InstanceMessage& message)
{
    ToolAnswerHooks hooks;
    // The checks run in order, so the first matching reason is reported. An empty string means the
    // program can take the request.
    hooks.busyReason = [this]() -> std::string {
        if (deviceServices_->IsFirmwareUpdateRunning()) {
            return "a firmware update runs";
        }
        if (services_.IsLocked() || !deviceEventsEnabled_ || !startupComplete_ || IsTerminating()) {
            return "the program is busy";
        }
        if (deviceServices_->Switching().IsHeld()) {
            return "a window of the program is open";
        }
        return {};
    };
    hooks.switchProfile = [this](int model, int profile) { SwitchProfile(model, profile); };
    hooks.switchRgbServer = onRgbServerSwitch;
    return AnswerToolMessage(message, models_, hooks);
}

void TForm1::SendTimeSyncTo(int index)
{
    // Any index that At rejects, such as -1, sends to every model.
    if (device::TClassDevice* model = models_.At(index)) {
        [[maybe_unused]] const bool sent = model->SendTimeSync();
    } else {
        models_.ForEach(
            [](int, device::TClassDevice& each) { [[maybe_unused]] const bool sent = each.SendTimeSync(); });
    }
    // Resets the period to kTimeSyncMs, which also undoes a retry interval. A running timer is
    // restarted so its next tick is a full period from now; a stopped timer stays stopped.
    timeSyncTimer_.setInterval(kTimeSyncMs);
    if (timeSyncTimer_.isActive()) {
        timeSyncTimer_.start();
    }
}

void TForm1::TimeSyncTick()
{
    // Ticks after the timer was stopped, or during shutdown, do nothing.
    if (IsTerminating() || !timeSyncTimer_.isActive()) {
        return;
    }
    // Busy now: try again in a second.
    if (deviceServices_->IsFirmwareUpdateRunning() || services_.IsLocked() || deviceServices_->IsSkinHandlerRunning()) {
        // start with an argument changes the timer's interval, so ticks come every
        // kTimeSyncRetryMs until SendTimeSyncTo runs and restores it.
        timeSyncTimer_.start(kTimeSyncRetryMs);
        return;
    }
    SendTimeSyncTo(-1);
}

void TForm1::SetRecordMode(bool on)
{
    if (!deviceEventsEnabled_) {
        return;
    }
    if (IsTerminating()) {
        // During shutdown, recording is always turned off.
        on = false;
    }
    // The timer is stopped first so that an earlier timeout cannot fire after this call; it is
    // restarted only when turning recording on.
    recordModeTimer_.stop();
    models_.ForEach([on](int, device::TClassDevice& model) { model.SetMacroRecording(on ? 1 : 0); });
    if (on) {
        recordModeTimer_.start(kRecordModeMs);
    }
}

void TForm1::EditLightSync()
{
    // No editor opens unless there is a current model that supports light sync.
    device::TClassDevice* current = models_.Current();
    if (current == nullptr || !current->SupportsLightSync()) {
        return;
    }
    auto request = device::DialogRequest::For(device::DialogKind::LightSyncEditor, models_.CurrentIndex());
    // The editor opens over the middle of the main window.
    const QRect bounds = geometry();
    request.anchor = {bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    // The editor works on the working copy (LightSync().Working()); 1 when the user confirmed it.
    lightSync_.Edit([this, &request](core::LightSyncRecord&) { return dialogs_.Open(request); }, models_);
    // All models get a time sync after the editor closes, whatever its result.
    SendTimeSyncTo(-1);
}

void TForm1::BroadcastLightSync(const core::LightSyncRecord* record, bool final, bool preview, int kind)
{
    LightSyncControl::Broadcast(models_, record, final, preview, kind);
}

} // namespace app
