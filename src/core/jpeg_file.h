#pragma once

#include "core/bitmap24.h"
#include "core/bytes.h"

#include <optional>
#include <string>

namespace core {

// What a JPEG decode favours: skins take speed ("jpBestSpeed": fast integer DCT, plain upsampling),
// LoadPicture takes quality ("jpBestQuality": accurate DCT, smooth upsampling).
enum class JpegPerformance
{
    BestSpeed,
    BestQuality,
};

// Decodes a JPEG file held in memory into a 24-bit picture (grey, colour, CMYK and YCCK files alike).
// A corrupt or truncated file is refused; why (when given) receives the decoder's reason.
std::optional<Bitmap24> DecodeJpeg(Bytes data, JpegPerformance performance, std::string* why = nullptr);

} // namespace core
