/*
 * An HSV colour picker split over two widgets: the panel holds hue and saturation, the joined
 * track bar holds brightness, and Colour combines the three. JoinTrackBar links them both ways,
 * after which the panel's field is drawn at the bar's brightness and the bar's strip in the
 * panel's hue and saturation. A pick on either widget stores the new value, repaints the other and
 * calls the callbacks, while SetColour and SetValue change values without callbacks. ToPixel and
 * FromPixel map values to pixels on both widgets.
 */
#include "skin/colour_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace skin {

namespace {

constexpr int kHueCount = 360;
constexpr int kLevelCount = 256;

QColor FromHsv(int hue, int saturation, int value)
{
    return QColor::fromHsv(std::clamp(hue, 0, kHueCount - 1), std::clamp(saturation, 0, 255),
                           std::clamp(value, 0, 255));
}

core::Colour ToColour(const QColor& colour)
{
    return core::MakeColour(static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                            static_cast<std::uint8_t>(colour.blue()));
}

// Position along an axis of length pixels for a value of count steps, and back.
int ToPixel(int value, int count, int length, bool reversed)
{
    // A widget of one pixel or less maps everything to 0, which also avoids dividing by length - 1
    // = 0.
    if (length <= 1 || count <= 1) {
        return 0;
    }
    // Truncates: hue 180 on a 100-pixel axis gives 180 * 99 / 359 = 49, or 99 - 49 = 50 reversed.
    const int pixel = value * (length - 1) / (count - 1);
    return reversed ? length - 1 - pixel : pixel;
}

int FromPixel(int pixel, int count, int length, bool reversed)
{
    if (length <= 1 || count <= 1) {
        return 0;
    }
    // Pixels outside the widget, as when a drag runs past its edge, clamp to the ends and pick the
    // extreme value.
    pixel = std::clamp(pixel, 0, length - 1);
    if (reversed) {
        pixel = length - 1 - pixel;
    }
    // Rounds to the nearest step: pixel 50 of 100 with 360 hues gives (50 * 359 + 49) / 99 = 181.
    // The round trip is not exact: hue 180 maps to pixel 49, which reads back as 178.
    return (pixel * (count - 1) + (length - 1) / 2) / (length - 1);
}

} // namespace

ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int ColourPanel::Brightness() const
{
    // Without a joined bar the panel counts as full brightness.
    return trackBar_ != nullptr ? trackBar_->Value() : 255;
}

core::Colour ColourPanel::Colour() const
{
    return ToColour(FromHsv(hue_, saturation_, Brightness()));
}

void ColourPanel::SetColour(core::Colour colour)
{
    const QColor rgb(core::RedOf(colour), core::GreenOf(colour), core::BlueOf(colour));
    // Greys have no hue of their own: keep the one the cross-hair stands on.
    if (rgb.hsvHue() >= 0) {
        hue_ = rgb.hsvHue();
    }
    saturation_ = rgb.hsvSaturation();
    if (trackBar_ != nullptr) {
        // SetValue only repaints the bar and calls neither its onChange nor BrightnessChanged, so
        // setting a colour fires no callback.
        trackBar_->SetValue(rgb.value());
    }
    update();
}

void ColourPanel::JoinTrackBar(ColourTrackBar* trackBar)
{
    trackBar_ = trackBar;
    if (trackBar_ != nullptr) {
        // The bar keeps this pointer to read hue and saturation when painting and to report its
        // moves; it is repainted at once because its strip colours now come from this panel.
        trackBar_->SetPanel(this);
        trackBar_->update();
    }
    update();
}

void ColourPanel::SetAxesReversed(bool hueReversed, bool saturationReversed)
{
    hueReversed_ = hueReversed;
    saturationReversed_ = saturationReversed;
    update();
}

void ColourPanel::SetCrossColour(const QColor& colour)
{
    crossColour_ = colour;
    update();
}

void ColourPanel::BrightnessChanged()
{
    update();
    if (onColourChange) {
        onColourChange(*this);
    }
}

