#pragma once

#include "core/bitmap24.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace skin {

// A skin picture held at 24 bits: ".jpg" and ".jpeg" (any case) as JPEG favouring speed, any other file as
// BMP. None when the file is missing, cannot be decoded or has no pixels. With a maximum width or height
// (0 = no limit) a larger picture loses its right or bottom part.
std::optional<core::Bitmap24> LoadSkinPicture(const std::filesystem::path& path, int maxWidth = 0,
                                              int maxHeight = 0);

// Paths inside skin descriptions use backslashes as folder separators.
std::filesystem::path SkinRelativePath(std::string_view name);

} // namespace skin
