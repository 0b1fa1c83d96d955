/*
 * Reads BMP files into a BmpFile that keeps the file's own pixel encoding, and writes a Bitmap24
 * back out as a 24-bit BMP file. Parse checks the headers in a fixed order (signature, header
 * size, planes, size, compression against bit count, colour masks, pixel offset, colour table)
 * before reading any pixel data. Run-length data is decoded at once into one top-down index byte
 * per pixel; any other layout keeps the whole file buffer and is read in place through an offset
 * and a stride. RawPixel, PixelColour, PixelMatches and ToBitmap24 all reach the pixels through
 * PixelRow, which depends on the storage fields Parse sets last.
 */
#include "core/bmp_file.h"

#include "core/file_io.h"
#include "core/picture_budget.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace core {

namespace {

// File header.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kFileSizeField = 2;
constexpr std::size_t kPixelOffsetField = 10;

// Info header, relative to its start (kFileHeaderSize). The OS/2 core header has 16-bit sizes.
constexpr std::size_t kHeaderSizeField = 0;
// The 12-byte core header has width, height, planes and bit count at 4, 6, 8 and 10; the other
// headers use the wider layout below.
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kCoreWidthField = 4;
constexpr std::size_t kCoreHeightField = 6;
constexpr std::size_t kCorePlanesField = 8;
constexpr std::size_t kCoreBitsField = 10;
constexpr std::size_t kWidthField = 4;
constexpr std::size_t kHeightField = 8;
constexpr std::size_t kPlanesField = 12;
constexpr std::size_t kBitsField = 14;
constexpr std::size_t kCompressionField = 16;
constexpr std::size_t kImageSizeField = 20;
constexpr std::size_t kColoursUsedField = 32;
// Masks follow the 40 basic header bytes: inside the header for the 52-byte and longer versions,
// right after it for the 40-byte one.
constexpr std::size_t kMasksField = 40;
constexpr std::size_t kInfoHeaderSize = 40;
// A header size from 16 to 64 that is not one of the Windows sizes is read as an OS/2 version 2
// header.
constexpr std::size_t kMinOs2HeaderSize = 16;
constexpr std::size_t kMaxOs2HeaderSize = 64;
constexpr std::size_t kWindowsHeaderSizes[] = {40, 52, 56, 108, 124};

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;

// A run-length file may describe more pixels than it has bytes (end-of-line codes skip the rest of a
// row), but not absurdly more: this bounds what a lying header can make us allocate.
constexpr long long kRlePixelsPerByte = 4096;
// Example: 100 bytes of run-length data allow at most 4096 * 100 + 1048576 = 1458176 pixels.
constexpr long long kRleSlackPixels = 1024 * 1024;

// Always returns false, so callers can return it directly or end an || chain with it.
bool Refuse(std::string* why, const char* reason)
{
    if (why != nullptr) {
        *why = reason;
    }
    return false;
}

// A zero mask yields 0 rather than countr_zero's 32, so a later shift by this amount stays
// defined.
int LowestBit(std::uint32_t mask)
{
    return mask == 0 ? 0 : std::countr_zero(mask);
}
int BitCount(std::uint32_t mask)
{
    return std::popcount(mask);
}
bool IsContiguous(std::uint32_t mask)
{
    // After shifting out the low zeros a contiguous mask is all ones, and adding 1 clears every
    // set bit: 0x07E0 gives 0x3F and 0x3F & 0x40 == 0, while 0x5 gives 0x5 & 0x6 == 4 and fails. A
    // zero mask passes.
    const std::uint32_t shifted = mask >> LowestBit(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Widens an n-bit channel value to 8 bits by repeating its bits, so full scale stays full scale.
std::uint8_t ExpandChannel(std::uint32_t value, int bits)
{
    if (bits <= 0) {
        return 0;
    }
    if (bits >= 8) {
        return static_cast<std::uint8_t>(value >> (bits - 8));
    }
    // Example for 5 bits: 31 repeats to 1023 over 10 bits and shifts down to 255; 16 repeats to
    // 528 and gives 132.
    std::uint32_t wide = 0;
    int filled = 0;
    while (filled < 8) {
        wide = (wide << bits) | value;
        filled += bits;
    }
    return static_cast<std::uint8_t>(wide >> (filled - 8));
}

// One colour channel of a 16- or 32-bit pixel, with a table from its top 8 bits to 0..255.
struct Channel
{
    explicit Channel(std::uint32_t channelMask)
        : mask(channelMask), shift(LowestBit(channelMask)), bits(BitCount(channelMask))
    {
        // The table covers at most the top 8 bits of a channel; a zero mask gives a one-entry
        // table holding 0, so Of reads 0.
        const int tableBits = std::min(bits, 8);
        for (std::uint32_t v = 0; v < (1u << tableBits); ++v) {
            table[v] = ExpandChannel(v, tableBits);
        }
    }
    std::uint8_t Of(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & mask) >> shift;
        // Wider channels drop their low bits to index the table, e.g. a 10-bit value 1023 becomes
        // 255.
        return table[bits > 8 ? value >> (bits - 8) : value];
    }

    std::uint32_t mask;
    int shift;
    int bits;
    std::uint8_t table[256] = {};
};

// The palette as blue, green, red triples for all 256 indices; indices past the palette are black.
std::vector<std::uint8_t> PaletteTable(const std::vector<Colour>& palette)
{
    // All 256 entries exist so any index up to 255 reads three bytes inside the table, whatever
    // the palette size.
    std::vector<std::uint8_t> table(256 * 3, 0);
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
        table[3 * i] = BlueOf(palette[i]);
        table[3 * i + 1] = GreenOf(palette[i]);
        table[3 * i + 2] = RedOf(palette[i]);
    }
    return table;
}

// Expands RLE4 or RLE8 data into one index byte per pixel, top-down. Runs past the right edge are
// clipped; a delta or end-of-line past the bottom ends the picture. Data that ends before the picture
// is complete is a truncated file.
bool DecodeRle(Bytes data, int width, int height, bool fourBits, std::vector<std::uint8_t>& out, std::string* why)
{
    // Starts all indices at 0, so pixels skipped by a delta or end-of-line code keep palette index
    // 0.
    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    long long x = 0;
    long long row = 0; // counted from the bottom, as the file stores rows
    std::size_t pos = 0;
    // Writes only inside the picture, flipping the bottom-up row to top-down storage, but always
    // advances x so later pixels of a run stay aligned.
    auto put = [&](std::uint8_t index) {
        if (x < width && row < height) {
            out[static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] = index;
        }
        ++x;
    };
    while (row < height) {
        if (!FitsIn(data.size(), pos, 2)) {
            // Data that stops right after the last pixel lacks only its end code.
            return (row == height - 1 && x >= width) || Refuse(why, "run-length data ends early");
        }
        const std::uint8_t count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        // An encoded run repeats one byte; in RLE4 it alternates the high and low nibble, so count
        // 5 with 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i) {
                put(fourBits ? static_cast<std::uint8_t>((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // delta
            if (!FitsIn(data.size(), pos, 2)) {
                return Refuse(why, "run-length data ends early");
            }
            // A delta moves right by the first byte and up by the second; a row past the top ends
            // the loop and the decode succeeds.
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            // An absolute run holds value pixels; RLE4 packs two per byte, so 5 pixels take 3
            // bytes and pos then moves on 4 to reach the next 16-bit boundary.
            const std::size_t bytes = fourBits ? (value + 1u) / 2u : value;
            if (!FitsIn(data.size(), pos, bytes)) {
                return Refuse(why, "run-length data ends early");
            }
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b =
                    data[pos + (fourBits ? static_cast<std::size_t>(i / 2) : static_cast<std::size_t>(i))];
                put(fourBits ? static_cast<std::uint8_t>((i % 2 == 0) ? b >> 4 : b & 0x0F) : b);
            }
            pos += bytes + (bytes & 1u);
        }
    }
    return true;
}

} // namespace

std::optional<BmpFile> BmpFile::Parse(std::vector<std::uint8_t> file, std::string* why)
{
    // bytes views file, which is only moved into pixels_ at the very end, after every read through
    // the view.
    const Bytes bytes(file);
    // Eighteen bytes cover the file header plus the info header's size field read below.
    if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        Refuse(why, "not a BMP file");
        return std::nullopt;
    }
    const std::uint32_t pixelOffset = ReadU32(bytes, kPixelOffsetField);
    const Bytes header = bytes.subspan(kFileHeaderSize);
    const std::size_t headerSize = ReadU32(header, kHeaderSizeField);
    const bool core = headerSize == kCoreHeaderSize;
    const bool windows = std::find(std::begin(kWindowsHeaderSizes), std::end(kWindowsHeaderSizes), headerSize) !=
                         std::end(kWindowsHeaderSizes);
    const bool os2 = !windows && headerSize >= kMinOs2HeaderSize && headerSize <= kMaxOs2HeaderSize;
    if (!core && !windows && !os2) {
        Refuse(why, "unknown BMP header size");
        return std::nullopt;
    }
    if (!FitsIn(header.size(), 0, headerSize)) {
        Refuse(why, "truncated BMP header");
        return std::nullopt;
    }
    // Fields past the end of a short OS/2 header read as zero.
    auto field32 = [&](std::size_t offset) { return offset + 4 <= headerSize ? ReadU32(header, offset) : 0u; };

