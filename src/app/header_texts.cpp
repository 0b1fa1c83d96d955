/*
 * Builds the header's version texts from the current model's state, the demo flag and the
 * program's version constant; each function returns a finished string and keeps no state.
 */
#include "app/header_texts.h"

#include "app/version.h"
#include "core/text.h"
#include "device/class_device.h"

namespace app {

std::string CurrentFirmwareText(const device::TClassDevice* current, bool updateRunning)
{
    if (current == nullptr || !current->IsReady(true)) {
        return "---";
    }
    // A ready keyboard that never reported a version (a negative number) keeps "---".
    std::string text = "---";
    if (current->FirmwareVersion() >= 0) {
        text = FirmwareText(static_cast<std::uint16_t>(current->FirmwareVersion()));
    }
    // A ready model that is not open shows "(Virtual Device)" in place of its version, except
    // while an update runs.
    if (!current->IsOpen() && !updateRunning) {
        text = "(Virtual Device)";
    }
    return text;
}

std::string SoftwareAndFirmwareText(bool demo, const std::string& firmware)
{
    return core::FormatText("%s: %s, FW: %s", demo ? "DEMO-SW" : "SW", kFileVersion, firmware.c_str());
}

std::string HardwareVersionText(const std::string& firmware)
{
    return core::FormatText("FW: %s", firmware.c_str());
}

std::string SoftwareVersionText(bool demo)
{
    // Outside demo mode the first line is empty, so the version always stays on the second line.
    return core::FormatText("%s\n%s", demo ? "DEMO" : "", kFileVersion);
}

} // namespace app
