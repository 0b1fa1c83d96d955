#pragma once

// Test helpers around the software keyboards' made-up firmware images: file names and Intel HEX text.

#include "core/bytes.h"
#include "device/firmware_image.h"
#include "emulator/synthetic_firmware.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fwtest {

using emulator::MakeBuiltInFirmware;
using emulator::MakeSyntheticFirmware;
using emulator::SyntheticFirmwareRecipe;

// A firmware file name of the model for the given version and image sum.
inline std::string FirmwareFileNameFor(const device::FirmwareModel& model, std::uint32_t version, std::uint16_t sum,
                                       std::string_view extension = "hex")
{
    char tail[32];
    std::snprintf(tail, sizeof tail, "-220101-1.00-%04X-%04X.", version, sum);
    return std::string(model.projectName) + tail + std::string(extension);
}

// Intel HEX text of data placed at address base: 16-byte data records, then the end-of-file record.
inline std::string ToIntelHex(core::Bytes data, std::uint32_t base, std::size_t recordSize = 16)
{
    std::string text;
    char line[16];
    for (std::size_t offset = 0; offset < data.size(); offset += recordSize) {
        const std::size_t count = std::min(recordSize, data.size() - offset);
        const std::uint32_t address = base + static_cast<std::uint32_t>(offset);
        std::uint8_t sum = static_cast<std::uint8_t>(count + (address >> 8) + address);
        std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count), address & 0xFFFF);
        text += line;
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "%02X", data[offset + i]);
            text += line;
            sum = static_cast<std::uint8_t>(sum + data[offset + i]);
        }
        std::snprintf(line, sizeof line, "%02X\n", static_cast<std::uint8_t>(-sum));
        text += line;
    }
    text += ":00000001FF\n";
    return text;
}

} // namespace fwtest