    BmpFile bmp;
    long long width = 0;
    long long height = 0;
    int planes = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t coloursUsed = 0;
    if (core) {
        // Core sizes are unsigned 16-bit, so a core header never yields a negative (top-down)
        // height.
        width = ReadU16(header, kCoreWidthField);
        height = ReadU16(header, kCoreHeightField);
        planes = ReadU16(header, kCorePlanesField);
        bmp.fileBits_ = ReadU16(header, kCoreBitsField);
    } else {
        // Windows sizes are signed 32-bit; a negative height marks a top-down file.
        width = static_cast<std::int32_t>(ReadU32(header, kWidthField));
        height = static_cast<std::int32_t>(ReadU32(header, kHeightField));
        planes = ReadU16(header, kPlanesField);
        bmp.fileBits_ = ReadU16(header, kBitsField);
        compression = field32(kCompressionField);
        coloursUsed = field32(kColoursUsedField);
    }
    if (planes != 1) {
        Refuse(why, "BMP plane count is not 1");
        return std::nullopt;
    }
    if (width <= 0 || height == 0) {
        Refuse(why, "BMP picture has no pixels");
        return std::nullopt;
    }
    bmp.fileTopDown_ = height < 0;
    height = height < 0 ? -height : height;
    // After the sign is removed both sizes are at most 2^31, so the product fits in long long.
    if (width * height > kMaxPicturePixels) {
        Refuse(why, "BMP picture is too large");
        return std::nullopt;
    }
    bmp.width_ = static_cast<int>(width);
    bmp.height_ = static_cast<int>(height);

