#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// INI files as the Windows profile API reads and writes them, one call per value:
// section and key names compare without case, the first match wins, lines starting with ';' are
// comments, names and values are trimmed. Writing a key keeps the rest of the file as it was and
// creates the file or the section when missing. Texts are UTF-8.
std::string ReadIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view fallback);
[[nodiscard]] bool WriteIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                  std::string_view value);

// Integer values: hexadecimal as four upper-case digits ("%04X") when hex is set, else decimal.
[[nodiscard]] bool WriteIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                               int value, bool hex);
// A missing file gives the fallback and creates nothing; an empty or missing key writes the fallback and
// gives it; a text that is not a number of the base gives the fallback.
int ReadIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback,
               bool hex);

} // namespace core
