#include "app/header_texts.h"
#include "app/main_window.h"

#include <QApplication>

#include <chrono>

namespace app {

namespace {

using namespace caption_colour;
// How often, 10 ms apart, the window is checked for having come to the front.
constexpr int kForegroundChecks = 101;
constexpr auto kForegroundCheckWait = std::chrono::milliseconds(10);

} // namespace

void TForm1::HidCtrlDeviceChange()
{
    if (!deviceEventsEnabled_ || IsTerminating()) {
        return;
    }
    const bool hadOpen = models_.AnyOpen();
    int newIndex = -1;
    bool appeared = false;
    bool removed = false;
    for (int i = 0; i < models_.Count(); ++i) {
        device::TClassDevice* model = models_.At(i);
        if (model == nullptr) {
            continue;
        }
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
        if (removed && !SelectModel(models_.CurrentIndex(), false)) {
            SelectNextModel();
        }
        if (appeared) {
            UpdateTrayState(-1);
            if (hadOpen) {
                if (updateRunning_ || (newIndex >= 0 && newIndex != models_.CurrentIndex())) {
                    if (device::TClassDevice* woken = models_.At(newIndex >= 0 ? newIndex : models_.CurrentIndex())) {
                        woken->Resume();
                    }
                }
                RefreshHeader();
            } else {
                if (newIndex >= 0) {
                    SelectModel(newIndex, false);
                }
                ShowMainWindow(showOnFirstAttach_, true);
                showOnFirstAttach_ = false;
            }
        }
        SendTimeSyncTo(-1);
        SetProgramSwitching(true, true);
    } else {
        SetProgramSwitching(false, true);
        UpdateTrayState(-1);
        close();
    }
    if ((appeared || removed) && onPresentDeviceMask) {
        onPresentDeviceMask(models_.PresentDeviceMask());
    }
}

void TForm1::HidCtrlDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data)
{
    if (!deviceEventsEnabled_ || IsTerminating()) {
        return;
    }
    for (int i = 0; i < models_.Count(); ++i) {
        if (device::TClassDevice* model = models_.At(i);
            model != nullptr && model->DispatchInputReport(&device, reportId, data)) {
            return;
        }
    }
}

bool TForm1::SelectModel(int index, bool force)
{
    device::TClassDevice* model = models_.At(index);
    if (model == nullptr || !model->IsReady(true)) {
        return false;
    }
    const bool changed = force || index != models_.CurrentIndex();
    if (changed) {
        models_.SetCurrentIndex(index);
        RebuildPageTabs();
    }
    RefreshProfileSelector();
    RefreshHeader();
    if (changed) {
        ShowPage(-1);
    }
    return true;
}

bool TForm1::SelectNextModel()
{
    const int count = models_.Count();
    for (int step = 1; step <= count; ++step) {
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
        if (SelectModel(((models_.CurrentIndex() - step) % count + count) % count, false)) {
            return true;
        }
    }
    return false;
}

void TForm1::RefreshHeader()
{
    if (!mainSkin_) {
        return;
    }
    skin::TSkin& skin = *mainSkin_;
    device::TClassDevice* current = models_.Current();
    const bool ready = current != nullptr && current->IsReady(true);
    const std::string firmware = CurrentFirmwareText(current, updateRunning_);
    const int readyCount = models_.ReadyCount();

    std::string pageCaption;
    if (ready) {
        const auto pages = current->PageTable();
        const int page = current->CurrentPage();
        pageCaption = GetText(
            page >= 0 && page < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(page)].captionRow : -1);
    }
    skin.SetCaption("Page Caption", pageCaption);
    const std::string name = current != nullptr ? current->DisplayName() : std::string();
    skin.SetCaption("Device Caption1", name);
    skin.SetCaption("Device Caption", name);
    const bool supported = current == nullptr || current->FirmwareSupported();
    skin.SetCaptionStyle("Device Select Popup", name, 0, 14, skin::font_style::kBold,
                         skin::LookColours(supported ? kWhite : kBlue, kSilver, kWhite), readyCount <= 1, false, false);
    skin.SetCaption("SW/FW Version", SoftwareAndFirmwareText(words_.demo, firmware));
    skin.SetCaption("HW Version", HardwareVersionText(firmware));
    skin.SetTextColour("HW Version", supported ? kWhite : kRed, true);
    skin.SetEnabled({"Next Device Page", "Prev Device Page", "Device Select Popup"}, readyCount > 1);
    skin.SetEnabled("Light Sync", current != nullptr && current->SupportsLightSync());
    RefreshUpdateElements();
    if (current != nullptr) {
        skin.ShowPicture("Device Image", skinsFolder_, current->DeviceImagePath());
    }
    std::string notSupported;
    if (current != nullptr && !current->FirmwareSupported()) {
        notSupported = GetText(265);
    } else if (current != nullptr && current->IsOpen() && current->HardwareFault()) {
        notSupported = GetText(287);
    }
    skin.SetCaption("Not Support Caption", notSupported);
}

void TForm1::ShowMainWindow(bool show, bool refresh)
{
    if (!deviceEventsEnabled_ || showGuard_ || !tray_.ConfigItem().isEnabled()) {
        return;
    }
    showGuard_ = true;
    if (!show) {
        show = isVisible();
    }
    if (mainSkin_) {
        mainSkin_->ResetMouse();
    }
    models_.ForEach([](int, device::TClassDevice& model) { model.ResetPageMouse(); });
    if (models_.AnyPresent()) {
        bool landed = false;
        if (refresh || !isVisible()) {
            models_.ForEach([](int, device::TClassDevice& model) { model.Resume(); });
            if (SelectModel(models_.CurrentIndex(), true)) {
                landed = isVisible();
            } else {
                SelectNextModel();
            }
        }
        if (show) {
            BringToFront();
            if (!landed) {
                for (int i = 0; i < kForegroundChecks && !isActiveWindow() && !IsTerminating(); ++i) {
                    PumpEvents(kForegroundCheckWait);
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
    const bool attached = mode < 0 ? models_.AnyReady() : mode > 0;
    tray_.SetAttached(attached);
    if (!attached) {
        hide();
    }
}

} // namespace app