    const int bits = bmp.fileBits_;
    // OS/2 headers accept only uncompressed data, RLE8 at 8 bits or RLE4 at 4 bits.
    if (os2 && compression != kBiRgb && !(compression == kBiRle8 && bits == 8) &&
        !(compression == kBiRle4 && bits == 4)) {
        Refuse(why, "unsupported OS/2 BMP compression");
        return std::nullopt;
    }
    const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    // Each accepted pair of compression and bit count maps to one storage kind; e.g. BI_BITFIELDS
    // with 24 bits, or RLE8 with 4 bits, is refused.
    if (compression == kBiRgb && (indexed || bits == 16 || bits == 24 || bits == 32)) {
        bmp.compression_ = BmpCompression::None;
    } else if (compression == kBiRle8 && bits == 8) {
        bmp.compression_ = BmpCompression::Rle8;
    } else if (compression == kBiRle4 && bits == 4) {
        bmp.compression_ = BmpCompression::Rle4;
    } else if ((compression == kBiBitFields || compression == kBiAlphaBitFields) && (bits == 16 || bits == 32)) {
        bmp.compression_ = BmpCompression::BitFields;
    } else {
        Refuse(why, "unsupported BMP bit count or compression");
        return std::nullopt;
    }
    const bool rle = bmp.compression_ == BmpCompression::Rle8 || bmp.compression_ == BmpCompression::Rle4;
    // DecodeRle always places rows as bottom-up, so a negative height with run-length data is
    // refused.
    if (rle && bmp.fileTopDown_) {
        Refuse(why, "top-down BMP cannot be run-length encoded");
        return std::nullopt;
    }

