#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>

class QAbstractScrollArea;
class QScrollBar;

namespace skin {

// The picture every skinned scroll bar draws from: a grid of 18 x 18 cells, 8 columns (up arrow, down arrow,
// vertical thumb, vertical track, left arrow, right arrow, horizontal thumb, horizontal track) and 3 rows
// (normal, hot, pressed).
constexpr int kScrollCell = 18;
constexpr int kScrollPictureWidth = 8 * kScrollCell;
constexpr int kScrollPictureHeight = 3 * kScrollCell;
// Longer thumbs are drawn in three slices: 4 pixels of each end and the middle stretched.
constexpr int kThumbSliceLimit = 17;
// While a thumb is dragged, the pointer may leave the bar by this much sideways (and a quarter of it along
// the bar's normal) before the position snaps back.
constexpr int kThumbSnapSideways = 120;
constexpr int kThumbSnapAlong = 30;
constexpr int kScrollRepeatMs = 50;

// The parts of a bar, in the order they lie along it.
enum class ScrollPart
{
    StartArrow = 0,
    TrackBefore = 1,
    Thumb = 2,
    TrackAfter = 3,
    EndArrow = 4,
    None = 5,
};

// A scroll state in the list box's terms: range min..max (max is the last line), page lines and position.
struct ScrollState
{
    int min = 0;
    int max = 0;
    int page = 0;
    int position = 0;
};

// Where the parts of a bar of this length lie along it (arrows as long as the bar is thick).
struct ScrollGeometry
{
    int length = 0;
    int arrow = 0;
    int trackStart = 0;
    int trackEnd = 0;
    int thumbStart = 0;
    int thumbLength = 0;

    static ScrollGeometry Of(int length, int thickness, const ScrollState& state);
    ScrollPart PartAt(int along) const;
    // The position a thumb dragged by delta pixels from its start position takes.
    int DraggedPosition(const ScrollState& state, int startPosition, int delta) const;
};

// The bar picture's path (the skins folder + "ScrollBar.bmp"); the picture is read on the next attach.
void SetScrollBarPicture(const std::filesystem::path& path);

// A cover over one native scroll bar of a list: it draws the bar from the picture and turns the mouse into
// the bar's own steps, pages and drags; the list keeps scrolling as usual and the cover follows its state.
class SkinScrollCover : public QWidget
{
public:
    static constexpr const char* kCoverName = "SkinScrollCover";

    SkinScrollCover(QAbstractScrollArea& list, QScrollBar& bar, const QImage& picture);

    ScrollState State() const;
    ScrollGeometry Geometry() const;
    ScrollPart HotPart() const { return hot_; }
    ScrollPart PressedPart() const { return pressed_; }
    int PressLook() const { return look_; }
    bool IsRepeating() const { return repeat_.isActive(); }
    // Follows the native bar: the same place in the list's parent, shown while it is.
    void Place();
    // A repeat tick as the timer gives it; public for tests.
    void RepeatTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Vertical() const;
    int Along(const QPoint& point) const;
    void Track(const QPoint& point, bool down, bool pressing);
    void Step();
    void DrawPart(QPainter& painter, ScrollPart part, const QRect& area);

    QAbstractScrollArea& list_;
    QPointer<QScrollBar> bar_;
    QImage picture_;
    QTimer repeat_;
    ScrollPart hot_ = ScrollPart::None;
    ScrollPart pressed_ = ScrollPart::None;
    int look_ = 0;
    int dragStartPixel_ = 0;
    int dragStartPosition_ = 0;
    bool dragged_ = false;
    QPoint lastPoint_;
};

// Gives a list its skinned bars (vertical and horizontal); nothing when it has them already or the picture is
// missing, not a BMP or smaller than the grid: the list then keeps its native bars.
bool AttachSkinScrollBar(QAbstractScrollArea& list);

} // namespace skin
