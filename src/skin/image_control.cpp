/*
 * Shows a QImage at its own size, with an optional white band outline over it, and passes every
 * mouse press, double click, move and release to one handler. Report turns each Qt event into
 * control coordinates, the left button's held state, whether the top-level window is active and a
 * new-press flag. A new picture or any picture update drops the band, so a caller must set the
 * band again after each update.
 */
#include "skin/image_control.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

namespace skin {

namespace {
constexpr int kBandPenWidth = 2;
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // paintEvent copies the picture over the whole exposed rectangle, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageControl::SetPicture(const QImage& picture)
{
    picture_ = picture;
    band_.reset();
    if (size() != picture_.size()) {
        resize(picture_.size());
    }
    update();
}

void ImageControl::UpdatePicture(const QRect& area)
{
    // A partial repaint would leave old band edges outside area, so the band is dropped and the
    // whole control repainted.
    if (band_) {
        band_.reset();
        update();
        return;
    }
    update(area);
}

void ImageControl::SetBand(const QRect& band)
{
    band_ = band;
    update();
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, picture_, area);
    if (band_) {
        painter.setPen(QPen(Qt::white, kBandPenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*band_);
    }
}

void ImageControl::Report(const QMouseEvent* event, bool newPress)
{
    if (handler_) {
        const QPoint at = event->position().toPoint();
        const QWidget* owner = window();
        const bool down = (event->buttons() & Qt::LeftButton) != 0;
        // newPress holds only when this press or double click is of the left button itself;
        // pressing another button while the left one is held reports false.
        handler_(at.x(), at.y(), down, owner != nullptr && owner->isActiveWindow(),
                 newPress && down && event->button() == Qt::LeftButton);
    }
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    Report(event, true);
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    Report(event, true);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    Report(event, false);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    Report(event, false);
}

} // namespace skin
