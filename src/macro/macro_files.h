#pragma once

#include "core/bytes.h"
#include "device/key_action.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace macro {

using device::ButtonRecord;

constexpr int kMaxMacros = 100;

// "macro.lum": the number of macros in use, 100 record slots (those at and beyond the count are zero) and a
// 16-bit sum over everything before it.
namespace store_file {
constexpr std::size_t kCountOffset = 0;
constexpr std::size_t kSlotsOffset = 2;
constexpr std::size_t kChecksumOffset = kSlotsOffset + kMaxMacros * ButtonRecord::kSize;
constexpr std::size_t kSize = kChecksumOffset + 2;
constexpr std::uint16_t kChecksumStart = 0xDBDB;
static_assert(kChecksumOffset == 30002 && kSize == 30004);
} // namespace store_file

// ".macro": one record as the macro manager held it, and a 16-bit sum over the record.
namespace exchange_file {
constexpr std::size_t kRecordOffset = 0;
constexpr std::size_t kChecksumOffset = ButtonRecord::kSize;
constexpr std::size_t kSize = kChecksumOffset + 2;
constexpr std::uint16_t kChecksumStart = 0x9999;
static_assert(kSize == 302);
} // namespace exchange_file

struct MacroStoreImage
{
    int count = 0;
    std::array<ButtonRecord, kMaxMacros> slots{};
};

// None unless the data is exactly one store file with a count of at most 100 and a matching sum. Every record's
// action comes back cleaned (KeyAction::Clean), as from the exchange file.
std::optional<MacroStoreImage> ParseMacroStore(core::Bytes data);
std::vector<std::uint8_t> SerialiseMacroStore(const MacroStoreImage& image);

// None unless the data is exactly one exchange file with a matching sum.
std::optional<ButtonRecord> ParseMacroFile(core::Bytes data);
std::vector<std::uint8_t> SerialiseMacroFile(const ButtonRecord& record);

} // namespace macro
