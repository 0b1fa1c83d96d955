/*
 * Paints the pictures for skins (one image per element state, plus a window-shape mask), slider
 * thumbs and the scroll-bar strip, and writes them as 24-bit BMP files. PaintSkin fills the panel
 * colour, adds the rounded border and header line for window skins, then paints each element by
 * its look in the requested state. Caption and Place elements draw nothing, so the panel shows
 * through. The painters share one palette of constants, and Arrow gives the triangles used by
 * button glyphs, drop-downs, thumbs and the scroll bar. WritePicture copies any QImage pixel by
 * pixel into a Bitmap24 and writes it out.
 */
#include "skin_painter.h"

#include "core/bitmap24.h"
#include "core/bmp_file.h"
#include "device/pages/key_caption.h"
#include "skin/caption_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>

namespace skingen {
namespace {

constexpr QRgb kBorder = 0xFF505050;
// Button faces dark enough that the windows' grey captions (0x808080) read at 4.5:1 or better, and their
// silver captions when the pointer is over them.
constexpr QRgb kButton = 0xFF161616;
constexpr QRgb kButtonOver = 0xFF404040;
constexpr QRgb kButtonDisabled = 0xFF3C3C3C;
constexpr QRgb kGreyText = 0xFFA0A0A0;
// Fills the parts of a thumb picture outside its arrow.
constexpr QRgb kTransparentKey = 0xFFFF00FF;
// The radius of the window border and of the mask, and the inset of the header line's ends.
constexpr int kCorner = 10;
// The side of one square cell in the scroll-bar picture.
constexpr int kCell = 18;
constexpr int kCheckBox = 16;

QColor Colour(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

// White is painted first, so the corners outside the rounded border stay white, matching the white
// outside PaintMask's black rounded rectangle. The header line is drawn at y = 44, between the
// corner insets.
void PaintPanel(QPainter& painter, const QSize& size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setPen(QPen(Colour(kBorder), 2));
    painter.setBrush(Colour(kPanel));
    painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), kCorner, kCorner);
    painter.setPen(QPen(Colour(kAccent), 2));
    painter.drawLine(QPointF(kCorner, 44), QPointF(size.width() - kCorner, 44));
}

// Hide paints nothing, so the panel shows. Insetting by half a pixel puts the 1-px pen on pixel
// centres, inside the rectangle.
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
    // The cross keeps a 5-px margin inside the element.
    const QRectF cross = QRectF(rect).adjusted(5, 5, -5, -5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

// Declared early because PaintGlyph uses it before it is defined.
QPolygonF Arrow(const QRectF& box, ThumbSide pointsTo);

// The glyph of a button in the colour of its state: grey, white under the pointer and pressed, dim disabled.
void PaintGlyph(QPainter& painter, const QRect& rect, ElementLook look, State state)
{
    if (state == State::Hide) {
        return;
    }
    const QColor colour = state == State::Disable  ? Colour(kBorder)
                          : state == State::Normal ? Colour(kGreyText)
                                                   : Colour(0xFFFFFFFF);
    const QPointF c = QRectF(rect).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    if (look == ElementLook::Minimise) {
        // The minimise bar sits 2 px below the button's centre, 12 px wide.
        painter.drawRect(QRectF(c.x() - 6, c.y() + 2, 12, 2.5));
        return;
    }
    if (look == ElementLook::Refresh) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2.5));
        // Qt measures angles in sixteenths of a degree. The arc starts at 30 degrees and runs 300,
        // which leaves a 60-degree gap on the right; the arrowhead is drawn at the gap's upper
        // end.
        painter.drawArc(QRectF(c.x() - 8, c.y() - 8, 16, 16), 30 * 16, 300 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(
            QPolygonF({QPointF(c.x() + 4, c.y() - 11), QPointF(c.x() + 10, c.y() - 5), QPointF(c.x() + 2, c.y() - 3)}));
        return;
    }
    // Previous points left; Next, and any other look that reaches this line, points right.
    const QRectF arrow(c.x() - 4, c.y() - 6, 8, 12);
    painter.drawPolygon(Arrow(arrow, look == ElementLook::Previous ? ThumbSide::Left : ThumbSide::Right));
}

