/*
 * Builds the skin definitions of each keyboard model's performance, backlight and assignment pages
 * and of its keyboard picture, then reports captions that would not fit in some built-in language.
 * ModelPageSkins walks the fixed model list, where each entry pairs a model description with its
 * physical layout. PictureSize of that layout sets the keyboard picture's size and also the room
 * the backlight and assignment pages keep free at their bottom edge. CutPageCaptions checks every
 * skin against the caption tables of all three pages: CutCaptionsIn pairs elements with captions
 * by name, and CutCaption measures each language's texts in both measured faces, adding one report
 * line for each text that overflows.
 */
#include "page_skins.h"

#include "core/language.h"
#include "core/text_rows.h"
#include "device/key_tables.h"
#include "device/model/lighting.h"
#include "device/model/performance.h"
#include "device/pages/page_elements.h"
#include "device/vq31/layout.h"
#include "device/vq31/vq31_description.h"
#include "device/vq47/layout.h"
#include "device/vq47/vq47_description.h"
#include "skin/caption_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace skingen {

namespace {

// Pages fill the main window's page area.
constexpr QSize kPageSize(860, 320);
// One key unit of the keyboard picture, and the strips above (indicators) and below (side lights) the keys.
constexpr int kKeyUnit = 20;
constexpr int kStrip = 12;
// The columns of the backlight page beside the picture.
constexpr int kColourColumn = 470;
// Left edge of the side-light controls, which are added only for models whose protocol reports
// side lights.
constexpr int kSideColumn = 650;
// The faces the program may end up with: the tables name Arial, and where it is missing the desktop's sans.
constexpr std::array<std::string_view, 2> kMeasuredFaces = {"Arial", "DejaVu Sans"};

// The pointers refer to the static objects listed in Models(), and nothing here owns them.
struct ModelSkins
{
    const device::ModelDescription* model;
    const device::PhysicalLayout* layout;
};

// Places the names three to a row, filling each row left to right and then moving down. Each step
// adds cell plus gap. For example, with 52x22 cells and a gap of 7, the fourth name (i = 3) lands
// in column 0, row 1, at origin + (0, 29). An empty span adds nothing.
void AddGrid(std::vector<ElementDef>& elements, std::span<const std::string_view> names, QPoint origin, QSize cell,
             int gap)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int column = static_cast<int>(i % 3);
        const int row = static_cast<int>(i / 3);
        elements.push_back(Element(names[i],
                                   QRect(origin.x() + column * (cell.width() + gap),
                                         origin.y() + row * (cell.height() + gap), cell.width(), cell.height()),
                                   ElementLook::ColourCell));
    }
}

// Layout coordinates are in key units. The rightmost and lowest key edges, scaled by kKeyUnit and
// rounded up, give the key area, and 2 * kStrip adds the indicator strip above and the side-light
// strip below. For example, keys reaching 22.5 units across and 6.5 units down give 450 x (130 +
// 24) = 450 x 154. An empty layout gives 0 x 24.
QSize PictureSize(const device::PhysicalLayout& layout)
{
    float width = 0;
    float height = 0;
    for (const device::PhysicalKey& key : layout.keys) {
        width = std::max(width, key.rect.x + key.rect.width);
        height = std::max(height, key.rect.y + key.rect.height);
    }
    return QSize(static_cast<int>(std::ceil(width * kKeyUnit)),
                 static_cast<int>(std::ceil(height * kKeyUnit)) + 2 * kStrip);
}

// The skin file's path: the model's skin folder and the file name, joined with "/".
std::string PageFile(const ModelSkins& skins, std::string_view file)
{
    return std::string(skins.model->skinFolder) + "/" + std::string(file);
}

