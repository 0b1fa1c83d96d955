/*
 * Lays Qt widgets over skin elements and opens skin menus at elements. PlaceOverElement disables
 * the element and hands services_ the element's text area, in the coordinates of the control's
 * parent, along with its font and colours. The skin-background variant first samples the skin
 * canvas for a background colour. ShowElementPopup keeps one choice handler per menu in
 * menuChoices_, which is read when the menu triggers.
 */
#include "app/main_window.h"
#include "skin/caption_text.h"

#include <QLineEdit>

namespace app {

bool TForm1::PlaceOverElement(skin::TSkin* skin, std::string_view name, QWidget& control, bool focus,
                              std::optional<core::Colour> textColour, std::optional<core::Colour> backColour)
{
    const skin::TSkinButton* element = skin != nullptr ? skin->FindButton(name) : nullptr;
    // A missing skin, element or image hides the control and returns false.
    if (element == nullptr || skin->Image() == nullptr) {
        control.hide();
        return false;
    }
    const skin::Rect& text = element->TextArea();
    QPoint origin = skin->Image()->pos();
    // When the control's parent contains the skin image, the image's position is mapped into that
    // parent; otherwise the image's own pos() is used.
    if (QWidget* parent = control.parentWidget(); parent != nullptr && parent->isAncestorOf(skin->Image())) {
        origin = skin->Image()->mapTo(parent, QPoint(0, 0));
    }
    const skin::FontRecord& font = element->Font(skin::Look::Normal);
    skin->SetEnabled(name, false);
    Placement placement;
    placement.area = QRect(text.left, text.top, text.Width(), text.Height()).translated(origin);
    placement.font = skin::CaptionFont(QString::fromStdString(fontFace_), font);
    // An edit always writes in the element's own text colour.
    placement.textColour =
        dynamic_cast<QLineEdit*>(&control) != nullptr ? font.colour : textColour.value_or(font.colour);
    placement.backColour = backColour.value_or(element->BackColour());
    services_.PlaceAt(placement, control, focus);
    return true;
}

bool TForm1::PlaceOverElementWithSkinBackground(skin::TSkin* skin, std::string_view name, QWidget& control, int x,
                                                int y, bool focus)
{
    const skin::TSkinButton* element = skin != nullptr ? skin->FindButton(name) : nullptr;
    if (element == nullptr) {
        control.hide();
        return false;
    }
    const core::Bitmap24& surface = skin->Canvas().Surface();
    const int cornerX = element->TextArea().left + x;
    const int cornerY = element->TextArea().top + y;
    std::optional<core::Colour> back;
    // Samples the pixel at the text area's corner plus x,y. For example, an area at 10,5 with x 2
    // and y 3 reads pixel 12,8. Outside the canvas, the element's back colour is used instead.
    if (cornerX >= 0 && cornerY >= 0 && cornerX < surface.Width() && cornerY < surface.Height()) {
        back = surface.PixelAt(cornerX, cornerY);
    }
    return PlaceOverElement(skin, name, control, focus, std::nullopt, back);
}

void TForm1::ShowElementPopup(skin::TSkinMenu& menu, skin::TSkin& skin, std::string_view element, bool beside,
                              const ChoiceHandler& choice)
{
    // Nothing is stored or shown for an unknown element.
    if (skin.FindButton(element) == nullptr) {
        return;
    }
    // Replaces any earlier handler for this menu. The connection is made only once per menu,
    // marked by the "fwChoice" property, and looks up the latest handler at trigger time, so
    // repeated popups do not stack handlers.
    menuChoices_[&menu] = choice;
    if (!menu.property("fwChoice").toBool()) {
        menu.setProperty("fwChoice", true);
        QObject::connect(&menu, &QMenu::triggered, this, [this, menu = &menu](QAction* item) {
            if (const auto found = menuChoices_.find(menu); found != menuChoices_.end() && found->second) {
                found->second(*item, item->data().toInt());
            }
        });
    }
    menu.PopupAtElement(skin, element, beside);
}

} // namespace app
