// INI files: the program's settings, the language choice and every skin description.
#include "core/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>

namespace {

// Names and values that every writer takes and every reader gives back unchanged.
bool IsPlainWord(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(16);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeRandomLengthString(16);
    const std::string text = input.ConsumeRemainingBytesAsString();

    std::optional<core::IniDocument> document = core::IniDocument::Parse(text);
    // Only a text over the size limit is refused.
    if (!document) {
        if (text.size() <= core::IniDocument::kMaxFileSize) {
            std::abort();
        }
        return 0;
    }
    // A file read and written back without a change is the same file.
    if (document->Text() != text) {
        std::abort();
    }
    for (const std::string& name : document->Sections()) {
        for (const core::IniEntry& entry : document->Entries(name)) {
            (void)core::ParseIniInt(entry.value, true);
            (void)core::ParseIniInt(entry.value, false);
        }
    }
    (void)document->Value(section, key);
    if (document->SetValue(section, key, value) && IsPlainWord(section) && IsPlainWord(key) && IsPlainWord(value)) {
        const std::optional<core::IniDocument> reread = core::IniDocument::Parse(document->Text());
        if (!reread || reread->Value(section, key) != value) {
            std::abort();
        }
    }
    return 0;
}