// Each slider starts 3 px below its 24-px caption row, so the 18-px track shares the caption's
// vertical centre, 12 px down.
SkinDef PerformancePage(const ModelSkins& skins)
{
    SkinDef skin{PageFile(skins, "skin_performance.ini"), kPageSize, {}, PanelLook::Page};
    skin.elements = {
        Element("Key Mode Caption", QRect(20, 10, 470, 24), ElementLook::Caption),
        Element("Key Std Mode", QRect(20, 40, 200, 30), ElementLook::Button),
        Element("Key Game Mode", QRect(230, 40, 200, 30), ElementLook::Button),
        Element("Repeat Delay Caption", QRect(20, 90, 470, 24), ElementLook::Caption),
        Element("Slow Caption", QRect(20, 118, 80, 24), ElementLook::Caption),
        Element("Repeat Delay", QRect(104, 121, 300, 18), ElementLook::Slider),
        Element("Fast Caption", QRect(410, 118, 80, 24), ElementLook::Caption),
        Element("Repeat Speed Caption", QRect(20, 160, 470, 24), ElementLook::Caption),
        Element("Repeat Speed Slow Caption", QRect(20, 188, 80, 24), ElementLook::Caption),
        Element("Repeat Speed", QRect(104, 191, 300, 18), ElementLook::Slider),
        Element("Repeat Speed Fast Caption", QRect(410, 188, 80, 24), ElementLook::Caption),
        Element("Test Repeat Caption", QRect(20, 232, 470, 20), ElementLook::Caption),
        Element("Repeat Delay Test", QRect(20, 256, 470, 30), ElementLook::Field),
    };
    return skin;
}

SkinDef BacklightPage(const ModelSkins& skins)
{
    SkinDef skin{PageFile(skins, "skin_backlight.ini"), kPageSize, {}, PanelLook::Page};
    // KeyboardPicture calls PictureSize on the same layout, so this free place has exactly the
    // keyboard skin's size.
    const QSize picture = PictureSize(*skins.layout);
    std::vector<ElementDef>& e = skin.elements;
    // "Keyboard Pos" is anchored to the page's bottom edge. A picture 154 high therefore starts at
    // y = 320 - 154 = 166.
    e = {
        Element("Backlight Effect Caption", QRect(0, 0, 460, 24), ElementLook::Caption),
        Element("LightEffect", QRect(0, 28, 176, 28), ElementLook::Button),
        Element("Backlight Effect", QRect(182, 28, 278, 28), ElementLook::DropDown),
        Element("LightEffect UserMode", QRect(0, 60, 176, 28), ElementLook::Button),
        Element("Backlight Effect UserMode", QRect(182, 60, 278, 28), ElementLook::DropDown),
        Element("Brightness Caption", QRect(0, 94, 120, 22), ElementLook::Caption),
        Element("Brightness Dark Caption", QRect(120, 94, 78, 22), ElementLook::Caption),
        Element("Brightness", QRect(200, 96, 180, 18), ElementLook::Slider),
        Element("Brightness Light Caption", QRect(384, 94, 76, 22), ElementLook::Caption),
        Element("Speed Caption", QRect(0, 122, 120, 22), ElementLook::Caption),
        Element("Speed Slow Caption", QRect(120, 122, 78, 22), ElementLook::Caption),
        Element("Speed", QRect(200, 124, 180, 18), ElementLook::Slider),
        Element("Speed Fast Caption", QRect(384, 122, 76, 22), ElementLook::Caption),
        Element("Keyboard Pos", QRect(QPoint(0, kPageSize.height() - picture.height()), picture), ElementLook::Place),
        Element("Basic Color Caption", QRect(kColourColumn, 0, 170, 24), ElementLook::Caption),
    };
    // With 52x22 cells and a gap of 7, the colour buttons sit in columns 470, 529 and 588, with
    // rows starting at 26, 55 and so on.
    AddGrid(e, pages::kBasicColourButtons, QPoint(kColourColumn, 26), QSize(52, 22), 7);
    const std::array<ElementDef, 4> colour = {
        Element("BlColorPanel", QRect(kColourColumn, 108, 136, 64), ElementLook::Place),
        Element("Color Select Panel", QRect(kColourColumn + 140, 108, 30, 64), ElementLook::Place),
        Element("Color Preview Caption", QRect(kColourColumn, 178, 110, 22), ElementLook::Caption),
        Element("Color Preview", QRect(kColourColumn + 114, 180, 56, 18), ElementLook::ColourCell),
    };
    e.insert(e.end(), colour.begin(), colour.end());
    // One row per colour bar, each 26 px below the last, starting at 204. The caption and field
    // tables are indexed with the same i, so they need at least as many entries as kColourBars.
    for (std::size_t i = 0; i < pages::kColourBars.size(); ++i) {
        const int y = 204 + static_cast<int>(i) * 26;
        e.push_back(Element(pages::kColourBarCaptions[i], QRect(kColourColumn, y, 24, 24), ElementLook::Caption));
        e.push_back(Element(pages::kColourBars[i], QRect(kColourColumn + 26, y + 5, 90, 14), ElementLook::Bar));
        e.push_back(Element(pages::kColourFields[i], QRect(kColourColumn + 122, y, 48, 24), ElementLook::Field));
    }
    // The whole side-light column is skipped for models without side lights, which leaves that
    // part of the page empty.
    if (skins.model->Protocol().sideLightCount > 0) {
        e.push_back(Element("SideLightEffectCaption", QRect(kSideColumn, 0, 210, 24), ElementLook::Caption));
        e.push_back(Element("Side Backlight Effect", QRect(kSideColumn, 26, 210, 28), ElementLook::DropDown));
        e.push_back(Element("Side Basic Color Caption", QRect(kSideColumn, 58, 210, 40), ElementLook::Caption));
        AddGrid(e, pages::kSideColourButtons, QPoint(kSideColumn, 100), QSize(64, 20), 4);
        e.push_back(Element("SideColorPanel", QRect(kSideColumn, 174, 176, 46), ElementLook::Place));
        e.push_back(Element("Color Select Panel1", QRect(kSideColumn + 180, 174, 30, 46), ElementLook::Place));
        e.push_back(Element("Side Brightness Caption", QRect(kSideColumn, 224, 210, 22), ElementLook::Caption));
        e.push_back(Element("Side Brightness", QRect(kSideColumn, 248, 210, 18), ElementLook::Slider));
        e.push_back(Element("Side Speed Caption", QRect(kSideColumn, 272, 210, 22), ElementLook::Caption));
        e.push_back(Element("Side Speed", QRect(kSideColumn, 296, 210, 18), ElementLook::Slider));
    }
    return skin;
}

