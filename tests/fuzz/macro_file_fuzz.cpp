// ".macro": one macro exported by a user and imported into the macro manager.
#include "core/checksum.h"
#include "macro/macro_events.h"
#include "macro/macro_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)macro::ParseMacroFile(core::Bytes(data, size));

    // A file of the right length whose sum is made to hold, so that every record is read.
    std::vector<std::uint8_t> file(macro::exchange_file::kSize);
    std::copy_n(data, std::min(size, macro::exchange_file::kChecksumOffset), file.begin());
    if (!core::StoreChecksum16(macro::exchange_file::kChecksumStart, file, macro::exchange_file::kChecksumOffset)) {
        std::abort();
    }
    // The record read is cleaned (events of unknown kinds leave it, a count above 125 becomes 125): written
    // out again it reads back as the same bytes.
    const std::optional<device::ButtonRecord> record = macro::ParseMacroFile(file);
    if (!record) {
        std::abort();
    }
    const std::vector<std::uint8_t> written = macro::SerialiseMacroFile(*record);
    const std::optional<device::ButtonRecord> reread = macro::ParseMacroFile(written);
    if (!reread || macro::SerialiseMacroFile(*reread) != written) {
        std::abort();
    }
    (void)record->Name();
    const device::KeyAction action = record->Action();
    if (action.EventCount() > device::KeyAction::kMaxEvents) {
        std::abort();
    }
    (void)macro::BuildEventList(action, [](int row) { return "row " + std::to_string(row); });
    (void)macro::PlaybackText(action);
    return 0;
}
