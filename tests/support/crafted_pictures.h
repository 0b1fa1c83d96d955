#pragma once

// Small picture files made byte by byte that declare far more than they hold: the crafted inputs the picture
// budget is there for, shared by the tests and the benchmarks.

#include "core/bytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace crafted {

// Appends bits most significant first, with the byte stuffing of entropy-coded data.
class BitWriter
{
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((value >> i) & 1u));
            if (++count_ == 8) {
                Emit();
            }
        }
    }
    // Pads the last byte with one bits, as encoders do.
    void Flush()
    {
        while (count_ != 0) {
            Put(1, 1);
        }
    }

private:
    void Emit()
    {
        out_.push_back(byte_);
        if (byte_ == 0xFF) {
            out_.push_back(0x00);
        }
        byte_ = 0;
        count_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t byte_ = 0;
    int count_ = 0;
};

inline void PutSegment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& body)
{
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// A grey progressive JPEG: a DC scan in which every block's difference is 0 (one bit each), then acScans
// scans of the whole AC band, each saying "no coefficients" for every block through end-of-band runs. Without
// data the scans are bare headers, which the decoder meets as damaged data.
inline std::vector<std::uint8_t> MakeProgressiveJpeg(int width, int height, int acScans, bool withData)
{
    const auto w = static_cast<std::uint8_t>(width >> 8);
    const auto h = static_cast<std::uint8_t>(height >> 8);
    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8};
    std::vector<std::uint8_t> quant(65, 1);
    quant[0] = 0;
    PutSegment(jpeg, 0xDB, quant);
    PutSegment(jpeg, 0xC2,
               {8, h, static_cast<std::uint8_t>(height), w, static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
    // DC table: symbol 0 (no difference) as the one-bit code "0".
    std::vector<std::uint8_t> dc(17, 0);
    dc[1] = 1;
    dc.push_back(0);
    PutSegment(jpeg, 0xC4, dc);
    // AC table: the end-of-band runs 0x00, 0x10 .. 0xE0 as the four-bit codes 0 .. 14.
    std::vector<std::uint8_t> ac(17, 0);
    ac[0] = 0x10;
    ac[4] = 15;
    for (int r = 0; r <= 14; ++r) {
        ac.push_back(static_cast<std::uint8_t>(r << 4));
    }
    PutSegment(jpeg, 0xC4, ac);

    const long blocks = static_cast<long>((width + 7) / 8) * ((height + 7) / 8);
    PutSegment(jpeg, 0xDA, {1, 1, 0x00, 0, 0, 0});
    if (withData) {
        BitWriter bits(jpeg);
        for (long i = 0; i < blocks; ++i) {
            bits.Put(0, 1);
        }
        bits.Flush();
    }
    for (int scan = 0; scan < acScans; ++scan) {
        PutSegment(jpeg, 0xDA, {1, 1, 0x00, 1, 63, 0});
        if (!withData) {
            continue;
        }
        BitWriter bits(jpeg);
        for (long left = blocks; left > 0;) {
            const long run = std::min(left, 32767L);
            int r = 0;
            while ((2L << r) <= run) {
                ++r;
            }
            bits.Put(static_cast<unsigned>(r), 4);
            bits.Put(static_cast<unsigned>(run - (1L << r)), r);
            left -= run;
        }
        bits.Flush();
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// An 8-bit run-length BMP of width x height with a grey palette, each row one run of 255 pixels of index 3
// (cut at the right edge) and an end of line: a few bytes a row, whatever the width.
inline std::vector<std::uint8_t> MakeRunLengthBmp(int width, int height)
{
    constexpr std::size_t kHeaders = 14 + 40;
    constexpr std::size_t kPaletteEntries = 16;
    const std::size_t pixelOffset = kHeaders + 4 * kPaletteEntries;
    std::vector<std::uint8_t> file(pixelOffset, 0);
    for (int row = 0; row < height; ++row) {
        file.insert(file.end(), {255, 3, 0, 0});
    }
    file.insert(file.end(), {0, 1});
    const core::MutableBytes bytes(file);
    file[0] = 'B';
    file[1] = 'M';
    core::WriteU32(bytes, 2, static_cast<std::uint32_t>(file.size()));
    core::WriteU32(bytes, 10, static_cast<std::uint32_t>(pixelOffset));
    core::WriteU32(bytes, 14, 40);
    core::WriteU32(bytes, 18, static_cast<std::uint32_t>(width));
    core::WriteU32(bytes, 22, static_cast<std::uint32_t>(height));
    core::WriteU16(bytes, 26, 1);
    core::WriteU16(bytes, 28, 8);
    core::WriteU32(bytes, 30, 1); // BI_RLE8
    core::WriteU32(bytes, 46, kPaletteEntries);
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 16);
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(kHeaders + 4 * i), 3, grey);
    }
    return file;
}

} // namespace crafted
