/*
 * A model object that wears the vendor and product ids of one keyboard kind, with fixed answers
 * for everything model-specific. The base class's attach path, transfers and input dispatch reach
 * it through its overrides, which count attaches and detaches and keep a copy of each accepted
 * input report. Tests read those public fields and set the time-sync id, the version range and
 * protected base state through the setters below.
 */
#pragma once

#include "device/class_device.h"
#include "device/model_table.h"
#include "device/protocol.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// A model object with the identity of one of the keyboards and no pages or profiles: enough to drive the
// transfers, the attach path and the input dispatch of the base class. It records what reached it.
class TestModel final : public device::TClassDevice
{
public:
    // The firmware version range defaults to 1 through 153 and is only handed back through
    // MinFirmwareVersion and MaxFirmwareVersion.
    TestModel(device::DeviceServices& withServices, device::ModelKind kind, std::uint16_t minVersion = 1,
              std::uint16_t maxVersion = 153)
        : TClassDevice(withServices, device::ModelOf(kind).vendorId, device::ModelOf(kind).productId),
          minVersion_(minVersion), maxVersion_(maxVersion)
    {}

    // ---- What happened ----
    int attached = 0;
    int detached = 0;
    std::vector<std::vector<std::uint8_t>> handled;
    std::uint8_t timeSyncId = 0;

    void OnDetached() override { ++detached; }
    // Counts each attach and always answers 0.
    std::uint8_t OnAttached() override
    {
        ++attached;
        return 0;
    }
    // Accepts only reports with the command report id and exactly kInputDataLength bytes; any
    // other report returns false and is not recorded, so handled holds only what was taken.
    bool HandleInputReport(std::uint8_t reportId, core::Bytes data) override
    {
        if (reportId != device::protocol::kCommandReportId || data.size() != device::protocol::kInputDataLength) {
            return false;
        }
        handled.emplace_back(data.begin(), data.end());
        return true;
    }
    // Starts at 0; a test stores an id in timeSyncId to change this answer.
    std::uint8_t TimeSyncReportId() const override { return timeSyncId; }
    std::uint8_t CommandReportId() const override { return device::protocol::kCommandReportId; }
    bool MatchHidDevice(platform::HidDevice& device) override { return MatchesCommandInterface(device); }

    void DeleteSettingsFiles() override {}
    std::string DeviceImagePath() const override { return "Test/Device_Image.bmp"; }
    std::string DisplayName() const override { return "Test"; }
    std::uint32_t DeviceCategory() const override { return 1; }
    std::uint16_t MinFirmwareVersion() const override { return minVersion_; }
    std::uint16_t MaxFirmwareVersion() const override { return maxVersion_; }
    std::string ProfileFileExtension() const override { return ".TST"; }
    std::string ProfileFileTitle() const override { return "Test Profile"; }
    bool SupportsFirmwareUpdate() const override { return false; }
    int FirmwareProtocol() const override { return 0; }
    std::string FirmwareFilePattern() const override { return {}; }
    std::string FirmwareFilePrefix() const override { return {}; }
    bool ParseFirmwareFileName(const std::string&, std::uint16_t&, std::uint16_t&) const override { return false; }

    // Reaches the protected state for tests.
    void SetProgramPath(int profile, const std::u16string& path)
    {
        // The field is cleared before the copy and at most one unit fewer than its size is copied,
        // so the last unit always stays zero; in a field of 4 units, "abcdef" is stored as "abc"
        // with the terminator.
        auto& field = programPaths[static_cast<std::size_t>(profile)];
        field.fill(u'\0');
        std::copy_n(path.begin(), std::min(path.size(), field.size() - 1), field.begin());
    }
    void SetAppliedProfile(int profile) { appliedProfile = profile; }
    void SetDataLoaded(bool loaded) { dataLoaded = loaded; }
    // Goes through the base class's SetPageSkin, so the skin is owned as any installed page skin
    // is.
    void InstallPageSkin(int page, std::unique_ptr<device::PageSkin> skin) { SetPageSkin(page, std::move(skin)); }

private:
    std::uint16_t minVersion_;
    std::uint16_t maxVersion_;
};

} // namespace fake
