/*
 * Prints either the macros of a macro store file or the single macro of an exchange file, as
 * tab-separated lines on stdout. Both commands first require the file to have exactly its format's
 * size, then parse it, and on failure print one line naming the reason. A store listing starts
 * with a "count N" line, followed by one line per used slot. The single macro is printed as index
 * 0.
 */
#include "commands.h"

#include "core/checksum.h"
#include "core/file_io.h"
#include "macro/macro_events.h"
#include "macro/macro_files.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// One line per macro: index, name, playback, then the counted event words.
void PrintMacro(int index, const device::ButtonRecord& record)
{
    // Bytes below 0x20, including tab and newline, become '?'. Bytes of 0x80 and above are left as
    // they are, so names in UTF-8 still pass through.
    std::string name = record.Name();
    // Keep the line tab-separated whatever a file holds in a name.
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    const device::KeyAction action = record.Action();
    std::string words;
    // Each event is printed as four or more uppercase hex digits, separated by single spaces. An
    // action with no events leaves the last column empty.
    for (const device::MacroEvent word : action.Events()) {
        if (!words.empty()) {
            words += ' ';
        }
        char text[8];
        std::snprintf(text, sizeof text, "%04X", word);
        words += text;
    }
    std::printf("%d\t%s\t%s\t%s\n", index, name.c_str(), macro::PlaybackText(action).c_str(), words.c_str());
}

// The file's bytes when it has exactly the expected size; otherwise says why not.
std::optional<std::vector<std::uint8_t>> ReadExactly(const char* command, const std::string& path, std::size_t size)
{
    // The size is checked before reading, so a file of the wrong size is never loaded. A negative
    // length means the size could not be taken.
    const std::int64_t length = core::FileSize(ToolPath(path));
    if (length < 0) {
        std::fprintf(stderr, "fenwarde-tool %s: %s: cannot read the file\n", command, path.c_str());
        return std::nullopt;
    }
    if (length != static_cast<std::int64_t>(size)) {
        std::fprintf(stderr, "fenwarde-tool %s: %s: %lld bytes, expected %zu\n", command, path.c_str(),
                     static_cast<long long>(length), size);
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> data = core::ReadWholeFile(ToolPath(path));
    // The size is checked again after reading, because the file can change between the two calls.
    if (!data || data->size() != size) {
        std::fprintf(stderr, "fenwarde-tool %s: %s: cannot read the file\n", command, path.c_str());
        return std::nullopt;
    }
    return data;
}

} // namespace

int MacroStoreCommand(ToolArgs args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "fenwarde-tool macro-store: expected FILE\n");
        return 2;
    }
    const std::string path(args[0]);
    const std::optional<std::vector<std::uint8_t>> data = ReadExactly("macro-store", path, macro::store_file::kSize);
    if (!data) {
        return 1;
    }
    // When parsing fails, the count field is read back from the raw bytes to pick the message. A
    // count above the limit is reported as such; every other failure is reported as a checksum
    // mismatch.
    const std::optional<macro::MacroStoreImage> image = macro::ParseMacroStore(*data);
    if (!image) {
        const int count = core::ReadU16(*data, macro::store_file::kCountOffset);
        if (count > macro::kMaxMacros) {
            std::fprintf(stderr, "fenwarde-tool macro-store: %s: count %d is above %d\n", path.c_str(), count,
                         macro::kMaxMacros);
        } else {
            std::fprintf(stderr, "fenwarde-tool macro-store: %s: checksum mismatch\n", path.c_str());
        }
        return 1;
    }
    std::printf("count %d\n", image->count);
    // Only the first count slots are printed. Slots past the count are not listed.
    for (int i = 0; i < image->count; ++i) {
        PrintMacro(i, image->slots[static_cast<std::size_t>(i)]);
    }
    return 0;
}

int MacroCommand(ToolArgs args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "fenwarde-tool macro: expected FILE\n");
        return 2;
    }
    const std::string path(args[0]);
    const std::optional<std::vector<std::uint8_t>> data = ReadExactly("macro", path, macro::exchange_file::kSize);
    if (!data) {
        return 1;
    }
    const std::optional<device::ButtonRecord> record = macro::ParseMacroFile(*data);
    if (!record) {
        std::fprintf(stderr, "fenwarde-tool macro: %s: checksum mismatch\n", path.c_str());
        return 1;
    }
    // The exchange file holds one macro, so it is always listed as index 0.
    PrintMacro(0, *record);
    return 0;
}
