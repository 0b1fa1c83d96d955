/*
 * Draws the program's icon on a 64-unit grid scaled to the requested pixel size, and saves it as
 * PNG into each hicolor size folder, creating the folders as needed. The icon is a dark rounded
 * board, an inner board in the accent colour, three rows of light keys and a space bar.
 * WriteAppIcons stops at the first folder or save failure and returns false; folders written
 * before that failure stay on disk.
 */
#include "app_icon.h"

#include "skin_painter.h"

#include <QPainter>
#include <QString>

#include <array>
#include <string>

namespace skingen {

QImage PaintAppIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is in 64ths of the edge, so at 16 pixels one unit is a quarter of a
    // pixel.
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(50, 50, 50));
    painter.drawRoundedRect(QRectF(2, 12, 60, 40), 7, 7);
    painter.setBrush(QColor::fromRgb(kAccent));
    painter.drawRoundedRect(QRectF(5, 15, 54, 34), 5, 5);
    painter.setBrush(QColor(240, 240, 240));
    // Three rows of keys and a space bar, large enough to stay readable at 16 pixels.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Keys are 6 units wide on an 8-unit pitch, starting at x 9. The last key ends at 55,
            // inside the inner board, which ends at 59. Rows start at y 19, 26.5 and 34.
            painter.drawRoundedRect(QRectF(9 + column * 8, 19 + row * 7.5, 6, 5.5), 1, 1);
        }
    }
    // The space bar sits centred below the three rows, from x 17 to 47.
    painter.drawRoundedRect(QRectF(17, 41.5, 30, 4.5), 1, 1);
    return icon;
}

bool WriteAppIcons(const std::filesystem::path& folder)
{
    constexpr std::array<int, 7> kSizes = {16, 22, 24, 32, 48, 64, 128};
    for (const int size : kSizes) {
        const std::string edge = std::to_string(size);
        const std::filesystem::path apps = folder / "hicolor" / (edge + "x" + edge) / "apps";
        std::error_code error;
        std::filesystem::create_directories(apps, error);
        if (error || !PaintAppIcon(size).save(QString::fromStdString((apps / "fenwarde.png").string()), "PNG")) {
            return false;
        }
    }
    return true;
}

} // namespace skingen
