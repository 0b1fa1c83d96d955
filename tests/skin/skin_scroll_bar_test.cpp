/*
 * Checks the skinned scroll bar. ScrollGeometry turns a bar length, an arrow size and a
 * ScrollState into track and thumb pixels, hit-tests a point along the bar and maps a thumb drag
 * back to a position. AttachSkinScrollBar makes SkinScrollCover widgets as direct children of the
 * list's parent. They lie over the list's native bars, follow their visibility and geometry, and
 * drive the native QScrollBar from mouse events. The bar picture is a process-wide setting: the
 * suite sets the shipped ScrollBar.bmp, and the thumb drawing tests swap in their own picture and
 * restore the shipped one afterwards.
 */
#include "skin_fixtures.h"

#include "skin/skin_scroll_bar.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using skin::ScrollGeometry;
using skin::ScrollPart;
using skin::ScrollState;

TEST(ScrollGeometry, ThumbLengthAndPlaceFollowTheScrollState)
{
    struct Case
    {
        // Read as {minimum, maximum, page, position}, as the case comments show: {0, 99, 10, 0} is
        // 100 lines with 10 shown at the top.
        ScrollState state;
        int thumbStart;
        int thumbLength;
    };
    // A bar of 100 pixels with 17-pixel arrows: a track of 66 pixels from 17 to 83.
    const Case cases[] = {
        {{0, 99, 10, 0}, 17, 6},   // 100 lines, 10 shown, at the top
        {{0, 99, 10, 90}, 77, 6},  // at the last page
        {{0, 99, 10, 45}, 47, 6},  // halfway
        {{0, 19, 10, 10}, 50, 33}, // two pages
        {{0, 9, 10, 0}, 17, 66},   // everything shown
        {{5, 104, 10, 5}, 17, 6},  // a range that does not start at 0
    };
    for (const Case& c : cases) {
        // Thumb length is the page's share of the track, truncated: 66*10/100 = 6.6 gives 6, and
        // 66*10/20 = 33. Its start spreads the remaining free pixels over the possible positions:
        // 60 pixels for 90 positions puts position 45 30 pixels in, at 47, and position 90 at 77.
        // A range starting at 5 counts from its minimum.
        const ScrollGeometry g = ScrollGeometry::Of(100, 17, c.state);
        EXPECT_EQ(g.trackStart, 17);
        EXPECT_EQ(g.trackEnd, 83);
        EXPECT_EQ(g.thumbStart, c.thumbStart) << c.state.position;
        EXPECT_EQ(g.thumbLength, c.thumbLength) << c.state.position;
    }
}

TEST(ScrollGeometry, HitTestGoesArrowsFirstThenTracksThenThumb)
{
    // The thumb spans 50 to 82 here and the arrows own 0 to 16 and 83 to 99; anything outside 0 to
    // 99 is None.
    const ScrollGeometry g = ScrollGeometry::Of(100, 17, {0, 19, 10, 10});
    const std::pair<int, ScrollPart> cases[] = {
        {-1, ScrollPart::None},        {0, ScrollPart::StartArrow},   {16, ScrollPart::StartArrow},
        {17, ScrollPart::TrackBefore}, {49, ScrollPart::TrackBefore}, {50, ScrollPart::Thumb},
        {82, ScrollPart::Thumb},       {83, ScrollPart::EndArrow},    {99, ScrollPart::EndArrow},
        {100, ScrollPart::None},
    };
    for (const auto& [along, part] : cases) {
        EXPECT_EQ(g.PartAt(along), part) << along;
    }
    const ScrollGeometry top = ScrollGeometry::Of(100, 17, {0, 19, 10, 0});
    // At position 0 the thumb sits at 17 to 49, so 60 lies in the track after it.
    EXPECT_EQ(top.PartAt(60), ScrollPart::TrackAfter);
}

