#pragma once

#include <cstdint>

namespace core {

// The largest picture read from a file. The largest picture of a skin is about 1000 x 700 (0.7 M pixels);
// 4 M pixels (2048 x 2048) leaves room to spare, while a crafted header cannot make a reader take more than
// a few tens of megabytes or a noticeable time. Checked from the header, before any pixel memory is taken.
constexpr std::int64_t kMaxPicturePixels = 4LL * 1024 * 1024;

// A 32-bit BMP of the largest picture with room for its headers; a longer file is not a picture.
constexpr std::int64_t kMaxPictureFileBytes = kMaxPicturePixels * 4 + 64 * 1024;

} // namespace core
