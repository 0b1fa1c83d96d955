/*
 * Tests how a loaded skin places and sizes its owner window, shapes it from a mask bitmap and
 * builds its picture control, and tests the mask reader on its own. Most cases use SkinTest, whose
 * Load, owner and desktop fixtures give a skin, the window it moves and a screen of chosen size;
 * the others call TSkin::CreateSkin on a scratch folder. The mask cases write BMP files byte by
 * byte, so each pixel format is checked in its own encoding. Table cases stream their label into
 * every failure.
 */
#include "skin_fixtures.h"

#include "skin/image_control.h"
#include "skin/skin.h"

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using namespace skin_fixtures;
using skin::Rect;
using skin::TSkin;

// One placement: the screen the fake desktop reports, the area given to PlaceWindow, whether to
// centre, and the top-left corner the owner must end at.
struct PlaceCase
{
    const char* label;
    QRect screen;
    Rect area;
    bool centre;
    QPoint expected;
};

class PlaceWindowTest : public SkinTest
{
};

TEST_F(PlaceWindowTest, PlacesCentresAndPullsBackOntoTheScreen)
{
    // The window is always the 200 x 150 skin. Centred gives 100 + (400 - 200) / 2 = 200 and 100 +
    // (300 - 150) / 2 = 175. A 195-wide area gives (195 - 200) / 2 = -2, not -3, so x is 998. A
    // window past the edge is pulled back to 1280 - 200 = 1080 and 1024 - 150 = 874. On a 150 x
    // 100 screen that limit is negative and the result is 0, so the left and top edges win.
    const PlaceCase cases[] = {
        {"at the area", {0, 0, 1280, 1024}, {30, 40, 500, 400}, false, {30, 40}},
        {"centred", {0, 0, 1280, 1024}, {100, 100, 500, 400}, true, {200, 175}},
        {"centred, division towards zero", {0, 0, 1280, 1024}, {1000, 0, 1195, 1000}, true, {998, 425}},
        {"small area: centred then pulled to 0", {0, 0, 1280, 1024}, {0, 0, 100, 100}, true, {0, 0}},
        {"past right and bottom", {0, 0, 1280, 1024}, {1200, 950, 1300, 1000}, false, {1080, 874}},
        {"larger than the screen", {0, 0, 150, 100}, {10, 10, 20, 20}, false, {0, 0}},
    };
    std::unique_ptr<TSkin> skin = Load(StandardSkin());
    ASSERT_TRUE(skin);
    for (const PlaceCase& c : cases) {
        desktop.screen = c.screen;
        // Each case starts from the same stray geometry, so a PlaceWindow that does nothing fails
        // the position check instead of keeping the previous case's result.
        owner.setGeometry(7, 7, 10, 10);
        skin->PlaceWindow(c.area, c.centre, 0xFFFFFF);
        EXPECT_EQ(owner.pos(), c.expected) << c.label;
        EXPECT_EQ(owner.size(), QSize(200, 150)) << c.label;
    }
    owner.setGeometry(7, 7, 10, 10);
    // Left equals right, so the area is zero wide, and the geometry must stay exactly as it was
    // set.
    skin->PlaceWindow({5, 5, 5, 50}, true, 0xFFFFFF);
    EXPECT_EQ(owner.geometry(), QRect(7, 7, 10, 10)) << "an empty area moves nothing";
    EXPECT_FALSE(skin->WindowRegion().has_value()) << "no mask file: the window stays rectangular";
}

TEST_F(PlaceWindowTest, MaskFileShapesTheWindow)
{
    // A 6 x 3 skin, so the mask covers the whole window. Only the three pixels that differ from
    // the white key belong to the region, and none of them lies in the last column.
    SkinDraft draft = StandardSkin(6, 3);
    draft.screenLines = {"Mask=mask.bmp"};
    core::Bitmap24 mask = Plain(6, 3, 0xFFFFFF);
    mask.SetPixel(1, 0, 0);
    mask.SetPixel(2, 0, 0);
    mask.SetPixel(0, 2, 0x00FF0000);
    ASSERT_TRUE(core::WriteBmp24(folder / "mask.bmp", mask));
    std::unique_ptr<TSkin> skin = Load(draft);
    ASSERT_TRUE(skin);
    skin->PlaceWindow({0, 0, 100, 100}, false, 0xFFFFFF);
    ASSERT_TRUE(skin->WindowRegion().has_value());
    const QRegion expected = QRegion(1, 0, 2, 1) + QRegion(0, 2, 1, 1);
    // The symmetric difference is empty only when the two regions match pixel for pixel.
    EXPECT_TRUE((*skin->WindowRegion() ^ expected).isEmpty());
}