SkinDef AssignmentPage(const ModelSkins& skins)
{
    SkinDef skin{PageFile(skins, "skin_assignment.ini"), kPageSize, {}, PanelLook::Page};
    const QSize picture = PictureSize(*skins.layout);
    // The macro caption is placed relative to this edge, 28 px above the picture, so it follows
    // the picture's height.
    const int pictureTop = kPageSize.height() - picture.height();
    skin.elements = {
        Element("Macro Button Caption", QRect(0, pictureTop - 28, 460, 24), ElementLook::Caption),
        Element("G Mode Function Caption", QRect(kColourColumn, 0, 390, 24), ElementLook::Caption),
        Element("G Mode On", QRect(kColourColumn, 28, 120, 28), ElementLook::Button),
        Element("G Mode Off", QRect(kColourColumn + 130, 28, 120, 28), ElementLook::Button),
    };
    const std::array<std::string_view, 5> boxes = {"G Mode Option Dis Alt_Tab", "G Mode Option Dis Alt_F4",
                                                   "G Mode Option Dis Shift_Tab", "G Mode Option Swap WASD",
                                                   "G Mode Option Dis win"};
    // The boxes are 44 px apart from y = 64, so the fifth one spans 240 to 280. The width of 389
    // ends the boxes at x = 859, inside the 860-px page.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Inside the page: an element that reaches the picture's edge loses its last column, and its text area
        // with it.
        skin.elements.push_back(CheckBox(boxes[i], QRect(kColourColumn, 64 + static_cast<int>(i) * 44, 389, 40)));
    }
    return skin;
}

