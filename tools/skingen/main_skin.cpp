/*
 * Builds the main window's skin and paints the other pictures that window uses. Elements that
 * carry captions are widened to fit their longest text, measured over every built-in language and
 * each face that language may use. They are then placed in rows that grow rightward from the left
 * margin or leftward from the right one. The device pictures are drawn to scale from each model's
 * physical key layout, and the update button and tray icon are drawn as small vector shapes.
 * WriteMainWindowPictures writes all of these into the skins folder.
 */
#include "main_skin.h"

#include "skin_painter.h"

#include "core/language.h"
#include "device/model_table.h"
#include "device/vq31/layout.h"
#include "device/vq47/layout.h"
#include "skin/caption_text.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace skingen {

namespace {

constexpr int kUpdateSize = 32;
constexpr int kWidth = 900;
constexpr int kMargin = 20;
constexpr int kGap = 8;
// Room beside the widest caption: the alignment margins and a little air.
constexpr int kCaptionPadding = 2 * skin::kAlignMargin + 12;
constexpr const char* kFallbackFace = "Arial Unicode MS";

// Caption and Button set no points; only Captioned does, and Fitted widens only elements whose
// points are above zero.
ElementDef Caption(const char* name, QRect rect)
{
    return {name, rect, ElementLook::Caption, "", std::nullopt};
}

ElementDef Button(const char* name, QRect rect, ElementLook look = ElementLook::Button)
{
    return {name, rect, look, "", std::nullopt};
}

// An element whose caption comes from these rows and texts in this font.
ElementDef Captioned(ElementDef element, std::vector<int> rows, int points, std::vector<std::string> texts = {})
{
    // The rows index each language table, while texts are literal strings measured the same way;
    // WidestCaption uses both, and every fitted caption is bold.
    element.rows = std::move(rows);
    element.texts = std::move(texts);
    element.points = points;
    element.bold = true;
    return element;
}

// The faces a language's captions may be drawn in: its own fonts when they are installed, else the fallback.
std::vector<QString> FacesOf(const core::LanguageTable& table)
{
    // The fallback face is always listed first and always measured; a table's font rows are added
    // only when that family is installed, compared without regard to case, and an empty row adds
    // nothing.
    std::vector<QString> faces = {kFallbackFace};
    for (int row : {core::kRowFont, core::kRowSecondFont}) {
        const QString face = QString::fromStdString(table.Row(row));
        if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive)) {
            faces.push_back(face);
        }
    }
    return faces;
}

// The width of the element's longest caption in any language and face.
int WidestCaption(const ElementDef& element)
{
    int widest = 0;
    const skin::FontRecord record{element.points, element.bold ? skin::font_style::kBold : std::uint8_t{0}, 0};
    for (int id = 0; id < core::kLanguageCount; ++id) {
        const core::LanguageTable* table = core::BuiltInTable(static_cast<core::LanguageId>(id));
        // Languages without a built-in table are skipped.
        if (table == nullptr) {
            continue;
        }
        for (const QString& face : FacesOf(*table)) {
            const QFont font = skin::CaptionFont(face, record);
            for (int row : element.rows) {
                widest = std::max(
                    widest, skin::MeasureCaption(font, QString::fromStdString(table->Row(row)), 0, false).width());
            }
            // The literal texts are the same in every language but are measured in each language's
            // faces, so a face that only one language brings still counts.
            for (const std::string& text : element.texts) {
                widest = std::max(widest, skin::MeasureCaption(font, QString::fromStdString(text), 0, false).width());
            }
        }
    }
    // An element with no rows and no texts measures 0.
    return widest;
}

// Widens a captioned element to hold its longest caption.
ElementDef Fitted(ElementDef element)
{
    // An element is never narrowed: it takes the larger of its given width and widest +
    // kCaptionPadding, so a caption that fits with padding leaves the width as given.
    if (element.points > 0) {
        element.rect.setWidth(std::max(element.rect.width(), WidestCaption(element) + kCaptionPadding));
    }
    return element;
}

// Lays elements out in a row from x, each at its fitted width; returns the x after the last.
int FlowRight(std::vector<ElementDef>& out, std::vector<ElementDef> row, int x)
{
    // Each element is fitted before it is placed, so a widened element pushes the rest right. From
    // x 20, a 28-wide Prev button takes 20 to 48 and the next one starts at 56; the return drops
    // the final gap and gives the last element's right edge.
    for (ElementDef& element : row) {
        element = Fitted(std::move(element));
        element.rect.moveLeft(x);
        x += element.rect.width() + kGap;
        out.push_back(std::move(element));
    }
    return x - kGap;
}

// Lays elements out in a row ending at right, the last element rightmost; returns the left of the first.
int FlowLeft(std::vector<ElementDef>& out, std::vector<ElementDef> row, int right)
{
    int x = right;
    // Walks the row backwards so the last element ends at right, and appends the elements in that
    // reversed order, which sets their Button numbers. From 880, the 30-wide Exit takes 850 to
    // 880, and the 34-wide Min takes 808 to 842.
    for (auto it = row.rbegin(); it != row.rend(); ++it) {
        ElementDef element = Fitted(std::move(*it));
        x -= element.rect.width();
        element.rect.moveLeft(x);
        x -= kGap;
        out.push_back(std::move(element));
    }
    return x + kGap;
}