// A 4 x 2 mask in the given pixel format; the expected window pixels are listed per case.
struct MaskCase
{
    // Points in picture coordinates, with the top row at y = 0, that must be in the region and
    // nothing else.
    const char* label;
    fixtures::BmpRecipe bmp;
    core::Colour transparent;
    std::vector<QPoint> inside;
};

// Joins rows of raw pixel bytes. Every row given here is already a multiple of four bytes long, so
// no padding is added.
std::vector<std::uint8_t> Rows(std::initializer_list<std::vector<std::uint8_t>> rows)
{
    std::vector<std::uint8_t> bytes;
    for (const std::vector<std::uint8_t>& row : rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// Each word is written low byte first, as BMP stores it.
std::vector<std::uint8_t> Words16(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

// Each word is written low byte first, as BMP stores it.
std::vector<std::uint8_t> Words32(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        }
    }
    return bytes;
}

std::vector<MaskCase> MaskCases()
{
    std::vector<MaskCase> cases;
    // Rows are stored bottom-up: the second row given is the top row of the picture.
    {
        fixtures::BmpRecipe bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bits = 8;
        bmp.palette = {0xFFFFFF, 0x000000, 0xFFFFFF, 0x0000FF};
        // The bottom row has index 3 at x = 0, which gives (0, 1). The top row has black at x = 1
        // and x = 3. Index 2 is white again, so matching goes by colour, not by index, and x = 3
        // is dropped as the last column.
        bmp.pixels = Rows({{3, 0, 0, 0}, {0, 1, 2, 1}});
        cases.push_back({"8 bits through the colour table", bmp, 0xFFFFFF, {{1, 0}, {0, 1}}});
    }
    {
        fixtures::BmpRecipe bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bits = 16;
        bmp.compression = 3;
        bmp.masks = {0xF800, 0x07E0, 0x001F};
        // 0xFEFEFE cut down to 5-6-5 is 0xFFFF, so the 0xFFFF pixels match the key. The zeros at
        // (0, 0), (1, 0) and (1, 1) differ, and (3, 0) is dropped as the last column.
        bmp.pixels = Rows({Words16({0xFFFF, 0x0000, 0xFFFF, 0xFFFF}), Words16({0x0000, 0x0000, 0xFFFF, 0x0000})});
        cases.push_back({"16 bits against the colour reduced to 5-6-5", bmp, 0xFEFEFE, {{0, 0}, {1, 0}, {1, 1}}});
    }
    {
        fixtures::BmpRecipe bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bits = 24;
        // Only an exact 0xFE triple matches the key. The white pixels at (0, 0) and (1, 1) count,
        // while the black one at (3, 1) falls in the last column.
        bmp.pixels = Rows({{0xFE, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFE, 0, 0, 0},
                           {0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF}});
        cases.push_back({"24 bits exactly", bmp, 0xFEFEFE, {{0, 0}, {1, 1}}});
    }
    {
        fixtures::BmpRecipe bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bits = 32;
        // The top row's first word differs from the key only in its top byte, yet it lands in the
        // region, so all 32 bits are compared. The black pixel at (2, 0) counts too.
        bmp.pixels = Rows({Words32({0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}),
                           Words32({0xFFFFFFFF, 0x00FFFFFF, 0x00000000, 0x00FFFFFF})});
        cases.push_back({"32 bits with a zero top byte", bmp, 0xFFFFFF, {{0, 0}, {2, 0}}});
    }
    return cases;
}

TEST(MaskRegion, ComparesInTheFilesOwnPixelFormatAndStopsBeforeTheLastColumn)
{
    fixtures::ScratchFolder folder;
    for (const MaskCase& c : MaskCases()) {
        const std::filesystem::path file = folder / "mask.bmp";
        ASSERT_TRUE(fixtures::WriteBytes(file, fixtures::BuildBmp(c.bmp))) << c.label;
        const std::optional<QRegion> region = skin::MaskRegion(file, c.transparent);
        ASSERT_TRUE(region.has_value()) << c.label;
        QRegion expected;
        for (const QPoint& p : c.inside) {
            expected += QRect(p, QSize(1, 1));
        }
        EXPECT_TRUE((*region ^ expected).isEmpty()) << c.label;
    }
    // A missing file and a BMP that stops after five bytes both give no region at all, rather than
    // an empty one.
    EXPECT_FALSE(skin::MaskRegion(folder / "missing.bmp", 0xFFFFFF).has_value());
    ASSERT_TRUE(fixtures::WriteBytes(folder / "junk.bmp", {'B', 'M', 1, 2, 3}));
    EXPECT_FALSE(skin::MaskRegion(folder / "junk.bmp", 0xFFFFFF).has_value());
}

TEST(MaskRegion, AgreesWithQtMaskInColourExceptForTheLastColumn)
{
    const std::filesystem::path file = fixtures::TestData("bmpsuite/g/rgb24.bmp");
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no test data at " << file;
    }
    App();
    const QImage image(QString::fromStdString(file.string()));
    ASSERT_FALSE(image.isNull());
    // The key is the top-left pixel, so the picture surely contains the transparent colour.
    const QRgb key = image.pixel(0, 0);
    const core::Colour transparent =
        core::MakeColour(static_cast<std::uint8_t>(qRed(key)), static_cast<std::uint8_t>(qGreen(key)),
                         static_cast<std::uint8_t>(qBlue(key)));
    const std::optional<QRegion> region = skin::MaskRegion(file, transparent);
    ASSERT_TRUE(region.has_value());
    // Through a QBitmap, MaskInColor gives the region of what differs from the colour; MaskOutColor the colour.
    QRegion qt(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
    // Qt's mask covers every column, so its last column is cut away before the comparison.
    qt -= QRegion(image.width() - 1, 0, 1, image.height());
    // This guards against both regions being empty, which would also leave the difference empty.
    EXPECT_FALSE(region->isEmpty());
    EXPECT_TRUE((*region ^ qt).isEmpty());
}

class ImageControlTest : public testing::Test
{
protected:
    WithApp withApp;
};

TEST_F(ImageControlTest, ReportsMouseEventsInItsOwnCoordinatesWithThePrimaryButton)
{
    skin::ImageControl control;
    // Setting the picture also sizes the control to match it.
    control.SetPicture(QImage(30, 20, QImage::Format_BGR888));
    EXPECT_EQ(control.size(), QSize(30, 20));
    struct Seen
    {
        int x;
        int y;
        bool down;
        bool newPress;
    };
    std::vector<Seen> seen;
    control.SetMouseHandler([&seen](int x, int y, bool down, bool, bool newPress) {
        seen.push_back({x, y, down, newPress});
    });
    auto send = [&control](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), control.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&control, &event);
    };
    // Six events, one after another. Each must reach the handler exactly once, the right-button
    // press included.
    send(QEvent::MouseMove, {3, 4}, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {7, 8}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {9, 9}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, {9, 9}, Qt::NoButton, Qt::LeftButton);
    // A double click counts as a new press.
    send(QEvent::MouseButtonDblClick, {9, 9}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].x, 3);
    EXPECT_FALSE(seen[0].down);
    EXPECT_EQ(seen[1].y, 6);
    EXPECT_TRUE(seen[1].down);
    EXPECT_FALSE(seen[2].down);
    EXPECT_FALSE(seen[3].down) << "only the primary button presses";
    // Only the system's presses are new; a move with the button held is not.
    const std::vector<bool> newPresses = {false, true, false, false, false, true};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].newPress, newPresses[i]) << i;
    }
}

