/*
 * Keeps the failed-update marks of keyboards as positive integers in one section of an INI file,
 * keyed by vendor id, product id and plug location. A missing, zero, negative or unreadable value
 * counts as no mark.
 */
#include "update/recovery_marks.h"

#include "core/ini_file.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/hid.h"

namespace update {
namespace {

constexpr std::string_view kSection = "FirmwareRecovery";

} // namespace

// A relative path leaves file_ empty, and Find and Set then do nothing.
RecoveryMarks::RecoveryMarks(std::filesystem::path settingsFile)
    : file_(settingsFile.is_absolute() ? std::move(settingsFile) : std::filesystem::path())
{}

std::string RecoveryMarks::KeyOf(const device::TClassDevice& model)
{
    const platform::HidDevice* device = model.HidDevice();
    if (device == nullptr) {
        return {};
    }
    // Vendor 0x62A and product 0x301 become "062A:0301@", followed by the device's location.
    return core::FormatText("%04X:%04X@", static_cast<unsigned>(model.VendorId()),
                            static_cast<unsigned>(model.ProductId())) +
           device->Location();
}

int RecoveryMarks::Find(const std::string& key) const
{
    if (key.empty() || file_.empty()) {
        return 0;
    }
    const std::optional<int> row = core::ParseIniInt(core::ReadIniString(file_, kSection, key, ""), false);
    // A value of 0 or below, or one that does not parse, reads as no mark.
    return row.value_or(0) > 0 ? *row : 0;
}

void RecoveryMarks::Set(const std::string& key, int stateText)
{
    // Writing is skipped when nothing changes: setting 0 for an unmarked key writes nothing.
    if (key.empty() || file_.empty() || Find(key) == stateText) {
        return;
    }
    if (!core::WriteIniInt(file_, kSection, key, stateText, false)) {
        core::Log(core::LogCategory::Update, "the recovery mark of " + key + " could not be saved");
    }
}

} // namespace update
