#pragma once

// Made-up application images that satisfy every container rule of a firmware image (size, fill,
// header, project name, version text, image sum), for the software keyboards and the tests. They hold
// no real keyboard program and must never be installed beside the program.

#include "device/firmware_image.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace emulator {

struct SyntheticFirmwareRecipe
{
    std::string_view projectName;
    std::uint32_t version = 0;
    std::uint16_t imageSum = 0; // the 16-bit sum of the whole 64 KB image the data gives
    std::uint16_t endAddress = 0xF3FF;
    std::uint32_t seed = 1;
};

// The 0xF400 bytes of a built-in image (addresses 0x0000..0xF3FF); empty when no filling reaches the sum.
std::vector<std::uint8_t> MakeSyntheticFirmware(const SyntheticFirmwareRecipe& recipe);

// The built-in image a model's name asks for: its version and image sum, its project name.
std::vector<std::uint8_t> MakeBuiltInFirmware(const device::FirmwareModel& model, std::uint32_t seed = 1);

} // namespace emulator