// A triangle filling the box, with its base along the side opposite the direction and its tip at
// the middle of the side it points to. A value outside the four cases gives an empty polygon.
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

void PaintCheck(QPainter& painter, const ElementDef& element, State state)
{
    if (state == State::Hide) {
        return;
    }
    // The box sits 2 px in from the left and is centred vertically; in a 40-px-high element its
    // top is 12 px down.
    const QRect box(element.rect.left() + 2, element.rect.top() + (element.rect.height() - kCheckBox) / 2, kCheckBox,
                    kCheckBox);
    painter.setPen(QPen(state == State::Over ? Colour(kAccent) : Colour(kGreyText), 1));
    painter.setBrush(state == State::Disable ? Colour(kButtonDisabled) : Colour(kButton));
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    // Only the Down picture shows the tick, so it stands for the checked look.
    if (state == State::Down) {
        painter.setPen(QPen(Colour(kAccent).lighter(140), 2));
        painter.drawPolyline(
            QPolygonF({QPointF(box.left() + 3, box.center().y()), QPointF(box.left() + 6, box.bottom() - 3),
                       QPointF(box.right() - 2, box.top() + 3)}));
    }
}

void PaintSliderTrack(QPainter& painter, const QRect& rect, State state)
{
    if (state == State::Hide) {
        return;
    }
    const int middle = rect.center().y();
    // "Down" is the filled part up to the thumb.
    const QColor colour = state == State::Down      ? Colour(kAccent)
                          : state == State::Disable ? Colour(kButtonDisabled)
                                                    : Colour(kBorder);
    // A 4-px track, centred on the element's middle row.
    painter.fillRect(QRect(rect.left(), middle - 2, rect.width(), 4), colour);
}

