/*
 * Gives Qt menus the skin's look from one process-wide MenuState, which SetupSkinnedMenus fills
 * with colours, opacities and pictures and which also holds the font face, the tracking callback
 * and the count of open menu levels. Every TSkinMenu uses the one shared MenuStyle proxy, which
 * paints panels, frames, items and scroll arrows from that state and sizes items to match. On each
 * showing a menu builds its own background picture (a stretched picture or the plain colour,
 * blended over a blurred grab of the screen when the background opacity is below full), and the
 * tracking callback fires when the first level opens and when the last one closes. Small helpers
 * convert between core::Bitmap24 and QImage.
 */
#include "skin/skinned_menu.h"

#include "core/picture.h"
#include "core/picture_ops.h"
#include "skin/skin.h"
#include "skin/skin_desktop.h"

#include <QApplication>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cstring>
#include <optional>

namespace skin {

namespace {

using namespace menu_metrics;

// Alpha runs 0..256, so 100% maps to 256 and 50% to 128.
constexpr int kFullOpacity = 256;
constexpr int kBlurRadius = 5;
constexpr int kCheckBox = 16;
constexpr int kArrowFromRight = 10;

QColor ToQColor(core::Colour colour)
{
    return QColor(core::RedOf(colour), core::GreenOf(colour), core::BlueOf(colour));
}

QImage ToImage(const core::Bitmap24& bitmap)
{
    // Converting to another format yields an image with its own pixels, so the result does not
    // depend on the bitmap after return.
    return QImage(bitmap.Data(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
                  QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB32);
}

// The picture in a 24-bit bitmap of the given size; parts it does not cover stay black.
std::optional<core::Bitmap24> ToBitmap(const QImage& image, int width, int height)
{
    // A null image still yields the all-black bitmap; only the rows and columns that both pictures
    // share are copied, 3 bytes per pixel.
    std::optional<core::Bitmap24> bitmap = core::Bitmap24::Create(width, height);
    if (!bitmap || image.isNull()) {
        return bitmap;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    const int rows = std::min(height, rgb.height());
    const auto bytes = static_cast<std::size_t>(std::min(width, rgb.width())) * 3;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(bitmap->Row(y), rgb.constScanLine(y), bytes);
    }
    return bitmap;
}

// A picture whose lower-left pixel's colour is see-through, as the highlight picture is drawn.
QImage WithAutomaticTransparency(const QImage& image)
{
    if (image.isNull()) {
        return image;
    }
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only the colour decides which
    // pixels become fully transparent.
    const QRgb transparent = argb.pixel(0, argb.height() - 1) | 0xFF000000u;
    for (int y = 0; y < argb.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if ((row[x] | 0xFF000000u) == transparent) {
                row[x] = 0;
            }
        }
    }
    return argb;
}

int ToAlpha(int percent)
{
    // Out-of-range percentages are clamped first, e.g. 150 gives 256.
    return std::clamp(percent, 0, 100) * kFullOpacity / 100;
}

struct MenuState
{
    MenuLook look;
    int highlightAlpha = kFullOpacity;
    int backgroundAlpha = kFullOpacity;
    QImage highlightPicture;
    std::optional<core::Bitmap24> backgroundPicture;
    QImage checkPicture;
    std::function<void(bool)> tracking;
    QString face;
    int levels = 0;
};

MenuState& Settings()
{
    // A single state for the whole process, built on first use.
    static MenuState state;
    return state;
}

QFont MenuFont()
{
    QFont font = Settings().face.isEmpty() ? QApplication::font() : QFont(Settings().face);
    // Converts kFontPoints to pixels at 96 dpi, rounded, since 36 is half of 72: 9 points gives
    // (864 + 36) / 72 = 12 pixels.
    font.setPixelSize((kFontPoints * 96 + 36) / 72);
    return font;
}

void FillBackground(QPainter& painter, const QRect& area, const QWidget* widget)
{
    const auto* menu = dynamic_cast<const TSkinMenu*>(widget);
    if (menu != nullptr && !menu->LevelBackground().isNull()) {
        // The source rectangle equals the target, so the level picture stays lined up with the
        // menu's own coordinates.
        painter.drawImage(area, menu->LevelBackground(), area);
    } else {
        painter.fillRect(area, ToQColor(Settings().look.background));
    }
}

QString ItemText(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // Drops everything from the first tab on, so drawing and sizing both measure only the caption.
    return tab < 0 ? text : text.left(tab);
}

QFont ItemFont(const QStyleOptionMenuItem& item)
{
    QFont font = item.font;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem) {
        font.setBold(true);
    }
    return font;
}

void DrawHighlight(QPainter& painter, const QRect& area)
{
    const MenuState& state = Settings();
    if (state.highlightAlpha < 1) {
        return;
    }
    // Opacity is alpha over 256; an alpha below 1 skips the highlight entirely.
    const bool blended = state.highlightAlpha < kFullOpacity;
    painter.setOpacity(blended ? state.highlightAlpha / double(kFullOpacity) : 1.0);
    if (!state.highlightPicture.isNull()) {
        painter.drawImage(area, state.highlightPicture);
        painter.setOpacity(1.0);
        return;
    }
    // Two pixels narrower and shorter because drawRect with a one-pixel pen covers one pixel past
    // the rectangle, so fill and border end at the same edge.
    const QRect outline(area.left(), area.top(), area.width() - 2, area.height() - 2);
    painter.fillRect(outline.adjusted(0, 0, 1, 1), ToQColor(state.look.highlightFill));
    painter.setPen(ToQColor(state.look.highlightBorder));
    painter.drawRect(outline);
    painter.setOpacity(1.0);
    // A border colour that differs from the fill is drawn a second time at full opacity, so it
    // stays solid over a see-through fill.
    if (blended && state.look.highlightBorder != state.look.highlightFill) {
        painter.drawRect(outline);
    }
}

void DrawCheck(QPainter& painter, const QRect& area, const QColor& colour)
{
    const MenuState& state = Settings();
    if (!state.checkPicture.isNull()) {
        painter.drawImage(QRect(area.left() + 2, area.top() + (area.height() - kCheckBox) / 2, kCheckBox, kCheckBox),
                          state.checkPicture);
        return;
    }
    const int m = area.top() + (area.height() - 7) / 2 + 2;
    const int left = area.left();
    painter.setPen(colour);
    // Three one-pixel polylines, each one row lower than the last, make a tick three pixels thick.
    for (int thickness = 0; thickness < 3; ++thickness) {
        const QPoint points[] = {
            {left + 4, m + thickness}, {left + 6, m + 2 + thickness}, {left + 11, m - 3 + thickness}};
        painter.drawPolyline(points, 3);
    }
}

void DrawSubmenuArrow(QPainter& painter, const QRect& area, const QColor& colour)
{
    const int base = area.left() + area.width() - kArrowFromRight;
    const int middle = area.top() + area.height() / 2;
    // A right-pointing triangle 6 pixels high and 3 deep, its base 10 pixels from the item's right
    // edge.
    const QPolygon triangle({QPoint(base, middle - 3), QPoint(base, middle + 3), QPoint(base + 3, middle)});
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
    painter.setBrush(Qt::NoBrush);
}

void DrawItem(const QStyleOptionMenuItem& item, QPainter& painter, const QWidget* widget)
{
    const MenuLook& look = Settings().look;
    const QRect& area = item.rect;
    painter.save();
    FillBackground(painter, area, widget);
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        painter.fillRect(area.left() + 1, area.top() + area.height() / 2, area.width() - 2, 1, ToQColor(look.border));
        painter.restore();
        return;
    }
    const bool enabled = (item.state & QStyle::State_Enabled) != 0;
    const bool highlighted = (item.state & QStyle::State_Selected) != 0;
    // Disabled text overrides every other choice; default text applies only while the item is not
    // highlighted.
    core::Colour text = highlighted ? look.highlightText : look.text;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem && !highlighted) {
        text = look.defaultText;
    }
    if (!enabled) {
        text = look.disabledText;
    }
    const QColor colour = ToQColor(text);
    if (highlighted) {
        DrawHighlight(painter, area);
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        DrawSubmenuArrow(painter, area, colour);
    }
    if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
        DrawCheck(painter, area, colour);
    }
    painter.setFont(ItemFont(item));
    painter.setPen(colour);
    const QRect textArea(area.left() + kTextLeft, area.top(), area.width() - kTextLeft - kTextRightMargin,
                         area.height());
    // Uses the same flags and text as sizeFromContents, so the measured width fits what is drawn.
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic,
                     ItemText(item.text));
    painter.restore();
}

