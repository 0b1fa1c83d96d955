/*
 * Turns Intel HEX files and raw built-in files into checked 64 KB firmware images for an update. A
 * buffer or a parsed hex file is copied into an image filled with kFirmwareFillByte, and that
 * image is summed. ValidateFirmware then reads the version and sum from the file name through the
 * model's name pattern and requires that sum to equal the image's. For protocol 3 it also applies
 * CheckFirmwareImage's header rules, and it always needs a valid end address. The built-in path
 * swaps the ".hex" of the model's built-in name for ".bin", reads that raw file and runs the same
 * checks under the built-in name, plus a version range.
 */
#include "device/firmware_image.h"

#include "core/checksum.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/text.h"

#include <algorithm>
#include <cstring>

namespace device {

namespace {

// The extension is matched without its point and only in these two spellings, so "Hex" is refused
// while "foohex" passes.
constexpr std::string_view kHexExtensionLower = "hex";
constexpr std::string_view kHexExtensionUpper = "HEX";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Only '/' separates folders here; a path without one is returned whole as the file name.
std::string_view FileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// Each digit is one 4-bit group in hexadecimal: 0x0105 has 0 in bits 12..15, so no leading digit,
// then "1", ".", "0", "5" gives "1.05"; 0x1A0F gives "1A.0F".
std::string FirmwareText(std::uint16_t version)
{
    constexpr const char* kDigits = "0123456789ABCDEF";
    std::string text;
    if ((version >> 12) != 0) {
        text += kDigits[version >> 12];
    }
    text += kDigits[(version >> 8) & 0xF];
    text += '.';
    text += kDigits[(version >> 4) & 0xF];
    text += kDigits[version & 0xF];
    return text;
}

std::uint16_t FirmwareImageSum(core::Bytes image)
{
    return core::Checksum16(0, image);
}

std::optional<FirmwareImage> LoadFirmwareFromMemory(core::Bytes data)
{
    // An empty buffer is refused, and so is one of kImageSize bytes or more, so the copy always
    // fits and leaves at least one fill byte.
    if (data.empty() || data.size() >= protocol::kImageSize) {
        return std::nullopt;
    }
    FirmwareImage image;
    std::copy(data.begin(), data.end(), image.bytes.begin());
    // The sum covers all kImageSize bytes, fill bytes included, so it depends on the fill value as
    // well as on the data.
    image.sum = FirmwareImageSum(image.bytes);
    return image;
}

bool HasFirmwareFileExtension(std::string_view path)
{
    return path.ends_with(kHexExtensionLower) || path.ends_with(kHexExtensionUpper);
}

HexFileLoad LoadFirmwareFromHexFile(const std::filesystem::path& path)
{
    HexFileLoad load;
    // The extension is tested before the file is opened, so a wrongly named file is never read;
    // tooLarge stays false then.
    if (!HasFirmwareFileExtension(path.native())) {
        load.fileProblem = true;
        return load;
    }
    // Only a regular file is read (a device node or a pipe could be read forever), and one far longer
    // than any image is refused before it is read.
    const core::FileRead file = core::ReadFile(path, kMaxHexFileSize);
    if (file.status != core::FileStatus::Read) {
        load.fileProblem = true;
        // tooLarge is set only for that status; every other read failure sets just fileProblem.
        load.tooLarge = file.status == core::FileStatus::TooLarge;
        return load;
    }
    FirmwareImage image;
    // The bytes are read as text, and ParseIntelHex writes into image.bytes, whose untouched
    // addresses keep the fill byte. Its result is kept even on failure so the caller can show why.
    load.parse = ParseIntelHex(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
                               image.bytes, kFirmwareFillByte);
    // Only a successful parse fills load.image, which is what ValidateFirmwareFile tests.
    if (load.parse.Ok()) {
        image.sum = FirmwareImageSum(image.bytes);
        load.image = std::move(image);
    }
    return load;
}

std::optional<std::uint16_t> FirmwareEndAddress(core::Bytes image)
{
    // The two-byte field must lie inside the image before it is read; a shorter image has no end
    // address.
    if (!core::FitsIn(image.size(), protocol::kHeaderEndOffset, 2)) {
        return std::nullopt;
    }
    const std::uint16_t end = core::ReadU16(image, protocol::kHeaderEndOffset);
    // Both bounds are exclusive, so an end equal to kApplicationStart or to kApplicationEndLimit
    // is refused.
    if (end <= protocol::kApplicationStart || end >= protocol::kApplicationEndLimit) {
        return std::nullopt;
    }
    return end;
}

bool CheckFirmwareImage(core::Bytes image, std::string_view projectName, std::uint32_t version)
{
    // The version text has room for four digits only.
    if (image.size() != protocol::kImageSize || version > 0xFFFF) {
        return false;
    }
    const std::optional<std::uint16_t> end = FirmwareEndAddress(image);
    if (!end) {
        return false;
    }
    std::uint32_t sum = 0;
    // The header sum adds the bytes from kHeaderEndOffset up to and including the end address in
    // 32 bits; at most 65536 bytes of at most 255 each cannot wrap it.
    for (std::size_t address = protocol::kHeaderEndOffset; address <= *end; ++address) {
        sum += image[address];
    }
    if (core::ReadU32(image, protocol::kHeaderSumOffset) != sum) {
        return false;
    }
    if (!std::equal(std::begin(protocol::kHeaderTag), std::end(protocol::kHeaderTag),
                    image.begin() + protocol::kHeaderTagOffset)) {
        return false;
    }
    // The name, its zero, the marker and the version text must all lie inside the image.
    std::size_t at = protocol::kHeaderNameOffset;
    // Checking the byte after the name to be zero stops a stored name that merely starts with
    // projectName from passing.
    if (!core::FitsIn(image.size(), at, projectName.size() + 2 + protocol::kHeaderVersionTextLength) ||
        !std::equal(projectName.begin(), projectName.end(), image.begin() + static_cast<std::ptrdiff_t>(at)) ||
        image[at + projectName.size()] != 0) {
        return false;
    }
    // Steps over the name and its zero; the post-increment on the next line leaves at on the first
    // version character.
    at += projectName.size() + 1;
    if (image[at++] != protocol::kHeaderVersionMark) {
        return false;
    }
    // Each 4-bit group is added to '0', so version 0x0105 must appear as "01.05" followed by a
    // zero, with the leading 0 that FirmwareText would drop.
    const std::uint8_t expected[protocol::kHeaderVersionTextLength] = {
        static_cast<std::uint8_t>(((version >> 12) & 0xF) + '0'),
        static_cast<std::uint8_t>(((version >> 8) & 0xF) + '0'),
        '.',
        static_cast<std::uint8_t>(((version >> 4) & 0xF) + '0'),
        static_cast<std::uint8_t>((version & 0xF) + '0'),
        0,
    };
    return std::equal(std::begin(expected), std::end(expected), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// p walks the pattern and t walks the text. stored counts the values written and is returned at
// the first mismatch or at the pattern's end, so text left after the pattern does not count
// against it.
int ScanFormatted(std::string_view text, std::string_view pattern, std::span<std::uint32_t> values)
{
    int stored = 0;
    std::size_t t = 0;
    std::size_t p = 0;
    while (p < pattern.size()) {
        const char c = pattern[p];
        // A run of white space in the pattern skips any amount of white space in the text,
        // including none.
        if (IsSpace(c)) {
            while (p < pattern.size() && IsSpace(pattern[p])) {
                ++p;
            }
            while (t < text.size() && IsSpace(text[t])) {
                ++t;
            }
            continue;
        }
        // Any other character, or "%%" standing for one '%', must equal the next text character.
        if (c != '%' || (p + 1 < pattern.size() && pattern[p + 1] == '%')) {
            if (t >= text.size() || text[t] != c) {
                return stored;
            }
            ++t;
            p += c == '%' ? 2 : 1;
            continue;
        }
        ++p;
        const bool suppress = p < pattern.size() && pattern[p] == '*';
        if (suppress) {
            ++p;
        }
        std::size_t width = 0;
        while (p < pattern.size() && pattern[p] >= '0' && pattern[p] <= '9') {
            width = width * 10 + static_cast<std::size_t>(pattern[p] - '0');
            ++p;
        }
        // Without a width, or with a written width of 0, the conversion may take the rest of the
        // text.
        if (width == 0) {
            width = text.size();
        }
        if (p >= pattern.size()) {
            return stored;
        }
        if (pattern[p] == 'x') {
            ++p;
            std::uint64_t value = 0;
            std::size_t digits = 0;
            // Reading stops at the width, the text's end or the first non-hexadecimal character:
            // "%04x" on "12345" reads 0x1234 and leaves "5".
            while (digits < width && t < text.size() && core::HexDigitValue(text[t]) >= 0) {
                value = value << 4 | static_cast<std::uint64_t>(core::HexDigitValue(text[t]));
                // A value past 32 bits ends the scan without storing it.
                if (value > 0xFFFFFFFFu) {
                    return stored;
                }
                ++digits;
                ++t;
            }
            if (digits == 0) {
                return stored;
            }
            if (!suppress) {
                // A full values span ends the scan instead of writing past it.
                if (static_cast<std::size_t>(stored) >= values.size()) {
                    return stored;
                }
                values[static_cast<std::size_t>(stored++)] = static_cast<std::uint32_t>(value);
            }
            continue;
        }
        // Only the skipping form "%*[...]" is read; "%[" and every other conversion end the scan.
        if (pattern[p] != '[' || !suppress) {
            return stored;
        }
        ++p;
        const bool negate = p < pattern.size() && pattern[p] == '^';
        if (negate) {
            ++p;
        }
        // A ']' right after the opening (or after '^') belongs to the set.
        const std::size_t close = pattern.find(']', p + 1);
        // An unclosed set ends the scan.
        if (p >= pattern.size() || close == std::string_view::npos) {
            return stored;
        }
        // For "%*[^-]" the set is "-" with negate true, so on "210511-1.00" it skips "210511" and
        // stops before the '-'.
        const std::string_view set = pattern.substr(p, close - p);
        p = close + 1;
        std::size_t matched = 0;
        // A character joins the run when its membership in the set differs from negate: inside the
        // set for "[...]", outside it for "[^...]".
        while (matched < width && t < text.size() && (set.find(text[t]) == std::string_view::npos) == negate) {
            ++matched;
            ++t;
        }
        // The run must not be empty, so "%*[^-]" fails directly before a '-'.
        if (matched == 0) {
            return stored;
        }
    }
    return stored;
}

std::optional<FirmwareFileName> ParseFirmwareFileName(std::string_view path, std::string_view nameFormat)
{
    std::string_view name = FileNameOf(path);
    if (!HasFirmwareFileExtension(name)) {
        return std::nullopt;
    }
    // Only the three letters are removed, so the point stays for the pattern's closing '.': a name
    // ending "-0105-1A2B." read with "%04x-%04x." gives version 0x105 and sum 0x1A2B.
    name.remove_suffix(kHexExtensionLower.size());
    std::uint32_t values[2] = {};
    // Both values, version first and sum second, must be read; fewer means the name does not
    // follow the model's pattern.
    if (ScanFormatted(name, nameFormat, values) != 2) {
        return std::nullopt;
    }
    return FirmwareFileName{values[0], values[1]};
}

std::optional<ValidatedFirmware> ValidateFirmware(FirmwareImage image, std::string_view path,
                                                  const FirmwareModel& model)
{
    const std::optional<FirmwareFileName> name = ParseFirmwareFileName(path, model.nameFormat);
    // The parsed sum is compared with the 16-bit image sum, so a sum field above 0xFFFF never
    // matches.
    if (!name || name->sum != image.sum) {
        return std::nullopt;
    }
    // Models of another protocol skip the header rules but still need an end address below.
    if (model.protocol == kFirmwareProtocol && !CheckFirmwareImage(image.bytes, model.projectName, name->version)) {
        return std::nullopt;
    }
    // The end address bounds the updater's erase, write and verify.
    const std::optional<std::uint16_t> end = FirmwareEndAddress(image.bytes);
    if (!end) {
        return std::nullopt;
    }
    return ValidatedFirmware{std::move(image), name->version, *end};
}

std::optional<ValidatedFirmware> ValidateFirmwareFile(const std::filesystem::path& path, const FirmwareModel& model)
{
    HexFileLoad load = LoadFirmwareFromHexFile(path);
    if (!load.image) {
        return std::nullopt;
    }
    // The file's own path is passed on, so version and sum come from the name of the file that was
    // read.
    return ValidateFirmware(std::move(*load.image), path.native(), model);
}

std::filesystem::path FindFirmwareFolder(const std::filesystem::path& exeDir)
{
    // When the folder comes back with a closing '/', parent_path removes only that empty last
    // element, leaving the folder itself.
    return core::DataFolderFor(exeDir, "firmware").parent_path();
}

std::filesystem::path BuiltInFirmwarePath(const std::filesystem::path& folder, const FirmwareModel& model)
{
    std::string_view stem = model.builtInName;
    if (HasFirmwareFileExtension(stem)) {
        // Here the point is removed along with the extension (four characters), unlike in
        // ParseFirmwareFileName; a name without "hex" is kept whole.
        stem.remove_suffix(kHexExtensionLower.size() + 1);
    }
    return folder / (std::string(stem) + ".bin");
}

BuiltInFirmware LoadBuiltInFirmware(const std::filesystem::path& folder, const FirmwareModel& model,
                                    std::uint32_t minVersion, std::uint32_t maxVersion)
{
    const std::filesystem::path path = BuiltInFirmwarePath(folder, model);
    core::FileRead file = core::ReadFile(path, kBuiltInImageSize);
    // Only a missing file counts as Absent; every other failure still goes through the checks so
    // that it is reported.
    if (file.status == core::FileStatus::Missing) {
        BuiltInFirmware result;
        result.name = model.builtInName;
        result.status = BuiltInFirmwareStatus::Absent;
        return result;
    }
    // A failed read or a file of another length is emptied, which CheckBuiltInFirmware reports as
    // BadImage once the name has passed.
    if (file.status != core::FileStatus::Read || file.bytes.size() != kBuiltInImageSize) {
        file.bytes.clear();
    }
    return CheckBuiltInFirmware(std::move(file.bytes), model, minVersion, maxVersion);
}

BuiltInFirmware CheckBuiltInFirmware(std::vector<std::uint8_t> data, const FirmwareModel& model,
                                     std::uint32_t minVersion, std::uint32_t maxVersion)
{
    BuiltInFirmware result;
    result.name = model.builtInName;
    // The name is checked before the data, so a bad name is reported as BadName even when the data
    // is bad too.
    const std::optional<FirmwareFileName> name = ParseFirmwareFileName(model.builtInName, model.nameFormat);
    if (!name || name->version < minVersion || name->version > maxVersion) {
        result.status = BuiltInFirmwareStatus::BadName;
        return result;
    }
    std::optional<FirmwareImage> image;
    // Only exactly kBuiltInImageSize bytes are placed at address 0 of a full image; the remaining
    // addresses keep the fill byte and count toward the sum.
    if (data.size() == kBuiltInImageSize) {
        image = LoadFirmwareFromMemory(data);
    }
    // ValidateFirmware reads version and sum from the built-in name, so the sum in that name must
    // match the whole 64 KB image.
    if (!image || !ValidateFirmware(std::move(*image), model.builtInName, model)) {
        result.status = BuiltInFirmwareStatus::BadImage;
        return result;
    }
    result.status = BuiltInFirmwareStatus::Loaded;
    // The result keeps the raw kBuiltInImageSize bytes it was given, not the 64 KB image built for
    // the checks.
    result.data = std::move(data);
    result.version = name->version;
    return result;
}

} // namespace device
