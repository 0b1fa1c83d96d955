#pragma once

#include "core/bytes.h"
#include "device/intel_hex.h"
#include "device/protocol.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// Images are filled with this before loading; the built-in ones hold addresses 0x0000..0xF3FF.
inline constexpr std::uint8_t kFirmwareFillByte = 0xFF;
inline constexpr std::size_t kBuiltInImageSize = protocol::kApplicationEndLimit;

// The keyboard's program memory, addresses 0x0000 to 0xFFFF, and its 16-bit sum.
struct FirmwareImage
{
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(protocol::kImageSize, kFirmwareFillByte);
    std::uint16_t sum = 0; // the sum of all 65536 bytes, wrapping at 16 bits
};

std::uint16_t FirmwareImageSum(core::Bytes image);

// A firmware version as the program shows it: the hexadecimal digits of bits 8..11, a point and the digits
// of bits 4..7 and 0..3, preceded by the digit of bits 12..15 when that is not 0 (0x0105: "1.05",
// 0x1234: "12.34").
std::string FirmwareText(std::uint16_t version);

// Copies data (1..65535 bytes) to address 0 of an image filled with 0xFF.
std::optional<FirmwareImage> LoadFirmwareFromMemory(core::Bytes data);

// Only paths whose last three characters are exactly "hex" or "HEX" are firmware files.
bool HasFirmwareFileExtension(std::string_view path);

// A 64 KB image written as Intel HEX takes about 180 KB; a longer file is refused before it is read.
constexpr std::uint64_t kMaxHexFileSize = 4 * 1024 * 1024;

struct HexFileLoad
{
    std::optional<FirmwareImage> image;
    HexParseResult parse;     // why the text was refused
    bool fileProblem = false; // wrong extension, longer than kMaxHexFileSize, or the file could not be read
    bool tooLarge = false;    // longer than kMaxHexFileSize
};

// Reads an Intel HEX file into an image filled with 0xFF.
HexFileLoad LoadFirmwareFromHexFile(const std::filesystem::path& path);

// The application's end address when the header gives a valid one (above 0x8000, below 0xF400).
std::optional<std::uint16_t> FirmwareEndAddress(core::Bytes image);

// The header rules: header sum, end address, tag, project name, version marker and the version text
// (four digits, each a 4-bit group of version plus '0', a point after the second, then a zero).
bool CheckFirmwareImage(core::Bytes image, std::string_view projectName, std::uint32_t version);

// Firmware facts of one keyboard model.
struct FirmwareModel
{
    std::string_view fileTitle;   // file dialog filter description
    std::string_view projectName; // start of every firmware file name and the header's name
    std::string_view filePattern; // file dialog pattern
    std::string_view nameFormat;  // reads version and image sum from a file name
    std::string_view builtInName; // name of the image installed beside the program
    std::uint8_t bootEntryReportId;
    std::uint8_t firmwareReportId;
    int protocol;
};

inline constexpr int kFirmwareProtocol = 3;

// The dialog patterns are written in pieces so that "??-" is not read as a trigraph.
inline constexpr FirmwareModel kVq31Firmware = {
    .fileTitle = "Q2 F/W file",
    .projectName = "ZuNo-VQ31-1-PL2290C",
    .filePattern = "ZuNo-VQ31-1-PL2290C-??????"
                   "-*.??"
                   "-????"
                   "-????",
    .nameFormat = "ZuNo-VQ31-1-PL2290C-%*[^-]-%*[^.].%*[^-]-%04x-%04x.",
    .builtInName = "ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68DB.hex",
    .bootEntryReportId = protocol::Id(protocol::Feature::BootEntry),
    .firmwareReportId = protocol::Id(protocol::Feature::Firmware),
    .protocol = kFirmwareProtocol,
};

inline constexpr FirmwareModel kVq47Firmware = {
    .fileTitle = "Norvaltide Fenwarde F/W file",
    .projectName = "ZuNo-VQ47-1-PL2290D",
    .filePattern = "ZuNo-VQ47-1-PL2290D-??????"
                   "-*.??"
                   "-????"
                   "-????",
    .nameFormat = "ZuNo-VQ47-1-PL2290D-%*[^-]-%*[^.].%*[^-]-%04x-%04x.",
    .builtInName = "ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4A.hex",
    .bootEntryReportId = protocol::Id(protocol::Feature::BootEntry),
    .firmwareReportId = protocol::Id(protocol::Feature::Firmware),
    .protocol = kFirmwareProtocol,
};

// Reads text with a formatted-input pattern: literal characters match themselves, "%*[^set]" and
// "%*[set]" skip a non-empty run, "%[^set]" is not supported, "%Nx" reads 1..N hexadecimal digits
// (no sign, no prefix) into the next value. Returns how many values were stored before the first
// mismatch, like the C library's formatted input.
int ScanFormatted(std::string_view text, std::string_view pattern, std::span<std::uint32_t> values);

struct FirmwareFileName
{
    std::uint32_t version = 0;
    std::uint32_t sum = 0;
};

// Version and image sum from a firmware file name (its folder is ignored): the extension "hex" is
// removed, the point stays, and the model's pattern must yield both values.
std::optional<FirmwareFileName> ParseFirmwareFileName(std::string_view path, std::string_view nameFormat);

struct ValidatedFirmware
{
    FirmwareImage image;
    std::uint32_t version = 0;
    std::uint16_t endAddress = 0;
};

// The checks before an update: the name gives version and sum, the sum equals the image's, and for
// protocol 3 the header passes CheckFirmwareImage with the parsed version.
std::optional<ValidatedFirmware> ValidateFirmware(FirmwareImage image, std::string_view path,
                                                  const FirmwareModel& model);
std::optional<ValidatedFirmware> ValidateFirmwareFile(const std::filesystem::path& path, const FirmwareModel& model);

// The data folder "firmware" that holds the built-in images, without the closing '/'; empty when the program
// folder is unknown.
std::filesystem::path FindFirmwareFolder(const std::filesystem::path& exeDir);

// File of a model's built-in image inside that folder: its name with ".bin" for ".hex".
std::filesystem::path BuiltInFirmwarePath(const std::filesystem::path& folder, const FirmwareModel& model);

enum class BuiltInFirmwareStatus
{
    Loaded,
    Absent,   // no file: no built-in update is offered, silently
    BadName,  // the name does not parse or its version lies outside the model's range
    BadImage, // wrong size, sum or header
};

struct BuiltInFirmware
{
    BuiltInFirmwareStatus status = BuiltInFirmwareStatus::Absent;
    std::string name;
    std::vector<std::uint8_t> data; // kBuiltInImageSize bytes for addresses 0x0000..0xF3FF
    std::uint32_t version = 0;
};

// A built-in image is offered only when its file exists beside the program and passes every check,
// so a keyboard is never written with an image that was not made for it.
BuiltInFirmware LoadBuiltInFirmware(const std::filesystem::path& folder, const FirmwareModel& model,
                                    std::uint32_t minVersion, std::uint32_t maxVersion);

// The same checks for an image already in memory (kBuiltInImageSize bytes for addresses 0x0000..0xF3FF).
BuiltInFirmware CheckBuiltInFirmware(std::vector<std::uint8_t> data, const FirmwareModel& model,
                                     std::uint32_t minVersion, std::uint32_t maxVersion);

} // namespace device
