/*
 * Tests the skinned popup menus: the colours each item state is drawn in, the frame and separator
 * geometry, where a menu opens against a skin element, and the translucent background each open
 * level keeps. The menu look and the tracking callback are global, so the fixture resets both
 * around every test. Translucent cases take the screen colour from the fake desktop. Rendered
 * menus are grabbed to images and checked pixel by pixel with alpha masked off.
 */
#include "skin_fixtures.h"

#include "skin/image_control.h"
#include "skin/skinned_menu.h"

#include <QImage>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace skin_fixtures;
using skin::MenuLook;
using skin::TSkinMenu;

// Converts a core colour through its separate channels, so both sides of every comparison use Qt's
// layout.
QRgb Rgb(core::Colour colour)
{
    return qRgb(core::RedOf(colour), core::GreenOf(colour), core::BlueOf(colour));
}

// The colour most pixels of the area have, other than the one given: the text's own colour where its
// stems are drawn solid.
QRgb CommonColourBesides(const QImage& image, const QRect& area, core::Colour besides)
{
    // Colours are counted in a map, since any colour can appear. An empty area, or one made
    // entirely of the excluded colour, yields 0.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            if (pixel != (Rgb(besides) & 0xFFFFFF)) {
                ++counts[pixel];
            }
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0 : most->first;
}

class SkinnedMenuTest : public SkinTest
{
protected:
    // The look is global state. Resetting it here and in the destructor, together with the
    // tracking callback, keeps one test's settings from reaching the next.
    SkinnedMenuTest() { skin::SetupSkinnedMenus(MenuLook()); }
    ~SkinnedMenuTest() override
    {
        skin::SetupSkinnedMenus(MenuLook());
        skin::SetMenuTrackingCallback({});
    }

    static QImage Render(TSkinMenu& menu)
    {
        // Polishing first lets sizeHint take the style into account, so the grab covers the whole
        // menu at its natural size.
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
        return menu.grab().toImage();
    }
};

struct ItemLookCase
{
    const char* label;
    bool highlighted;
    bool enabled;
    bool isDefault;
    core::Colour text;
};

TEST_F(SkinnedMenuTest, ItemsTakeTheColoursOfTheirState)
{
    const MenuLook look;
    // Disabled and highlighted both win over default: a default item takes the highlight text when
    // active and the disabled text when disabled.
    const ItemLookCase cases[] = {
        {"plain", false, true, false, look.text},
        {"highlighted", true, true, false, look.highlightText},
        {"disabled", false, false, false, look.disabledText},
        {"default", false, true, true, look.defaultText},
        {"default and highlighted", true, true, true, look.highlightText},
        {"default and disabled", false, false, true, look.disabledText},
    };
    for (const ItemLookCase& c : cases) {
        TSkinMenu menu;
        // Letters with many straight stems, so the solid text colour outnumbers the antialiased
        // edge pixels in the text box.
        QAction* item = menu.addAction("IIII llll HHHH");
        menu.addAction("Other");
        item->setEnabled(c.enabled);
        if (c.isDefault) {
            menu.setDefaultAction(item);
        }
        if (c.highlighted) {
            menu.setActiveAction(item);
        }
        const QImage image = Render(menu);
        const QRect area = menu.actionGeometry(item);
        // The text box is the item minus the left text inset and the right margin, with 2 pixels
        // trimmed at top and bottom.
        const QRect text(area.left() + skin::menu_metrics::kTextLeft, area.top() + 2,
                         area.width() - skin::menu_metrics::kTextLeft - skin::menu_metrics::kTextRightMargin,
                         area.height() - 4);
        EXPECT_EQ(CommonColourBesides(image, text, look.background), Rgb(c.text) & 0xFFFFFF) << c.label;
        // The leftmost pixel at mid height is the highlight border when the item is active, and
        // the plain background otherwise.
        const QRgb outline = image.pixel(area.left(), area.top() + area.height() / 2);
        EXPECT_EQ(outline & 0xFFFFFF, Rgb(c.highlighted ? look.highlightBorder : look.background) & 0xFFFFFF)
            << c.label << ": the highlight is outlined";
        EXPECT_EQ(image.pixel(area.left() + 10, area.top() + 3) & 0xFFFFFF, Rgb(look.highlightFill) & 0xFFFFFF)
            << c.label << ": the highlight is filled dark";
    }
}

TEST_F(SkinnedMenuTest, FrameAndSeparatorsAreDrawnInTheBorderColour)
{
    TSkinMenu menu;
    menu.addAction("One");
    QAction* separator = menu.addSeparator();
    menu.addAction("Two");
    // Two very different font sizes check that the separator height does not follow the font.
    for (int pixels : {8, 30}) {
        QFont font = menu.font();
        font.setPixelSize(pixels);
        menu.setFont(font);
        const QImage image = Render(menu);
        const QRect line = menu.actionGeometry(separator);
        EXPECT_EQ(line.height(), skin::menu_metrics::kSeparatorHeight) << "font of " << pixels << " pixels";
        const QRgb border = Rgb(MenuLook().border) & 0xFFFFFF;
        EXPECT_EQ(image.pixel(line.center().x(), line.top() + line.height() / 2) & 0xFFFFFF, border);
        // The frame is one pixel wide: column 0 is border and column 1 is already background.
        EXPECT_EQ(image.pixel(0, image.height() / 2) & 0xFFFFFF, border) << "outer frame";
        EXPECT_EQ(image.pixel(1, image.height() / 2) & 0xFFFFFF, Rgb(MenuLook().background) & 0xFFFFFF);
        const QRect item = menu.actionGeometry(menu.actions().first());
        // Items grow with the font, but never fall below kMinItemHeight or below the font height
        // plus 4.
        EXPECT_GE(item.height(), std::max(skin::menu_metrics::kMinItemHeight, QFontMetrics(font).height() + 4));
    }
}

