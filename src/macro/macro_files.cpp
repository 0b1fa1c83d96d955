/*
 * Reads and writes the two macro file layouts: the whole library and a single exchange record.
 * Parsing checks the exact size and the 16-bit sum before any record is taken, then cleans each
 * record's action. Serialising lays out the bytes first and stores the sum last, so the sum covers
 * the final content.
 */
#include "macro/macro_files.h"

#include "core/checksum.h"

#include <algorithm>

namespace macro {

std::optional<MacroStoreImage> ParseMacroStore(core::Bytes data)
{
    if (data.size() != store_file::kSize) {
        return std::nullopt;
    }
    const int count = core::ReadU16(data, store_file::kCountOffset);
    // Both the count limit and the sum must pass; either failing gives none.
    if (count > kMaxMacros ||
        !core::HasValidChecksum16(store_file::kChecksumStart, data, store_file::kChecksumOffset)) {
        return std::nullopt;
    }
    MacroStoreImage image;
    image.count = count;
    for (std::size_t i = 0; i < image.slots.size(); ++i) {
        // All 100 slots are read, including those at and past the count; slot i starts at 2 + i *
        // 300, so slot 1 starts at 302.
        image.slots[i] = *ButtonRecord::FromBytes(data.subspan(store_file::kSlotsOffset + i * ButtonRecord::kSize));
        image.slots[i].CleanAction();
    }
    return image;
}

std::vector<std::uint8_t> SerialiseMacroStore(const MacroStoreImage& image)
{
    std::vector<std::uint8_t> data(store_file::kSize);
    // A count outside 0..100 is clamped on write rather than refused.
    core::WriteU16(data, store_file::kCountOffset, static_cast<std::uint16_t>(std::clamp(image.count, 0, kMaxMacros)));
    for (std::size_t i = 0; i < image.slots.size(); ++i) {
        const core::Bytes record = image.slots[i].Bytes();
        std::copy(record.begin(), record.end(),
                  data.begin() + static_cast<std::ptrdiff_t>(store_file::kSlotsOffset + i * ButtonRecord::kSize));
    }
    (void)core::StoreChecksum16(store_file::kChecksumStart, data, store_file::kChecksumOffset);
    return data;
}

std::optional<ButtonRecord> ParseMacroFile(core::Bytes data)
{
    if (data.size() != exchange_file::kSize ||
        !core::HasValidChecksum16(exchange_file::kChecksumStart, data, exchange_file::kChecksumOffset)) {
        return std::nullopt;
    }
    // The record starts at offset 0 and fills the bytes up to the sum at offset 300.
    std::optional<ButtonRecord> record = ButtonRecord::FromBytes(data.subspan(exchange_file::kRecordOffset));
    if (record) {
        record->CleanAction();
    }
    return record;
}

std::vector<std::uint8_t> SerialiseMacroFile(const ButtonRecord& record)
{
    std::vector<std::uint8_t> data(exchange_file::kSize);
    const core::Bytes bytes = record.Bytes();
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(exchange_file::kRecordOffset));
    (void)core::StoreChecksum16(exchange_file::kChecksumStart, data, exchange_file::kChecksumOffset);
    return data;
}

} // namespace macro
