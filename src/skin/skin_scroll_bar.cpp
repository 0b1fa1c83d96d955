/*
 * Draws skinned scroll bars from one shared picture of cells and makes them work. A
 * SkinScrollCover is a sibling widget laid exactly over a list's QScrollBar. It computes the pixel
 * layout of arrows, track and thumb with ScrollGeometry from the bar's range and paints each part
 * from the picture. It also turns presses, drags and held buttons into actions on the real bar,
 * whose value changes repaint the cover. The picture path set by SetScrollBarPicture is read once,
 * at the first attach, and cached.
 */
#include "skin/skin_scroll_bar.h"

#include "core/picture.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace skin {

namespace {

// A dynamic property set on a list once its covers exist, so a second attach is refused.
constexpr const char* kAttachedMark = "fenwardeSkinScrollBar";
// The number of pixels at each end of the thumb cell that are drawn without stretching.
constexpr int kSlice = 4;

std::filesystem::path& PicturePath()
{
    static std::filesystem::path path;
    return path;
}

std::optional<QImage>& CachedPicture()
{
    static std::optional<QImage> picture;
    return picture;
}

// The bar picture, read on first use; null when it is missing, not a BMP or too small.
const QImage& BarPicture()
{
    std::optional<QImage>& picture = CachedPicture();
    // The cache is filled with a null image before trying, so a failed load is not retried until
    // SetScrollBarPicture clears it.
    if (!picture) {
        picture = QImage();
        const std::filesystem::path& path = PicturePath();
        std::string extension = path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".bmp") {
            if (std::optional<core::Bitmap24> bitmap = core::ReadPicture(path, core::JpegPerformance::BestSpeed)) {
                // The wrapping QImage only borrows bitmap's buffer; convertToFormat makes an owned
                // copy that outlives bitmap.
                if (bitmap->Width() >= kScrollPictureWidth && bitmap->Height() >= kScrollPictureHeight) {
                    *picture = QImage(bitmap->Data(), bitmap->Width(), bitmap->Height(),
                                      static_cast<qsizetype>(bitmap->Stride()), QImage::Format_BGR888)
                                   .convertToFormat(QImage::Format_RGB32);
                }
            }
        }
    }
    return *picture;
}

int Column(ScrollPart part, bool vertical)
{
    // Columns 0 to 3 hold the start arrow, end arrow, thumb and track of a vertical bar, and
    // columns 4 to 7 hold the same for a horizontal bar. Both tracks use the track column.
    int column = 3;
    switch (part) {
    case ScrollPart::StartArrow:
        column = 0;
        break;
    case ScrollPart::EndArrow:
        column = 1;
        break;
    case ScrollPart::Thumb:
        column = 2;
        break;
    default:
        break;
    }
    return vertical ? column : column + 4;
}

} // namespace

