/*
 * Keeps the profile menu and the "Profile Select" element in step with the current model. Fill
 * rebuilds one menu item per profile, each carrying its profile number as data. Refresh rewrites
 * the captions and marks the current profile. SelectOn changes the profile on a model and then
 * refreshes. Bind stores the skin and refills the menu.
 */
#include "app/profile_selector.h"

#include "app/window_services.h"
#include "core/text_rows.h"

#include <utility>

namespace app {

ProfileSelector::ProfileSelector(QWidget& window, const ModelRegistry& models, TextLookup text)
    : models_(models), text_(std::move(text)), menu_(new skin::TSkinMenu(&window))
{}

void ProfileSelector::Bind(skin::TSkin* skin)
{
    skin_ = skin;
    Fill();
}

void ProfileSelector::Fill()
{
    menu_->clear();
    for (int p = 0; p < device::kProfileCount; ++p) {
        QAction* item = menu_->addAction(skin::MenuCaption(Caption(p)));
        item->setData(p);
    }
}

std::string ProfileSelector::Caption(int profile) const
{
    // For example, profile 0 is captioned with the profile text row followed by "1".
    return text_(core::kTextProfile) + std::to_string(profile + 1);
}

void ProfileSelector::Refresh()
{
    const device::TClassDevice* current = models_.Current();
    // With no model, profile 0 is marked.
    const int currentProfile = current != nullptr ? current->CurrentProfile() : 0;
    for (int p = 0; p < device::kProfileCount; ++p) {
        WindowServices::SetMenuItem(*menu_, p, skin::MenuCaption(Caption(p)).toStdString(), p == currentProfile);
    }
    if (skin_ != nullptr) {
        skin_->SetCaption("Profile Select", Caption(currentProfile));
    }
}

void ProfileSelector::SelectOn(int profile, int model)
{
    // At returns null outside the table, so -1 falls back to the current model.
    device::TClassDevice* target = models_.At(model);
    if (target == nullptr) {
        target = models_.Current();
    }
    if (target == nullptr) {
        return;
    }
    // -1 selects the model's current profile again.
    target->SelectProfile(profile == -1 ? target->CurrentProfile() : profile);
    Refresh();
}

} // namespace app