TEST_F(ImageControlTest, ExternalControlKeepsShowingTheLastSurfaceAfterTheSkin)
{
    fixtures::ScratchFolder folder;
    WriteSkin(folder.Path(), "s.ini", StandardSkin());
    QWidget owner;
    skin::ImageControl image(&owner);
    {
        // The control is passed in, so the skin uses it instead of making its own, and 3, 4 place
        // it inside owner.
        std::unique_ptr<TSkin> skin = TSkin::CreateSkin(folder.Path(), "s.ini", &owner, &image, {}, 3, 4);
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->Image(), &image);
        EXPECT_EQ(image.geometry(), QRect(3, 4, 200, 150));
    }
    // After the skin is gone, the control still holds a picture of the skin's size in the standard
    // skin's colour.
    EXPECT_EQ(image.Picture().size(), QSize(200, 150));
    EXPECT_EQ(image.Picture().pixelColor(5, 5), QColor(0x10, 0x20, 0x30));
}

TEST_F(ImageControlTest, SkinMadeControlIsAChildOfTheOwnerAndGoesWithTheSkin)
{
    fixtures::ScratchFolder folder;
    WriteSkin(folder.Path(), "s.ini", StandardSkin());
    QWidget owner;
    // No control is given, so the skin creates one as a child of owner.
    std::unique_ptr<TSkin> skin = TSkin::CreateSkin(folder.Path(), "s.ini", &owner, {}, 0, 0);
    ASSERT_TRUE(skin);
    QPointer<skin::ImageControl> image = skin->Image();
    EXPECT_EQ(image->parentWidget(), &owner);
    // Destroying the skin deletes the control it made, and the QPointer turns null.
    skin.reset();
    EXPECT_TRUE(image.isNull());
}

