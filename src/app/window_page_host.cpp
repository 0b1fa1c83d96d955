#include "app/window_page_host.h"

#include "app/main_window.h"

namespace app {

WindowPageHost::WindowPageHost(TForm1& window) : window_(window) {}

QWidget& WindowPageHost::PageWindow()
{
    return window_;
}

bool WindowPageHost::CreateEdit(QLineEdit*& slot, ChangeHandler changeHandler, int maxLength)
{
    return window_.Services().CreateEdit(slot, false, nullptr, nullptr, std::move(changeHandler), maxLength);
}

bool WindowPageHost::CreateColourSet(skin::ColourSet& slot, ChangeHandler colourHandler, ChangeHandler editHandler)
{
    return window_.Services().CreateColourSet(slot, std::move(colourHandler), nullptr, std::move(editHandler));
}

bool WindowPageHost::PlaceOverElement(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus)
{
    return window_.PlaceOverElement(&skin, element, control, focus, std::nullopt, std::nullopt);
}

void WindowPageHost::ShowElementPopup(const std::vector<pages::MenuItem>& items, skin::TSkin& skin,
                                      std::string_view element, ChoiceHandler choose)
{
    if (!window_.Services().CreatePopupMenu(dropDown_, nullptr)) {
        return;
    }
    dropDown_->clear();
    for (const pages::MenuItem& item : items) {
        WindowServices::AddMenuItem(*dropDown_, item.caption, item.value);
    }
    window_.ShowElementPopup(*dropDown_, skin, element, false,
                             [choose = std::move(choose)](QAction&, int value) { choose(value); });
}

void WindowPageHost::ShowAssignmentMenu(device::TKeyboardModel& model, int keyId, skin::TSkin& picture,
                                        std::string_view element, std::function<void()> assigned)
{
    if (onAssignmentMenu) {
        onAssignmentMenu(model, keyId, picture, element, std::move(assigned));
    }
}

} // namespace app