void PaintBar(QPainter& painter, const QRect& rect, State state)
{
    painter.setPen(QPen(Colour(kBorder), 1));
    // Down and Over show the bar filled; every other state shows it empty.
    painter.setBrush(state == State::Down || state == State::Over ? Colour(kAccent) : Colour(kButtonDisabled));
    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PaintColourCell(QPainter& painter, const QRect& rect, State state)
{
    if (state == State::Hide) {
        return;
    }
    const QColor edge = state == State::Down   ? Colour(0xFFFFFFFF)
                        : state == State::Over ? Colour(kAccent)
                                               : Colour(kBorder);
    painter.setPen(QPen(edge, 2));
    painter.setBrush(Colour(kButtonDisabled));
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
}

void PaintSwatch(QPainter& painter, const QRect& rect, QRgb fill, State state)
{
    if (state == State::Hide) {
        return;
    }
    // Disabled, the colour fades into the panel.
    const QColor colour =
        state == State::Disable
            ? QColor::fromRgb(qRgb((qRed(fill) + 2 * qRed(kPanel)) / 3, (qGreen(fill) + 2 * qGreen(kPanel)) / 3,
                                   (qBlue(fill) + 2 * qBlue(kPanel)) / 3))
            : Colour(fill);
    const QColor edge = state == State::Down   ? Colour(0xFFFFFFFF)
                        : state == State::Over ? Colour(kAccent)
                                               : Colour(kBorder);
    painter.fillRect(rect, colour);
    painter.setPen(QPen(edge, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
}

// The pictures of the kinds of device, in a box about 40 x 22, drawn with lines of the given colour.
void PaintDevice(QPainter& painter, const QRectF& box, int kind, const QColor& colour)
{
    const QPointF c = box.center();
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: // keyboard: a slab with three rows of keys
        painter.drawRoundedRect(QRectF(c.x() - 17, c.y() - 8, 34, 16), 2, 2);
        for (int row = 0; row < 3; ++row) {
            for (int key = 0; key < 6; ++key) {
                painter.drawPoint(QPointF(c.x() - 12.5 + key * 5, c.y() - 4 + row * 4));
            }
        }
        break;
    case 1: // mouse: a rounded body with the buttons' seam
        painter.drawRoundedRect(QRectF(c.x() - 6, c.y() - 10, 12, 20), 6, 6);
        painter.drawLine(QPointF(c.x(), c.y() - 10), QPointF(c.x(), c.y() - 3));
        break;
    case 2: // mouse pad: a flat mat with a mouse on it
        painter.drawRoundedRect(QRectF(c.x() - 17, c.y() - 7, 34, 14), 3, 3);
        painter.drawEllipse(QRectF(c.x() + 3, c.y() - 4, 6, 8));
        break;
    case 3: // headset: the band and two ear cups
        painter.drawArc(QRectF(c.x() - 10, c.y() - 10, 20, 20), 0, 180 * 16);
        painter.drawRoundedRect(QRectF(c.x() - 12, c.y() - 1, 5, 10), 2, 2);
        painter.drawRoundedRect(QRectF(c.x() + 7, c.y() - 1, 5, 10), 2, 2);
        break;
    case 4: // speaker: the cone and two waves
        painter.drawPolygon(
            QPolygonF({QPointF(c.x() - 12, c.y() - 3), QPointF(c.x() - 8, c.y() - 3), QPointF(c.x() - 2, c.y() - 9),
                       QPointF(c.x() - 2, c.y() + 9), QPointF(c.x() - 8, c.y() + 3), QPointF(c.x() - 12, c.y() + 3)}));
        painter.drawArc(QRectF(c.x() - 6, c.y() - 5, 10, 10), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(c.x() - 8, c.y() - 9, 18, 18), -60 * 16, 120 * 16);
        break;
    case 5: // chassis: a tower with two bays and the power button
        painter.drawRect(QRectF(c.x() - 7, c.y() - 10, 14, 20));
        painter.drawLine(QPointF(c.x() - 4, c.y() - 6), QPointF(c.x() + 4, c.y() - 6));
        painter.drawLine(QPointF(c.x() - 4, c.y() - 3), QPointF(c.x() + 4, c.y() - 3));
        painter.drawEllipse(QPointF(c.x(), c.y() + 5), 1.8, 1.8);
        break;
    case 6: // fan: the frame's ring, four blades and the hub
        painter.drawEllipse(c, 10, 10);
        for (int blade = 0; blade < 4; ++blade) {
            painter.save();
            painter.translate(c);
            painter.rotate(blade * 90.0 + 20.0);
            painter.drawEllipse(QRectF(-2.5, -9, 5, 7));
            painter.restore();
        }
        painter.drawEllipse(c, 2, 2);
        break;
    case 7: // hub: a box with four ports and its cable
        painter.drawRoundedRect(QRectF(c.x() - 10, c.y() - 5, 26, 10), 2, 2);
        for (int port = 0; port < 4; ++port) {
            painter.drawRect(QRectF(c.x() - 7 + port * 6, c.y() - 2, 3.5, 4));
        }
        painter.drawLine(QPointF(c.x() - 18, c.y()), QPointF(c.x() - 10, c.y()));
        break;
    default:
        break;
    }
}

void PaintDropDown(QPainter& painter, const QRect& rect, State state)
{
    PaintButton(painter, rect, state);
    if (state == State::Hide) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(state == State::Disable ? Colour(kBorder) : Colour(kGreyText));
    // A 9x6 arrow, 16 px in from the right edge, vertically centred.
    const QRectF arrow(rect.right() - 16, rect.center().y() - 3, 9, 6);
    painter.drawPolygon(Arrow(arrow, ThumbSide::Down));
}

// A field looks the same in every state.
void PaintField(QPainter& painter, const QRect& rect)
{
    painter.setPen(QPen(Colour(kBorder), 1));
    painter.setBrush(QColor(30, 30, 30));
    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Legends are smaller than the program's key captions: they name the key and leave room for a caption.
constexpr int kLegendLargest = 6;
// Legends shrink from kLegendLargest down to this size before they are shortened.
constexpr int kLegendFloor = 5;
// The condensed cut a legend is set in when the skin's face would have to shorten it.
constexpr const char* kNarrowFace = "Liberation Sans Narrow";

// A one-word legend that even the condensed cut would shorten is squeezed across to the cap instead, down to
// this share of its width ("Pause" needs about 92 %); narrower, it would no longer read.
constexpr double kLeastSqueeze = 0.85;

// The share of its width a one-word legend at the smallest size in the face must be squeezed to so that it
// fits the area; 0 when squeezing is not enough.
double Squeeze(const QString& face, const QString& legend, const QRect& area)
{
    const QFontMetricsF metrics(skin::CaptionFont(face, {kLegendFloor, 0, 0}));
    const double width = metrics.horizontalAdvance(legend);
    if (legend.contains(' ') || metrics.height() > area.height() || width <= 0) {
        return 0;
    }
    const double squeeze = std::min(1.0, area.width() / width);
    return squeeze >= kLeastSqueeze ? squeeze : 0;
}

// The legend printed on a key cap: what the key reads on a keyboard, or its element name without "KEY_".
QString KeyLegend(const std::string& name)
{
    static const std::map<std::string_view, const char*> legends = {
        {"KEY_ESC", "Esc"},         {"KEY_PRINTSCREEN", "Prt"},
        {"KEY_SCROLLLOCK", "Scr"},  {"KEY_PAUSEBREAK", "Pause"},
        {"KEY_GRAVE_ACCENT", "`"},  {"KEY_DASH", "-"},
        {"KEY_EQU", "="},           {"KEY_BACKSPACE", "Bksp"},
        {"KEY_TAB", "Tab"},         {"KEY_INSERT", "Ins"},
        {"KEY_HOME", "Hm"},         {"KEY_END", "End"},
        {"KEY_PAGEUP", "Pg\u2191"}, {"KEY_NUMLOCK", "Num"},
        {"KEY_NDIV", "/"},          {"KEY_NMUL", "*"},
        {"KEY_NSUB", "-"},          {"KEY_LBRACKETS", "["},
        {"KEY_RBRACKETS", "]"},     {"KEY_BACK_OBLIQUELINE", "\\"},
        {"KEY_DELETE", "Del"},      {"KEY_PAGEDOWN", "Pg\u2193"},
        {"KEY_NADD", "+"},          {"KEY_CAPSLOCK", "Caps"},
        {"KEY_SEMICOLON", ";"},     {"KEY_QUOTATION_MARK", "'"},
        {"KEY_ENTER", "Enter"},     {"KEY_LSHIFT", "Shift"},
        {"KEY_RSHIFT", "Shift"},    {"KEY_COMMA", ","},
        {"KEY_DOT", "."},           {"KEY_OBLIQUELINE", "/"},
        {"KEY_NENTER", "Ent"},      {"KEY_LCTRL", "Ctrl"},
        {"KEY_RCTRL", "Ctrl"},      {"KEY_LWIN", "Win"},
        {"KEY_RWIN", "Win"},        {"KEY_LALT", "Alt"},
        {"KEY_RALT", "Alt"},        {"KEY_APP", "Menu"},
        {"KEY_SPACE", "Space"},     {"KEY_UP", "\u2191"},
        {"KEY_DOWN", "\u2193"},     {"KEY_LEFT", "\u2190"},
        {"KEY_RIGHT", "\u2192"},    {"KEY_NDOT", "."},
        {"KEY_FN", "Fn"},           {"KEY_NONUS_BACK_OBLIQUELINE", "\\"},
    };
    if (const auto found = legends.find(name); found != legends.end()) {
        return QString::fromUtf8(found->second);
    }
    // Names without an entry lose "KEY_", so KEY_A reads "A" and KEY_F1 reads "F1".
    QString legend = QString::fromStdString(name).remove("KEY_");
    // The number pad's digits.
    if (legend.size() == 2 && legend.front() == 'N' && legend.back().isDigit()) {
        // Only a two-character name of "N" followed by a digit loses the "N", so KEY_N7 reads "7".
        legend.remove(0, 1);
    }
    return legend;
}

// A key cap: its body stays at most 50 in every channel, so that the program's tint takes it; the legend is
// lighter and keeps its colour.
void PaintKey(QPainter& painter, const ElementDef& element, State state)
{
    // The cap is drawn in every state, Hide included; only the legend is skipped when hidden.
    const QRectF cap = QRectF(element.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor edge = state == State::Down      ? Colour(kAccent)
                        : state == State::Over    ? Colour(kAccent).lighter(130)
                        : state == State::Disable ? QColor(60, 60, 60)
                                                  : QColor(96, 96, 96);
    painter.setPen(QPen(edge, state == State::Down ? 2 : 1));
    painter.setBrush(QColor(34, 34, 34));
    painter.drawRoundedRect(cap, 3, 3);
    if (state == State::Hide) {
        return;
    }
    // The legend is fitted to the cap as the program fits its key captions: shrunk, then shortened, never cut.
    const QRect area = element.rect.adjusted(2, 1, -1, -1);
    const QString text = KeyLegend(element.name);
    const auto fit = [&](const QString& face) {
        // FitKeyCaption takes exclusive right and bottom edges, while QRect's right() and bottom()
        // are inclusive, hence the + 1.
        return pages::FitKeyCaption(face, {area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                                    text.toStdString(), kLegendLargest, kLegendFloor);
    };
    // The skin's face is tried first. A shortened result tries the narrow face, and if that is
    // shortened too, a squeeze of the full word. When the squeeze gives 0, the shortened legend in
    // the first face is kept.
    QString face = painter.font().family();
    pages::KeyCaption legend = fit(face);
    double squeeze = 1.0;
    if (legend.shortened) {
        if (pages::KeyCaption narrow = fit(kNarrowFace); !narrow.shortened) {
            legend = std::move(narrow);
            face = kNarrowFace;
        } else if (const double across = Squeeze(kNarrowFace, text, area); across > 0) {
            // A squeezed legend keeps its full text at the floor size and is not marked as
            // shortened.
            legend = {text.toStdString(), kLegendFloor, false};
            face = kNarrowFace;
            squeeze = across;
        }
    }
    painter.setFont(skin::CaptionFont(face, {legend.size, 0, 0}));
    painter.setPen(state == State::Disable ? QColor(80, 80, 80) : QColor(150, 150, 150));
    painter.save();
    // The text is drawn in a box widened by 1 / squeeze and then scaled by squeeze, so it spans
    // exactly the area's width. For example, a 36-px area at 0.9 is drawn 40 px wide.
    painter.translate(area.topLeft());
    painter.scale(squeeze, 1.0);
    painter.drawText(QRectF(0, 0, area.width() / squeeze, area.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(legend.text));
    painter.restore();
}

// An indicator or side light looks the same in every state.
void PaintLamp(QPainter& painter, const QRect& rect)
{
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    painter.setBrush(QColor(20, 20, 20));
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

} // namespace

QImage PaintSkin(const SkinDef& skin, State state)
{
    // Filling with the panel colour gives page skins their plain background, since they get no
    // border.
    QImage image(skin.size, QImage::Format_RGB32);
    image.fill(Colour(kPanel));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (skin.panel == PanelLook::Window) {
        PaintPanel(painter, skin.size);
    }
    // Elements are painted in list order, so a later element is drawn over an earlier one that
    // overlaps it.
    for (const ElementDef& element : skin.elements) {
        switch (element.look) {
        case ElementLook::Button:
            PaintButton(painter, element.rect, state);
            break;
        case ElementLook::Previous:
        case ElementLook::Next:
        case ElementLook::Minimise:
        case ElementLook::Refresh:
            PaintButton(painter, element.rect, state);
            PaintGlyph(painter, element.rect, element.look, state);
            break;
        case ElementLook::Close:
            PaintClose(painter, element.rect, state);
            break;
        case ElementLook::Check:
            PaintCheck(painter, element, state);
            break;
        case ElementLook::Slider:
            PaintSliderTrack(painter, element.rect, state);
            break;
        case ElementLook::Bar:
            PaintBar(painter, element.rect, state);
            break;
        case ElementLook::ColourCell:
            PaintColourCell(painter, element.rect, state);
            break;
        case ElementLook::Swatch:
            PaintSwatch(painter, element.rect, element.fill, state);
            break;
        case ElementLook::DeviceCheck:
            PaintCheck(painter, element, state);
            if (state != State::Hide) {
                const QRect& r = element.rect;
                // The device picture fills the part of the element right of the 24-px check-box
                // column, in the same colours PaintGlyph uses for each state.
                PaintDevice(painter, QRectF(r.left() + 24, r.top(), r.width() - 24, r.height()), element.icon,
                            state == State::Disable  ? Colour(kBorder)
                            : state == State::Normal ? Colour(kGreyText)
                                                     : Colour(0xFFFFFFFF));
            }
            break;
        case ElementLook::DropDown:
            PaintDropDown(painter, element.rect, state);
            break;
        case ElementLook::Field:
            PaintField(painter, element.rect);
            break;
        case ElementLook::Key:
            PaintKey(painter, element, state);
            break;
        case ElementLook::Lamp:
            PaintLamp(painter, element.rect);
            break;
        case ElementLook::Caption:
        case ElementLook::Place:
            break;
        }
    }
    return image;
}

// Black marks the window's shape and white the outside, cut along the same rounded rectangle
// PaintPanel draws.
QImage PaintMask(const SkinDef& skin)
{
    QImage image(skin.size, QImage::Format_RGB32);
    // A page is shaped by the window it lies in.
    if (skin.panel == PanelLook::Page) {
        image.fill(Qt::black);
        return image;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(0, 0, skin.size.width(), skin.size.height()), kCorner, kCorner);
    return image;
}

QImage PaintThumb(ThumbSide side, bool disabled)
{
    // A thumb on the Up or Down side belongs to a horizontal slider, so its picture is 11 wide and
    // 14 high; Left and Right thumbs are 14 wide and 11 high.
    const bool horizontalSlider = side == ThumbSide::Up || side == ThumbSide::Down;
    QImage image(horizontalSlider ? QSize(11, 14) : QSize(14, 11), QImage::Format_RGB32);
    image.fill(kTransparentKey);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disabled ? Colour(kBorder) : Colour(kAccent));
    // The picture's sampled edge pixel stays the transparent colour: the shape keeps a one-pixel margin.
    const QRectF box = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    // The arrow points away from the thumb's side, toward the track: an Up thumb points down, a
    // Left thumb points right.
    const ThumbSide pointsTo = side == ThumbSide::Up     ? ThumbSide::Down
                               : side == ThumbSide::Down ? ThumbSide::Up
                               : side == ThumbSide::Left ? ThumbSide::Right
                                                         : ThumbSide::Left;
    painter.drawPolygon(Arrow(box, pointsTo));
    return image;
}

QImage PaintScrollBar()
{
    // Eight 18-px columns by three rows, giving a 144 x 54 picture. The rows use the normal,
    // pointer-over and pressed shades. Columns 0 to 3 hold the vertical set and 4 to 7 the
    // horizontal set; in each set come two arrow buttons, then a plain thumb, then the track.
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
                // The track cell is a darker panel colour, with no button face.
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
            // Arrows on the pressed row are white; on the other rows they are grey.
            painter.setBrush(Colour(row == 2 ? 0xFFFFFFFF : kGreyText));
            painter.drawPolygon(Arrow(cell.adjusted(5, 6, -5, -6), arrow));
        }
    }
    return image;
}

// Gives false when Bitmap24::Create returns nothing; otherwise it returns WriteBmp24's result.
bool WritePicture(const QImage& picture, const std::filesystem::path& path)
{
    // The conversion makes every scanline 32 bits a pixel, which the reinterpret_cast below
    // depends on. Only red, green and blue are copied.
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
