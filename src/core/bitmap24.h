#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace core {

// A colour of the program: 0x00BBGGRR.
using Colour = std::uint32_t;

constexpr Colour MakeColour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}
constexpr std::uint8_t RedOf(Colour c)
{
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GreenOf(Colour c)
{
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t BlueOf(Colour c)
{
    return static_cast<std::uint8_t>(c >> 16);
}

// A 24-bit picture: rows top-down, each pixel blue, green, red (as a Windows DIB and Qt's
// QImage::Format_BGR888), each row padded to a multiple of four bytes.
class Bitmap24
{
public:
    // Larger than any screen the program draws on; guards allocations sized from file headers.
    static constexpr long long kMaxPixels = 64LL * 1024 * 1024;

    Bitmap24() = default;

    // A blank (black) picture; none when a size is not positive or larger than kMaxPixels.
    static std::optional<Bitmap24> Create(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }

    std::uint8_t* Row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * stride_; }
    std::uint8_t* Data() { return data_.data(); }
    const std::uint8_t* Data() const { return data_.data(); }
    std::size_t SizeInBytes() const { return data_.size(); }

    // Pixel access by colour; coordinates outside the picture read 0 and write nothing.
    Colour PixelAt(int x, int y) const;
    void SetPixel(int x, int y, Colour colour);

    bool operator==(const Bitmap24& other) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> data_;
};

} // namespace core
