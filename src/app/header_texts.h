#pragma once

#include <cstdint>
#include <string>

namespace device {
class TClassDevice;
}

namespace app {

// A firmware version as the header shows it: the hexadecimal digits of bits 8..11, a point and the digits
// of bits 4..7 and 0..3, preceded by the digit of bits 12..15 when that is not 0 (0x0105: "1.05",
// 0x1234: "12.34").
std::string FirmwareText(std::uint16_t version);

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
