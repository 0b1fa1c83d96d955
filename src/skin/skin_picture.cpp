/*
 * Wraps the core picture loader so a decoded picture without pixels counts as a failed load, and
 * turns backslash paths from skin descriptions into filesystem paths.
 */
#include "skin/skin_picture.h"

#include "core/picture.h"

#include <algorithm>
#include <string>

namespace skin {

std::optional<core::Bitmap24> LoadSkinPicture(const std::filesystem::path& path, int maxWidth, int maxHeight)
{
    std::optional<core::Bitmap24> picture = core::LoadSkinPicture(path, maxWidth, maxHeight);
    if (picture && picture->IsEmpty()) {
        return std::nullopt;
    }
    return picture;
}

std::filesystem::path SkinRelativePath(std::string_view name)
{
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return std::filesystem::path(text);
}

} // namespace skin