    // Colour masks: inside the header from version 2 on, else after a 40-byte header.
    std::size_t headerEnd = kFileHeaderSize + headerSize;
    // Example: a 40-byte header with BI_BITFIELDS puts the masks at byte 54 and moves headerEnd
    // from 54 to 66, or to 70 when a fourth mask follows; larger headers keep the masks at 54
    // inside themselves.
    if (bmp.compression_ == BmpCompression::BitFields) {
        std::size_t masksAt = kFileHeaderSize + kMasksField;
        if (headerSize == kInfoHeaderSize) {
            masksAt = headerEnd;
            headerEnd += compression == kBiAlphaBitFields ? 16 : 12;
        }
        if (!FitsIn(bytes.size(), masksAt, 12)) {
            Refuse(why, "truncated BMP colour masks");
            return std::nullopt;
        }
        bmp.masks_ = {ReadU32(bytes, masksAt), ReadU32(bytes, masksAt + 4), ReadU32(bytes, masksAt + 8)};
    } else if (bits == 16) {
        bmp.masks_ = {0x7C00, 0x03E0, 0x001F};
    } else if (bits == 32) {
        bmp.masks_ = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    if (bits == 16 || bits == 32) {
        const BmpMasks& m = bmp.masks_;
        const std::uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        // Masks must select at least one bit, stay inside the pixel's width and each be one run;
        // e.g. a 16-bit red mask 0x1F0000 is refused.
        if ((m.red | m.green | m.blue) == 0 || ((m.red | m.green | m.blue) & ~limit) != 0 || !IsContiguous(m.red) ||
            !IsContiguous(m.green) || !IsContiguous(m.blue)) {
            Refuse(why, "unusable BMP colour masks");
            return std::nullopt;
        }
    }
    // This also keeps pixelOffset - headerEnd from underflowing in the colour-table count below.
    if (pixelOffset < headerEnd || pixelOffset > bytes.size()) {
        Refuse(why, "BMP pixel offset outside the file");
        return std::nullopt;
    }

    // The colour table: as many entries as the header says (the whole range when it says 0), never more
    // than the bit count can address, and never overlapping the pixels.
    if (indexed) {
        // Core entries are blue, green, red; later headers add a fourth unused byte.
        const std::size_t entrySize = core ? 3 : 4;
        const std::uint32_t maxEntries = 1u << bits;
        std::size_t count = (coloursUsed == 0 || coloursUsed > maxEntries) ? maxEntries : coloursUsed;
        // Example: 8 bits with coloursUsed 0 asks for 256 entries; with only 64 bytes between
        // headerEnd and pixelOffset, 16 are read.
        count = std::min(count, (pixelOffset - headerEnd) / entrySize); // so it lies inside the file too
        bmp.palette_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = bytes.data() + headerEnd + i * entrySize;
            bmp.palette_.push_back(MakeColour(e[2], e[1], e[0]));
        }
    }

