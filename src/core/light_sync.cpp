/*
 * Keeps one lighting record as its raw 48 bytes, so the accessors read and write fixed offsets and
 * the file is just those bytes plus a 16-bit sum. LightSyncFileBytes appends the sum computed by
 * Checksum16 from kLightSyncChecksumStart. ParseLightSyncFile checks length and sum before
 * FromBytes copies the record. LoadLightSyncFile returns a record that reads and checks; otherwise
 * it returns the constructor's defaults and writes them back when MayReplaceWithDefaults allows.
 */
#include "core/light_sync.h"

#include "core/checksum.h"
#include "core/file_io.h"

#include <algorithm>

namespace core {

namespace {

// One default per user colour slot, in slot order.
constexpr std::array<Colour, LightSyncRecord::kUserColourCount> kDefaultUserColours = {
    MakeColour(255, 0, 0),   MakeColour(255, 127, 0),   MakeColour(255, 255, 0),
    MakeColour(0, 255, 0),   MakeColour(0, 0, 255),     MakeColour(0, 255, 255),
    MakeColour(255, 0, 255), MakeColour(255, 255, 255), MakeColour(0, 0, 0),
};

} // namespace

LightSyncRecord::LightSyncRecord()
{
    // Defaults: effect 1, one colour, brightness and speed 3, and mask 0, so no device kind is
    // selected.
    SetEffect(1);
    SetMultiColour(false);
    SetBrightness(3);
    SetSpeed(3);
    SetDeviceMask(0);
    SetMainColour(MakeColour(0, 0, 255));
    for (int i = 0; i < kUserColourCount; ++i) {
        SetUserColour(i, kDefaultUserColours[static_cast<std::size_t>(i)]);
    }
}

std::optional<LightSyncRecord> LightSyncRecord::FromBytes(core::Bytes bytes)
{
    if (bytes.size() != kSize) {
        return std::nullopt;
    }
    LightSyncRecord record;
    // The size check above guarantees the copy fills all 48 bytes.
    std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
    return record;
}

Colour LightSyncRecord::UserColour(int index) const
{
    if (index < 0 || index >= kUserColourCount) {
        return 0;
    }
    // The top byte is masked off on reads and cleared on writes, so callers see only the low 24
    // bits whatever the file holds.
    return ReadU32(bytes_, kUserColours + 4 * static_cast<std::size_t>(index)) & 0x00FFFFFF;
}

void LightSyncRecord::SetUserColour(int index, Colour colour)
{
    if (index < 0 || index >= kUserColourCount) {
        return;
    }
    WriteU32(bytes_, kUserColours + 4 * static_cast<std::size_t>(index), colour & 0x00FFFFFF);
}

std::array<std::uint8_t, kLightSyncFileSize> LightSyncFileBytes(const LightSyncRecord& record)
{
    std::array<std::uint8_t, kLightSyncFileSize> file{};
    std::copy(record.Bytes().begin(), record.Bytes().end(), file.begin());
    // The sum goes right after the record, at offset 48, as the file's last two bytes.
    WriteU16(file, LightSyncRecord::kSize, Checksum16(kLightSyncChecksumStart, record.Bytes()));
    return file;
}

std::optional<LightSyncRecord> ParseLightSyncFile(Bytes bytes)
{
    // The length is checked first, so the sum is only looked for in a 50-byte buffer.
    if (bytes.size() != kLightSyncFileSize ||
        !HasValidChecksum16(kLightSyncChecksumStart, bytes, LightSyncRecord::kSize)) {
        return std::nullopt;
    }
    return LightSyncRecord::FromBytes(bytes.first(LightSyncRecord::kSize));
}

bool WriteLightSyncFile(const std::filesystem::path& path, const LightSyncRecord& record)
{
    return WriteFileAtomic(path, LightSyncFileBytes(record));
}

LightSyncRecord LoadLightSyncFile(const std::filesystem::path& path)
{
    // A file far larger than the record is not read whole: its length alone makes it invalid.
    const FileRead file = ReadFile(path, kLightSyncFileSize);
    // Any other read status, or a record failing its checks, falls through to the defaults.
    if (file.status == FileStatus::Read) {
        if (auto record = ParseLightSyncFile(file.bytes)) {
            return *record;
        }
    }
    const LightSyncRecord fresh;
    // A damaged file is moved aside first; one that cannot be read or moved is left as it is.
    if (MayReplaceWithDefaults(path, file.status)) {
        // The returned record is the default either way; only the file depends on the write.
        [[maybe_unused]] const bool written = WriteLightSyncFile(path, fresh);
    }
    return fresh;
}

} // namespace core
