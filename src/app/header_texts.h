#pragma once

#include "device/firmware_image.h"

#include <cstdint>
#include <string>

namespace device {
class TClassDevice;
}

namespace app {

using device::FirmwareText;

// The firmware text of the current model: "---" unless it is ready; its version when a keyboard told one;
// "(Virtual Device)" when no keyboard is open and no firmware update runs.
std::string CurrentFirmwareText(const device::TClassDevice* current, bool updateRunning);

// "SW/FW Version": "SW: <program version>, FW: <firmware>", with "DEMO-SW" in demo mode.
std::string SoftwareAndFirmwareText(bool demo, const std::string& firmware);
// "HW Version": "FW: <firmware>".
std::string HardwareVersionText(const std::string& firmware);
// "SW Version": "DEMO" in demo mode (else nothing), a line break and the program version.
std::string SoftwareVersionText(bool demo);

} // namespace app
