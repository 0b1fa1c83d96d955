// "lightSyncData.bin": the light-sync record and its sum.
#include "core/checksum.h"
#include "core/light_sync.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)core::ParseLightSyncFile(core::Bytes(data, size));

    // A file of the right length with its sum made to hold, so that every record is read.
    std::array<std::uint8_t, core::kLightSyncFileSize> file{};
    std::copy_n(data, std::min(size, core::LightSyncRecord::kSize), file.begin());
    if (!core::StoreChecksum16(core::kLightSyncChecksumStart, file, core::LightSyncRecord::kSize)) {
        std::abort();
    }
    const std::optional<core::LightSyncRecord> record = core::ParseLightSyncFile(file);
    if (!record || core::LightSyncFileBytes(*record) != file) {
        std::abort();
    }
    for (int index = -1; index <= core::LightSyncRecord::kUserColourCount; ++index) {
        (void)record->UserColour(index);
    }
    return 0;
}