// A keyboard seen from above, drawn from the model's physical layout: a dark body with its keys and a blue
// light strip.
QImage PaintDeviceImage(const device::PhysicalLayout& layout)
{
    QImage picture(200, 76, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(kPanel));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Extents start at 1, so an empty layout still divides by a non-zero size.
    float unitsWide = 1;
    float unitsHigh = 1;
    for (const device::PhysicalKey& key : layout.keys) {
        unitsWide = std::max(unitsWide, key.rect.x + key.rect.width);
        unitsHigh = std::max(unitsHigh, key.rect.y + key.rect.height);
    }
    const QRectF keys(10, 12, 180, 50);
    // One scale fits the layout into the 180 by 50 key area in both directions, centred across but
    // kept at the top. For a layout 22 units wide and 6.5 high, 180/22≈8.18 and 50/6.5≈7.69, so
    // 7.69 wins and the keys span about 169 pixels from x≈15.4.
    const double unit = std::min(keys.width() / unitsWide, keys.height() / unitsHigh);
    const double left = keys.left() + (keys.width() - unit * unitsWide) / 2;
    // The body has a 5-pixel rim plus 7 extra pixels at the bottom, which hold the light strip
    // drawn at body.bottom() - 4.
    const QRectF body(left - 5, keys.top() - 5, unit * unitsWide + 10, unit * unitsHigh + 12);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(QColor(25, 25, 25));
    painter.drawRoundedRect(body, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 80, 80));
    for (const device::PhysicalKey& key : layout.keys) {
        // Each key is drawn 0.8 pixels short in width and height, which leaves the dark body
        // showing between neighbours.
        painter.drawRect(QRectF(left + key.rect.x * unit, keys.top() + key.rect.y * unit, key.rect.width * unit - 0.8,
                                key.rect.height * unit - 0.8));
    }
    painter.setBrush(QColor::fromRgb(kAccent));
    painter.drawRect(QRectF(body.left() + 4, body.bottom() - 4, body.width() - 8, 2));
    return picture;
}

// The update button: a circular arrow, with a yellow badge when updates wait.
QImage PaintUpdateButton(QColor ring, bool badge)
{
    QImage picture(kUpdateSize, kUpdateSize, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(kPanel));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 3));
    // Arc angles are in sixteenths of a degree: the ring starts at 30 degrees and runs 300, which
    // leaves a 60-degree opening near the top right where the arrowhead triangle sits.
    painter.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
    painter.setBrush(ring);
    painter.drawPolygon(QPolygonF({QPointF(22, 4), QPointF(28, 10), QPointF(20, 12)}));
    // The badge fills the lower right corner, from 18 to 30 on both axes.
    if (badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 0));
        painter.drawEllipse(QRectF(18, 18, 12, 12));
    }
    return picture;
}

// The tray icon: a keyboard in the accent blue, grey when no keyboard is attached.
QImage PaintIcon(bool attached)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // The transparent fill leaves only the keyboard shape opaque in the ARGB icon.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(attached ? QColor::fromRgb(kAccent) : QColor(128, 128, 128));
    painter.drawRoundedRect(QRectF(1, 8, 30, 17), 3, 3);
    painter.setBrush(QColor(240, 240, 240));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Six columns on a 4.3-pixel step and three rows on a 4.5-pixel step put the last key
            // at x 25.5 to 28.5 and y 20 to 23, inside a body that spans 1 to 31 and 8 to 25.
            painter.drawRect(QRectF(4 + column * 4.3, 11 + row * 4.5, 3, 3));
        }
    }
    return icon;
}

} // namespace

