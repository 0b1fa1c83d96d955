#pragma once

#include "device/model/model_view.h"

#include <vector>

namespace fake {

// A keyboard picture and pages that record what a model object asked them to show.
class RecordingModelView final : public device::ModelView
{
public:
    bool HasKeyboardPicture() const override { return picture; }
    bool PagesShown() const override { return shown; }
    bool IsLeftButtonDown() const override { return leftButton; }
    void ShowLedPicture(const device::LedPicture& led) override
    {
        ++paints;
        last = led;
    }
    void RefreshPages(int which) override { refreshed.push_back(which); }
    void KeySelectionChanged() override { ++selectionChanges; }

    bool picture = true;
    bool shown = true;
    bool leftButton = false;
    int paints = 0;
    device::LedPicture last;
    std::vector<int> refreshed;
    int selectionChanges = 0;
};

} // namespace fake
