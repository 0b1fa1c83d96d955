/*
 * Parses Intel HEX text into a caller-owned byte image. ParseIntelHex fills the whole image with
 * the fill byte, splits the text at line feeds and copies each line, without carriage returns,
 * into a bounded buffer. It then hands the line to ParseLine, which decodes digit pairs, checks
 * the record length and checksum, and copies only data records into the image at their 16-bit
 * address. The first failing line ends the parse, and its error comes back with the line's 1-based
 * number.
 */
#include "device/intel_hex.h"

#include "core/text.h"

#include <algorithm>
#include <array>

namespace device {

namespace {

// Byte offsets inside one decoded record.
constexpr std::size_t kCountOffset = 0;
constexpr std::size_t kAddressOffset = 1;
// The address takes bytes 1 and 2, high byte first, so the type byte comes at 3 and data at 4.
constexpr std::size_t kTypeOffset = 3;
constexpr std::size_t kDataOffset = 4;
// Count, two address bytes, type and checksum.
constexpr std::size_t kMinRecordBytes = 5;
constexpr std::uint8_t kDataRecord = 0;

// One line without its line feed and carriage returns.
HexError ParseLine(std::string_view line, core::MutableBytes image)
{
    if (line.empty() || line.front() != ':') {
        return HexError::MissingColon;
    }
    // Half the line limit is enough: ParseIntelHex passes at most 255 characters, and after the
    // colon at most 127 full digit pairs fit.
    std::array<std::uint8_t, kMaxHexLineLength / 2> bytes{};
    std::size_t count = 0;
    std::size_t i = 1;
    // Pairs start just after the colon; the loop stops when fewer than two characters remain,
    // leaving a lone last character for the check below.
    for (; i + 1 < line.size(); i += 2) {
        const int high = core::HexDigitValue(line[i]);
        const int low = core::HexDigitValue(line[i + 1]);
        if (high < 0 || low < 0) {
            return HexError::NotHexDigit;
        }
        bytes[count++] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (i < line.size()) {
        // A bad trailing character reports NotHexDigit first: ":00Z" gives NotHexDigit, while
        // ":000" gives OddDigitCount.
        return core::HexDigitValue(line[i]) < 0 ? HexError::NotHexDigit : HexError::OddDigitCount;
    }
    if (count < kMinRecordBytes) {
        return HexError::RecordTooShort;
    }
    // All bytes, the checksum included, must add to zero modulo 256; e.g. count 01, address 00 00,
    // type 00, data 0A sum to 0B, so the checksum byte is F5.
    std::uint8_t sum = 0;
    for (std::size_t b = 0; b < count; ++b) {
        sum = static_cast<std::uint8_t>(sum + bytes[b]);
    }
    if (sum != 0) {
        return HexError::BadChecksum;
    }
    if (bytes[kTypeOffset] != kDataRecord) {
        // Other record types pass once their checksum is right and never touch the image.
        return HexError::None;
    }
    const std::size_t dataCount = bytes[kCountOffset];
    // count minus five is the number of data bytes on the line; a line with more bytes than its
    // count is accepted, and only the first dataCount are copied.
    if (dataCount > count - kMinRecordBytes) {
        return HexError::ShortData;
    }
    const std::size_t address = static_cast<std::size_t>(bytes[kAddressOffset]) << 8 | bytes[kAddressOffset + 1];
    // The whole record must lie inside the image, else OutsideImage.
    if (!core::FitsIn(image.size(), address, dataCount)) {
        return HexError::OutsideImage;
    }
    std::copy_n(bytes.begin() + kDataOffset, dataCount, image.begin() + static_cast<std::ptrdiff_t>(address));
    return HexError::None;
}

} // namespace

HexParseResult ParseIntelHex(std::string_view text, core::MutableBytes image, std::uint8_t fillByte)
{
    // Filling comes first, so after an error the image holds the fill byte plus the data of the
    // earlier lines.
    std::fill(image.begin(), image.end(), fillByte);
    std::array<char, kMaxHexLineLength> line{};
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t feed = text.find('\n', pos);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        ++lineNumber;
        std::size_t length = 0;
        for (std::size_t i = pos; i < end; ++i) {
            // Carriage returns are skipped wherever they stand in the line, not only at its end.
            if (text[i] == '\r') {
                continue;
            }
            // Checked before storing, so the 256th kept character gives LineTooLong.
            if (length == line.size()) {
                return {HexError::LineTooLong, lineNumber};
            }
            line[length++] = text[i];
        }
        // On the last unterminated line pos becomes text.size() + 1, which ends the loop.
        pos = end + 1;
        // Only an empty unterminated tail is skipped; an empty line ended by a line feed still
        // reaches ParseLine and fails with MissingColon.
        if (feed == std::string_view::npos && length == 0) {
            break;
        }
        const HexError error = ParseLine(std::string_view(line.data(), length), image);
        if (error != HexError::None) {
            return {error, lineNumber};
        }
    }
    return {};
}

std::string_view DescribeHexError(HexError error)
{
    switch (error) {
    case HexError::None:
        return "no error";
    case HexError::LineTooLong:
        return "line longer than 255 characters";
    case HexError::MissingColon:
        return "line does not start with ':'";
    case HexError::NotHexDigit:
        return "character that is not a hexadecimal digit";
    case HexError::OddDigitCount:
        return "odd number of hexadecimal digits";
    case HexError::RecordTooShort:
        return "record too short";
    case HexError::BadChecksum:
        return "wrong line checksum";
    case HexError::ShortData:
        return "data record shorter than its count";
    case HexError::OutsideImage:
        return "data outside the 64 KB image";
    }
    // Reached only for a value outside the enumerators.
    return "unknown error";
}

} // namespace device
