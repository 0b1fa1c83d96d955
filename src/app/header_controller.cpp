/*
 * Writes the main window's header captions, colours, hints and enabled states into the bound skin,
 * taken from the registry's current device. Every method that touches the skin does nothing until
 * Bind has supplied one. Refresh rebuilds the whole header, and ApplyTexts also sets the software
 * version line first. SetUpdateCount swaps the update button's pictures and count, then
 * RefreshUpdateElements sets its hint and enabled state.
 */
#include "app/header_controller.h"

#include "app/caption_colours.h"
#include "app/header_texts.h"
#include "core/text_rows.h"

#include <utility>

namespace app {

using namespace caption_colour;

HeaderController::HeaderController(Parts parts) : parts_(std::move(parts)) {}

void HeaderController::Bind(skin::TSkin* skin)
{
    skin_ = skin;
}

void HeaderController::Refresh()
{
    if (skin_ == nullptr) {
        return;
    }
    skin::TSkin& skin = *skin_;
    const ModelRegistry& models = parts_.models;
    device::TClassDevice* current = models.Current();
    const bool ready = current != nullptr && current->IsReady(true);
    const std::string firmware = CurrentFirmwareText(current, parts_.updateRunning());
    const int readyCount = models.ReadyCount();

    std::string pageCaption;
    if (ready) {
        const auto pages = current->PageTable();
        const int page = current->CurrentPage();
        // A page index outside the device's page table asks parts_.text for row -1. A device that
        // is not ready leaves the caption empty.
        pageCaption = parts_.text(
            page >= 0 && page < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(page)].captionRow : -1);
    }
    skin.SetCaption("Page Caption", pageCaption);
    const std::string name = current != nullptr ? current->DisplayName() : std::string();
    skin.SetCaption("Device Caption1", name);
    skin.SetCaption("Device Caption", name);
    // With no current device the header counts as supported. The name then shows white and the
    // hardware version white, instead of blue and red.
    const bool supported = current == nullptr || current->FirmwareSupported();
    skin.SetCaptionStyle("Device Select Popup", name, 0, 14, skin::font_style::kBold,
                         skin::LookColours(supported ? kWhite : kBlue, kSilver, kWhite), readyCount <= 1, false, false);
    skin.SetCaption("SW/FW Version", SoftwareAndFirmwareText(parts_.demo(), firmware));
    skin.SetCaption("HW Version", HardwareVersionText(firmware));
    skin.SetTextColour("HW Version", supported ? kWhite : kRed, true);
    // Page stepping and the device selector are enabled only when at least two devices are ready.
    skin.SetEnabled({"Next Device Page", "Prev Device Page", "Device Select Popup"}, readyCount > 1);
    skin.SetEnabled("Light Sync", current != nullptr && current->SupportsLightSync());
    RefreshUpdateElements();
    // With no current device, the device image is left as it was.
    if (current != nullptr) {
        skin.ShowPicture("Device Image", parts_.skinsFolder, current->DeviceImagePath());
    }
    std::string notSupported;
    // Unsupported firmware takes priority over a hardware fault, and a fault shows only on an open
    // device. With neither, the caption is cleared.
    if (current != nullptr && !current->FirmwareSupported()) {
        notSupported = parts_.text(core::kTextFirmwareNotSupported);
    } else if (current != nullptr && current->IsOpen() && current->HardwareFault()) {
        notSupported = parts_.text(core::kTextHardwareFault);
    }
    skin.SetCaption("Not Support Caption", notSupported);
}

void HeaderController::ApplyTexts()
{
    if (skin_ == nullptr) {
        return;
    }
    skin_->SetCaption("SW Version", SoftwareVersionText(parts_.demo()));
    Refresh();
}

void HeaderController::SetUpdateCount(int count)
{
    updateCount_ = count;
    if (skin_ != nullptr) {
        const bool any = count > 0;
        // Example: count 3 uses "Main_UpdateToolButton-1_normal.bmp" and the caption "3". Count 0
        // goes back to "Main_UpdateToolButton_normal.bmp" with an empty caption.
        const std::string stem = any ? "Main_UpdateToolButton-1_" : "Main_UpdateToolButton_";
        [[maybe_unused]] const bool replaced = skin_->ReplaceButtonPictures(
            "Update Tool", parts_.skinsFolder, stem + "normal.bmp", stem + "over.bmp", stem + "down.bmp", "", false);
        skin_->SetCaption("Update Tool", any ? std::to_string(count) : std::string());
        // Only enabling happens here. RefreshUpdateElements, which runs next, keeps the button
        // enabled for any positive count and otherwise only while the current device is open.
        if (any) {
            skin_->SetEnabled("Update Tool", true);
        }
    }
    RefreshUpdateElements();
}

void HeaderController::RefreshUpdateElements()
{
    if (skin_ == nullptr) {
        return;
    }
    const device::TClassDevice* current = parts_.models.Current();
    const bool open = current != nullptr && current->IsOpen();
    std::string hint = parts_.text(core::kTextVersionUpdate);
    // The update list is added below the hint only while the count is positive and the list is not
    // empty.
    if (updateCount_ > 0 && !updateList_.empty()) {
        hint += "\n" + updateList_;
    }
    skin_->SetHint("Update Tool", hint, true, false);
    skin_->SetCaption("Update Button", parts_.text(core::kTextUpdate));
    skin_->SetEnabled("Update Tool", updateCount_ > 0 || open);
    // Because open is checked first, current is never null when UpdateAvailable is called. The
    // button needs an open device that reports an available update.
    skin_->SetEnabled("Update Button", open && current->UpdateAvailable());
}

} // namespace app
