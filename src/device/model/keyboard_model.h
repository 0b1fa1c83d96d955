#pragma once

#include "device/class_device.h"
#include "device/firmware_image.h"
#include "device/model/led_preview.h"
#include "device/model/lighting_settings.h"
#include "device/model/model_context.h"
#include "device/model/model_description.h"
#include "device/model/model_view.h"
#include "device/model/performance_settings.h"
#include "device/model/profile_front.h"
#include "device/model/settings_link.h"

#include <cstdint>

namespace device {

// A keyboard model of the line, written once; each model class gives it its description. It composes parts with
// one job each: the profile front (records, files, the active profile, import and export), the settings-memory
// link (every transfer with the keyboard), the keyboard picture's preview, and the lighting and performance
// settings of the pages. The object itself answers the device base class's slots by handing them to its parts.
// Everything runs on the GUI thread; transfers pump the event loop, so input reports and timers run while one
// waits.
class TKeyboardModel : public TClassDevice, private ModelHost
{
public:
    TKeyboardModel(DeviceServices& services, const ModelDescription& model);
    ~TKeyboardModel() override;
    TKeyboardModel(const TKeyboardModel&) = delete;
    TKeyboardModel& operator=(const TKeyboardModel&) = delete;

    const ModelDescription& Description() const { return context_.model; }

    ProfileFront& Profiles() { return profiles_; }
    const ProfileFront& Profiles() const { return profiles_; }
    SettingsLink& Link() { return link_; }
    const SettingsLink& Link() const { return link_; }
    LedPreview& Preview() { return preview_; }
    const LedPreview& Preview() const { return preview_; }
    LightingSettings& Lighting() { return lighting_; }
    const LightingSettings& Lighting() const { return lighting_; }
    PerformanceSettings& Performance() { return performance_; }

    // The pages and the keyboard picture: a new view may show the picture, so the preview timer wakes again if it
    // is on.
    void SetView(ModelView* view);
    ModelView* View() const { return context_.view; }
    // Refreshes the pages from the current profile and gives the desktop its repeat settings (not permanent).
    void RefreshPages(int which) override;

    // ---- Slots of the device base class ----
    void OnDetached() override;
    std::uint8_t OnAttached() override;
    bool HandleInputReport(std::uint8_t reportId, core::Bytes data) override;
    void SelectFirmwareImage() override;
    std::uint8_t BootEntryReportId() const override;
    std::uint8_t FirmwareReportId() const override;
    std::uint8_t CommandReportId() const override;
    bool MatchHidDevice(platform::HidDevice& device) override;
    void OnProfileSelected(int index) override;
    int OnPageSelected(int index) override;
    void OnPageShown(int index) override;
    void Resume() override;
    void CheckAfterSleep() override;
    void Restore(bool exiting) override;
    void Apply(bool fromUser) override;
    void ResetProfileToFactory() override;
    bool IsForeignFile(const std::filesystem::path& path) override;
    [[nodiscard]] bool TransferProfileFile(bool import, int profile, const std::filesystem::path& path) override;
    std::span<std::uint8_t> KeyRecord(int key, int profile) override;
    core::MutableBytes LaunchPath(int key, int& keyOut, int profile) override;
    core::MutableBytes KeyString(int key, int& keyOut, int profile) override;
    std::span<std::uint8_t> ProfileRecord(int profile, core::MutableBytes* programPath) override;
    // The pages come from the view: without one the model has none.
    bool BuildPages(const std::filesystem::path& skinsFolder, int left, int top) override;
    void ApplyLanguage() override;
    void RestartTimers() override;
    bool OffersMouseButtons() const override;
    bool OffersUserKeyUsage() const override;
    std::string FirmwareFileTitle() const override;
    void DeleteSettingsFiles() override;
    std::string DeviceImagePath() const override;
    std::string DisplayName() const override;
    std::uint32_t DeviceCategory() const override;
    std::uint16_t MinFirmwareVersion() const override;
    std::uint16_t MaxFirmwareVersion() const override;
    std::string ProfileFileExtension() const override;
    std::string ProfileFileTitle() const override;
    bool SupportsFirmwareUpdate() const override;
    int FirmwareProtocol() const override;
    std::string FirmwareFilePattern() const override;
    std::string FirmwareFilePrefix() const override;
    bool ParseFirmwareFileName(const std::string& name, std::uint16_t& version, std::uint16_t& checksum) const override;
    void SetMacroRecording(std::uint8_t on) override;

private:
    // What the parts ask of the model object.
    void SetActiveProfileIndex(int n) override;
    void ClearKeySelection() override;
    void ApplyRepeatToWindows(int delay, int rate, bool permanent) override;
    void RefreshLedSnapshot(bool readFromKeyboard) override;
    void AttachNow(std::int32_t generation);
    void RestoreNow(bool exiting);

    ModelContext context_;
    ProfileFront profiles_;
    SettingsLink link_;
    LedPreview preview_;
    LightingSettings lighting_;
    PerformanceSettings performance_;
    BuiltInFirmware builtInFirmware_;
    bool suppressLiveApply_ = false;
    // Asked for while an operation ran: an apply the user asked for takes the profile as applied.
    bool applyFromUser_ = false;
};

} // namespace device
