/*
 * Collects every skin the program's windows use, in a fixed order: the two message boxes built
 * here, the main window, each model's pages, the macro windows, the dialogs and the update pages.
 * Element and CheckBox are the small builders the skin files use to make element definitions.
 */
#include "skin_layout.h"

#include "dialog_skins.h"
#include "macro_skins.h"
#include "main_skin.h"
#include "page_skins.h"
#include "update_skins.h"

namespace skingen {
namespace {

// The message box: a title, a message, a second message and the answer buttons.
SkinDef MessageSkin(const std::string& file, bool question)
{
    // With no panel given, the skin keeps the default Window look, with a border and a header.
    SkinDef skin{file, QSize(420, 220), {}};
    skin.elements = {
        {"Caption Title", QRect(20, 12, 360, 28), ElementLook::Caption, "", std::nullopt},
        {"Exit", QRect(388, 12, 20, 20), ElementLook::Close, "", std::nullopt},
        {"Caption Message", QRect(24, 52, 372, 82), ElementLook::Caption, "", std::nullopt},
        {"Caption Message1", QRect(24, 136, 372, 28), ElementLook::Caption, "", std::nullopt},
    };
    // A question gets Ok and Cancel with 96-px margins on both sides of the 420-px box. A hint's
    // single Ok is centred: (420 - 100) / 2 = 160.
    if (question) {
        skin.elements.push_back({"Ok", QRect(96, 174, 100, 30), ElementLook::Button, "", std::nullopt});
        skin.elements.push_back({"Cancel", QRect(224, 174, 100, 30), ElementLook::Button, "", std::nullopt});
    } else {
        skin.elements.push_back({"Ok", QRect(160, 174, 100, 30), ElementLook::Button, "", std::nullopt});
    }
    return skin;
}

} // namespace

ElementDef Element(std::string_view name, QRect rect, ElementLook look)
{
    return {std::string(name), rect, look, "", std::nullopt};
}

ElementDef CheckBox(std::string_view name, QRect rect)
{
    ElementDef element = Element(name, rect, ElementLook::Check);
    // PaintCheck draws the 16-px box 2 px inside the rectangle, ending at 18, so text starting at
    // 22 leaves a 4-px gap.
    element.textArea = QRect(rect.left() + 22, rect.top(), rect.width() - 22, rect.height());
    return element;
}

std::vector<SkinDef> AllSkins()
{
    std::vector<SkinDef> skins = {MessageSkin("skin_message.ini", true), MessageSkin("skin_message_hint.ini", false),
                                  MainSkin()};
    for (SkinDef& page : ModelPageSkins()) {
        skins.push_back(std::move(page));
    }
    for (SkinDef& window : MacroSkins()) {
        skins.push_back(std::move(window));
    }
    for (SkinDef& dialog : DialogSkins()) {
        skins.push_back(std::move(dialog));
    }
    for (SkinDef& page : UpdateSkins()) {
        skins.push_back(std::move(page));
    }
    return skins;
}

} // namespace skingen
