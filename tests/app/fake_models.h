#pragma once

#include "device/class_device.h"
#include "device/device_services.h"
#include "platform/hid.h"
#include "platform/key_repeat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fakes {

class NullHidController final : public platform::HidController
{
public:
    void SetEvents(platform::HidEvents*) override {}
    void Enumerate() override {}
    platform::HidDevice* CheckOutByCallback(const CheckOutCallback&) override { return nullptr; }
    void CheckIn(platform::HidDevice*& device) override { device = nullptr; }
    void Release(platform::HidDevice&) override {}
};

class ManualDeviceClock final : public device::DeviceClock
{
public:
    std::uint64_t Microseconds() const override { return micros; }
    std::uint64_t micros = 0;
};

// Device services without a window: nothing pumps, nothing is locked, texts are "#row".
class FakeDeviceServices : public device::DeviceServices
{
public:
    void PumpEvents(std::chrono::microseconds maxWait) override { clock.micros += maxWait.count(); }
    bool IsTerminating() const override { return false; }
    const device::DeviceClock& Clock() const override { return clock; }
    platform::HidController& HidController() override { return hid; }
    std::string Text(int row) const override { return "#" + std::to_string(row); }
    std::filesystem::path SkinsFolder() const override { return {}; }
    std::filesystem::path ConfigFolder() const override { return {}; }
    device::MainWindowState MainWindow() const override { return {}; }
    std::intptr_t MainWindowHandle() const override { return 0; }
    int ModelCount() const override { return 0; }
    device::TClassDevice* Model(int) const override { return nullptr; }
    int ModelIndexOf(const device::TClassDevice*) const override { return -1; }
    device::TClassDevice* CurrentModel() const override { return nullptr; }
    void PostToMainWindow(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    void LockUserInterface() override {}
    void UnlockUserInterface() override {}
    bool IsUserInterfaceLocked() const override { return false; }
    bool IsPopupMenuShowing() const override { return false; }
    bool IsSkinHandlerRunning() const override { return false; }
    std::unique_ptr<device::DeviceTimer> CreateTimer(std::function<void()>) override { return nullptr; }
    device::MessageResult ShowMessageBox(const std::string&, const std::string&, const std::string&,
                                         const std::string&) override
    {
        return device::MessageResult::Cancel;
    }
    bool IsFirmwareUpdateRunning() const override { return false; }
    const device::TClassDevice* FirmwareUpdateTarget() const override { return nullptr; }
    bool FirmwareUpdateOwnsInterface() const override { return false; }
    void AdoptReadBackMacro(device::ButtonRecord&) override {}
    void SetProgramSwitching(bool, bool) override {}
    platform::KeyRepeatService& KeyRepeat() override { return keyRepeat; }
    device::BuiltInFirmware BuiltInFirmwareFor(const device::FirmwareModel&, std::uint32_t,
                                               std::uint32_t) const override
    {
        return {};
    }

    ManualDeviceClock clock;
    NullHidController hid;
    platform::StoredKeyRepeat keyRepeat;
};

// What a fake model was handed by ReceiveLightSync.
struct LightSyncCall
{
    std::optional<std::vector<std::uint8_t>> record;
    bool final = false;
    bool preview = false;
};

// A model object without a keyboard: present only in demo mode, with a chosen category and light-sync
// support, that records what it is handed and which of its settings files it deleted.
class FakeModel : public device::TClassDevice
{
public:
    FakeModel(device::DeviceServices& services, std::uint32_t category, bool lightSync = true,
              std::uint16_t productId = 0x1234, std::string name = "Fake")
        : TClassDevice(services, 0x062A, productId), category_(category), lightSync_(lightSync), name_(std::move(name))
    {}

    // Claims the keyboards of its vendor and product, as the models do.
    bool MatchHidDevice(platform::HidDevice& device) override
    {
        return device.VendorId() == VendorId() && device.ProductId() == ProductId();
    }
    void ResetProfileToFactory() override { ++factoryResets; }
    // Its own profile file is "own.FAKE"; transfers are only counted and answer transferResult.
    bool IsForeignFile(const std::filesystem::path& path) override { return path.filename() != "own.FAKE"; }
    bool TransferProfileFile(bool import, int profile, const std::filesystem::path& path) override
    {
        transfers.push_back({import, profile, path});
        return transferResult;
    }

    void ReceiveLightSync(core::Bytes record, bool final, bool preview) override
    {
        LightSyncCall call{std::nullopt, final, preview};
        if (!record.empty()) {
            call.record = std::vector<std::uint8_t>(record.begin(), record.end());
        }
        lightSyncCalls.push_back(call);
    }
    // A demo object counts as loaded once it was polled, as the models' demo data is.
    std::uint8_t OnAttached() override
    {
        dataLoaded = true;
        return 0;
    }
    bool SupportsLightSync() const override { return lightSync_; }
    std::uint8_t CommandReportId() const override { return 8; }
    void DeleteSettingsFiles() override
    {
        for (const auto& file : settingsFiles) {
            std::error_code error;
            std::filesystem::remove(file, error);
        }
        ++deleteCalls;
    }
    std::string DeviceImagePath() const override { return "fake.bmp"; }
    std::string DisplayName() const override { return name_; }
    std::uint32_t DeviceCategory() const override { return category_; }
    std::uint16_t MinFirmwareVersion() const override { return 0; }
    std::uint16_t MaxFirmwareVersion() const override { return 0xFFFF; }
    std::string ProfileFileExtension() const override { return ".FAKE"; }
    std::string ProfileFileTitle() const override { return "Fake profile"; }
    bool SupportsFirmwareUpdate() const override { return false; }
    int FirmwareProtocol() const override { return 0; }
    std::string FirmwareFilePattern() const override { return {}; }
    std::string FirmwareFilePrefix() const override { return {}; }
    bool ParseFirmwareFileName(const std::string&, std::uint16_t&, std::uint16_t&) const override { return false; }

    std::vector<LightSyncCall> lightSyncCalls;
    std::vector<std::filesystem::path> settingsFiles;
    int deleteCalls = 0;
    int factoryResets = 0;
    bool transferResult = true;
    struct Transfer
    {
        bool import;
        int profile;
        std::filesystem::path path;
    };
    std::vector<Transfer> transfers;

private:
    std::uint32_t category_;
    bool lightSync_;
    std::string name_;
};

} // namespace fakes
