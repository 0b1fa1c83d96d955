#pragma once

#include "core/bitmap24.h"
#include "core/bytes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace core {

// How the pixels of a BMP file are stored.
enum class BmpCompression
{
    None,      // BI_RGB
    Rle8,      // BI_RLE8
    Rle4,      // BI_RLE4
    BitFields, // BI_BITFIELDS or BI_ALPHABITFIELDS
};

// Positions of the colour channels in a 16- or 32-bit pixel (each a contiguous run of bits, or 0).
struct BmpMasks
{
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// One row run of a window mask: pixels [left, right) of row y belong to the window.
struct MaskRun
{
    int y = 0;
    int left = 0;
    int right = 0;

    bool operator==(const MaskRun&) const = default;
};

// A decoded BMP file that keeps its own pixel format: the pixel value as the file stores it is what the
// window-mask scan compares. Every BMP variant the usual tools write is read: 1, 2, 4 and 8-bit palettes,
// RLE4 and RLE8, 16-bit 5-5-5 and bit fields (5-6-5 and others), 24 and 32 bits, bottom-up and top-down,
// Windows headers of every version and the OS/2 headers. A damaged or truncated file is refused.
class BmpFile
{
public:
    // Parses a whole file held in memory; why (when given) receives the reason of a refusal.
    static std::optional<BmpFile> Parse(std::vector<std::uint8_t> file, std::string* why = nullptr);
    static std::optional<BmpFile> Read(const std::filesystem::path& path, std::string* why = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The bit count of the file's header: 1, 2, 4, 8, 16, 24 or 32.
    int BitsPerPixel() const { return fileBits_; }
    BmpCompression Compression() const { return compression_; }
    bool IsTopDown() const { return fileTopDown_; }
    const std::vector<Colour>& Palette() const { return palette_; }
    const BmpMasks& Masks() const { return masks_; }

    // The pixel as the file stores it, (0, 0) the top-left pixel: the palette index for 1 to 8 bits, the
    // 16- or 32-bit word, or blue | green << 8 | red << 16 for 24 bits. 0 outside the picture.
    std::uint32_t RawPixel(int x, int y) const;
    // The pixel's colour (0x00BBGGRR); an index past the palette reads black.
    Colour PixelColour(int x, int y) const;
    // True when the pixel equals the colour compared in the file's own format: palette pixels through the
    // colour table, 16-bit pixels against the colour reduced to the file's channel bits, 24-bit pixels
    // against the colour's 24 bits, 32-bit pixels against the whole word with a zero top byte.
    bool PixelMatches(int x, int y, Colour colour) const;

    // The picture converted to 24 bits; none only when it cannot be allocated.
    std::optional<Bitmap24> ToBitmap24() const;

private:
    BmpFile() = default;
    const std::uint8_t* PixelRow(int y) const;
    std::uint32_t EncodeColour(Colour colour) const;

    int width_ = 0;
    int height_ = 0;
    int fileBits_ = 0;
    BmpCompression compression_ = BmpCompression::None;
    bool fileTopDown_ = false;
    std::vector<Colour> palette_;
    BmpMasks masks_;

    // Pixel storage: the file itself, or one index byte per pixel, top-down, for a run-length file.
    std::vector<std::uint8_t> pixels_;
    std::size_t pixelOffset_ = 0;
    std::size_t stride_ = 0;
    int storedBits_ = 0;
    bool storedTopDown_ = false;
};

// The runs of pixels that differ from the transparent colour, row by row from the top: each run goes from
// its first differing pixel up to, not including, the next matching pixel; a run that reaches the end of
// the row stops before the last column.
std::vector<MaskRun> ScanMaskRuns(const BmpFile& mask, Colour transparent);

// A 24-bit bottom-up BMP file (40-byte header) holding the picture.
std::vector<std::uint8_t> EncodeBmp24(const Bitmap24& bitmap);
[[nodiscard]] bool WriteBmp24(const std::filesystem::path& path, const Bitmap24& bitmap);

} // namespace core
