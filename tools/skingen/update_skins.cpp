/*
 * Builds the two skin layouts of the firmware update window and checks whether their captions fit.
 * UpdateSkins places every element at a fixed pixel rectangle on a list page and an update page.
 * CutUpdateCaptions walks the elements of the given skins and matches each one to update caption
 * entries by skin file and element name. It measures every text of every built-in language, in
 * both faces, against the element's text area, and also measures generated keyboard-model rows.
 * Each overflow becomes one report line.
 */
#include "update_skins.h"

#include "core/language.h"
#include "device/key_tables.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "skin/caption_text.h"
#include "skin/skin_description.h"
#include "update/update_elements.h"

#include <array>
#include <string_view>

namespace skingen {
namespace {

// The longest row a keyboard of the line can have: its name, its file title and its built-in version.
std::vector<std::string> RowTexts()
{
    // Gives one text per model table entry: the entry name, then the firmware file title and the
    // highest firmware version text in parentheses.
    std::vector<std::string> texts;
    for (const device::ModelEntry& entry : device::kModelTable) {
        const device::ModelDescription& model = device::DescriptionOf(entry.kind);
        texts.push_back(std::string(entry.name) + " (" + std::string(model.firmware->fileTitle) +
                        ", V: " + device::VersionText(model.maxFirmwareVersion) + ")");
    }
    return texts;
}

std::vector<std::string> Texts(const update::UpdateCaption& caption, const core::LanguageTable& table)
{
    // Captions other than the state caption show a single language row. The state caption can show
    // any row from kFirstStateRow to kLastStateRow inclusive, so every one of them is returned for
    // measuring.
    if (caption.name != update::kState) {
        return {table.Row(caption.row)};
    }
    std::vector<std::string> texts;
    for (int row = update::kFirstStateRow; row <= update::kLastStateRow; ++row) {
        texts.push_back(table.Row(row));
    }
    return texts;
}

// The faces the program may end up with: the tables name Arial, and where it is missing the desktop's sans.
constexpr std::array<std::string_view, 2> kFaces = {"Arial", "DejaVu Sans"};

std::vector<const core::LanguageTable*> AllTables()
{
    std::vector<const core::LanguageTable*> tables;
    // Languages whose BuiltInTable lookup gives null are skipped, so the result can be shorter
    // than kLanguageCount.
    for (int id = 0; id < core::kLanguageCount; ++id) {
        if (const core::LanguageTable* table = core::BuiltInTable(static_cast<core::LanguageId>(id))) {
            tables.push_back(table);
        }
    }
    return tables;
}

// Adds a line to cut when the text does not fit the element's text area in either face.
void ReportCut(std::vector<std::string>& cut, const std::string& file, const std::string& element,
               const core::LanguageTable& table, const QRect& area, int size, bool bold, bool multiLine,
               const std::string& text)
{
    // Each face is checked on its own, so one text can add two report lines, one per face that
    // cuts it.
    for (std::string_view face : kFaces) {
        const QFont font = skin::CaptionFont(QString::fromUtf8(face.data(), static_cast<int>(face.size())),
                                             {size, bold ? skin::font_style::kBold : std::uint8_t{0}, 0});
        // The area width is the wrapping width for multi-line text, and the measured size must fit
        // both the width and the height.
        const QSize needed = skin::MeasureCaption(font, QString::fromStdString(text), area.width(), multiLine);
        if (needed.width() > area.width() || needed.height() > area.height()) {
            // Row 1 of the table fills the language slot of the report line.
            cut.push_back(file + ": " + element + " (" + table.Row(1) + ", " + std::string(face) + "): " + text);
        }
    }
}

} // namespace

std::vector<SkinDef> UpdateSkins()
{
    SkinDef list{std::string(update::kListSkin), QSize(540, 470), {}};
    list.elements = {
        Element(update::kTitle, QRect(20, 12, 460, 28), ElementLook::Caption),
        Element(update::kExit, QRect(508, 12, 20, 20), ElementLook::Close),
    };
    for (std::size_t i = 0; i < update::kRowElements.size(); ++i) {
        // Rows step down 30 px from y 52, so row i sits at 52 + 30·i; row 2, for example, starts
        // at 112 and its 26 px height leaves a 4 px gap.
        list.elements.push_back(CheckBox(update::kRowElements[i], QRect(30, 52 + static_cast<int>(i) * 30, 480, 26)));
    }
    // The state caption sits below the rows at y 356, above the buttons at y 414.
    list.elements.push_back(Element(update::kState, QRect(30, 356, 480, 44), ElementLook::Caption));
    list.elements.push_back(Element(update::kUpdate, QRect(60, 414, 120, 32), ElementLook::Button));
    list.elements.push_back(Element(update::kDownload, QRect(210, 414, 120, 32), ElementLook::Button));
    list.elements.push_back(Element(update::kCancel, QRect(360, 414, 120, 32), ElementLook::Button));

    SkinDef page{std::string(update::kUpdateSkin), QSize(600, 350), {}};
    page.elements = {
        Element(update::kTitle, QRect(20, 12, 520, 28), ElementLook::Caption),
        Element(update::kExit, QRect(568, 12, 20, 20), ElementLook::Close),
        Element(update::kPath, QRect(24, 52, 400, 26), ElementLook::Caption),
        Element(update::kFileName, QRect(24, 82, 412, 30), ElementLook::Field),
        Element(update::kBrowse, QRect(452, 81, 124, 32), ElementLook::Button),
        Element(update::kTarget, QRect(24, 122, 552, 24), ElementLook::Caption),
        Element(update::kProgress, QRect(24, 152, 552, 22), ElementLook::Bar),
        Element(update::kState, QRect(24, 182, 552, 44), ElementLook::Caption),
        Element(update::kHint, QRect(24, 232, 552, 56), ElementLook::Caption),
        Element(update::kClose, QRect(240, 302, 120, 32), ElementLook::Button),
    };
    return {list, page};
}

std::vector<std::string> CutUpdateCaptions(const std::vector<SkinDef>& skins)
{
    std::vector<std::string> cut;
    for (const SkinDef& skin : skins) {
        for (const ElementDef& element : skin.elements) {
            // An element without its own text area is measured against its whole rectangle.
            const QRect area = element.textArea.value_or(element.rect);
            for (const update::UpdateCaption& caption : update::kUpdateCaptions) {
                if (caption.skin != skin.file || caption.name != element.name) {
                    continue;
                }
                // Every built-in language is tried for each matching caption.
                for (const core::LanguageTable* table : AllTables()) {
                    for (const std::string& text : Texts(caption, *table)) {
                        ReportCut(cut, skin.file, element.name, *table, area, caption.size, caption.bold,
                                  caption.multiLine, text);
                    }
                }
            }
            // Only the first row element is measured against the model texts. It uses kRowSize,
            // while the target caption uses kTargetSize, both plain and single-line. The first
            // built-in table only labels the report, and at least one table must exist for front()
            // to be valid.
            const bool row = element.name == update::kRowElements.front();
            if (row || element.name == update::kTarget) {
                for (const std::string& text : RowTexts()) {
                    ReportCut(cut, skin.file, element.name, *AllTables().front(), area,
                              row ? update::kRowSize : update::kTargetSize, false, false, text);
                }
            }
        }
    }
    return cut;
}

} // namespace skingen
