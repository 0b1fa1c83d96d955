#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace device {

// Why an Intel HEX text was refused; the first failing line stops the parse.
enum class HexError
{
    None,
    LineTooLong,    // more than kMaxHexLineLength characters
    MissingColon,   // empty line or another first character
    NotHexDigit,    // a character that is not a hexadecimal digit
    OddDigitCount,  // a digit without its partner at the end of the line
    RecordTooShort, // fewer bytes than count, address, type and checksum
    BadChecksum,    // the last byte does not complete the line's sum to zero
    ShortData,      // a data record whose count exceeds the bytes on the line
    OutsideImage,   // data reaching past the end of the image
};

struct HexParseResult
{
    HexError error = HexError::None;
    std::size_t line = 0; // 1-based number of the failing line, 0 on success

    bool Ok() const { return error == HexError::None; }
};

inline constexpr std::size_t kMaxHexLineLength = 255;

// Fills the image with fillByte and copies every data record (type 0) of the text into it at its
// 16-bit address; other record types are accepted and ignored. Lines end with line feeds, carriage
// returns are dropped, and a last line without a line feed counts when it is not empty.
[[nodiscard]] HexParseResult ParseIntelHex(std::string_view text, core::MutableBytes image, std::uint8_t fillByte);

// A short English description of the error, for command-line tools.
std::string_view DescribeHexError(HexError error);

} // namespace device
