#include "dialog_skins.h"

#include "page_skins.h"

#include "dialogs/profile_manager_elements.h"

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

} // namespace

std::vector<SkinDef> DialogSkins()
{
    return {ProfileManagerSkin()};
}

std::vector<std::string> CutDialogCaptions(const std::vector<SkinDef>& skins)
{
    std::vector<std::string> cut;
    for (const SkinDef& skin : skins) {
        for (std::string& line : CutCaptionsIn(skin, dialogs::kProfileManagerCaptions)) {
            cut.push_back(std::move(line));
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
