#pragma once

#include <QImage>

#include <filesystem>

namespace skingen {

// The program's icon for menus and the desktop entry: a keycap board in the accent colour, drawn at any size.
QImage PaintAppIcon(int size);

// Writes the icon in the sizes of the hicolor theme: <folder>/hicolor/<N>x<N>/apps/fenwarde.png.
[[nodiscard]] bool WriteAppIcons(const std::filesystem::path& folder);

} // namespace skingen