TEST(ScrollGeometry, DraggedThumbMovesInLinesAndStaysInRange)
{
    const ScrollState state{0, 99, 10, 0};
    const ScrollGeometry g = ScrollGeometry::Of(100, 17, state);
    // 60 free pixels for 90 positions.
    EXPECT_EQ(g.DraggedPosition(state, 0, 20), 30);
    // DraggedPosition takes the position when the drag began and the pixels moved since; 20 pixels
    // are worth 30 lines, so starting at 30 and moving back 20 returns to 0.
    EXPECT_EQ(g.DraggedPosition(state, 30, -20), 0);
    // Results are clamped to 0 through 90, the last position where a full page of 10 still fits in
    // 100 lines.
    EXPECT_EQ(g.DraggedPosition(state, 0, 1000), 90);
    EXPECT_EQ(g.DraggedPosition(state, 50, -1000), 0);
    const ScrollState all{0, 9, 10, 0};
    // With everything shown there is no free track, so any drag keeps position 0.
    EXPECT_EQ(ScrollGeometry::Of(100, 17, all).DraggedPosition(all, 0, 40), 0);
}

class ScrollCoverTest : public ::testing::Test
{
protected:
    // Runs once before the suite. The application must exist before any widget is made, and the
    // shipped picture lets attaching succeed.
    static void SetUpTestSuite()
    {
        skin_fixtures::App();
        skin::SetScrollBarPicture(std::filesystem::path(FW_BINARY_DIR) / "skins" / "ScrollBar.bmp");
    }

    ScrollCoverTest()
    {
        parent.resize(300, 300);
        list->setGeometry(20, 20, 200, 200);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A cover reports visible only when its ancestors are shown, so the parent is shown here.
        parent.show();
    }

    void Fill(int lines)
    {
        for (int i = 0; i < lines; ++i) {
            list->addItem(QString::number(i));
        }
        // Lets the list lay out its items and show or hide its native bar, which the covers
        // follow.
        QCoreApplication::processEvents();
    }

    // The covers are the parent's children of that name.
    std::vector<skin::SkinScrollCover*> Covers()
    {
        std::vector<skin::SkinScrollCover*> covers;
        for (QWidget* child :
             parent.findChildren<QWidget*>(skin::SkinScrollCover::kCoverName, Qt::FindDirectChildrenOnly)) {
            // The cast relies on every direct child with kCoverName being a SkinScrollCover.
            covers.push_back(static_cast<skin::SkinScrollCover*>(child));
        }
        return covers;
    }

    skin::SkinScrollCover* VerticalCover()
    {
        for (skin::SkinScrollCover* cover : Covers()) {
            // Both bars get a cover; the visible one that is taller than wide is the vertical one.
            if (cover->isVisible() && cover->width() < cover->height()) {
                return cover;
            }
        }
        return nullptr;
    }

    void Mouse(QWidget& target, QEvent::Type type, QPoint at, bool down)
    {
        // Move events carry no button of their own; down tells whether the left button is held,
        // which keeps a press going while the pointer moves.
        QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    }

    QWidget parent;
    QListWidget* list = new QListWidget(&parent);
};

TEST_F(ScrollCoverTest, WithoutAUsablePictureTheListKeepsItsOwnBars)
{
    const std::filesystem::path skins = std::filesystem::path(FW_BINARY_DIR) / "skins";
    for (const std::filesystem::path& picture :
         {skins / "missing.bmp", skins / "scroll_arrow_up.bmp", skins / "skin_message.ini"}) {
        skin::SetScrollBarPicture(picture);
        // A missing file, another picture and a file that is not a picture each make attaching
        // fail, so the list keeps its native bars; restoring the shipped picture makes attaching
        // work again.
        EXPECT_FALSE(skin::AttachSkinScrollBar(*list)) << picture;
    }
    skin::SetScrollBarPicture(skins / "ScrollBar.bmp");
    EXPECT_TRUE(skin::AttachSkinScrollBar(*list));
}

TEST_F(ScrollCoverTest, CoversTheNativeBarOnlyWhileItIsThere)
{
    ASSERT_TRUE(skin::AttachSkinScrollBar(*list));
    // A second attach on the same list is refused.
    EXPECT_FALSE(skin::AttachSkinScrollBar(*list));
    Fill(3);
    const std::vector<skin::SkinScrollCover*> covers = Covers();
    // Both covers exist even while neither is shown, because three lines need no bar.
    ASSERT_EQ(covers.size(), 2u);
    for (auto* cover : covers) {
        EXPECT_FALSE(cover->isVisible());
    }
    Fill(100);
    skin::SkinScrollCover* cover = VerticalCover();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->isVisible());
    QScrollBar* bar = list->verticalScrollBar();
    // The cover takes the native bar's place and size, mapped into the parent's coordinates.
    EXPECT_EQ(cover->geometry(), QRect(bar->mapTo(&parent, QPoint(0, 0)), bar->size()));
    // Deleting the list removes its covers from the parent too.
    delete list;
    list = nullptr;
    EXPECT_TRUE(Covers().empty());
}

