#pragma once

#include "core/bitmap24.h"
#include "skin/shared_row_picture.h"
#include "skin/skin_description.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace skin {

// The state pictures of the SCREEN section, in the skin's order.
enum class StatePicture : std::size_t
{
    Normal,
    Over,
    Down,
    Disable,
    Hide,
    ColorMask,
};
constexpr std::size_t kStatePictureCount = 6;
constexpr std::array<std::string_view, kStatePictureCount> kStatePictureKeys = {"Normal",  "Over", "Down",
                                                                                "Disable", "Hide", "ColorMask"};

// An element of a loaded skin: its layout and the colour of the "Normal" pixel at its centre.
struct LoadedElement
{
    ElementLayout layout;
    core::Colour background = 0;
};

// Everything a skin description and its pictures give, before any window uses it. The state pictures share
// their rows with each other and with every other skin's (see SharedRowPicture).
struct SkinFiles
{
    std::array<std::optional<SharedRowPicture>, kStatePictureCount> pictures;
    std::filesystem::path maskPath;
    int offsetX = 0;
    int offsetY = 0;
    std::array<std::optional<core::Bitmap24>, kThumbFiles.size()> thumbs;
    std::array<core::Colour, kThumbFiles.size()> thumbKeys{};
    std::vector<LoadedElement> elements;

    const SharedRowPicture& Normal() const { return *pictures[static_cast<std::size_t>(StatePicture::Normal)]; }
    const std::optional<SharedRowPicture>& Picture(StatePicture which) const
    {
        return pictures[static_cast<std::size_t>(which)];
    }
};

// Reads the description skinsFolder/fileName (fileName may name a sub-folder; pictures are relative to the
// description's folder, the thumbs always come from skinsFolder). None when the description or its "Normal"
// picture is missing or refused; why (when given) receives the reason. Every SCREEN picture is cut to the
// maximum size (0 = no limit); thumbs never are.
std::optional<SkinFiles> LoadSkinFiles(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                       int maxWidth = 0, int maxHeight = 0, std::string* why = nullptr);

} // namespace skin
