/*
 * Builds a firmware image whose header and checksums agree with a given project name, version and
 * 16-bit image sum. MakeSyntheticFirmware lays out the header: end address, tag, NUL-terminated
 * project name, version mark and version text. It fills the body with a seeded pseudo-random
 * pattern, then searches for an amount spread over a run of adjustment bytes that brings the image
 * sum to the recipe's value. The header sum is written last, since it can depend on that amount.
 * MakeBuiltInFirmware takes the version and sum from a model's built-in file name.
 */
#include "emulator/synthetic_firmware.h"

#include "core/bytes.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace emulator {

std::vector<std::uint8_t> MakeSyntheticFirmware(const SyntheticFirmwareRecipe& recipe)
{
    using namespace device;
    // Bytes left untouched keep the fill byte, and they count toward both sums.
    std::vector<std::uint8_t> data(kBuiltInImageSize, kFirmwareFillByte);
    core::WriteU16(data, protocol::kHeaderEndOffset, recipe.endAddress);
    std::copy(std::begin(protocol::kHeaderTag), std::end(protocol::kHeaderTag),
              data.begin() + protocol::kHeaderTagOffset);
    std::size_t at = protocol::kHeaderNameOffset;
    std::copy(recipe.projectName.begin(), recipe.projectName.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    at += recipe.projectName.size();
    data[at++] = 0;
    data[at++] = protocol::kHeaderVersionMark;
    // Writes four nibbles as digits with a dot before the third: 0x0123 becomes "01.23".
    for (const int shift : {12, 8, 4, 0}) {
        if (shift == 4) {
            data[at++] = '.';
        }
        data[at++] = static_cast<std::uint8_t>('0' + ((recipe.version >> shift) & 0xF));
    }
    data[at++] = 0;

    // The program body: a reproducible pseudo-random pattern, then a run of adjustment bytes that brings
    // the image sum to the wanted value: after the end address when there is room (outside the header
    // sum), else at the end of the application (inside it).
    constexpr std::size_t kAdjustBytes = 320;
    const std::size_t end = recipe.endAddress;
    const bool adjustAfterEnd = kBuiltInImageSize - (end + 1) >= kAdjustBytes;
    const std::size_t adjustStart = adjustAfterEnd ? end + 1 : end + 1 - kAdjustBytes;
    // Empty when the end address lies outside the image, or when the body or its adjustment run
    // would overwrite the header text.
    if (end >= kBuiltInImageSize || end < at || (!adjustAfterEnd && adjustStart < at)) {
        return {};
    }
    // The same seed always gives the same body bytes.
    std::uint32_t state = recipe.seed * 2654435761u + 1;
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
    // The header sum field lies inside the image, so its own four bytes add to the image sum.
    const auto byteSum = [](std::uint32_t v) { return (v & 0xFF) + (v >> 8 & 0xFF) + (v >> 16 & 0xFF) + (v >> 24); };
    // Tries every amount the adjustment bytes can hold (255 each). When they lie inside the header
    // range, the amount also raises the header sum. Returns empty when no amount matches.
    for (std::uint32_t extra = 0; extra <= 255 * kAdjustBytes; ++extra) {
        const std::uint32_t header = adjustAfterEnd ? headerSum : headerSum + extra;
        if (static_cast<std::uint16_t>(rest + extra + byteSum(header)) != recipe.imageSum) {
            continue;
        }
        std::uint32_t left = extra;
        // Spreads the amount greedily: 600 becomes 255, 255, 90, and the remaining bytes stay 0.
        for (std::size_t address = adjustStart; left > 0; ++address) {
            data[address] = static_cast<std::uint8_t>(std::min<std::uint32_t>(left, 255));
            left -= data[address];
        }
        // Written only now, because its value may include the chosen amount.
        core::WriteU32(data, protocol::kHeaderSumOffset, header);
        return data;
    }
    return {};
}

std::vector<std::uint8_t> MakeBuiltInFirmware(const device::FirmwareModel& model, std::uint32_t seed)
{
    const std::optional<device::FirmwareFileName> name =
        device::ParseFirmwareFileName(model.builtInName, model.nameFormat);
    // A built-in name that does not parse in the model's format yields an empty image.
    if (!name) {
        return {};
    }
    // The name fixes version and image sum (its sum truncated to 16 bits); the seed only varies
    // the body.
    return MakeSyntheticFirmware({.projectName = model.projectName,
                                  .version = name->version,
                                  .imageSum = static_cast<std::uint16_t>(name->sum),
                                  .seed = seed});
}

} // namespace emulator
