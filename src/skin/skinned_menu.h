#pragma once

#include "core/bitmap24.h"
#include "skin/skin_description.h"

#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace skin {

class TSkin;

// The look of every popup menu of the program (colours 0x00BBGGRR, opacities in per cent). The defaults are
// the settings the program starts with.
struct MenuLook
{
    core::Colour border = 0x808080;
    core::Colour background = 0x323232;
    core::Colour text = 0xC0C0C0;
    core::Colour highlightFill = 0x323232;
    core::Colour highlightBorder = 0xE27203;
    core::Colour highlightText = 0xE27203;
    core::Colour defaultText = 0xFFFFFF;
    core::Colour disabledText = 0x808080;
    // 0 draws no highlight at all.
    int highlightOpacity = 100;
    // Stretched over the highlighted item instead of the rectangle; its lower-left pixel is transparent.
    std::filesystem::path highlightPicture;
    // Stretched over the whole menu instead of the background colour.
    std::filesystem::path backgroundPicture;
    // Below 100 the menu is blended over a blurred copy of the screen behind it.
    int backgroundOpacity = 100;
    // Drawn for checked items instead of the drawn check mark.
    std::filesystem::path checkPicture;
};

// Sets the look of every menu opened from now on: opacities clamped to 0..100, pictures loaded (an empty or
// unreadable file gives none).
void SetupSkinnedMenus(const MenuLook& look);
const MenuLook& SkinnedMenuLook();
// Told true when a menu opens while none was open, and false when the last open menu closes.
void SetMenuTrackingCallback(std::function<void(bool open)> callback);
// The menus write in this face, 10 points at 96 dots per inch; every menu takes it at once.
void SetMenuFontFace(const QString& face);
// How many menu levels are open now (a menu with an open submenu counts two).
int OpenMenuLevels();

// A menu item's caption for a text: every "&" shows as it is.
QString MenuCaption(const std::string& text);

// Where an element's popup opens: under its hit area at (left + 1, bottom), or beside it at (right + 1, top),
// in the coordinates of the skin's image.
QPoint PopupAnchor(const Rect& hitArea, bool beside);

// Sizes of a menu's parts.
namespace menu_metrics {
constexpr int kFrame = 3;
constexpr int kSeparatorHeight = 8;
constexpr int kMinItemHeight = 18;
constexpr int kSystemItemHeight = 19;
constexpr int kTextLeft = 22;
constexpr int kTextRightMargin = 12;
constexpr int kExtraWidth = 47;
constexpr int kFontPoints = 10;
} // namespace menu_metrics

// Every popup menu of the program: a QMenu drawn in the skinned menus' look (dark background, grey border and
// separators, outlined highlight, optional pictures and translucency). Submenus are skinned menus too.
class TSkinMenu : public QMenu
{
public:
    explicit TSkinMenu(QWidget* parent = nullptr);
    ~TSkinMenu() override;

    // A skinned submenu owned by this menu, added at its end.
    TSkinMenu* AddSubmenu(const QString& title);
    // Opens at a screen point, at least this wide for this opening only.
    void PopupAt(QPoint global, int minimumWidth);
    // Opens under (or beside) a skin element, at least as wide as the element; false when the skin lacks it.
    bool PopupAtElement(TSkin& skin, std::string_view element, bool beside);

    // The picture behind this open menu level: the background picture or colour over the blurred screen.
    // Empty unless a background picture is set or the opacity is below 100 %.
    const QImage& LevelBackground() const { return background_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void MakeBackground();

    QImage background_;
    bool open_ = false;
    bool minimumForThisOpening_ = false;
};

} // namespace skin
