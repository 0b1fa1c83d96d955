/*
 * Drives the main window's four page tabs from the current model's page table. Bind looks up the
 * tab buttons once, puts them in one group and hides them. Rebuild shows as many tabs as the
 * current model has pages, at most four, and captions them from each page's button row. Show
 * selects a page on the model, checks its tab and sets "Page Caption" from the page's caption row.
 * The handlers from AddHandlers call Show only for the bound button while it is visible, so a
 * hidden tab does nothing when clicked.
 */
#include "app/page_tabs.h"

#include "app/window_services.h"
#include "core/text.h"

#include <algorithm>
#include <utility>

namespace app {

namespace {

constexpr int kPageTabGroup = 1;

} // namespace

PageTabs::PageTabs(QWidget& window, const ModelRegistry& models, TextLookup text)
    : window_(window), models_(models), text_(std::move(text))
{}

std::string PageTabs::TabName(int index)
{
    // TabName(0) is "Page1" and TabName(3) is "Page4", the same names Bind puts in the group.
    return core::FormatText("Page%d", index + 1);
}

void PageTabs::Bind(skin::TSkin* skin)
{
    skin_ = skin;
    // Cleared first so that binding a null skin leaves no pointers into an earlier skin.
    tabs_.fill(nullptr);
    if (skin_ == nullptr) {
        return;
    }
    skin_->MakeGroupMember({"Page1", "Page2", "Page3", "Page4"}, kPageTabGroup);
    for (int i = 0; i < kTabCount; ++i) {
        tabs_[static_cast<std::size_t>(i)] = skin_->FindButton(TabName(i));
        skin_->SetDrawWhenHidden(TabName(i), true);
        // Every tab starts hidden; Rebuild decides which ones become visible.
        skin_->SetVisible(TabName(i), false);
    }
}

void PageTabs::AddHandlers(ElementTable& table)
{
    for (int i = 0; i < kTabCount; ++i) {
        // The handler captures this, so the table must not call it once this object is gone.
        table.Add(TabName(i), [this, i](skin::TSkin&, skin::TSkinButton& element) {
            // Comparing with the bound pointer means a click on another button of the same name,
            // or any click before Bind, does nothing.
            if (tabs_[static_cast<std::size_t>(i)] == &element && element.Visible()) {
                Show(i);
            }
        });
    }
}

int PageTabs::PageRow(int index, bool caption) const
{
    const device::TClassDevice* current = models_.Current();
    const auto pages = current != nullptr ? current->PageTable() : std::span<const device::PageEntry>();
    // With no current model the table is empty. For a model with 3 pages, index 3 gives -1.
    if (index < 0 || index >= static_cast<int>(pages.size())) {
        return -1;
    }
    const device::PageEntry& page = pages[static_cast<std::size_t>(index)];
    return caption ? page.captionRow : page.buttonRow;
}

void PageTabs::Rebuild()
{
    if (skin_ == nullptr) {
        return;
    }
    // Each bound tab is reset to hidden before the new count is applied, so tabs left over from a
    // model with more pages are not still shown.
    for (int i = 0; i < kTabCount; ++i) {
        if (tabs_[static_cast<std::size_t>(i)] != nullptr) {
            skin_->SetDrawWhenHidden(TabName(i), true);
            skin_->SetVisible(TabName(i), false);
            skin_->SetDrawWhenHidden(TabName(i), false);
        }
    }
    device::TClassDevice* current = models_.Current();
    const auto pages = current != nullptr ? current->PageTable() : std::span<const device::PageEntry>();
    // Light sync has no page of its own (the "Light Sync" button opens its editor), so it gets no tab. A tab the
    // model does not use stays hidden and out of reach of the handler and the captions.
    const int count = std::min(kTabCount, static_cast<int>(pages.size()));
    for (int i = 0; i < kTabCount; ++i) {
        if (tabs_[static_cast<std::size_t>(i)] == nullptr) {
            continue;
        }
        skin_->SetVisible(TabName(i), i < count);
        // Hidden tabs get a caption too; for them PageRow gives -1, which is what text_ receives.
        skin_->SetCaption(TabName(i), text_(PageRow(i, false)));
    }
    skin_->RedrawButtons("", false);
}

void PageTabs::Show(int index)
{
    WindowServices::HideFloatingControls(window_);
    device::TClassDevice* current = models_.Current();
    if (current == nullptr) {
        return;
    }
    if (index == -1) {
        // For example, with no requested page (-1) and current page 2, page 2 is shown.
        index = current->RequestedPage() >= 0 ? current->RequestedPage() : current->CurrentPage();
    }
    // Only indexes 0 to 3 can be shown, because there are only four tabs.
    if (skin_ == nullptr || index < 0 || index >= kTabCount) {
        return;
    }
    current->SelectPage(index);
    const skin::TSkinButton* tab = tabs_[static_cast<std::size_t>(index)];
    // Checking only an unchecked tab leaves a tab that was just clicked as it is.
    if (tab != nullptr && !tab->Checked()) {
        skin_->SetChecked(TabName(index), true);
    }
    skin_->SetCaption("Page Caption", text_(PageRow(index, true)));
}

void PageTabs::ApplyTexts()
{
    if (skin_ == nullptr) {
        return;
    }
    for (int i = 0; i < kTabCount; ++i) {
        // Hidden tabs keep their old caption until the next Rebuild.
        if (tabs_[static_cast<std::size_t>(i)] != nullptr && tabs_[static_cast<std::size_t>(i)]->Visible()) {
            skin_->SetCaption(TabName(i), text_(PageRow(i, false)));
        }
    }
}

} // namespace app
