/*
 * Records what a model object asks of its view: counters for paints, selection changes, page
 * builds and language changes, lists of the page indexes refreshed, selected and shown, and the
 * last LED picture painted. Three public flags, set by the test beforehand, answer the model's
 * questions about the picture, the pages and the left button.
 */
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
    // Counts the call and builds no page skins, so a model always gets an empty list back whatever
    // folder and sizes it passes.
    std::vector<std::unique_ptr<device::PageSkin>> BuildPages(const std::filesystem::path&, int, int) override
    {
        ++builds;
        return {};
    }
    void ApplyLanguage() override { ++languages; }
    void PageSelected(int index) override { selected.push_back(index); }
    void PageShown(int index) override { shownPages.push_back(index); }

    bool picture = true;
    bool shown = true;
    bool leftButton = false;
    int paints = 0;
    device::LedPicture last;
    std::vector<int> refreshed;
    int selectionChanges = 0;
    int builds = 0;
    int languages = 0;
    std::vector<int> selected;
    std::vector<int> shownPages;
};

} // namespace fake
