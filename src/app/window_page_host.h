#pragma once

#include "device/pages/assignment_menu.h"
#include "device/pages/page_host.h"
#include "skin/skinned_menu.h"

#include <functional>
#include <memory>

namespace app {

class TForm1;

// What the main window gives the pages of the models: its run-time control tables, placement over elements, its
// element popups and the button-assignment menu, whose dialog items open through the window's dialog host.
class WindowPageHost final : public pages::PageHost
{
public:
    explicit WindowPageHost(TForm1& window);
    ~WindowPageHost() override;

    QWidget& PageWindow() override;
    bool CreateEdit(QLineEdit*& slot, ChangeHandler changeHandler, int maxLength) override;
    bool CreateColourSet(skin::ColourSet& slot, ChangeHandler colourHandler, ChangeHandler editHandler) override;
    bool PlaceOverElement(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus) override;
    void ShowElementPopup(const std::vector<pages::MenuItem>& items, skin::TSkin& skin, std::string_view element,
                          ChoiceHandler choose) override;
    void ShowAssignmentMenu(device::TKeyboardModel& model, int keyId, skin::TSkin& picture, std::string_view element,
                            std::function<void()> assigned) override;

    // Captions the button-assignment menu in the current language.
    void ApplyTexts();
    // Made on its first use.
    pages::AssignmentMenu& Assignment();

private:
    TForm1& window_;
    // The drop-downs of the pages share one menu, filled with the items of the one that opens.
    skin::TSkinMenu* dropDown_ = nullptr;
    std::unique_ptr<pages::AssignmentMenu> assignment_;
};

} // namespace app
