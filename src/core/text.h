#pragma once

#include "core/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Texts inside the program are UTF-8 std::string; the keyboards' records and the language tables use
// UTF-16. Invalid sequences become U+FFFD, never a read past the end.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// A fixed-size UTF-16LE text field of maxChars characters (2 * maxChars bytes) at data[offset].
// Reading stops at the first zero character or the end of the field.
std::u16string ReadUtf16Field(Bytes data, std::size_t offset, std::size_t maxChars);
// Writes at most maxChars characters and zeroes the rest of the field; false when the field does not fit.
[[nodiscard]] bool WriteUtf16Field(MutableBytes data, std::size_t offset, std::size_t maxChars,
                                   std::u16string_view text);

// A text from outside (a USB string, a file name) as a message or an answer shows it: control characters, which
// could break its lines or move and clear a terminal, become "?".
std::string PrintableText(std::string text);

// printf-style formatting into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII case-insensitive comparison, as the INI files and element names of the program compare.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The value of each character as a hexadecimal digit (either case), -1 for any other; a table, as the
// firmware reader looks up every character of a file.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::int8_t>(10 + i);
        table['A' + i] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}();

// The value of a hexadecimal digit (either case), -1 for any other character.
constexpr int HexDigitValue(char c)
{
    return kHexDigitValues[static_cast<unsigned char>(c)];
}

} // namespace core