// Draws every part of a menu in the skinned look and gives the item sizes; everything else is the
// application's own style.
class MenuStyle final : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_PanelMenu:
            FillBackground(*painter, option->rect, widget);
            return;
        case PE_FrameMenu:
            FillBackground(*painter, option->rect, widget);
            painter->setPen(ToQColor(Settings().look.border));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        switch (element) {
        case CE_MenuItem:
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                DrawItem(*item, *painter, widget);
            }
            return;
        case CE_MenuEmptyArea:
        case CE_MenuTearoff:
            FillBackground(*painter, option->rect, widget);
            return;
        case CE_MenuScroller: {
            FillBackground(*painter, option->rect, widget);
            const QRect& area = option->rect;
            const int middle = area.left() + area.width() / 2;
            const int top = area.top() + area.height() / 2 - 2;
            const bool down = (option->state & State_DownArrow) != 0;
            const QPolygon arrow =
                down ? QPolygon({QPoint(middle - 3, top), QPoint(middle + 3, top), QPoint(middle, top + 3)})
                     : QPolygon({QPoint(middle - 3, top + 3), QPoint(middle + 3, top + 3), QPoint(middle, top)});
            const QColor colour = ToQColor(Settings().look.text);
            painter->setPen(colour);
            painter->setBrush(colour);
            painter->drawPolygon(arrow);
            return;
        }
        default:
            QProxyStyle::drawControl(element, option, painter, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || item == nullptr) {
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        }
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            return QSize(1, kSeparatorHeight);
        }
        const QSize text =
            QFontMetrics(ItemFont(*item)).size(Qt::TextSingleLine | Qt::TextHideMnemonic, ItemText(item->text));
        // Height is the largest of the system item height, the text height plus 4, and the minimum
        // item height.
        return QSize(text.width() + kExtraWidth, std::max({kSystemItemHeight, text.height() + 4, kMinItemHeight}));
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        // Only the frame takes space; zero margins let items reach the frame edge.
        case PM_MenuPanelWidth:
            return kFrame;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        switch (hint) {
        // Long menus scroll in place, and triggered items neither flash nor fade.
        case SH_Menu_Scrollable:
            return 1;
        case SH_Menu_FlashTriggeredItem:
        case SH_Menu_FadeOutOnHide:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    }
};