ScrollGeometry ScrollGeometry::Of(int length, int thickness, const ScrollState& state)
{
    ScrollGeometry g;
    // Arrows take the thickness, but at most half the length. Example: length 100, thickness 16,
    // min 0, max 199, page 50, position 75 give span 68 and thumb 68 * 50 / 200 = 17. Then steps =
    // 150 and offset = 75 * 51 / 150 = 25, so the thumb runs from 41 to 58.
    g.length = std::max(length, 0);
    g.arrow = std::clamp(thickness, 0, g.length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = g.length - g.arrow;
    const int span = g.trackEnd - g.trackStart;
    // An empty or inverted range lets the thumb fill the whole track.
    const long long range = static_cast<long long>(state.max) - state.min + 1;
    g.thumbLength =
        range > 0 ? static_cast<int>(std::clamp<long long>(span * static_cast<long long>(state.page) / range, 0, span))
                  : span;
    const long long steps = static_cast<long long>(state.max) - state.page - state.min + 1;
    g.thumbStart = g.trackStart;
    // When the page covers everything (steps not positive), the thumb stays at the track start.
    if (steps > 0) {
        const long long offset = (static_cast<long long>(state.position) - state.min) * (span - g.thumbLength) / steps;
        g.thumbStart += static_cast<int>(std::clamp<long long>(offset, 0, span - g.thumbLength));
    }
    return g;
}

ScrollPart ScrollGeometry::PartAt(int along) const
{
    // Pixels outside the bar are None. The arrows are tested before the thumb, so the thumb never
    // hides them.
    if (along < 0 || along >= length) {
        return ScrollPart::None;
    }
    if (along < arrow) {
        return ScrollPart::StartArrow;
    }
    if (along >= trackEnd) {
        return ScrollPart::EndArrow;
    }
    if (along < thumbStart) {
        return ScrollPart::TrackBefore;
    }
    if (along >= thumbStart + thumbLength) {
        return ScrollPart::TrackAfter;
    }
    return ScrollPart::Thumb;
}

int ScrollGeometry::DraggedPosition(const ScrollState& state, int startPosition, int delta) const
{
    // The number of pixels the thumb can travel; with none, a drag leaves the position unchanged.
    const int free = trackEnd - trackStart - thumbLength;
    const long long lastTop = static_cast<long long>(state.max) - state.page + 1;
    if (free <= 0) {
        return startPosition;
    }
    // Pixels scale by steps per free pixel. In the example above a 17-pixel drag moves the
    // position by 17 * 150 / 51 = 50. The result is clamped between min and max - page + 1.
    const long long position = startPosition + static_cast<long long>(delta) *
                                                   (static_cast<long long>(state.max) - state.page - state.min + 1) /
                                                   free;
    return static_cast<int>(std::clamp<long long>(position, state.min, std::max<long long>(state.min, lastTop)));
}

void SetScrollBarPicture(const std::filesystem::path& path)
{
    // Clearing the cache makes the next BarPicture call read the new path.
    PicturePath() = path;
    CachedPicture().reset();
}

SkinScrollCover::SkinScrollCover(QAbstractScrollArea& list, QScrollBar& bar, const QImage& picture)
    : QWidget(list.parentWidget()), list_(list), bar_(&bar), picture_(picture)
{
    setObjectName(kCoverName);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCursor(list.cursor());
    // The single-shot timer is restarted by each tick while stepping continues, and stopped on
    // release or leave.
    repeat_.setSingleShot(true);
    repeat_.setInterval(kScrollRepeatMs);
    connect(&repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
    connect(&bar, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(&bar, &QScrollBar::rangeChanged, this, [this] {
        Place();
        update();
    });
    // Filters on both the list and the bar follow their show, hide, move, resize, enable and
    // layout changes.
    list.installEventFilter(this);
    bar.installEventFilter(this);
    Place();
}

bool SkinScrollCover::Vertical() const
{
    return bar_ && bar_->orientation() == Qt::Vertical;
}

ScrollState SkinScrollCover::State() const
{
    if (!bar_) {
        return {};
    }
    const int page = bar_->pageStep();
    // The bar's maximum is the last top value, so adding page - 1 makes max the last content unit.
    // For example a bar of 0..150 with page 50 gives 0..199, the range ScrollGeometry expects.
    return {bar_->minimum(), bar_->maximum() + page - 1, page, bar_->value()};
}

ScrollGeometry SkinScrollCover::Geometry() const
{
    return Vertical() ? ScrollGeometry::Of(height(), width(), State()) : ScrollGeometry::Of(width(), height(), State());
}

int SkinScrollCover::Along(const QPoint& point) const
{
    return Vertical() ? point.y() : point.x();
}

void SkinScrollCover::Place()
{
    QWidget* parent = parentWidget();
    if (!bar_ || parent == nullptr) {
        hide();
        return;
    }
    // The cover shows only while the list and bar are visible with a non-zero size. It takes the
    // list's enabled state and is raised above its sibling bar each time it is placed.
    const bool shown = list_.isVisible() && bar_->isVisible() && bar_->width() > 0 && bar_->height() > 0;
    if (shown) {
        const QRect area(bar_->mapTo(parent, QPoint(0, 0)), bar_->size());
        if (area != geometry()) {
            setGeometry(area);
        }
        setEnabled(list_.isEnabled());
        raise();
        show();
        update();
    } else {
        hide();
    }
}

bool SkinScrollCover::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::EnabledChange:
    case QEvent::LayoutRequest:
        Place();
        break;
    default:
        break;
    }
    // Returning false lets the list and bar handle every event as usual.
    return false;
}

void SkinScrollCover::DrawPart(QPainter& painter, ScrollPart part, const QRect& area)
{
    if (area.isEmpty()) {
        return;
    }
    // Only the part under the pointer uses look_ as its cell row; every other part takes row 0.
    const int row = part == hot_ ? look_ : 0;
    const QRect cell(Column(part, Vertical()) * kScrollCell, row * kScrollCell, kScrollCell, kScrollCell);
    const int length = Vertical() ? area.height() : area.width();
    // A thumb of up to kThumbSliceLimit pixels is drawn by scaling the whole cell.
    if (part != ScrollPart::Thumb || length <= kThumbSliceLimit) {
        painter.drawImage(area, picture_, cell);
        return;
    }
    // Both ends as they are, the middle stretched.
    const int middle = kScrollCell - 2 * kSlice;
    // Example: a 40-pixel vertical thumb draws the cell's first 4 rows at its top, the middle rows
    // stretched over 32 pixels, and the last 4 rows at its bottom.
    if (Vertical()) {
        painter.drawImage(QRect(area.left(), area.top(), area.width(), kSlice), picture_,
                          QRect(cell.left(), cell.top(), kScrollCell, kSlice));
        painter.drawImage(QRect(area.left(), area.top() + kSlice, area.width(), length - 2 * kSlice), picture_,
                          QRect(cell.left(), cell.top() + kSlice, kScrollCell, middle));
        painter.drawImage(QRect(area.left(), area.bottom() + 1 - kSlice, area.width(), kSlice), picture_,
                          QRect(cell.left(), cell.bottom() + 1 - kSlice, kScrollCell, kSlice));
    } else {
        painter.drawImage(QRect(area.left(), area.top(), kSlice, area.height()), picture_,
                          QRect(cell.left(), cell.top(), kSlice, kScrollCell));
        painter.drawImage(QRect(area.left() + kSlice, area.top(), length - 2 * kSlice, area.height()), picture_,
                          QRect(cell.left() + kSlice, cell.top(), middle, kScrollCell));
        painter.drawImage(QRect(area.right() + 1 - kSlice, area.top(), kSlice, area.height()), picture_,
                          QRect(cell.right() + 1 - kSlice, cell.top(), kSlice, kScrollCell));
    }
}

void SkinScrollCover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ScrollGeometry g = Geometry();
    const auto span = [this](int from, int to) {
        return Vertical() ? QRect(0, from, width(), to - from) : QRect(from, 0, to - from, height());
    };
    // Parts are painted from start to end. Empty spans, such as the track before a thumb sitting
    // at the start, are skipped by DrawPart.
    DrawPart(painter, ScrollPart::StartArrow, span(0, g.arrow));
    DrawPart(painter, ScrollPart::TrackBefore, span(g.trackStart, g.thumbStart));
    DrawPart(painter, ScrollPart::Thumb, span(g.thumbStart, g.thumbStart + g.thumbLength));
    DrawPart(painter, ScrollPart::TrackAfter, span(g.thumbStart + g.thumbLength, g.trackEnd));
    DrawPart(painter, ScrollPart::EndArrow, span(g.trackEnd, g.length));
}

