#pragma once

#include "device/model/keyboard_model.h"
#include "device/model/lighting.h"
#include "device/model/model_view.h"
#include "device/pages/keyboard_picture.h"
#include "device/pages/page_elements.h"
#include "device/pages/page_host.h"
#include "skin/skin.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace pages {

// The pages of a keyboard model (performance, backlight, assignment) and its keyboard picture, written once
// for every model of the line and driven by its description: the skins come from the model's skin folder,
// elements the skin lacks are left out, and a model without side lights has no side-light controls. Edits
// go to the model object, which sends them live; key assignments wait for the next Apply.
class TModelPages final : public device::ModelView
{
public:
    // The pages set themselves as the model's view and take it back when they go.
    TModelPages(device::TKeyboardModel& model, PageHost& host);
    ~TModelPages() override;
    TModelPages(const TModelPages&) = delete;
    TModelPages& operator=(const TModelPages&) = delete;

    // ---- What the model object asks of its view. ----
    bool HasKeyboardPicture() const override { return picture_ != nullptr; }
    bool PagesShown() const override;
    bool IsLeftButtonDown() const override;
    void ShowLedPicture(const device::LedPicture& picture) override;
    void RefreshPages(int which) override;
    void KeySelectionChanged() override;
    std::vector<std::unique_ptr<device::PageSkin>> BuildPages(const std::filesystem::path& skinsFolder, int left,
                                                              int top) override;
    void ApplyLanguage() override;
    void PageSelected(int index) override;
    void PageShown(int index) override;

    // ---- The pages' own operations. ----
    void RefreshBacklightPage();
    // keyId -1: every key. Only while the assignment page is the current page.
    void RefreshKeyCaptions(int keyId);
    // The selection looks of the picture's keys: off clears them without touching the captions.
    void SetKeySelection(bool on);
    void SetKeysClickable(bool on);
    void SetPagesFont(const std::string& fontName, int charset);

    // Shows one page of this model and hides every other page on the window, this model's or another's.
    void ShowPage(int index);
    // The page shown, -1 for none.
    int ShownPage() const { return shownPage_; }

    skin::TSkin* PageSkin(Page page) const { return skins_[static_cast<std::size_t>(page)].get(); }
    KeyboardPicture* Picture() const { return picture_.get(); }
    QLineEdit* RepeatTestField() const { return repeatTest_; }
    const skin::ColourSet& KeyColourSet() const { return keyColours_; }
    const skin::ColourSet& SideColourSet() const { return sideColours_; }
    const std::vector<MenuItem>& EffectMenu() const { return effectMenu_; }
    const std::vector<MenuItem>& UserMapMenu() const { return userMapMenu_; }
    const std::vector<MenuItem>& SideEffectMenu() const { return sideEffectMenu_; }

    // The element handlers of the three pages and the picture (the skins call them; tests too).
    void OnPerformanceElement(skin::TSkinButton& element);
    void OnBacklightElement(skin::TSkinButton& element);
    void OnAssignmentElement(skin::TSkinButton& element);
    void OnKeyClicked(int keyId, std::string_view element);

private:
    bool CreateResources();
    bool HasSideLights() const;
    void SetUpCaptions(skin::TSkin& skin, Page page);
    void SetUpPerformancePage();
    void SetUpBacklightPage();
    void SetUpAssignmentPage();
    void CaptionPage(Page page);
    void RebuildMenus();
    void RefreshRepeatCaptions();
    void RefreshPerformanceControls();
    void RefreshAssignmentControls();
    void RefreshColourControls(const device::BacklightControls& controls, core::Colour shown);
    void ShowColour(core::Colour colour);
    void OnKeyPanelChanged();
    void OnKeyFieldsChanged();
    void OnSidePanelChanged();
    static bool CtrlHeld();

    device::TKeyboardModel& model_;
    PageHost& host_;
    std::array<std::unique_ptr<skin::TSkin>, kPageCountOfModel> skins_;
    std::unique_ptr<KeyboardPicture> picture_;
    QLineEdit* repeatTest_ = nullptr;
    skin::ColourSet keyColours_;
    skin::ColourSet sideColours_;
    std::vector<MenuItem> effectMenu_;
    std::vector<MenuItem> userMapMenu_;
    std::vector<MenuItem> sideEffectMenu_;
    int shownPage_ = -1;
    // Set while the fields follow the panel, so that they do not feed back into it.
    bool showingColour_ = false;
};

} // namespace pages
