#pragma once

// Made-up application images that satisfy every container rule of a firmware image (size, fill,
// header, project name, version text, image sum), for tests and the software keyboards. They hold
// no real keyboard program and must never be installed beside the program.

#include "core/bytes.h"
#include "device/firmware_image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fwtest {

struct SyntheticFirmwareSpec
{
    std::string_view projectName;
    std::uint32_t version = 0;
    std::uint16_t imageSum = 0; // the 16-bit sum of the whole 64 KB image the data gives
    std::uint16_t endAddress = 0xF3FF;
    std::uint32_t seed = 1;
};

// The 0xF400 bytes of a built-in image (addresses 0x0000..0xF3FF); empty when no filling reaches the sum.
inline std::vector<std::uint8_t> MakeSyntheticFirmware(const SyntheticFirmwareSpec& spec)
{
    using namespace device;
    std::vector<std::uint8_t> data(kBuiltInImageSize, kFirmwareFillByte);
    core::WriteU16(data, protocol::kHeaderEndOffset, spec.endAddress);
    std::copy(std::begin(protocol::kHeaderTag), std::end(protocol::kHeaderTag),
              data.begin() + protocol::kHeaderTagOffset);
    std::size_t at = protocol::kHeaderNameOffset;
    std::copy(spec.projectName.begin(), spec.projectName.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    at += spec.projectName.size();
    data[at++] = 0;
    data[at++] = protocol::kHeaderVersionMark;
    for (const int shift : {12, 8, 4, 0}) {
        if (shift == 4) {
            data[at++] = '.';
        }
        data[at++] = static_cast<std::uint8_t>('0' + ((spec.version >> shift) & 0xF));
    }
    data[at++] = 0;

    // The program body: a reproducible pseudo-random pattern, then a run of adjustment bytes that brings
    // the image sum to the wanted value: after the end address when there is room (outside the header
    // sum), else at the end of the application (inside it).
    constexpr std::size_t kAdjustBytes = 320;
    const std::size_t end = spec.endAddress;
    const bool adjustAfterEnd = kBuiltInImageSize - (end + 1) >= kAdjustBytes;
    const std::size_t adjustStart = adjustAfterEnd ? end + 1 : end + 1 - kAdjustBytes;
    if (end >= kBuiltInImageSize || end < at || (!adjustAfterEnd && adjustStart < at)) {
        return {};
    }
    std::uint32_t state = spec.seed * 2654435761u + 1;
    for (std::size_t address = at; address <= end && address < adjustStart; ++address) {
        state = state * 1664525u + 1013904223u;
        data[address] = static_cast<std::uint8_t>(state >> 24);
    }
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(adjustStart), kAdjustBytes, 0);

    std::uint32_t headerSum = 0;
    for (std::size_t address = protocol::kHeaderEndOffset; address <= end; ++address) {
        headerSum += data[address];
    }
    // Everything but the header sum field; the 0xFF fill above 0xF3FF belongs to the image too.
    std::uint32_t rest = 0xFFu * (protocol::kImageSize - kBuiltInImageSize);
    for (std::size_t address = 0; address < data.size(); ++address) {
        if (address < protocol::kHeaderSumOffset || address >= protocol::kHeaderEndOffset) {
            rest += data[address];
        }
    }
    const auto byteSum = [](std::uint32_t v) { return (v & 0xFF) + (v >> 8 & 0xFF) + (v >> 16 & 0xFF) + (v >> 24); };
    for (std::uint32_t extra = 0; extra <= 255 * kAdjustBytes; ++extra) {
        const std::uint32_t header = adjustAfterEnd ? headerSum : headerSum + extra;
        if (static_cast<std::uint16_t>(rest + extra + byteSum(header)) != spec.imageSum) {
            continue;
        }
        std::uint32_t left = extra;
        for (std::size_t address = adjustStart; left > 0; ++address) {
            data[address] = static_cast<std::uint8_t>(std::min<std::uint32_t>(left, 255));
            left -= data[address];
        }
        core::WriteU32(data, protocol::kHeaderSumOffset, header);
        return data;
    }
    return {};
}

// The built-in image a model's name asks for: its version and image sum, its project name.
inline std::vector<std::uint8_t> MakeBuiltInFirmware(const device::FirmwareModel& model, std::uint32_t seed = 1)
{
    const std::optional<device::FirmwareFileName> name =
        device::ParseFirmwareFileName(model.builtInName, model.nameFormat);
    if (!name) {
        return {};
    }
    return MakeSyntheticFirmware({.projectName = model.projectName,
                                  .version = name->version,
                                  .imageSum = static_cast<std::uint16_t>(name->sum),
                                  .seed = seed});
}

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