void SkinScrollCover::Track(const QPoint& point, bool down, bool pressing)
{
    lastPoint_ = point;
    const ScrollGeometry g = Geometry();
    const ScrollPart oldHot = hot_;
    const int oldLook = look_;
    // Outside the cover nothing is hot, even while a thumb drag continues.
    hot_ = rect().contains(point) ? g.PartAt(Along(point)) : ScrollPart::None;
    if (pressing) {
        pressed_ = hot_;
    }
    // look_ is 0 when nothing is hot, or when the button is held over a part other than the
    // pressed one. It is 1 for hover and 2 while the pressed part is under the held button.
    if (hot_ == ScrollPart::None) {
        look_ = 0;
    } else if (pressed_ != hot_) {
        look_ = down ? 0 : 1;
    } else {
        look_ = down ? 2 : 1;
    }
    // Repaints only when the hot part or its look changes.
    if (hot_ != oldHot || look_ != oldLook) {
        update();
    }
    // Without the button held there is nothing more to do, which covers plain hovering.
    if (!bar_ || pressed_ == ScrollPart::None || !down) {
        return;
    }
    if (pressed_ == ScrollPart::Thumb) {
        if (pressing) {
            dragStartPixel_ = Along(point);
            dragStartPosition_ = bar_->value();
            dragged_ = false;
            // setSliderDown makes the bar treat the following setSliderPosition calls as a slider
            // drag until release.
            bar_->setSliderDown(true);
        }
        // Straying more than kThumbSnapAlong along or kThumbSnapSideways across the cover snaps
        // the thumb back to its start. Coming back resumes the drag from the same start pixel.
        const QRect near = rect().adjusted(
            Vertical() ? -kThumbSnapSideways : -kThumbSnapAlong, Vertical() ? -kThumbSnapAlong : -kThumbSnapSideways,
            Vertical() ? kThumbSnapSideways : kThumbSnapAlong, Vertical() ? kThumbSnapAlong : kThumbSnapSideways);
        const int position = near.contains(point)
                                 ? g.DraggedPosition(State(), dragStartPosition_, Along(point) - dragStartPixel_)
                                 : dragStartPosition_;
        bar_->setSliderPosition(position);
        dragged_ = true;
    } else if (pressing) {
        // A track or arrow press steps once at once, then repeats every kScrollRepeatMs while
        // held.
        Step();
        repeat_.start();
    }
}

