#include "dialog_skins.h"

#include "page_skins.h"

#include "dialogs/colour_picker.h"
#include "dialogs/light_sync_elements.h"
#include "dialogs/profile_manager_elements.h"

#include <array>
#include <string_view>

namespace skingen {

namespace {

// The profiles on the left, the chosen one's name and program on the right.
SkinDef ProfileManagerSkin()
{
    SkinDef skin{std::string(dialogs::kProfileManagerSkin), QSize(720, 420), {}};
    std::vector<ElementDef>& e = skin.elements;
    e = {
        Element("Caption Title", QRect(20, 12, 620, 28), ElementLook::Caption),
        Element("Exit", QRect(680, 12, 24, 24), ElementLook::Close),
        Element("Caption Profile List", QRect(20, 56, 320, 22), ElementLook::Caption),
    };
    for (std::size_t p = 0; p < dialogs::kProfileRadios.size(); ++p) {
        const int top = 88 + static_cast<int>(p) * 42;
        e.push_back(Element(dialogs::kProfileLabels[p], QRect(20, top, 120, 32), ElementLook::Caption));
        e.push_back(Element(dialogs::kProfileRadios[p], QRect(144, top, 196, 32), ElementLook::Button));
    }
    const std::vector<ElementDef> right = {
        Element("Caption Profile Item", QRect(370, 56, 330, 22), ElementLook::Caption),
        Element("Caption Profile Name", QRect(370, 88, 330, 22), ElementLook::Caption),
        Element(dialogs::kNameEditPlace, QRect(370, 114, 330, 28), ElementLook::Field),
        Element("Caption Hint Profile Name", QRect(370, 146, 330, 20), ElementLook::Caption),
        Element("Caption Profile Path", QRect(370, 178, 330, 22), ElementLook::Caption),
        Element(dialogs::kPathEditPlace, QRect(370, 204, 288, 28), ElementLook::Field),
        Element("browser", QRect(664, 204, 36, 28), ElementLook::Button),
        Element("Profile Apply", QRect(370, 250, 160, 30), ElementLook::Button),
        Element("Import", QRect(370, 292, 160, 30), ElementLook::Button),
        Element("Export", QRect(540, 292, 160, 30), ElementLook::Button),
        Element("Ok", QRect(430, 372, 130, 30), ElementLook::Button),
        Element("Cancel", QRect(570, 372, 130, 30), ElementLook::Button),
    };
    e.insert(e.end(), right.begin(), right.end());
    return skin;
}

// The device kinds across the top; effect, mode, speed and brightness on the left; the colour on the right.
SkinDef LightSyncSkin()
{
    SkinDef skin{std::string(dialogs::kLightSyncSkin), QSize(720, 500), {}};
    std::vector<ElementDef>& e = skin.elements;
    e = {
        Element("Caption Title", QRect(20, 12, 620, 28), ElementLook::Caption),
        Element("Exit", QRect(680, 12, 24, 24), ElementLook::Close),
    };
    for (std::size_t kind = 0; kind < dialogs::kDeviceIcons.size(); ++kind) {
        const int column = static_cast<int>(kind % 4);
        const int row = static_cast<int>(kind / 4);
        e.push_back(CheckBox(dialogs::kDeviceIcons[kind], QRect(20 + column * 170, 46 + row * 26, 160, 24)));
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
    for (std::size_t c = 0; c < labels.size(); ++c) {
        const int top = 296 + static_cast<int>(c) * 32;
        e.push_back(Element(labels[c], QRect(370, top, 26, 24), ElementLook::Caption));
        e.push_back(Element(dialogs::kComponentSliders[c], QRect(400, top + 3, 196, 18), ElementLook::Slider));
        e.push_back(Element(dialogs::kComponentEditPlaces[c], QRect(604, top - 2, 50, 28), ElementLook::Field));
        e.push_back(Element(dialogs::kComponentCaptions[c], QRect(660, top, 40, 24), ElementLook::Caption));
    }
    for (std::size_t slot = 0; slot < dialogs::kUserSwatches.size(); ++slot) {
        e.push_back(Element(dialogs::kUserSwatches[slot], QRect(370 + static_cast<int>(slot) * 30, 421, 26, 26),
                            ElementLook::ColourCell));
    }
    return skin;
}

} // namespace

std::vector<SkinDef> DialogSkins()
{
    return {ProfileManagerSkin(), LightSyncSkin()};
}

std::vector<std::string> CutDialogCaptions(const std::vector<SkinDef>& skins)
{
    std::vector<std::string> cut;
    for (const SkinDef& skin : skins) {
        for (std::string& line : CutCaptionsIn(skin, dialogs::kProfileManagerCaptions)) {
            cut.push_back(std::move(line));
        }
        for (std::string& line : CutCaptionsIn(skin, dialogs::kLightSyncCaptions)) {
            cut.push_back(std::move(line));
        }
        for (const ElementDef& element : skin.elements) {
            if (element.name != dialogs::kEffectSelect) {
                continue;
            }
            const pages::CaptionElement caption = {dialogs::kEffectSelect, -1, pages::kCaptionSize, pages::kWhite};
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
        for (const ElementDef& element : skin.elements) {
            for (std::string_view label : dialogs::kProfileLabels) {
                if (element.name != label) {
                    continue;
                }
                const pages::CaptionElement caption = pages::Label(label, dialogs::kProfileLabelRow);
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
