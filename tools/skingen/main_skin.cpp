#include "main_skin.h"

#include "skin_painter.h"

#include <QPainter>

#include <array>
#include <string>
#include <utility>

namespace skingen {

namespace {

constexpr int kUpdateSize = 32;

ElementDef Caption(const char* name, QRect rect)
{
    return {name, rect, ElementLook::Caption, "", std::nullopt};
}

ElementDef Button(const char* name, QRect rect)
{
    return {name, rect, ElementLook::Button, "", std::nullopt};
}

// A keyboard seen from above: a dark body with rows of keys, and a blue light strip.
QImage PaintDeviceImage(int columns, int rows)
{
    QImage picture(200, 76, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(kPanel));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(QColor(25, 25, 25));
    painter.drawRoundedRect(QRectF(4, 8, 192, 60), 6, 6);
    const double key = 184.0 / columns;
    painter.setBrush(QColor(70, 70, 70));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            painter.drawRect(QRectF(8 + column * key, 13 + row * 10, key - 2, 8));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(kAccent));
    painter.drawRect(QRectF(8, 64, 184, 2));
    return picture;
}

// The update button: a circular arrow, with a yellow badge when updates wait.
QImage PaintUpdateButton(QColor ring, bool badge)
{
    QImage picture(kUpdateSize, kUpdateSize, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(kPanel));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 3));
    painter.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
    painter.setBrush(ring);
    painter.drawPolygon(QPolygonF({QPointF(22, 4), QPointF(28, 10), QPointF(20, 12)}));
    if (badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 0));
        painter.drawEllipse(QRectF(18, 18, 12, 12));
    }
    return picture;
}

// The tray icon: a keyboard in the accent blue, grey when no keyboard is attached.
QImage PaintIcon(bool attached)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(attached ? QColor::fromRgb(kAccent) : QColor(128, 128, 128));
    painter.drawRoundedRect(QRectF(1, 8, 30, 17), 3, 3);
    painter.setBrush(QColor(240, 240, 240));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            painter.drawRect(QRectF(4 + column * 4.3, 11 + row * 4.5, 3, 3));
        }
    }
    return icon;
}

} // namespace

SkinDef MainSkin()
{
    SkinDef skin{"skin_main.ini", QSize(900, 600), {}};
    skin.elements = {
        Caption("Device Caption1", QRect(20, 14, 200, 20)),
        Button("Prev Device Page", QRect(250, 12, 28, 28)),
        Button("Device Select Popup", QRect(282, 12, 336, 28)),
        Button("Next Device Page", QRect(622, 12, 28, 28)),
        Button("Language", QRect(664, 14, 86, 22)),
        Button("Update Tool", QRect(760, 8, kUpdateSize, kUpdateSize)),
        Button("Min", QRect(806, 12, 34, 24)),
        {"Exit", QRect(850, 12, 30, 24), ElementLook::Close, "", std::nullopt},
        Caption("Device Image", QRect(20, 44, 200, 76)),
        Caption("SW/FW Version", QRect(240, 52, 320, 18)),
        Caption("HW Version", QRect(240, 74, 160, 18)),
        Caption("SW Version", QRect(410, 70, 150, 34)),
        Caption("Device Caption", QRect(580, 52, 300, 18)),
        Button("Update Button", QRect(760, 48, 120, 26)),
        Button("Web", QRect(580, 82, 230, 18)),
        Button("Help", QRect(820, 80, 60, 22)),
        Button("Page1", QRect(240, 122, 155, 30)),
        Button("Page2", QRect(400, 122, 155, 30)),
        Button("Page3", QRect(560, 122, 155, 30)),
        Button("Page4", QRect(720, 122, 160, 30)),
        Caption("Page Caption", QRect(20, 128, 210, 20)),
        Caption("Page Pos", QRect(20, 160, 860, 320)),
        Caption("Not Support Caption", QRect(20, 484, 860, 22)),
        Button("Profile Select", QRect(20, 512, 140, 30)),
        Button("Profile Management", QRect(170, 512, 300, 30)),
        Button("Light Sync", QRect(480, 512, 300, 30)),
        Button("Import", QRect(20, 552, 90, 30)),
        Button("Export", QRect(120, 552, 90, 30)),
        Button("Reset", QRect(220, 552, 90, 30)),
        Button("RESET DEFAULT", QRect(320, 552, 150, 30)),
        Button("Ok", QRect(560, 552, 100, 30)),
        Button("Apply", QRect(670, 552, 100, 30)),
        Button("Cancel", QRect(780, 552, 100, 30)),
    };
    return skin;
}

bool WriteMainWindowPictures(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::array<std::pair<const char*, QImage>, 2> devices = {{
        {"Norvaltide Fenwarde", PaintDeviceImage(21, 5)},
        {"Q2", PaintDeviceImage(17, 5)},
    }};
    for (const auto& [model, picture] : devices) {
        std::filesystem::create_directories(folder / model, error);
        if (!WritePicture(picture, folder / model / "Device_Image.bmp")) {
            return false;
        }
    }
    const QColor grey(160, 160, 160);
    const QColor accent = QColor::fromRgb(kAccent);
    const std::array<std::pair<std::string, QColor>, 3> looks = {
        {{"normal", grey}, {"over", QColor(220, 220, 220)}, {"down", accent}}};
    for (const auto& [look, ring] : looks) {
        if (!WritePicture(PaintUpdateButton(ring, false), folder / ("Main_UpdateToolButton_" + look + ".bmp")) ||
            !WritePicture(PaintUpdateButton(ring, true), folder / ("Main_UpdateToolButton-1_" + look + ".bmp"))) {
            return false;
        }
    }
    return PaintIcon(true).save(QString::fromStdString((folder / "Icon.ico").string()), "ICO") &&
           PaintIcon(false).save(QString::fromStdString((folder / "IconUnplug.ico").string()), "ICO");
}

} // namespace skingen