    if (rle) {
        const std::size_t dataBytes = bytes.size() - pixelOffset;
        if (width * height > kRlePixelsPerByte * static_cast<long long>(dataBytes) + kRleSlackPixels) {
            Refuse(why, "BMP run-length data too short for its size");
            return std::nullopt;
        }
        std::vector<std::uint8_t> indices;
        if (!DecodeRle(bytes.subspan(pixelOffset), bmp.width_, bmp.height_, bmp.compression_ == BmpCompression::Rle4,
                       indices, why)) {
            return std::nullopt;
        }
        // Decoded data is stored as 8-bit indices, top-down, from offset 0, so the pixel readers
        // take their 8-bit path for it.
        bmp.pixels_ = std::move(indices);
        bmp.pixelOffset_ = 0;
        bmp.stride_ = static_cast<std::size_t>(bmp.width_);
        bmp.storedBits_ = 8;
        bmp.storedTopDown_ = true;
        return bmp;
    }

    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bits);
    // Rows are padded to whole 32-bit words: width 3 at 24 bits gives 72 bits, a 12-byte stride
    // and 9 used bytes.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    // Only the last row's used bytes are required, not its padding: for height 2 above, 12 + 9 =
    // 21 bytes.
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(height - 1) + rowBytes;
    if (needed > bytes.size() - pixelOffset) {
        Refuse(why, "truncated BMP pixel data");
        return std::nullopt;
    }
    bmp.pixelOffset_ = pixelOffset;
    bmp.stride_ = static_cast<std::size_t>(stride);
    bmp.storedBits_ = bits;
    bmp.storedTopDown_ = bmp.fileTopDown_;
    bmp.pixels_ = std::move(file);
    return bmp;
}

std::optional<BmpFile> BmpFile::Read(const std::filesystem::path& path, std::string* why)
{
    // A file larger than kMaxPictureFileBytes is reported as too large; any status other than Read
    // is reported as unreadable.
    FileRead file = ReadFile(path, kMaxPictureFileBytes);
    if (file.status == FileStatus::TooLarge) {
        Refuse(why, "file too large for a picture");
        return std::nullopt;
    }
    if (file.status != FileStatus::Read) {
        Refuse(why, "cannot read the file");
        return std::nullopt;
    }
    return Parse(std::move(file.bytes), why);
}

const std::uint8_t* BmpFile::PixelRow(int y) const
{
    // Bottom-up storage flips rows: in a 10-row picture, y 0 reads stored row 9.
    const int row = storedTopDown_ ? y : height_ - 1 - y;
    return pixels_.data() + pixelOffset_ + static_cast<std::size_t>(row) * stride_;
}

std::uint32_t BmpFile::RawPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const std::uint8_t* row = PixelRow(y);
    const auto ux = static_cast<std::size_t>(x);
    switch (storedBits_) {
    case 1:
    case 2:
    case 4: {
        // Sub-byte pixels are packed from the high bit: at 4 bits x 3 is bit 12, shift 0, the low
        // nibble of byte 1; at 1 bit x 0 uses shift 7.
        const std::size_t bit = ux * static_cast<std::size_t>(storedBits_);
        const int shift = 8 - storedBits_ - static_cast<int>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << storedBits_) - 1);
    }
    case 8:
        return row[ux];
    case 16:
        return ReadU16(Bytes(row + 2 * ux, 2), 0);
    case 24:
        return static_cast<std::uint32_t>(row[3 * ux]) | (static_cast<std::uint32_t>(row[3 * ux + 1]) << 8) |
               (static_cast<std::uint32_t>(row[3 * ux + 2]) << 16);
    default:
        return ReadU32(Bytes(row + 4 * ux, 4), 0);
    }
}

