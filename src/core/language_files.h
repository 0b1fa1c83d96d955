#pragma once

#include <span>
#include <string_view>

namespace core {

// A language table file built into the program: its name without extension ("english") and its bytes.
struct EmbeddedLanguageFile
{
    std::string_view name;
    std::string_view text;
};

// Every data/lang/*.txt that was there at build time, ordered by file name.
std::span<const EmbeddedLanguageFile> EmbeddedLanguageFiles();

} // namespace core
