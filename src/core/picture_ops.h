#pragma once

#include "core/bitmap24.h"
#include "core/pixel_rect.h"

#include <cstdint>
#include <optional>

namespace core {

// Marks a Pixel24 call as a read.
constexpr Colour kPixel24Read = 0x80000000u;

// A blank (black) 24-bit picture; none when a size is not positive.
inline std::optional<Bitmap24> CreateBitmap24(int width, int height)
{
    return Bitmap24::Create(width, height);
}

// Mixes the second picture into the first: alpha 1..255 makes each channel of the first
// (alpha * first + (256 - alpha) * second) / 256; alpha <= 0 makes the first a copy of the second;
// alpha > 255 changes nothing. False, changing nothing, when the sizes differ.
bool BlendBitmaps(Bitmap24& first, const Bitmap24& second, int alpha);

// Each pixel becomes (weight * its old value + the sum of the old values in the square of the radius
// around it, clipped at the edges) / (weight + number of pixels in that square), per channel. The radius
// counts as 25 when larger; a radius below 1 changes nothing, and a negative weight counts as 0.
void BoxBlur(Bitmap24& bitmap, int radius, int weight);

// With kPixel24Read: the three bytes at pixel as a colour, the first byte lowest. Otherwise writes the
// colour's three low bytes there in that order and returns them.
Colour Pixel24(std::uint8_t* pixel, Colour colour);

// Stretches the source rectangle onto the destination rectangle in half-tone mode: each destination pixel
// becomes the average of the source area it covers (partly covered source pixels count by their share),
// rounded. Destination pixels outside the destination picture are left out; source and destination may
// be the same picture. False, changing nothing, when a rectangle is empty or the source rectangle does
// not lie inside the source picture.
bool StretchHalftone(Bitmap24& destination, const PixelRect& destinationRect, const Bitmap24& source,
                     const PixelRect& sourceRect);

} // namespace core
