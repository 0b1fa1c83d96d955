#pragma once

#include "device/device_services.h"
#include "device/model/led_picture.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace device {

// What a model object needs of its pages and of the keyboard picture on them. The pages implement it; a
// model without pages has none and paints nothing.
class ModelView
{
public:
    virtual ~ModelView() = default;

    // Whether the keyboard picture exists (the LED snapshot is only read for one).
    virtual bool HasKeyboardPicture() const = 0;
    // Whether this model's pages are the ones the main window shows.
    virtual bool PagesShown() const = 0;
    virtual bool IsLeftButtonDown() const = 0;

    // Paints the keyboard picture from the keyboard's LED snapshot.
    virtual void ShowLedPicture(const LedPicture& picture) = 0;
    // Sets the state-dependent elements of a page from the current profile: -1 all, 0 performance,
    // 1 backlight, 2 assignment.
    virtual void RefreshPages(int which) = 0;
    // The selection of keys on the picture changed (painting, clicks, Apply, Cancel).
    virtual void KeySelectionChanged() = 0;

    // ---- The page slots of the model object, handed on to its pages. ----
    // Loads the page skins at (left, top) of the main window: one per page of the model's page table, in
    // table order; empty when any cannot be loaded (the model then has no pages).
    virtual std::vector<std::unique_ptr<PageSkin>> BuildPages(const std::filesystem::path& skinsFolder, int left,
                                                              int top) = 0;
    virtual void ApplyLanguage() = 0;
    // A page was chosen (before it is shown) and shown.
    virtual void PageSelected(int index) = 0;
    virtual void PageShown(int index) = 0;
};

} // namespace device
