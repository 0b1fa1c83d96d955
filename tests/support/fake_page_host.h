/*
 * Stands in for the pages' host window in tests by making plain Qt controls parented to one
 * QWidget and recording requests instead of showing anything. Element placements, popup menus and
 * assignment menus are logged by element name or key id, and the last popup's items and choice
 * handler and the last assignment callback are kept for a test to call, as a user's pick would.
 */
#pragma once

#include "device/pages/page_host.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

// A window for the pages that makes plain controls and records the menus it was asked to open.
class FakePageHost final : public pages::PageHost
{
public:
    QWidget& PageWindow() override { return window; }
    bool CreateEdit(QLineEdit*& slot, ChangeHandler, int maxLength) override
    {
        // A filled slot is kept as it is, so a second call makes no second edit; the change
        // handler is never connected.
        if (slot == nullptr) {
            slot = new QLineEdit(&window);
            slot->setMaxLength(maxLength);
            slot->hide();
        }
        return true;
    }
    bool CreateColourSet(skin::ColourSet& slot, ChangeHandler colourHandler, ChangeHandler editHandler) override
    {
        // A set that is not empty is returned unchanged, so repeated calls build its panel, track
        // bar and edits only once.
        if (!slot.IsEmpty()) {
            return true;
        }
        slot.panel = new skin::ColourPanel(&window);
        slot.trackBar = new skin::ColourTrackBar(&window);
        slot.panel->JoinTrackBar(slot.trackBar);
        if (colourHandler) {
            slot.panel->onColourChange = [colourHandler](skin::ColourPanel& panel) { colourHandler(panel); };
        }
        for (skin::TCenterEdit** field : {&slot.red, &slot.green, &slot.blue}) {
            *field = new skin::TCenterEdit(&window);
            if (editHandler) {
                // The edit is captured by value because the loop's field pointer moves on to the
                // next colour.
                QObject::connect(*field, &QLineEdit::textChanged,
                                 [editHandler, edit = *field](const QString&) { editHandler(*edit); });
            }
        }
        return true;
    }
    bool PlaceOverElement(skin::TSkin& skin, std::string_view element, QWidget& control, bool) override
    {
        const skin::TSkinButton* found = skin.FindButton(element);
        // Only whether the skin has a button of that name decides: the control is shown without
        // being moved, or hidden with false returned.
        if (found == nullptr) {
            control.hide();
            return false;
        }
        placed.emplace_back(element);
        control.show();
        return true;
    }
    void ShowElementPopup(const std::vector<pages::MenuItem>& items, skin::TSkin&, std::string_view element,
                          ChoiceHandler choose) override
    {
        popups.emplace_back(element);
        lastItems = items;
        // A later popup replaces this handler, so only the newest menu's choice can be made.
        lastChoice = std::move(choose);
    }
    void ShowAssignmentMenu(device::TKeyboardModel&, int keyId, skin::TSkin&, std::string_view,
                            std::function<void()> assigned) override
    {
        assignedKeys.push_back(keyId);
        lastAssigned = std::move(assigned);
    }

    QWidget window;
    std::vector<std::string> placed;
    std::vector<std::string> popups;
    std::vector<pages::MenuItem> lastItems;
    ChoiceHandler lastChoice;
    std::vector<int> assignedKeys;
    std::function<void()> lastAssigned;
};

} // namespace fake
