#pragma once

#include "core/bitmap24.h"
#include "core/jpeg_file.h"

#include <filesystem>
#include <optional>
#include <string>

namespace core {

// A file ending in ".jpg" or ".jpeg" (any case) is a JPEG picture; every other file is read as a BMP.
bool IsJpegFileName(const std::filesystem::path& path);

// Reads a picture file as 24 bits, choosing the decoder by the file name. A missing, empty, damaged or
// truncated file gives none; why (when given) receives the reason.
std::optional<Bitmap24> ReadPicture(const std::filesystem::path& path, JpegPerformance performance,
                                    std::string* why = nullptr);

// Cuts a picture to a maximum size by dropping its right and bottom parts; 0 means no limit on that side.
Bitmap24 CutPicture(Bitmap24 picture, int maxWidth, int maxHeight);

// A picture as the skin loader takes it: JPEG favouring speed, then cut to the maximum size (0 = no limit).
// A picture that comes back always has pixels.
std::optional<Bitmap24> LoadSkinPicture(const std::filesystem::path& path, int maxWidth = 0, int maxHeight = 0);

// The same with JPEG favouring quality.
std::optional<Bitmap24> LoadPicture(const std::filesystem::path& path, int maxWidth, int maxHeight);

} // namespace core