void SkinScrollCover::Step()
{
    // Steps only while look_ is 2, that is, while the button is held over the part it was pressed
    // on. Moving off pauses stepping without ending the press.
    if (!bar_ || look_ != 2) {
        return;
    }
    switch (pressed_) {
    case ScrollPart::StartArrow:
        bar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case ScrollPart::TrackBefore:
        bar_->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case ScrollPart::TrackAfter:
        bar_->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case ScrollPart::EndArrow:
        bar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        break;
    }
}

void SkinScrollCover::RepeatTick()
{
    repeat_.stop();
    if (pressed_ == ScrollPart::None || pressed_ == ScrollPart::Thumb) {
        return;
    }
    // Re-tracking at the last point notices the thumb arriving under the pointer. hot_ then
    // becomes Thumb, look_ drops to 0 and paging stops there.
    Track(lastPoint_, true, false);
    Step();
    repeat_.start();
}

void SkinScrollCover::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Track(event->position().toPoint(), true, true);
    }
}

void SkinScrollCover::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click counts as another press, so quick clicks each step.
    mousePressEvent(event);
}

void SkinScrollCover::mouseMoveEvent(QMouseEvent* event)
{
    Track(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0, false);
}

void SkinScrollCover::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    repeat_.stop();
    // Ends the slider drag before pressed_ is cleared, then re-tracks with the button up to show
    // the hover look.
    if (bar_ && pressed_ == ScrollPart::Thumb) {
        bar_->setSliderDown(false);
    }
    pressed_ = ScrollPart::None;
    dragged_ = false;
    Track(event->position().toPoint(), false, false);
}

void SkinScrollCover::leaveEvent(QEvent*)
{
    hot_ = ScrollPart::None;
    // A thumb drag outlives leaving the cover, because the widget keeps receiving moves while the
    // button is held. Any other press and its repeats end here.
    if (pressed_ != ScrollPart::Thumb) {
        pressed_ = ScrollPart::None;
        repeat_.stop();
    }
    look_ = 0;
    update();
}

bool AttachSkinScrollBar(QAbstractScrollArea& list)
{
    // Refuses a list already marked, and one without a parent, since its covers must live in that
    // parent.
    if (list.property(kAttachedMark).toBool() || list.parentWidget() == nullptr) {
        return false;
    }
    const QImage& picture = BarPicture();
    if (picture.isNull()) {
        return false;
    }
    list.setProperty(kAttachedMark, true);
    // One cover is made for each bar, even a hidden one; Place keeps a cover hidden while its bar
    // is not shown.
    for (QScrollBar* bar : {list.horizontalScrollBar(), list.verticalScrollBar()}) {
        auto* cover = new SkinScrollCover(list, *bar, picture);
        // The cover's parent is the list's parent, so it would otherwise outlive the list. Using
        // the cover as context drops this connection if the cover is destroyed first.
        QObject::connect(&list, &QObject::destroyed, cover, [cover] { delete cover; });
    }
    return true;
}

} // namespace skin
