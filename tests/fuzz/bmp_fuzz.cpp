// BMP files: skin pictures, masks and pictures the user loads.
#include "core/bitmap24.h"
#include "core/bmp_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Whole-picture passes are left to pictures small enough to keep each run quick.
constexpr long long kMaxScannedPixels = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<core::BmpFile> bmp = core::BmpFile::Parse(std::vector<std::uint8_t>(data, data + size));
    if (!bmp) {
        return 0;
    }
    const int width = bmp->Width();
    const int height = bmp->Height();
    // Reads around and just outside the corners must stay inside the file.
    for (const int y : {-1, 0, height / 2, height - 1, height}) {
        for (const int x : {-1, 0, width / 2, width - 1, width}) {
            (void)bmp->RawPixel(x, y);
            (void)bmp->PixelMatches(x, y, bmp->PixelColour(x, y));
        }
    }
    if (static_cast<long long>(width) * height > kMaxScannedPixels) {
        return 0;
    }
    (void)core::ScanMaskRuns(*bmp, bmp->PixelColour(0, 0));
    const std::optional<core::Bitmap24> picture = bmp->ToBitmap24();
    if (!picture) {
        return 0;
    }
    // The 24-bit picture shows the colours the file gives, and writing it out reads back the same.
    const std::optional<core::BmpFile> copy = core::BmpFile::Parse(core::EncodeBmp24(*picture));
    if (!copy || copy->Width() != width || copy->Height() != height) {
        std::abort();
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (picture->PixelAt(x, y) != bmp->PixelColour(x, y) || copy->PixelColour(x, y) != picture->PixelAt(x, y)) {
                std::abort();
            }
        }
    }
    return 0;
}
