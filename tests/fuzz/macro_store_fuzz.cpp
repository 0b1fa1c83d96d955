// "macro.lum": the macro library, read at start and whenever a key's macro is adopted into it.
#include "tests/support/temp_folder.h"

#include "core/checksum.h"
#include "core/file_io.h"
#include "macro/macro_events.h"
#include "macro/macro_files.h"
#include "macro/macro_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Text(int row)
{
    return "row " + std::to_string(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fwtest::TempFolder folder("fenwarde-fuzz-macro-store");
    const std::filesystem::path file = folder / "macro.lum";

    (void)macro::ParseMacroStore(core::Bytes(data, size));
    if (size == 0) {
        return 0;
    }
    // The input is the start of a file whose sum is made to hold; its first byte chooses the list reading.
    const bool forList = (data[0] & 1) != 0;
    std::vector<std::uint8_t> bytes(macro::store_file::kSize);
    std::copy_n(data + 1, std::min(size - 1, macro::store_file::kChecksumOffset), bytes.begin());
    if (!core::StoreChecksum16(macro::store_file::kChecksumStart, bytes, macro::store_file::kChecksumOffset) ||
        !core::WriteFileAtomic(file, bytes)) {
        std::abort();
    }

    macro::MacroStore store(file);
    (void)store.LoadMacroStore(forList);
    const std::vector<std::string> names = store.Names();
    if (names.size() != static_cast<std::size_t>(store.Count())) {
        std::abort();
    }
    for (int i = 0; i < store.Count(); ++i) {
        const device::KeyAction action = store.Macro(i)->Action();
        (void)macro::BuildEventList(action, Text);
        (void)macro::PlaybackText(action);
        if (store.FindMacroByEvents(action, i) < 0 || store.FindMacroByName(names[static_cast<std::size_t>(i)]) < 0) {
            std::abort();
        }
    }
    // A key that carries the last macro of the file, once with its name and once without, is adopted.
    if (store.Count() > 0) {
        device::ButtonRecord key = *store.Macro(store.Count() - 1);
        store.AdoptNamedMacro(key);
        key.SetName("");
        store.AdoptUnnamedMacro(key);
    }
    return 0;
}