QStyle& Style()
{
    // Owned by the application, so it goes with it.
    static MenuStyle* style = [] {
        auto* created = new MenuStyle;
        created->setParent(qApp);
        return created;
    }();
    return *style;
}

} // namespace

void SetupSkinnedMenus(const MenuLook& look)
{
    MenuState& state = Settings();
    state.look = look;
    // Opacities are clamped before they are stored; a path that is empty or fails to load leaves
    // the picture unset, so drawing falls back to colours.
    state.look.highlightOpacity = std::clamp(look.highlightOpacity, 0, 100);
    state.look.backgroundOpacity = std::clamp(look.backgroundOpacity, 0, 100);
    state.highlightAlpha = ToAlpha(look.highlightOpacity);
    state.backgroundAlpha = ToAlpha(look.backgroundOpacity);
    const auto load = [](const std::filesystem::path& path) -> std::optional<core::Bitmap24> {
        if (path.empty()) {
            return std::nullopt;
        }
        return core::LoadPicture(path, 0, 0);
    };
    const std::optional<core::Bitmap24> highlight = load(look.highlightPicture);
    // Only the highlight picture gets its corner colour made see-through; the check picture is
    // drawn as it is.
    state.highlightPicture = highlight ? WithAutomaticTransparency(ToImage(*highlight)) : QImage();
    state.backgroundPicture = load(look.backgroundPicture);
    const std::optional<core::Bitmap24> check = load(look.checkPicture);
    state.checkPicture = check ? ToImage(*check) : QImage();
}

const MenuLook& SkinnedMenuLook()
{
    return Settings().look;
}

void SetMenuTrackingCallback(std::function<void(bool open)> callback)
{
    Settings().tracking = std::move(callback);
}

void SetMenuFontFace(const QString& face)
{
    Settings().face = face;
    // Menus that already exist take the new font here; later ones take it in their constructor.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = dynamic_cast<TSkinMenu*>(widget)) {
            menu->setFont(MenuFont());
        }
    }
}

int OpenMenuLevels()
{
    return Settings().levels;
}