// Every key of the layout where it sits, the indicators in the strip above the keys and the four parts of each
// side light in the strip below them.
SkinDef KeyboardPicture(const ModelSkins& skins)
{
    const QSize size = PictureSize(*skins.layout);
    SkinDef skin{PageFile(skins, "skin_keyboard.ini"), size, {}, PanelLook::Page};
    for (const device::PhysicalKey& key : skins.layout->keys) {
        // Each key's rectangle is scaled to pixels, rounded, and shifted down by the indicator
        // strip. It is then shrunk by 1 px on every side, so neighbouring caps leave a 2-px gap.
        // For example, a key at x 1.5 units, 1 unit wide, gets left 31 and width 18.
        const QRect rect(static_cast<int>(std::lround(key.rect.x * kKeyUnit)) + 1,
                         kStrip + static_cast<int>(std::lround(key.rect.y * kKeyUnit)) + 1,
                         static_cast<int>(std::lround(key.rect.width * kKeyUnit)) - 2,
                         static_cast<int>(std::lround(key.rect.height * kKeyUnit)) - 2);
        skin.elements.push_back(Element(device::KeyIdName(key.keyId), rect, ElementLook::Key));
    }
    // Lamps are placed right to left, starting 4 px inside the right edge, each one 10 wide on a
    // 14-px step. Walking the list backwards keeps its order on screen. Empty names leave no gap.
    // With a width of 450, the lamps start at x = 432, then 418, and so on.
    int x = size.width() - 4;
    for (auto name = skins.model->indicatorElements.rbegin(); name != skins.model->indicatorElements.rend(); ++name) {
        if (!name->empty()) {
            x -= 14;
            skin.elements.push_back(Element(*name, QRect(x, 2, 10, 8), ElementLook::Lamp));
        }
    }
    const int lights = static_cast<int>(skins.model->Protocol().sideLightCount);
    if (lights > 0) {
        // The bottom strip is split into lights * kSideLightParts equal cells.
        const int parts = lights * device::kSideLightParts;
        const double width = static_cast<double>(size.width()) / parts;
        for (int light = 0; light < lights; ++light) {
            for (int part = 0; part < device::kSideLightParts; ++part) {
                const int cell = light * device::kSideLightParts + part;
                // Both edges of a cell come from the fractional width and are truncated on their
                // own, so the cells tile the full width without rounding errors building up. For
                // example, 450 px over 8 cells is 56.25 each; cell 1 runs from 56 to 112, and its
                // lamp starts at 57 and is 54 wide.
                const int left = static_cast<int>(cell * width);
                // Each lamp is inset 1 px from its cell's sides and 3 px from the strip's top and
                // bottom, which leaves a lamp kStrip - 6 = 6 px high.
                const QRect rect(left + 1, size.height() - kStrip + 3, static_cast<int>((cell + 1) * width) - left - 2,
                                 kStrip - 6);
                // Light numbers in element names start at 1.
                skin.elements.push_back(
                    Element(device::SideLightElementName(light + 1, part), rect, ElementLook::Lamp));
            }
        }
    }
    return skin;
}

const std::array<ModelSkins, 2>& Models()
{
    // Built once, on the first call. This order sets the order of the skins returned by
    // ModelPageSkins.
    static const std::array<ModelSkins, 2> models = {{
        {&device::kVq47Description, &device::Vq47Layout()},
        {&device::kVq31Description, &device::Vq31Layout()},
    }};
    return models;
}

// Every text an element may show in one language.
std::vector<std::string> TextsOf(const pages::CaptionElement& caption, const core::LanguageTable& table)
{
    // A table row or a fixed text gives one text, and the row is checked first. Otherwise the
    // element's name picks a list of generated texts. Any other name gives an empty list, so
    // CutCaption measures nothing for it.
    if (caption.row >= 0) {
        return {table.Row(caption.row)};
    }
    if (!caption.fixedText.empty()) {
        return {std::string(caption.fixedText)};
    }
    std::vector<std::string> texts;
    if (caption.name == "Repeat Delay Caption") {
        // One text per delay value from 0 up to kMaxRepeatDelay, each built from the same table
        // row.
        for (int delay = 0; delay <= device::kMaxRepeatDelay; ++delay) {
            texts.push_back(device::RepeatDelayCaption(table.Row(core::kTextRepeatDelay), delay));
        }
    } else if (caption.name == "Repeat Speed Caption") {
        for (int rate = 0; rate <= device::kMaxRepeatRate; ++rate) {
            texts.push_back(device::RepeatRateCaption(table.Row(core::kTextRepeatSpeed), rate));
        }
    } else if (caption.name == pages::kEffectDropDown) {
        for (const device::LightEffect& effect : device::kKeyEffects) {
            texts.push_back(table.Row(effect.nameRow));
        }
    } else if (caption.name == pages::kUserMapDropDown) {
        texts.push_back(device::UserMapCaption(table.Row(core::kTextCustomize), 4));
    } else if (caption.name == pages::kSideEffectDropDown) {
        for (const device::LightEffect& effect : device::kSideEffects) {
            texts.push_back(table.Row(effect.nameRow));
        }
    }
    return texts;
}

} // namespace

