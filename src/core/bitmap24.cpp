/*
 * Creates zero-filled 24-bit pictures and reads or writes single pixels by colour, each pixel
 * stored as blue, green, red bytes.
 */
#include "core/bitmap24.h"

namespace core {

std::optional<Bitmap24> Bitmap24::Create(int width, int height)
{
    // Multiplying in long long keeps a huge width times height from overflowing before the limit
    // check.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        return std::nullopt;
    }
    Bitmap24 bitmap;
    bitmap.width_ = width;
    bitmap.height_ = height;
    // Rounds 3 bytes per pixel up to a multiple of four: width 5 gives 15 + 3 = 18, masked to 16.
    bitmap.stride_ = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
    bitmap.data_.assign(bitmap.stride_ * static_cast<std::size_t>(height), 0);
    return bitmap;
}

Colour Bitmap24::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const std::uint8_t* p = Row(y) + 3 * x;
    return MakeColour(p[2], p[1], p[0]);
}

void Bitmap24::SetPixel(int x, int y, Colour colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t* p = Row(y) + 3 * x;
    p[0] = BlueOf(colour);
    p[1] = GreenOf(colour);
    p[2] = RedOf(colour);
}

} // namespace core