TEST(PopupAnchorTest, OpensUnderOrBesideTheElement)
{
    const skin::Rect hit{10, 20, 110, 50};
    // Below: one pixel in from the left, at the bottom edge, which gives (11, 50). Beside: just
    // past the right edge, at the top, which gives (111, 20).
    EXPECT_EQ(skin::PopupAnchor(hit, false), QPoint(11, 50));
    EXPECT_EQ(skin::PopupAnchor(hit, true), QPoint(111, 20));
}

TEST_F(SkinnedMenuTest, OpensUnderItsElementAtLeastAsWideAsIt)
{
    SkinDraft draft = StandardSkin(400, 150);
    draft.elements = {"Wide,10,20,330,40"};
    std::unique_ptr<skin::TSkin> skin = Load(draft);
    ASSERT_TRUE(skin);
    const skin::Rect& hit = skin->FindButton("Wide")->Main().rect;
    TSkinMenu menu;
    menu.addAction("x");
    ASSERT_TRUE(menu.PopupAtElement(*skin, "Wide", false));
    EXPECT_GE(menu.width(), hit.Width());
    // The anchor is mapped from the skin's image control, or from owner when the skin has none.
    const QWidget* image = skin->Image() != nullptr ? static_cast<QWidget*>(skin->Image()) : &owner;
    EXPECT_EQ(menu.pos(), image->mapToGlobal(QPoint(hit.left + 1, hit.bottom)));
    menu.hide();
    // The widening is not kept: after hiding, the minimum width drops back below the element's
    // width.
    EXPECT_LT(menu.minimumWidth(), hit.Width()) << "the width holds for that opening only";
    ASSERT_TRUE(menu.PopupAtElement(*skin, "Wide", true));
    EXPECT_EQ(menu.pos(), image->mapToGlobal(QPoint(hit.right + 1, hit.top)));
    menu.hide();
    // An unknown element name returns false and shows nothing.
    EXPECT_FALSE(menu.PopupAtElement(*skin, "missing", false));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(SkinnedMenuTest, TranslucentMenusShowTheBlurredScreenAndEachLevelKeepsItsOwn)
{
    MenuLook look;
    look.backgroundOpacity = 60;
    skin::SetupSkinnedMenus(look);
    std::vector<bool> tracking;
    // Records each change of tracking state. It must fire once on the first open and once on the
    // last close, not once per level.
    skin::SetMenuTrackingCallback([&](bool open) { tracking.push_back(open); });
    desktop.screenColour = Qt::white;

    TSkinMenu menu;
    menu.addAction("One");
    TSkinMenu* submenu = menu.AddSubmenu("More");
    submenu->addAction("Two");
    menu.PopupAt(QPoint(100, 100), 0);
    EXPECT_EQ(skin::OpenMenuLevels(), 1);
    ASSERT_FALSE(menu.LevelBackground().isNull());
    // 60 % of the background (0x32) over white: (153 * 50 + 103 * 255) / 256.
    const QRgb middle = menu.LevelBackground().pixel(menu.width() / 2, menu.height() / 2);
    EXPECT_EQ(qRed(middle), 132);
    EXPECT_EQ(qGreen(middle), 132);
    EXPECT_EQ(qBlue(middle), 132);
    const QImage drawn = menu.grab().toImage();
    const QRect one = menu.actionGeometry(menu.actions().first());
    // Near the item's right end, past any text, the drawn pixel still shows the level's value of
    // 132.
    EXPECT_EQ(qRed(drawn.pixel(one.right() - 2, one.center().y())), 132) << "items are drawn over the level";

    // Opening the submenu adds a second level with its own background.
    submenu->popup(QPoint(200, 100));
    EXPECT_EQ(skin::OpenMenuLevels(), 2);
    EXPECT_FALSE(submenu->LevelBackground().isNull());
    submenu->hide();
    EXPECT_EQ(skin::OpenMenuLevels(), 1);
    EXPECT_TRUE(submenu->LevelBackground().isNull()) << "closing a level frees its background";
    menu.hide();
    EXPECT_EQ(skin::OpenMenuLevels(), 0);
    EXPECT_EQ(tracking, (std::vector<bool>{true, false}));

    skin::SetupSkinnedMenus(MenuLook());
    menu.PopupAt(QPoint(100, 100), 0);
    EXPECT_TRUE(menu.LevelBackground().isNull()) << "an opaque menu needs no picture behind it";
    menu.hide();
}

TEST_F(SkinnedMenuTest, SetupClampsOpacitiesAndIgnoresMissingPictures)
{
    MenuLook look;
    look.highlightOpacity = 250;
    look.backgroundOpacity = -5;
    // The picture path does not exist. Setup still succeeds, and the menu falls back to the
    // blurred screen.
    look.backgroundPicture = folder.Path() / "missing.bmp";
    skin::SetupSkinnedMenus(look);
    EXPECT_EQ(skin::SkinnedMenuLook().highlightOpacity, 100);
    EXPECT_EQ(skin::SkinnedMenuLook().backgroundOpacity, 0);
    // A uniform screen colour blurs to itself, so the middle of the level must be exactly that
    // colour.
    desktop.screenColour = QColor(10, 20, 30);
    TSkinMenu menu;
    menu.addAction("One");
    menu.PopupAt(QPoint(10, 10), 0);
    ASSERT_FALSE(menu.LevelBackground().isNull());
    EXPECT_EQ(menu.LevelBackground().pixel(menu.width() / 2, menu.height() / 2) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF)
        << "at 0 % only the blurred screen shows";
    menu.hide();
}

} // namespace
