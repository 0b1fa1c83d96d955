/*
 * Handles the keyboard side of the main window: attach and removal scans, routing of input
 * reports, model selection, bringing the window forward, and the tray's attached state and hint.
 * HidCtrlDeviceChange polls every model and then selects, resumes, shows or closes the window and
 * tells the optional listeners; ShowMainWindow relies on SelectModel and BringToFront and may run
 * the event loop while it waits for focus. The event handlers and ShowMainWindow return early
 * until FinishStartup has enabled device events, and once termination starts; showGuard_ keeps
 * ShowMainWindow from re-entering while it processes events.
 */
#include "app/desktop_texts.h"
#include "app/main_window.h"

#include <QApplication>
#include <QMetaObject>

#include <chrono>
#include <string>

namespace app {

namespace {

// How often, 10 ms apart, the window is checked for having come to the front.
constexpr int kForegroundChecks = 101;
constexpr auto kForegroundCheckWait = std::chrono::milliseconds(10);

} // namespace

void TForm1::HidCtrlDeviceChange()
{
    if (!deviceEventsEnabled_ || IsTerminating()) {
        return;
    }
    // Taken before polling, so it tells whether a keyboard was already open before this scan: that
    // decides between resuming an open one and the first-attach path that selects and shows the
    // window.
    const bool hadOpen = models_.AnyOpen();
    int newIndex = -1;
    bool appeared = false;
    bool removed = false;
    for (int i = 0; i < models_.Count(); ++i) {
        device::TClassDevice* model = models_.At(i);
        if (model == nullptr) {
            continue;
        }
        // Positive means appeared, negative means removed, zero means unchanged; newIndex keeps
        // the first model that appeared and is open.
        const int result = model->PollAttach();
        if (result > 0) {
            appeared = true;
            if (newIndex == -1 && model->IsOpen()) {
                newIndex = i;
            }
        } else if (result < 0) {
            removed = true;
        }
    }
    if (models_.AnyPresent()) {
        // After a removal the current model is kept if it is still ready, otherwise the next ready
        // model in cyclic order is taken.
        if (removed && !SelectModel(models_.CurrentIndex(), false)) {
            SelectNextModel();
        }
        if (appeared) {
            UpdateTrayState(-1);
            if (hadOpen) {
                // With a keyboard already open, only a running firmware update or a new keyboard
                // other than the current one needs a Resume; during an update with no newly opened
                // model, newIndex is -1 and the current model is resumed.
                if (deviceServices_->IsFirmwareUpdateRunning() ||
                    (newIndex >= 0 && newIndex != models_.CurrentIndex())) {
                    if (device::TClassDevice* woken = models_.At(newIndex >= 0 ? newIndex : models_.CurrentIndex())) {
                        woken->Resume();
                    }
                }
                header_.Refresh();
            } else {
                if (newIndex >= 0) {
                    SelectModel(newIndex, false);
                }
                // Cleared after the first attach, so later attaches do not pop the window up again
                // unless UpdateTrayState sets the flag once more.
                ShowMainWindow(showOnFirstAttach_, true);
                showOnFirstAttach_ = false;
            }
        }
        SendTimeSyncTo(-1);
        deviceServices_->SetProgramSwitching(true, true);
    } else {
        deviceServices_->SetProgramSwitching(false, true);
        UpdateTrayState(-1);
        // No keyboard is left; with exitMark_ at 0 closeEvent only hides or minimises the window
        // and the program keeps running.
        close();
    }
    if ((appeared || removed) && onPresentDeviceMask) {
        onPresentDeviceMask(models_.PresentDeviceMask());
    }
    if ((appeared || removed) && onDeviceListChanged) {
        onDeviceListChanged();
    }
    if (checkFirmwareUpdates) {
        checkFirmwareUpdates();
    }
}

void TForm1::HidCtrlDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes report)
{
    if (!deviceEventsEnabled_ || IsTerminating()) {
        return;
    }
    for (int i = 0; i < models_.Count(); ++i) {
        if (device::TClassDevice* model = models_.At(i);
            model != nullptr && model->DispatchInputReport(&device, reportId, report)) {
            return;
        }
    }
}

void TForm1::CheckKeyboardsAfterSleep()
{
    if (!deviceEventsEnabled_ || IsTerminating()) {
        return;
    }
    models_.ForEach([](int, device::TClassDevice& model) { model.CheckAfterSleep(); });
}

bool TForm1::SelectModel(int index, bool force)
{
    device::TClassDevice* model = models_.At(index);
    if (model == nullptr || !model->IsReady(true)) {
        return false;
    }
    // A forced call rebuilds and shows the tabs even when the index is unchanged; profiles and
    // header refresh in every case.
    const bool changed = force || index != models_.CurrentIndex();
    if (changed) {
        models_.SetCurrentIndex(index);
        tabs_.Rebuild();
    }
    profiles_.Refresh();
    header_.Refresh();
    if (changed) {
        tabs_.Show(-1);
    }
    return true;
}

