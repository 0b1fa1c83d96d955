#pragma once

#include "skin_layout.h"

#include <filesystem>

namespace skingen {

// The main window's skin "skin_main.ini": header, page tabs, page area and the command row.
SkinDef MainSkin();

// The pictures the main window loads beside its skin: each model's device image, the update button's two
// sets of looks, and the tray icons "Icon.ico" (a keyboard attached) and "IconUnplug.ico" (none).
[[nodiscard]] bool WriteMainWindowPictures(const std::filesystem::path& folder);

} // namespace skingen