Colour BmpFile::PixelColour(int x, int y) const
{
    const std::uint32_t raw = RawPixel(x, y);
    switch (storedBits_) {
    case 1:
    case 2:
    case 4:
    case 8:
        return raw < palette_.size() ? palette_[raw] : 0;
    case 24:
        // raw holds blue in its low byte, so it is unpacked in reverse to MakeColour's red, green,
        // blue order.
        return MakeColour(static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 8),
                          static_cast<std::uint8_t>(raw));
    default: {
        // 16- and 32-bit pixels extract each channel by its mask and widen it to 8 bits by bit
        // repetition.
        auto channel = [raw](std::uint32_t mask) {
            return ExpandChannel((raw & mask) >> LowestBit(mask), BitCount(mask));
        };
        return MakeColour(channel(masks_.red), channel(masks_.green), channel(masks_.blue));
    }
    }
}

std::uint32_t BmpFile::EncodeColour(Colour colour) const
{
    auto channel = [](std::uint8_t value, std::uint32_t mask) -> std::uint32_t {
        const int bits = BitCount(mask);
        if (bits == 0) {
            return 0;
        }
        // Narrow channels keep the colour's top bits; wider ones scale with rounding: 255 at 10
        // bits gives (255 * 1023 + 127) / 255 = 1023, and 128 at 5 bits gives 16.
        const std::uint32_t reduced =
            bits <= 8
                ? static_cast<std::uint32_t>(value >> (8 - bits))
                : static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * ((1ull << bits) - 1) + 127) / 255);
        return reduced << LowestBit(mask);
    };
    return channel(RedOf(colour), masks_.red) | channel(GreenOf(colour), masks_.green) |
           channel(BlueOf(colour), masks_.blue);
}

bool BmpFile::PixelMatches(int x, int y, Colour colour) const
{
    switch (storedBits_) {
    case 1:
    case 2:
    case 4:
    case 8:
        return PixelColour(x, y) == (colour & 0xFFFFFFu);
    case 24:
        // Builds the colour in the raw 24-bit order, blue low and red high, to compare without a
        // palette.
        return RawPixel(x, y) ==
               ((static_cast<std::uint32_t>(BlueOf(colour))) | (static_cast<std::uint32_t>(GreenOf(colour)) << 8) |
                (static_cast<std::uint32_t>(RedOf(colour)) << 16));
    case 16:
        // Bits outside the three masks, such as the top bit of 5-5-5, are ignored.
        return (RawPixel(x, y) & (masks_.red | masks_.green | masks_.blue)) == EncodeColour(colour);
    default:
        // 32-bit pixels compare the whole word, so any bits set outside the masks, such as an
        // alpha byte, prevent a match.
        return RawPixel(x, y) == EncodeColour(colour);
    }
}

std::optional<Bitmap24> BmpFile::ToBitmap24() const
{
    std::optional<Bitmap24> out = Bitmap24::Create(width_, height_);
    if (!out) {
        return std::nullopt;
    }
    const auto w = static_cast<std::size_t>(width_);
    // Palette files, including decoded run-length data, map each index through the full 256-entry
    // table so short palettes need no bounds check.
    if (storedBits_ <= 8) {
        const std::vector<std::uint8_t> table = PaletteTable(palette_);
        const std::uint32_t indexMask = (1u << storedBits_) - 1;
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* src = PixelRow(y);
            std::uint8_t* dst = out->Row(y);
            for (std::size_t x = 0; x < w; ++x) {
                std::uint32_t index = 0;
                if (storedBits_ == 8) {
                    index = src[x];
                } else {
                    const std::size_t bit = x * static_cast<std::size_t>(storedBits_);
                    index = (src[bit / 8] >> (8 - storedBits_ - static_cast<int>(bit % 8))) & indexMask;
                }
                std::memcpy(dst + 3 * x, table.data() + 3 * index, 3);
            }
        }
        return out;
    }
    // Both formats store blue, green, red, so each 24-bit row's used bytes copy as they are.
    if (storedBits_ == 24) {
        for (int y = 0; y < height_; ++y) {
            std::memcpy(out->Row(y), PixelRow(y), 3 * w);
        }
        return out;
    }
    // With the standard 32-bit masks, the first three bytes of each pixel are already blue, green,
    // red.
    if (storedBits_ == 32 && masks_.red == 0xFF0000 && masks_.green == 0xFF00 && masks_.blue == 0xFF) {
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* src = PixelRow(y);
            std::uint8_t* dst = out->Row(y);
            for (std::size_t x = 0; x < w; ++x) {
                std::memcpy(dst + 3 * x, src + 4 * x, 3);
            }
        }
        return out;
    }
    // Any other 16- or 32-bit layout goes through per-channel lookup tables built once for the
    // whole picture.
    const Channel red(masks_.red);
    const Channel green(masks_.green);
    const Channel blue(masks_.blue);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(storedBits_) / 8;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* src = PixelRow(y);
        std::uint8_t* dst = out->Row(y);
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = src + bytesPerPixel * x;
            const std::uint32_t pixel =
                bytesPerPixel == 2 ? static_cast<std::uint32_t>(p[0] | (p[1] << 8)) : ReadU32(Bytes(p, 4), 0);
            dst[3 * x] = blue.Of(pixel);
            dst[3 * x + 1] = green.Of(pixel);
            dst[3 * x + 2] = red.Of(pixel);
        }
    }
    return out;
}