QString MenuCaption(const std::string& text)
{
    // Doubled ampersands show as literal characters instead of marking mnemonics.
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QPoint PopupAnchor(const Rect& hitArea, bool beside)
{
    // Beside places the popup to the right of the element at its top; otherwise it goes below, one
    // pixel in from the left edge.
    return beside ? QPoint(hitArea.right + 1, hitArea.top) : QPoint(hitArea.left + 1, hitArea.bottom);
}

TSkinMenu::TSkinMenu(QWidget* parent) : QMenu(parent)
{
    setStyle(&Style());
    setFont(MenuFont());
    setWindowFlag(Qt::NoDropShadowWindowHint);
    // Separators that follow one another are all kept, not merged.
    setSeparatorsCollapsible(false);
}

TSkinMenu::~TSkinMenu()
{
    if (open_) {
        // A menu deleted while open runs the closing bookkeeping with a null event, so the level
        // count and the tracking callback stay balanced.
        hideEvent(nullptr);
    }
}

TSkinMenu* TSkinMenu::AddSubmenu(const QString& title)
{
    // The submenu is parented to this menu, so it is deleted along with it.
    auto* submenu = new TSkinMenu(this);
    submenu->setTitle(title);
    addMenu(submenu);
    return submenu;
}

void TSkinMenu::PopupAt(QPoint global, int minimumWidth)
{
    // The minimum width holds only for this opening; hideEvent resets it to 0.
    minimumForThisOpening_ = minimumWidth > 0;
    setMinimumWidth(std::max(0, minimumWidth));
    popup(global);
}

bool TSkinMenu::PopupAtElement(TSkin& skin, std::string_view element, bool beside)
{
    const TSkinButton* anchor = skin.FindButton(element);
    if (anchor == nullptr) {
        return false;
    }
    const Rect& hit = anchor->Main().rect;
    skin.ResetMouse();
    // The popup point is mapped from the skin's image widget, then from its owner, and is taken as
    // already global when both are null.
    const QWidget* image = skin.Image() != nullptr ? static_cast<const QWidget*>(skin.Image()) : skin.Owner();
    const QPoint at = PopupAnchor(hit, beside);
    PopupAt(image != nullptr ? image->mapToGlobal(at) : at, hit.Width());
    return true;
}

void TSkinMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    // open_ makes repeated show events count as one level; the callback gets true only as the
    // count goes from 0 to 1.
    if (open_) {
        return;
    }
    open_ = true;
    MakeBackground();
    MenuState& state = Settings();
    if (++state.levels == 1 && state.tracking) {
        state.tracking(true);
    }
}

void TSkinMenu::hideEvent(QHideEvent* event)
{
    if (event != nullptr) {
        QMenu::hideEvent(event);
    }
    if (!open_) {
        return;
    }
    open_ = false;
    background_ = QImage();
    if (minimumForThisOpening_) {
        minimumForThisOpening_ = false;
        setMinimumWidth(0);
    }
    MenuState& state = Settings();
    // The count never drops below 0, and the callback gets false only when it reaches 0.
    state.levels = std::max(0, state.levels - 1);
    if (state.levels == 0 && state.tracking) {
        state.tracking(false);
    }
}

void TSkinMenu::MakeBackground()
{
    background_ = QImage();
    const MenuState& state = Settings();
    // Fully opaque and without a picture, the menu has no level background, and FillBackground
    // paints the plain colour instead.
    if (state.backgroundAlpha >= kFullOpacity && !state.backgroundPicture) {
        return;
    }
    // Uses the menu's size at show time, after QMenu::showEvent has run.
    std::optional<core::Bitmap24> level = core::Bitmap24::Create(width(), height());
    if (!level) {
        return;
    }
    if (state.backgroundPicture) {
        const core::Bitmap24& picture = *state.backgroundPicture;
        (void)core::StretchHalftone(*level, {0, 0, width(), height()}, picture,
                                    {0, 0, picture.Width(), picture.Height()});
    } else {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                level->SetPixel(x, y, state.look.background);
            }
        }
    }
    if (state.backgroundAlpha < kFullOpacity) {
        // Blends the level over a blurred grab of the screen under the menu at backgroundAlpha; if
        // the grab fails, the level is used unblended.
        std::optional<core::Bitmap24> behind = ToBitmap(Desktop().GrabScreen(geometry()), width(), height());
        if (behind) {
            core::BoxBlur(*behind, kBlurRadius, 0);
            (void)core::BlendBitmaps(*level, *behind, state.backgroundAlpha);
        }
    }
    background_ = ToImage(*level);
}

} // namespace skin