bool TForm1::SelectNextModel()
{
    const int count = models_.Count();
    for (int step = 1; step <= count; ++step) {
        // Steps run from 1 to count, so the current model is tried last; with count 3 and current
        // 2 the order is 0, 1, 2.
        if (SelectModel((models_.CurrentIndex() + step) % count, false)) {
            return true;
        }
    }
    return false;
}

bool TForm1::SelectPreviousModel()
{
    const int count = models_.Count();
    for (int step = 1; step <= count; ++step) {
        // In C++ the remainder takes the sign of the dividend, so count is added before the second
        // modulo: with current 0, step 1 and count 3 this gives (-1 + 3) % 3 = 2.
        if (SelectModel(((models_.CurrentIndex() - step) % count + count) % count, false)) {
            return true;
        }
    }
    return false;
}

void TForm1::ShowMainWindow(bool show, bool refresh)
{
    if (!deviceEventsEnabled_ || showGuard_ || !tray_.IsAttached()) {
        return;
    }
    showGuard_ = true;
    if (!show) {
        // A false request still leaves an already visible window shown.
        show = isVisible();
    }
    if (mainSkin_) {
        mainSkin_->ResetMouse();
    }
    models_.ForEach([](int, device::TClassDevice& model) { model.ResetPageMouse(); });
    if (models_.AnyPresent()) {
        bool landed = false;
        // landed is true only when a forced reselection succeeded on a visible window; then no
        // wait for focus follows.
        if (refresh || !isVisible()) {
            models_.ForEach([](int, device::TClassDevice& model) { model.Resume(); });
            if (SelectModel(models_.CurrentIndex(), true)) {
                landed = isVisible();
            } else {
                SelectNextModel();
            }
        }
        if (show) {
            if (mainSkin_) {
                mainSkin_->BringOnScreen();
            }
            BringToFront();
            if (!landed) {
                // Runs the event loop up to 101 times, 10 ms each, until the window is active; if
                // every keyboard goes meanwhile it leaves and clears the guard.
                for (int i = 0; i < kForegroundChecks && !isActiveWindow() && !IsTerminating(); ++i) {
                    loop_->ProcessEvents(kForegroundCheckWait);
                    if (!models_.AnyPresent()) {
                        showGuard_ = false;
                        return;
                    }
                }
                SelectModel(models_.CurrentIndex(), false);
            }
        }
        SendTimeSyncTo(-1);
    }
    showGuard_ = false;
}

void TForm1::BringToFront()
{
    // show() alone would not restore a minimised window.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    update();
    raise();
    activateWindow();
}

void TForm1::UpdateTrayState(int mode)
{
    // A negative mode asks the models, zero forces detached, and a positive mode forces attached.
    const bool attached = mode < 0 ? models_.AnyReady() : mode > 0;
    tray_.SetAttached(attached);
    RefreshTrayHint();
    if (!attached) {
        hide();
        // Without a tray the window comes back by itself with the next keyboard.
        showOnFirstAttach_ = showOnFirstAttach_ || !hasTray_;
    }
}

void TForm1::RefreshTrayHint()
{
    const core::LanguageId language = languages_.CurrentLanguage().value_or(core::LanguageId::English);
    // The state text is empty while a keyboard is attached; otherwise it explains why none is.
    const std::string state =
        tray_.IsAttached()
            ? std::string()
            : DesktopTextIn(accessDenied_ ? DesktopText::KeyboardNotAccessible : DesktopText::NoKeyboard, language);
    tray_.SetState(QString::fromUtf8(kApplicationTitle), QString::fromStdString(state));
}

void TForm1::TellEditDropped()
{
    const core::LanguageId language = languages_.CurrentLanguage().value_or(core::LanguageId::English);
    dialogs_.MessageBox("skin_message_hint.ini", DesktopTextIn(DesktopText::EditDropped, language), std::string(),
                        std::string());
}

// The whole reason, with the device node and the commands, is in the log already; the box says what to do in
// words that fit it.
void TForm1::OnAccessDenied(const std::string&)
{
    // Stays set for the rest of the run, so later hints and messages give the access fix instead
    // of the plain no-keyboard advice.
    accessDenied_ = true;
    RefreshTrayHint();
    // The controller tells this from inside a scan: the message box waits for the event loop.
    QMetaObject::invokeMethod(
        this, [this] { TellWhyNoKeyboard(); }, Qt::QueuedConnection);
}

void TForm1::TellWhyNoKeyboard()
{
    if (IsTerminating()) {
        return;
    }
    const core::LanguageId language = languages_.CurrentLanguage().value_or(core::LanguageId::English);
    dialogs_.MessageBox(
        "skin_message_hint.ini",
        DesktopTextIn(accessDenied_ ? DesktopText::KeyboardNotAccessible : DesktopText::NoKeyboard, language),
        std::string(),
        DesktopTextIn(accessDenied_ ? DesktopText::KeyboardAccessFix : DesktopText::NoKeyboardAdvice, language));
}

} // namespace app