TEST(CreateSkin, RefusesMissingDescriptionOrNormalPicture)
{
    WithApp withApp;
    fixtures::ScratchFolder folder;
    QWidget owner;
    EXPECT_EQ(TSkin::CreateSkin(folder.Path(), "none.ini", &owner, {}, 0, 0), nullptr);
    SkinDraft draft = StandardSkin();
    draft.pictures.erase("Normal");
    WriteSkin(folder.Path(), "nonormal.ini", draft);
    EXPECT_EQ(TSkin::CreateSkin(folder.Path(), "nonormal.ini", &owner, {}, 0, 0), nullptr);
    // Neither failed load may leave a partly built control under owner.
    EXPECT_TRUE(owner.children().isEmpty()) << "nothing is left behind";
}

TEST(CreateSkin, MissingOverPictureLeavesHoverInvisible)
{
    WithApp withApp;
    FakeDesktop desktop;
    fixtures::ScratchFolder folder;
    QWidget owner;
    SkinDraft draft = StandardSkin();
    draft.pictures.erase("Over");
    draft.elements = {"Btn,10,10,20,20"};
    WriteSkin(folder.Path(), "s.ini", draft);
    std::unique_ptr<TSkin> skin = TSkin::CreateSkin(folder.Path(), "s.ini", &owner, {}, 0, 0);
    ASSERT_TRUE(skin);
    // The mouse hovers over the button. The button reports the mouse, but with no Over picture the
    // surface keeps the normal colour there.
    skin->MouseEvent(15, 15, false, true);
    EXPECT_TRUE(skin->IsMouseOnButton("Btn"));
    EXPECT_EQ(skin->Canvas().Surface().PixelAt(15, 15), kNormal);
}

TEST(CreateSkin, SubFolderPicturesThumbsFromTheSkinsFolderAndMaximumSize)
{
    WithApp withApp;
    fixtures::ScratchFolder folder;
    QWidget owner;
    SkinDraft draft = StandardSkin(300, 200);
    draft.screenLines = {"OffsetX=5", "OffsetY=-2"};
    draft.elements = {"Btn,10,10,20,20"};
    WriteSkin(folder.Path(), "Q2/skin_page.ini", draft);
    ASSERT_TRUE(core::WriteBmp24(folder / "scroll_arrow_left.bmp", Plain(5, 7, 0x0000FF)));
    // The description name uses a backslash, yet the file sits at Q2/skin_page.ini. The 250 after
    // the position caps the surface width, while the height stays at 200.
    std::unique_ptr<TSkin> skin =
        TSkin::CreateSkin(folder.Path(), "Q2\\skin_page.ini", &owner, skin::SkinHandler{}, 0, 0, 250, 0);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->Canvas().Surface().Width(), 250);
    EXPECT_EQ(skin->Canvas().Surface().Height(), 200);
    EXPECT_EQ(skin->Canvas().Picture(skin::StatePicture::Over)->Width(), 250);
    // Element fields read as left, top, width and height, shifted by the offsets: 10 + 5 = 15, 10
    // - 2 = 8, then 15 + 20 = 35 and 8 + 20 = 28.
    EXPECT_EQ(skin->FindButton("Btn")->Rectangle(), (Rect{15, 8, 35, 28}));
    // The arrow picture is found in the skin's root folder, not in Q2, and its key is its own
    // plain colour. Slot 0 has no file, so it is null with key 0.
    ASSERT_NE(skin->Canvas().Thumb(4), nullptr);
    EXPECT_EQ(skin->Canvas().ThumbKey(4), 0x0000FFu);
    EXPECT_EQ(skin->Canvas().Thumb(0), nullptr);
    EXPECT_EQ(skin->Canvas().ThumbKey(0), 0u);
}

} // namespace