// Four skins per model, in the order performance, backlight, assignment, keyboard picture; with
// two models that makes eight.
std::vector<SkinDef> ModelPageSkins()
{
    std::vector<SkinDef> skins;
    for (const ModelSkins& model : Models()) {
        skins.push_back(PerformancePage(model));
        skins.push_back(BacklightPage(model));
        skins.push_back(AssignmentPage(model));
        skins.push_back(KeyboardPicture(model));
    }
    return skins;
}

// Every skin is checked against all three pages' caption tables, because a skin carries no tag for
// its page. Captions only match elements of the same name, so an element whose name appears in
// more than one table is measured once per table.
std::vector<std::string> CutPageCaptions(const std::vector<SkinDef>& skins)
{
    std::vector<std::string> cut;
    for (const SkinDef& skin : skins) {
        for (pages::Page page : {pages::Page::Performance, pages::Page::Backlight, pages::Page::Assignment}) {
            for (std::string& line : CutCaptionsIn(skin, pages::CaptionsOf(page))) {
                cut.push_back(std::move(line));
            }
        }
    }
    return cut;
}

std::vector<std::string> CutCaption(const std::string& skinFile, const ElementDef& element,
                                    const pages::CaptionElement& caption, const CaptionTexts& texts, std::uint8_t style)
{
    std::vector<std::string> cut;
    // Check boxes carry their own text area, right of the box; other elements are measured over
    // their whole rectangle.
    const QRect text = element.textArea.value_or(element.rect);
    // Converts the QRect to left, top and exclusive right and bottom edges, then lets AlignedArea
    // apply the caption's alignment to it.
    const skin::Rect area = skin::AlignedArea(
        {text.left(), text.top(), text.left() + text.width(), text.top() + text.height()}, caption.alignment);
    // Built-in tables that do not exist for a language id are skipped.
    for (int id = 0; id < core::kLanguageCount; ++id) {
        const core::LanguageTable* table = core::BuiltInTable(static_cast<core::LanguageId>(id));
        if (table == nullptr) {
            continue;
        }
        for (const std::string& shown : texts(*table)) {
            for (std::string_view face : kMeasuredFaces) {
                const QFont font =
                    skin::CaptionFont(QString::fromUtf8(face.data(), face.size()), {caption.size, style, 0});
                const QSize size =
                    skin::MeasureCaption(font, QString::fromStdString(shown), area.Width(), caption.multiLine);
                // Width is always checked. Height counts only for multi-line captions, which
                // MeasureCaption wraps to the area's width.
                if (size.width() > area.Width() || (caption.multiLine && size.height() > area.Height())) {
                    // Row 1 of the table labels the language in the report; the face and the
                    // offending text follow.
                    cut.push_back(skinFile + ": " + element.name + " (" + table->Row(1) + ", " + std::string(face) +
                                  "): " + shown);
                }
            }
        }
    }
    return cut;
}

// Each element is checked against every caption of the same name.
std::vector<std::string> CutCaptionsIn(const SkinDef& skin, std::span<const pages::CaptionElement> captions)
{
    std::vector<std::string> cut;
    for (const ElementDef& element : skin.elements) {
        for (const pages::CaptionElement& caption : captions) {
            if (caption.name != element.name) {
                continue;
            }
            // The lambda binds the caption, so CutCaption can ask for its texts once per language
            // table. The font style is left at its default of 0.
            const auto texts = [&caption](const core::LanguageTable& table) { return TextsOf(caption, table); };
            for (std::string& line : CutCaption(skin.file, element, caption, texts)) {
                cut.push_back(std::move(line));
            }
        }
    }
    return cut;
}

} // namespace skingen