// Walks each row skipping matching pixels, then extends a run over the differing ones that follow.
std::vector<MaskRun> ScanMaskRuns(const BmpFile& mask, Colour transparent)
{
    std::vector<MaskRun> runs;
    const int width = mask.Width();
    for (int y = 0; y < mask.Height(); ++y) {
        int x = 0;
        while (x < width) {
            if (mask.PixelMatches(x, y, transparent)) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < width && !mask.PixelMatches(x, y, transparent)) {
                ++x;
            }
            // A run reaching the row's end takes width - 1 as its right bound: width 5 with pixels
            // 3 and 4 differing gives [3, 4), and a run of only the last column has right == left
            // and is not kept.
            const int right = x == width ? width - 1 : x;
            if (right > left) {
                runs.push_back({y, left, right});
            }
        }
    }
    return runs;
}

std::vector<std::uint8_t> EncodeBmp24(const Bitmap24& bitmap)
{
    constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
    const std::size_t imageSize = bitmap.Stride() * static_cast<std::size_t>(bitmap.Height());
    std::vector<std::uint8_t> file(kHeadersSize + imageSize, 0);
    const MutableBytes out(file);
    out[0] = 'B';
    out[1] = 'M';
    WriteU32(out, kFileSizeField, static_cast<std::uint32_t>(file.size()));
    WriteU32(out, kPixelOffsetField, static_cast<std::uint32_t>(kHeadersSize));
    const MutableBytes header = out.subspan(kFileHeaderSize);
    WriteU32(header, kHeaderSizeField, static_cast<std::uint32_t>(kInfoHeaderSize));
    WriteU32(header, kWidthField, static_cast<std::uint32_t>(bitmap.Width()));
    // A positive height writes a bottom-up file, matching the reversed row copy below.
    WriteU32(header, kHeightField, static_cast<std::uint32_t>(bitmap.Height()));
    WriteU16(header, kPlanesField, 1);
    WriteU16(header, kBitsField, 24);
    WriteU32(header, kCompressionField, kBiRgb);
    WriteU32(header, kImageSizeField, static_cast<std::uint32_t>(imageSize));
    // Rows bottom-up; a Bitmap24 row is already padded to four bytes as a BMP row is.
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Picture row y goes to file row Height - 1 - y, copying whole padded strides.
        std::memcpy(file.data() + kHeadersSize + static_cast<std::size_t>(bitmap.Height() - 1 - y) * bitmap.Stride(),
                    bitmap.Row(y), bitmap.Stride());
    }
    return file;
}

bool WriteBmp24(const std::filesystem::path& path, const Bitmap24& bitmap)
{
    // An empty picture writes nothing and reports false.
    if (bitmap.IsEmpty()) {
        return false;
    }
    return WriteFileAtomic(path, EncodeBmp24(bitmap));
}

} // namespace core