SkinDef MainSkin()
{
    // The window is 900 by 600; rows either flow from kMargin on the left or end at kWidth -
    // kMargin = 880 on the right.
    SkinDef skin{"skin_main.ini", QSize(kWidth, 600), {}};
    std::vector<ElementDef>& e = skin.elements;
    constexpr int kBold14 = 14;
    constexpr int kBold12 = 12;
    constexpr int kBold10 = 10;
    std::vector<std::string> modelNames;
    // Every model's name becomes a literal text of the device popup, so the popup widens to fit
    // the longest name.
    for (const device::ModelEntry& model : device::kModelTable) {
        modelNames.emplace_back(model.name);
    }

    // Header: the keyboard chooser on the left, the window's own buttons on the right.
    FlowRight(e,
              {Button("Prev Device Page", QRect(0, 10, 28, 28), ElementLook::Previous),
               Captioned(Button("Device Select Popup", QRect(0, 10, 300, 28)), {}, kBold14, modelNames),
               Button("Next Device Page", QRect(0, 10, 28, 28), ElementLook::Next)},
              kMargin);
    FlowLeft(e,
             {Captioned(Button("Language", QRect(0, 13, 86, 22)), {1}, kBold10),
              Button("Update Tool", QRect(0, 8, kUpdateSize, kUpdateSize), ElementLook::Refresh),
              Button("Min", QRect(0, 12, 34, 24), ElementLook::Minimise),
              Button("Exit", QRect(0, 12, 30, 24), ElementLook::Close)},
             kWidth - kMargin);

    // The keyboard: its picture and each fact once, labelled by its text. The web address is the help.
    e.push_back(Caption("Device Image", QRect(kMargin, 50, 200, 76)));
    // This element and the two pushed after it keep their given widths, because Fitted runs only
    // inside FlowRight and FlowLeft; the version strings are sample values.
    e.push_back(Captioned(Caption("SW/FW Version", QRect(240, 54, 330, 20)), {}, kBold10,
                          {"SW: 99.99.99, FW: (Virtual Device)", "DEMO-SW: 99.99.99, FW: 99.99"}));
    e.push_back(Captioned(Button("Web", QRect(240, 82, 330, 20)), {}, kBold10, {"https://www.norvaltide.example/"}));
    // A one-element FlowLeft puts the update button flush with the right margin at its fitted
    // width.
    FlowLeft(e, {Captioned(Button("Update Button", QRect(0, 54, 120, 26)), {209}, kBold12)}, kWidth - kMargin);

    // The page tabs, the page and the command rows.
    FlowRight(e,
              {Captioned(Button("Page1", QRect(0, 128, 150, 30)), {87}, kBold14),
               Captioned(Button("Page2", QRect(0, 128, 150, 30)), {88}, kBold14),
               Captioned(Button("Page3", QRect(0, 128, 150, 30)), {89}, kBold14),
               Button("Page4", QRect(0, 128, 150, 30))},
              kMargin);
    // The page area spans the full inner width: 900 minus two 20-pixel margins is 860.
    e.push_back(Caption("Page Pos", QRect(kMargin, 164, 860, 316)));
    e.push_back(Captioned(Caption("Not Support Caption", QRect(kMargin, 484, 860, 22)), {265, 287}, kBold14));
    FlowRight(e,
              {Captioned(Button("Profile Select", QRect(0, 512, 140, 30)), {}, kBold14,
                         {"PROFILE1", "PROFILE2", "PROFILE3", "PROFILE4", "PROFILE5"}),
               Captioned(Button("Profile Management", QRect(0, 512, 200, 30)), {198}, kBold14),
               Captioned(Button("Light Sync", QRect(0, 512, 200, 30)), {182}, kBold14)},
              kMargin);
    FlowRight(e,
              {Captioned(Button("Import", QRect(0, 552, 90, 30)), {166}, kBold12),
               Captioned(Button("Export", QRect(0, 552, 90, 30)), {167}, kBold12),
               Captioned(Button("Reset", QRect(0, 552, 90, 30)), {84}, kBold12),
               Captioned(Button("RESET DEFAULT", QRect(0, 552, 150, 30)), {90}, kBold12)},
              kMargin);
    // FlowLeft appends these as Cancel, Apply, Ok, with Cancel ending at 880.
    FlowLeft(e,
             {Captioned(Button("Ok", QRect(0, 552, 100, 30)), {80}, kBold12),
              Captioned(Button("Apply", QRect(0, 552, 100, 30)), {83}, kBold12),
              Captioned(Button("Cancel", QRect(0, 552, 100, 30)), {82}, kBold12)},
             kWidth - kMargin);
    return skin;
}

bool WriteMainWindowPictures(const std::filesystem::path& folder)
{
    std::error_code error;
    // Each model's picture is written as Device_Image.bmp inside a sub-folder named after that
    // model.
    const std::array<std::pair<const char*, QImage>, 2> devices = {{
        {"Norvaltide Fenwarde", PaintDeviceImage(device::Vq47Layout())},
        {"Q2", PaintDeviceImage(device::Vq31Layout())},
    }};
    for (const auto& [model, picture] : devices) {
        std::filesystem::create_directories(folder / model, error);
        if (!WritePicture(picture, folder / model / "Device_Image.bmp")) {
            return false;
        }
    }
    const QColor grey(160, 160, 160);
    const QColor accent = QColor::fromRgb(kAccent);
    // Each of the three looks is drawn with and without the badge, and the badged files take the
    // -1 name, such as Main_UpdateToolButton-1_over.bmp.
    const std::array<std::pair<std::string, QColor>, 3> looks = {
        {{"normal", grey}, {"over", QColor(220, 220, 220)}, {"down", accent}}};
    for (const auto& [look, ring] : looks) {
        if (!WritePicture(PaintUpdateButton(ring, false), folder / ("Main_UpdateToolButton_" + look + ".bmp")) ||
            !WritePicture(PaintUpdateButton(ring, true), folder / ("Main_UpdateToolButton-1_" + look + ".bmp"))) {
            return false;
        }
    }
    // Both icons go through QImage::save in ICO format; the result is false if either save fails,
    // and after a first failure the second icon is not attempted.
    return PaintIcon(true).save(QString::fromStdString((folder / "Icon.ico").string()), "ICO") &&
           PaintIcon(false).save(QString::fromStdString((folder / "IconUnplug.ico").string()), "ICO");
}

} // namespace skingen
