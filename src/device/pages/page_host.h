#pragma once

#include "skin/colour_panel.h"
#include "skin/skin.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace device {
class TKeyboardModel;
}

namespace pages {

// One item of a drop-down menu of a page: its caption and the value it stands for.
struct MenuItem
{
    std::string caption;
    int value = 0;
};

// What the pages take from the window they are drawn on, beyond the device services: the window itself, the
// run-time controls laid over their elements (owned by the window, their events routed back here), the
// drop-down menus and the button-assignment menu.
class PageHost
{
public:
    using ChangeHandler = std::function<void(QWidget& control)>;
    using ChoiceHandler = std::function<void(int value)>;

    virtual ~PageHost() = default;

    // The window the page skins draw on.
    virtual QWidget& PageWindow() = 0;

    // Run-time controls: each fills an empty slot and says whether the slot now holds one.
    virtual bool CreateEdit(QLineEdit*& slot, ChangeHandler changeHandler, int maxLength) = 0;
    // Colour changes of the panel and its track bar go to colourHandler; the red, green and blue fields are
    // held to 0..255 and then go to editHandler.
    virtual bool CreateColourSet(skin::ColourSet& slot, ChangeHandler colourHandler, ChangeHandler editHandler) = 0;
    // Lays a control over an element's text area in the element's font and colours and disables the element;
    // false (and the control hidden) when the skin lacks the element.
    virtual bool PlaceOverElement(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus) = 0;

    // Opens a menu under an element; choosing an item calls choose with its value.
    virtual void ShowElementPopup(const std::vector<MenuItem>& items, skin::TSkin& skin, std::string_view element,
                                  ChoiceHandler choose) = 0;
    // Opens the button-assignment menu for a key at its element of the keyboard picture; assigned runs after an
    // action was given to the key. A host without that menu does nothing.
    virtual void ShowAssignmentMenu(device::TKeyboardModel& model, int keyId, skin::TSkin& picture,
                                    std::string_view element, std::function<void()> assigned) = 0;
};

} // namespace pages
