/*
 * Defines the element layouts of four dialog skins and collects the per-language caption cuts for
 * them. The profile manager and light sync each have their own builder. The two key-text dialogs
 * share one builder and differ only by the browse button. DialogSkins builds the definitions.
 * CutDialogCaptions then runs both caption lists over every skin and matches the other passes by
 * element name: key-text captions, the effect drop-down, and the profile radios and labels. All
 * results go into one list.
 */
#include "dialog_skins.h"

#include "page_skins.h"

#include "core/text_rows.h"
#include "device/profile_exchange.h"
#include "dialogs/colour_picker_elements.h"
#include "dialogs/key_text_elements.h"
#include "dialogs/light_sync_elements.h"
#include "dialogs/profile_manager_elements.h"
#include "skin/caption_text.h"

#include <QString>

#include <array>
#include <string_view>

namespace skingen {

namespace {

// The profiles on the left, wide enough for names of 20 characters in every language; the chosen one's name
// and program on the right.
SkinDef ProfileManagerSkin()
{
    // Left column: a 460-wide caption over rows on a 42-unit pitch. Each row has a 120-wide label
    // and a radio from x 146 to 480, ending where the caption ends. For example, row 2 starts at y
    // 172.
    SkinDef skin{std::string(dialogs::kProfileManagerSkin), QSize(850, 420), {}};
    std::vector<ElementDef>& e = skin.elements;
    e = {
        Element("Caption Title", QRect(20, 12, 620, 28), ElementLook::Caption),
        Element("Exit", QRect(810, 12, 24, 24), ElementLook::Close),
        Element("Caption Profile List", QRect(20, 56, 460, 22), ElementLook::Caption),
    };
    for (std::size_t p = 0; p < dialogs::kProfileRadios.size(); ++p) {
        const int top = 88 + static_cast<int>(p) * 42;
        e.push_back(Element(dialogs::kProfileLabels[p], QRect(20, top, 120, 32), ElementLook::Caption));
        e.push_back(Element(dialogs::kProfileRadios[p], QRect(146, top, 334, 32), ElementLook::Button));
    }
    // The right column runs from x 500 to 830, leaving 20 units to the 850 edge. Its rows are
    // listed top to bottom.
    const std::vector<ElementDef> right = {
        Element("Caption Profile Item", QRect(500, 56, 330, 22), ElementLook::Caption),
        Element("Caption Profile Name", QRect(500, 88, 330, 22), ElementLook::Caption),
        Element(dialogs::kNameEditPlace, QRect(500, 114, 330, 28), ElementLook::Field),
        Element("Caption Hint Profile Name", QRect(500, 146, 330, 20), ElementLook::Caption),
        Element("Caption Profile Path", QRect(500, 178, 330, 22), ElementLook::Caption),
        Element(dialogs::kPathEditPlace, QRect(500, 204, 288, 28), ElementLook::Field),
        Element("browser", QRect(794, 204, 36, 28), ElementLook::Button),
        Element("Profile Apply", QRect(500, 250, 160, 30), ElementLook::Button),
        Element("Import", QRect(500, 292, 160, 30), ElementLook::Button),
        Element("Export", QRect(670, 292, 160, 30), ElementLook::Button),
        Element("Ok", QRect(560, 372, 130, 30), ElementLook::Button),
        Element("Cancel", QRect(700, 372, 130, 30), ElementLook::Button),
    };
    e.insert(e.end(), right.begin(), right.end());
    return skin;
}

// The colours of the picker's grid: dark and light primaries, then mixed tones.
constexpr std::array<QRgb, dialogs::kGridCellCount> kStandardColours = {
    0xFF000000, 0xFF808080, 0xFF800000, 0xFF808000, 0xFF008000, 0xFF008080, 0xFF000080, 0xFF800080,
    0xFFFFFFFF, 0xFFC0C0C0, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF,
    0xFFFF8000, 0xFFFFC080, 0xFF80FF00, 0xFF00FF80, 0xFF0080FF, 0xFF8080FF, 0xFFFF0080, 0xFFFF80C0,
    0xFF804000, 0xFF408080, 0xFF004080, 0xFF400080, 0xFFFFFFC0};

// The device kinds across the top; effect, mode, speed and brightness on the left; the colour on the right.
SkinDef LightSyncSkin()
{
    SkinDef skin{std::string(dialogs::kLightSyncSkin), QSize(720, 500), {}};
    std::vector<ElementDef>& e = skin.elements;
    e = {
        Element("Caption Title", QRect(20, 12, 620, 28), ElementLook::Caption),
        Element("Exit", QRect(680, 12, 24, 24), ElementLook::Close),
    };
    // One device toggle per kind across the top, 70 wide on an 84-unit pitch. Each toggle's icon
    // number is its kind index.
    for (std::size_t kind = 0; kind < dialogs::kDeviceIcons.size(); ++kind) {
        ElementDef icon = Element(dialogs::kDeviceIcons[kind], QRect(20 + static_cast<int>(kind) * 84, 54, 70, 30),
                                  ElementLook::DeviceCheck);
        icon.icon = static_cast<int>(kind);
        e.push_back(std::move(icon));
    }
    const std::vector<ElementDef> rest = {
        Element("Light Effect Caption", QRect(20, 100, 320, 22), ElementLook::Caption),
        Element(dialogs::kEffectSelect, QRect(20, 126, 320, 30), ElementLook::DropDown),
        Element(dialogs::kRgbMode, QRect(20, 168, 155, 30), ElementLook::Button),
        Element(dialogs::kSingleMode, QRect(185, 168, 155, 30), ElementLook::Button),
        Element("Light Speed Caption", QRect(20, 212, 320, 22), ElementLook::Caption),
        Element("Light Speed Slow Caption", QRect(20, 238, 70, 20), ElementLook::Caption),
        Element(dialogs::kSpeedBar, QRect(94, 240, 172, 18), ElementLook::Slider),
        Element("Light Speed Fast Caption", QRect(270, 238, 70, 20), ElementLook::Caption),
        Element("Light Bright Caption", QRect(20, 272, 320, 22), ElementLook::Caption),
        Element("Light Bright Off Caption", QRect(20, 298, 70, 20), ElementLook::Caption),
        Element(dialogs::kBrightnessBar, QRect(94, 300, 172, 18), ElementLook::Slider),
        Element("Light Bright Bright Caption", QRect(270, 298, 70, 20), ElementLook::Caption),
        Element("color_select", QRect(370, 100, 290, 150), ElementLook::Place),
        Element("color_select_bar", QRect(670, 100, 30, 150), ElementLook::Place),
        Element("Caption current color", QRect(370, 262, 130, 22), ElementLook::Caption),
        Element("current color", QRect(504, 260, 60, 26), ElementLook::ColourCell),
        Element("rgb_edit", QRect(574, 262, 126, 22), ElementLook::Caption),
        Element("Caption UserDef", QRect(370, 396, 330, 22), ElementLook::Caption),
        Element("AppendToUser", QRect(650, 420, 50, 28), ElementLook::Button),
        Element("Ok", QRect(440, 460, 125, 30), ElementLook::Button),
        Element("Cancel", QRect(575, 460, 125, 30), ElementLook::Button),
    };
    e.insert(e.end(), rest.begin(), rest.end());
    const std::array<std::string_view, 3> labels = {"Color Preview R Caption", "Color Preview G Caption",
                                                    "Color Preview B Caption"};
    // The R, G and B rows start at y 296, 328 and 360. The slider sits 3 units lower and the edit
    // field 2 units higher, so both are centred on the 24-high caption row.
    for (std::size_t c = 0; c < labels.size(); ++c) {
        const int top = 296 + static_cast<int>(c) * 32;
        e.push_back(Element(labels[c], QRect(370, top, 26, 24), ElementLook::Caption));
        e.push_back(Element(dialogs::kComponentSliders[c], QRect(400, top + 3, 196, 18), ElementLook::Slider));
        e.push_back(Element(dialogs::kComponentEditPlaces[c], QRect(604, top - 2, 50, 28), ElementLook::Field));
        e.push_back(Element(dialogs::kComponentCaptions[c], QRect(660, top, 40, 24), ElementLook::Caption));
    }
    e.push_back(Element(dialogs::kStandardMode, QRect(20, 334, 155, 28), ElementLook::Button));
    e.push_back(Element(dialogs::kCustomMode, QRect(185, 334, 155, 28), ElementLook::Button));
    // Eight swatches per row on a 40 by 24 pitch. For example, cell 9 is column 1, row 1, at x 60,
    // y 396.
    for (std::size_t cell = 0; cell < dialogs::kGridCells.size(); ++cell) {
        const int column = static_cast<int>(cell % 8);
        const int row = static_cast<int>(cell / 8);
        ElementDef swatch =
            Element(dialogs::kGridCells[cell], QRect(20 + column * 40, 372 + row * 24, 36, 20), ElementLook::Swatch);
        swatch.fill = kStandardColours[cell];
        e.push_back(std::move(swatch));
    }
    // User swatches form one row at y 421 on a 30-unit pitch, starting at x 370.
    for (std::size_t slot = 0; slot < dialogs::kUserSwatches.size(); ++slot) {
        e.push_back(Element(dialogs::kUserSwatches[slot], QRect(370 + static_cast<int>(slot) * 30, 421, 26, 26),
                            ElementLook::ColourCell));
    }
    return skin;
}

// The program path or the text of a key: hint, edit (with the file dialog's button for a program), the
// set-up notice and the commands.
SkinDef KeyTextSkin(std::string_view file, bool browse)
{
    // 560 by 250 for both key-text dialogs.
    SkinDef skin{std::string(file), QSize(560, 250), {}};
    skin.elements = {
        Element(dialogs::kKeyTextTitle, QRect(20, 12, 480, 28), ElementLook::Caption),
        Element("Exit", QRect(520, 12, 24, 24), ElementLook::Close),
        Element(dialogs::kKeyTextHint, QRect(20, 56, 520, 22), ElementLook::Caption),
        Element(dialogs::kKeyTextEditPlace, QRect(20, 84, browse ? 474 : 520, 28), ElementLook::Field),
        Element("Hint1 Caption", QRect(20, 124, 520, 60), ElementLook::Caption),
        Element("Ok", QRect(270, 202, 130, 30), ElementLook::Button),
        Element("Cancel", QRect(410, 202, 130, 30), ElementLook::Button),
    };
    if (browse) {
        skin.elements.push_back(Element(dialogs::kKeyTextBrowse, QRect(500, 84, 40, 28), ElementLook::Button));
    }
    return skin;
}

// The title is the menu item's caption, the hint the dialog's own text: both dialogs' texts must fit.
std::vector<std::string> CutKeyTextCaptions(const SkinDef& skin)
{
    // First the shared caption list, then the title and hint elements. Each is cut against the
    // texts of both dialogs, because the two skins use the same element names.
    std::vector<std::string> cut;
    for (std::string& line : CutCaptionsIn(skin, dialogs::kKeyTextCaptions)) {
        cut.push_back(std::move(line));
    }
    for (const ElementDef& element : skin.elements) {
        const std::array<std::pair<std::string_view, std::array<int, 2>>, 2> shown = {{
            {dialogs::kKeyTextTitle, {core::kTextLaunchProgram, core::kTextAssignString}},
            {dialogs::kKeyTextHint, {dialogs::kRowEnterProgram, dialogs::kRowEnterString}},
        }};
        for (const auto& [name, rows] : shown) {
            if (element.name != name) {
                continue;
            }
            // The title is cut at size 16 and the hint at the standard caption size.
            const pages::CaptionElement caption = {name, -1, name == dialogs::kKeyTextTitle ? 16 : pages::kCaptionSize,
                                                   pages::kWhite};
            // An init-capture: clang 14 cannot capture a structured binding itself.
            for (std::string& line :
                 CutCaption(skin.file, element, caption, [rows = rows](const core::LanguageTable& t) {
                     return std::vector<std::string>{t.Row(rows[0]), t.Row(rows[1])};
                 })) {
                cut.push_back(std::move(line));
            }
        }
    }
    return cut;
}

} // namespace

// The order is profile manager, light sync, launch program and send string. The program launcher's
// variant gets the browse button.
std::vector<SkinDef> DialogSkins()
{
    return {ProfileManagerSkin(), LightSyncSkin(), KeyTextSkin(dialogs::kLaunchProgramSkin, true),
            KeyTextSkin(dialogs::kSendStringSkin, false)};
}

std::vector<std::string> CutDialogCaptions(const std::vector<SkinDef>& skins)
{
    std::vector<std::string> cut;
    for (const SkinDef& skin : skins) {
        // Both lists run over every skin rather than only their own.
        for (std::string& line : CutCaptionsIn(skin, dialogs::kProfileManagerCaptions)) {
            cut.push_back(std::move(line));
        }
        for (std::string& line : CutCaptionsIn(skin, dialogs::kLightSyncCaptions)) {
            cut.push_back(std::move(line));
        }
        // Only the two key-text files go through the key-text pass, which is matched by file name.
        if (skin.file == dialogs::kLaunchProgramSkin || skin.file == dialogs::kSendStringSkin) {
            for (std::string& line : CutKeyTextCaptions(skin)) {
                cut.push_back(std::move(line));
            }
        }
        for (const ElementDef& element : skin.elements) {
            if (element.name != dialogs::kEffectSelect) {
                continue;
            }
            const pages::CaptionElement caption = {dialogs::kEffectSelect, -1, pages::kCaptionSize, pages::kWhite};
            // The drop-down is cut against every effect name in kLightSyncEffectRows, in each
            // language.
            for (std::string& line : CutCaption(skin.file, element, caption, [](const core::LanguageTable& t) {
                     std::vector<std::string> names;
                     for (int row : dialogs::kLightSyncEffectRows) {
                         names.push_back(t.Row(row));
                     }
                     return names;
                 })) {
                cut.push_back(std::move(line));
            }
        }
        // The profiles' names, bold: the factory names and a name of the longest length in each language's letters.
        for (const ElementDef& element : skin.elements) {
            for (std::string_view radio : dialogs::kProfileRadios) {
                if (element.name != radio) {
                    continue;
                }
                const pages::CaptionElement caption = pages::Label(radio, -1);
                const auto names = [](const core::LanguageTable& t) {
                    // Two sample names, in bold. The first is the fixed factory name "PROFILE5".
                    // The second repeats the language's first profile-manager caption until it
                    // reaches kNameChars characters. For example, a 20-character limit and the
                    // text "Profiles" give "ProfilesProfilesProf".
                    std::vector<std::string> shown = {"PROFILE5"};
                    QString sample;
                    const QString letters = QString::fromStdString(t.Row(dialogs::kProfileManagerCaptions[0].row));
                    constexpr auto kLength = static_cast<qsizetype>(device::ProfileExchange::kNameChars);
                    // An empty caption text leaves the sample empty. The isEmpty check keeps the
                    // loop from running forever.
                    while (sample.size() < kLength && !letters.isEmpty()) {
                        sample += letters;
                    }
                    // left() trims the last repetition that overshoots the length.
                    shown.push_back(sample.left(kLength).toStdString());
                    return shown;
                };
                for (std::string& each : CutCaption(skin.file, element, caption, names, skin::font_style::kBold)) {
                    cut.push_back(std::move(each));
                }
            }
        }
        for (const ElementDef& element : skin.elements) {
            for (std::string_view label : dialogs::kProfileLabels) {
                if (element.name != label) {
                    continue;
                }
                const pages::CaptionElement caption = pages::Label(label, dialogs::kProfileLabelRow);
                // Each label is cut with its row's text followed by "5".
                for (std::string& each : CutCaption(skin.file, element, caption, [](const core::LanguageTable& t) {
                         return std::vector<std::string>{t.Row(dialogs::kProfileLabelRow) + "5"};
                     })) {
                    cut.push_back(std::move(each));
                }
            }
        }
    }
    return cut;
}

} // namespace skingen
