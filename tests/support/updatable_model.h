/*
 * A model object with the VQ47's vendor and product ids that says it supports firmware updates,
 * taking its boot-entry and firmware report ids, file pattern and file prefix from the VQ47
 * firmware description. Only the firmware protocol varies, chosen at construction, so update tests
 * can drive the base class's update path for different protocols.
 */
#pragma once

#include "device/class_device.h"
#include "device/firmware_image.h"
#include "device/model_table.h"
#include "device/protocol.h"
#include "platform/hid.h"

#include <cstdint>
#include <string>

namespace fwtest {

// A VQ47 model object that updates its firmware with protocol 3, without pages or profiles.
class UpdatableModel final : public device::TClassDevice
{
public:
    // The protocol defaults to device::kFirmwareProtocol; FirmwareProtocol returns whatever was
    // passed here.
    UpdatableModel(device::DeviceServices& withServices, int protocol = device::kFirmwareProtocol)
        : TClassDevice(withServices, device::ModelOf(device::ModelKind::Vq47).vendorId,
                       device::ModelOf(device::ModelKind::Vq47).productId),
          protocol_(protocol)
    {}

    // Both report ids come from kVq47Firmware, so transfers use the same ids as that firmware
    // description.
    std::uint8_t BootEntryReportId() const override { return device::kVq47Firmware.bootEntryReportId; }
    std::uint8_t FirmwareReportId() const override { return device::kVq47Firmware.firmwareReportId; }
    std::uint8_t CommandReportId() const override { return device::protocol::kCommandReportId; }
    bool MatchHidDevice(platform::HidDevice& device) override { return MatchesCommandInterface(device); }
    void DeleteSettingsFiles() override {}
    std::string DeviceImagePath() const override { return {}; }
    std::string DisplayName() const override { return "Fenwarde"; }
    std::uint32_t DeviceCategory() const override { return 1; }
    std::uint16_t MinFirmwareVersion() const override { return 1; }
    std::uint16_t MaxFirmwareVersion() const override { return 0x99; }
    std::string ProfileFileExtension() const override { return ".NFW"; }
    std::string ProfileFileTitle() const override { return {}; }
    bool SupportsFirmwareUpdate() const override { return true; }
    int FirmwareProtocol() const override { return protocol_; }
    std::string FirmwareFilePattern() const override { return std::string(device::kVq47Firmware.filePattern); }
    std::string FirmwareFilePrefix() const override { return std::string(device::kVq47Firmware.projectName); }
    // Always fails and leaves the version and sum untouched, so no file name is read as a firmware
    // file through this model.
    bool ParseFirmwareFileName(const std::string&, std::uint16_t&, std::uint16_t&) const override { return false; }

private:
    int protocol_;
};

} // namespace fwtest
