#include "skin_painter.h"

#include "core/bitmap24.h"
#include "core/bmp_file.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <optional>

namespace skingen {
namespace {

constexpr QRgb kBorder = 0xFF505050;
constexpr QRgb kButton = 0xFF464646;
constexpr QRgb kButtonOver = 0xFF5A5A5A;
constexpr QRgb kButtonDisabled = 0xFF3C3C3C;
constexpr QRgb kGreyText = 0xFFA0A0A0;
constexpr QRgb kTransparentKey = 0xFFFF00FF;
constexpr int kCorner = 10;
constexpr int kCell = 18;

QColor Colour(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

void PaintPanel(QPainter& painter, const QSize& size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setPen(QPen(Colour(kBorder), 2));
    painter.setBrush(Colour(kPanel));
    painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), kCorner, kCorner);
    painter.setPen(QPen(Colour(kAccent), 2));
    painter.drawLine(QPointF(kCorner, 44), QPointF(size.width() - kCorner, 44));
}

void PaintButton(QPainter& painter, const QRect& rect, State state)
{
    QColor fill = Colour(kButton);
    QColor edge = Colour(kBorder);
    switch (state) {
    case State::Over:
        fill = Colour(kButtonOver);
        edge = Colour(kAccent);
        break;
    case State::Down:
        fill = Colour(kAccent);
        edge = Colour(kAccent).lighter(130);
        break;
    case State::Disable:
        fill = Colour(kButtonDisabled);
        break;
    case State::Hide:
        return;
    case State::Normal:
        break;
    }
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void PaintClose(QPainter& painter, const QRect& rect, State state)
{
    if (state == State::Hide) {
        return;
    }
    const QColor colour = state == State::Over      ? Colour(0xFFFFFFFF)
                          : state == State::Down    ? Colour(kAccent)
                          : state == State::Disable ? Colour(kBorder)
                                                    : Colour(kGreyText);
    painter.setPen(QPen(colour, 2));
    const QRectF cross = QRectF(rect).adjusted(5, 5, -5, -5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

QPolygonF Arrow(const QRectF& box, ThumbSide pointsTo)
{
    const QPointF c = box.center();
    switch (pointsTo) {
    case ThumbSide::Up:
        return QPolygonF(
            {QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()), QPointF(c.x(), box.top())});
    case ThumbSide::Down:
        return QPolygonF(
            {QPointF(box.left(), box.top()), QPointF(box.right(), box.top()), QPointF(c.x(), box.bottom())});
    case ThumbSide::Left:
        return QPolygonF(
            {QPointF(box.right(), box.top()), QPointF(box.right(), box.bottom()), QPointF(box.left(), c.y())});
    case ThumbSide::Right:
        return QPolygonF(
            {QPointF(box.left(), box.top()), QPointF(box.left(), box.bottom()), QPointF(box.right(), c.y())});
    }
    return {};
}

} // namespace

QImage PaintSkin(const SkinDef& skin, State state)
{
    QImage image(skin.size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintPanel(painter, skin.size);
    for (const ElementDef& element : skin.elements) {
        if (element.look == ElementLook::Button) {
            PaintButton(painter, element.rect, state);
        } else if (element.look == ElementLook::Close) {
            PaintClose(painter, element.rect, state);
        }
    }
    return image;
}

QImage PaintMask(const SkinDef& skin)
{
    QImage image(skin.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(0, 0, skin.size.width(), skin.size.height()), kCorner, kCorner);
    return image;
}

QImage PaintThumb(ThumbSide side, bool disabled)
{
    const bool horizontalSlider = side == ThumbSide::Up || side == ThumbSide::Down;
    QImage image(horizontalSlider ? QSize(11, 14) : QSize(14, 11), QImage::Format_RGB32);
    image.fill(kTransparentKey);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disabled ? Colour(kBorder) : Colour(kAccent));
    // The picture's sampled edge pixel stays the transparent colour: the shape keeps a one-pixel margin.
    const QRectF box = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    const ThumbSide pointsTo = side == ThumbSide::Up     ? ThumbSide::Down
                               : side == ThumbSide::Down ? ThumbSide::Up
                               : side == ThumbSide::Left ? ThumbSide::Right
                                                         : ThumbSide::Left;
    painter.drawPolygon(Arrow(box, pointsTo));
    return image;
}

QImage PaintScrollBar()
{
    QImage image(8 * kCell, 3 * kCell, QImage::Format_RGB32);
    image.fill(kPanel);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::array<QRgb, 3> shades = {kButton, kButtonOver, kAccent};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 8; ++column) {
            const QRectF cell(column * kCell, row * kCell, kCell, kCell);
            const int part = column % 4;
            if (part == 3) {
                painter.fillRect(cell, Colour(kPanel).darker(115));
                continue;
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(Colour(shades[static_cast<std::size_t>(row)]));
            painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 3, 3);
            if (part == 2) {
                continue;
            }
            const bool vertical = column < 4;
            const ThumbSide arrow = vertical ? (part == 0 ? ThumbSide::Up : ThumbSide::Down)
                                             : (part == 0 ? ThumbSide::Left : ThumbSide::Right);
            painter.setBrush(Colour(row == 2 ? 0xFFFFFFFF : kGreyText));
            painter.drawPolygon(Arrow(cell.adjusted(5, 6, -5, -6), arrow));
        }
    }
    return image;
}

bool WritePicture(const QImage& picture, const std::filesystem::path& path)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::optional<core::Bitmap24> bitmap = core::Bitmap24::Create(rgb.width(), rgb.height());
    if (!bitmap) {
        return false;
    }
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            bitmap->SetPixel(x, y,
                             core::MakeColour(static_cast<std::uint8_t>(qRed(row[x])),
                                              static_cast<std::uint8_t>(qGreen(row[x])),
                                              static_cast<std::uint8_t>(qBlue(row[x]))));
        }
    }
    return core::WriteBmp24(path, *bitmap);
}

} // namespace skingen
