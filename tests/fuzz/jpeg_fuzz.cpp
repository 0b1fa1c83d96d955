// JPEG files: skin pictures and pictures the user loads.
#include "core/jpeg_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Skins decode for speed, loaded pictures for quality: both decoder set-ups read the same files.
    const core::JpegPerformance performance =
        size % 2 == 0 ? core::JpegPerformance::BestSpeed : core::JpegPerformance::BestQuality;
    std::string why;
    (void)core::DecodeJpeg(core::Bytes(data, size), performance, &why);
    return 0;
}