TEST_F(ScrollCoverTest, HeldArrowStepsAgainOnlyWhileThePointerStaysOnIt)
{
    ASSERT_TRUE(skin::AttachSkinScrollBar(*list));
    Fill(100);
    skin::SkinScrollCover* cover = VerticalCover();
    ASSERT_NE(cover, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    const QPoint endArrow(cover->width() / 2, cover->height() - 2);
    Mouse(*cover, QEvent::MouseButtonPress, endArrow, true);
    // A press on the end arrow steps one line at once, before any repeat tick.
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(cover->PressLook(), 2);
    EXPECT_TRUE(cover->IsRepeating());
    // RepeatTick is called directly, so the test needs no running timer.
    cover->RepeatTick();
    EXPECT_EQ(bar->value(), 2);
    // Off the arrow the stepping pauses, back on it goes on.
    Mouse(*cover, QEvent::MouseMove, QPoint(cover->width() / 2, cover->height() / 2), true);
    cover->RepeatTick();
    // With the pointer off the arrow but the button held, a tick leaves the value alone.
    EXPECT_EQ(bar->value(), 2);
    Mouse(*cover, QEvent::MouseMove, endArrow, true);
    cover->RepeatTick();
    EXPECT_EQ(bar->value(), 3);
    Mouse(*cover, QEvent::MouseButtonRelease, endArrow, false);
    // Release ends repeating and clears the pressed part.
    EXPECT_FALSE(cover->IsRepeating());
    EXPECT_EQ(cover->PressedPart(), ScrollPart::None);
}

TEST_F(ScrollCoverTest, ThumbDragSnapsBackFarSidewaysAndEndsWithARelease)
{
    ASSERT_TRUE(skin::AttachSkinScrollBar(*list));
    Fill(200);
    skin::SkinScrollCover* cover = VerticalCover();
    ASSERT_NE(cover, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    int released = 0;
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [&released] { ++released; });
    const ScrollGeometry g = cover->Geometry();
    const QPoint thumb(cover->width() / 2, g.thumbStart + g.thumbLength / 2);
    Mouse(*cover, QEvent::MouseButtonPress, thumb, true);
    ASSERT_EQ(cover->PressedPart(), ScrollPart::Thumb);
    Mouse(*cover, QEvent::MouseMove, thumb + QPoint(0, 40), true);
    const int dragged = bar->value();
    EXPECT_GT(dragged, 0);
    // Moving more than kThumbSnapSideways past the cover's side snaps the position back to where
    // the drag began, 0 here.
    Mouse(*cover, QEvent::MouseMove, thumb + QPoint(skin::kThumbSnapSideways + cover->width(), 40), true);
    EXPECT_EQ(bar->value(), 0);
    Mouse(*cover, QEvent::MouseMove, thumb + QPoint(skin::kThumbSnapSideways - 10, 40), true);
    // Coming back within that distance restores the dragged position, because the vertical offset
    // is still 40.
    EXPECT_EQ(bar->value(), dragged);
    Mouse(*cover, QEvent::MouseButtonRelease, thumb + QPoint(0, 40), false);
    // The release emits sliderReleased exactly once, leaves the slider up and keeps the last
    // dragged position.
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(bar->isSliderDown());
    EXPECT_EQ(bar->value(), dragged);
}

// The thumb's cell of a picture whose rows are red at both ends (4 rows each end are red and blue) and green
// between: where a pixel of the thumb comes from shows whether the cell was stretched whole or in slices.
class ThumbDrawingTest : public ScrollCoverTest
{
protected:
    static constexpr core::Colour kRed = 0x0000FF;
    static constexpr core::Colour kGreen = 0x00FF00;
    static constexpr core::Colour kBlue = 0xFF0000;

    // Only the third column of cells is painted, and every cell in it repeats the red, green and
    // blue rows, so the pattern is the same whichever row holds the thumb's cell.
    ThumbDrawingTest()
    {
        std::optional<core::Bitmap24> picture =
            core::Bitmap24::Create(skin::kScrollPictureWidth, skin::kScrollPictureHeight);
        EXPECT_TRUE(picture.has_value());
        for (int y = 0; y < skin::kScrollPictureHeight; ++y) {
            const int row = y % skin::kScrollCell;
            const core::Colour colour = row < 4 ? kRed : (row < skin::kScrollCell - 4 ? kGreen : kBlue);
            for (int x = 2 * skin::kScrollCell; x < 3 * skin::kScrollCell; ++x) {
                picture->SetPixel(x, y, colour);
            }
        }
        // Written into this fixture's scratch folder and set as the process-wide picture before
        // any test attaches.
        EXPECT_TRUE(core::WriteBmp24(folder.Path() / "ScrollBar.bmp", *picture));
        skin::SetScrollBarPicture(folder.Path() / "ScrollBar.bmp");
    }

    ~ThumbDrawingTest() override
    {
        // Puts back the shipped picture so that later tests see the usual bar.
        skin::SetScrollBarPicture(std::filesystem::path(FW_BINARY_DIR) / "skins" / "ScrollBar.bmp");
    }

    // Fills the list so that its thumb is about that long; the drawn thumb's pixel that many pixels into it.
    QColor ThumbPixel(int length, int into, ScrollGeometry& geometry)
    {
        // Thirty lines are enough to get a visible cover and read its track and page for the
        // sizing below.
        Fill(30);
        skin::SkinScrollCover* cover = VerticalCover();
        if (cover == nullptr) {
            ADD_FAILURE() << "no cover";
            return {};
        }
        const ScrollGeometry first = cover->Geometry();
        const ScrollState state = cover->State();
        list->clear();
        // Thumb length is about track times page over lines, so lines = track times page over the
        // wanted length.
        Fill((first.trackEnd - first.trackStart) * state.page / length);
        geometry = cover->Geometry();
        const QImage drawn = cover->grab().toImage();
        return drawn.pixelColor(cover->width() / 2, geometry.thumbStart + into);
    }

    // Declared in this class, so it exists before the constructor body writes into it.
    fixtures::ScratchFolder folder;
};

TEST_F(ThumbDrawingTest, ShortThumbIsTheWholeCellStretched)
{
    ASSERT_TRUE(skin::AttachSkinScrollBar(*list));
    ScrollGeometry g;
    // Stretched whole over 6 to 13 pixels, the cell's middle already shows 3 pixels in; in slices the end would.
    const QColor pixel = ThumbPixel(9, 3, g);
    // The computed line count only approximates the length, hence the range checks before the
    // colour is judged.
    ASSERT_GE(g.thumbLength, 6);
    ASSERT_LE(g.thumbLength, skin::kThumbSliceLimit - 4);
    // Green 3 pixels in means the cell was scaled as a whole; sliced, its 4 red end rows would be
    // kept and that pixel would still be red.
    EXPECT_GT(pixel.green(), pixel.red()) << g.thumbLength;
}

TEST_F(ThumbDrawingTest, LongThumbKeepsItsEndsAndStretchesItsMiddle)
{
    ASSERT_TRUE(skin::AttachSkinScrollBar(*list));
    ScrollGeometry g;
    const QColor top = ThumbPixel(70, 1, g);
    ASSERT_GE(g.thumbLength, 60);
    const QImage drawn = VerticalCover()->grab().toImage();
    const int x = VerticalCover()->width() / 2;
    const QColor middle = drawn.pixelColor(x, g.thumbStart + 8);
    const QColor bottom = drawn.pixelColor(x, g.thumbStart + g.thumbLength - 2);
    // The first pixel keeps the cell's red top rows.
    EXPECT_GT(top.red(), top.green());
    // Stretched whole, 8 pixels into a thumb of 60 or more would still be the cell's red end.
    EXPECT_GT(middle.green(), middle.red()) << g.thumbLength;
    // The last pixels keep the cell's blue bottom rows, with green stretched between.
    EXPECT_GT(bottom.blue(), bottom.green());
}

} // namespace