void ColourPanel::paintEvent(QPaintEvent*)
{
    // The whole field is recomputed pixel by pixel on every paint at the current brightness, so a
    // brightness change needs only update().
    QImage field(size(), QImage::Format_RGB32);
    const int value = Brightness();
    for (int y = 0; y < field.height(); ++y) {
        const int saturation = FromPixel(y, kLevelCount, field.height(), saturationReversed_);
        auto* line = reinterpret_cast<QRgb*>(field.scanLine(y));
        for (int x = 0; x < field.width(); ++x) {
            line[x] = FromHsv(FromPixel(x, kHueCount, field.width(), hueReversed_), saturation, value).rgb();
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, field);
    painter.setPen(crossColour_);
    const int x = ToPixel(hue_, kHueCount, width(), hueReversed_);
    const int y = ToPixel(saturation_, kLevelCount, height(), saturationReversed_);
    painter.drawLine(x, 0, x, height() - 1);
    painter.drawLine(0, y, width() - 1, y);
}

void ColourPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        PickAt(event->position().toPoint());
    }
}

void ColourPanel::mouseMoveEvent(QMouseEvent* event)
{
    // During a move button() reports no button, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) {
        PickAt(event->position().toPoint());
    }
}

void ColourPanel::PickAt(QPoint point)
{
    hue_ = FromPixel(point.x(), kHueCount, width(), hueReversed_);
    saturation_ = FromPixel(point.y(), kLevelCount, height(), saturationReversed_);
    update();
    // The bar's strip is drawn in the panel's hue and saturation, so it must repaint when they
    // change.
    if (trackBar_ != nullptr) {
        trackBar_->update();
    }
    if (onColourChange) {
        onColourChange(*this);
    }
}

ColourTrackBar::ColourTrackBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColourTrackBar::SetValue(int value)
{
    value_ = std::clamp(value, 0, kLevelCount - 1);
    update();
}

void ColourTrackBar::SetArrows(const QColor& colour, int side, int width)
{
    arrowColour_ = colour;
    arrowSide_ = side;
    arrowWidth_ = std::max(1, width);
    update();
}

void ColourTrackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const bool horizontal = IsHorizontal();
    const int length = horizontal ? width() : height();
    const int hue = panel_ != nullptr ? panel_->Hue() : 0;
    const int saturation = panel_ != nullptr ? panel_->Saturation() : 0;
    // The strip leaves room for the arrows on their side.
    const QRect strip = horizontal ? rect().adjusted(0, 0, 0, -arrowWidth_) : rect().adjusted(0, 0, -arrowWidth_, 0);
    for (int i = 0; i < length; ++i) {
        // Bright at the start (left or top), dark at the end.
        painter.setPen(FromHsv(hue, saturation, FromPixel(i, kLevelCount, length, true)));
        if (horizontal) {
            painter.drawLine(i, strip.top(), i, strip.bottom());
        } else {
            painter.drawLine(strip.left(), i, strip.right(), i);
        }
    }
    const int at = ToPixel(value_, kLevelCount, length, true);
    painter.setPen(arrowColour_);
    painter.setBrush(arrowColour_);
    const int w = arrowWidth_;
    QPolygon arrow;
    if (horizontal) {
        // Side 1 puts the arrow's base on the bottom or right edge with its tip w pixels inward;
        // any other side uses the top or left edge.
        const int base = arrowSide_ == 1 ? height() - 1 : 0;
        const int tip = arrowSide_ == 1 ? base - w : base + w;
        arrow << QPoint(at - w, base) << QPoint(at + w, base) << QPoint(at, tip);
    } else {
        const int base = arrowSide_ == 1 ? width() - 1 : 0;
        const int tip = arrowSide_ == 1 ? base - w : base + w;
        arrow << QPoint(base, at - w) << QPoint(base, at + w) << QPoint(tip, at);
    }
    painter.drawPolygon(arrow);
}

void ColourTrackBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        PickAt(event->position().toPoint());
    }
}

void ColourTrackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        PickAt(event->position().toPoint());
    }
}

void ColourTrackBar::PickAt(QPoint point)
{
    const bool horizontal = IsHorizontal();
    // Read along the long axis with the strip's reversed mapping, so clicking the bright end gives
    // 255.
    value_ = FromPixel(horizontal ? point.x() : point.y(), kLevelCount, horizontal ? width() : height(), true);
    update();
    // onChange fires before the panel hears of the move, and BrightnessChanged then calls the
    // panel's onColourChange, so one drag step reaches both callbacks.
    if (onChange) {
        onChange(*this);
    }
    if (panel_ != nullptr) {
        panel_->BrightnessChanged();
    }
}

} // namespace skin
