#pragma once

#include "app/model_registry.h"
#include "skin/skin.h"
#include "skin/skinned_menu.h"

#include <QWidget>

#include <functional>
#include <string>

namespace app {

// The "Profile Select" element and its menu: the current model's profile, and the choice of another.
class ProfileSelector
{
public:
    using TextLookup = std::function<std::string(int row)>;

    ProfileSelector(QWidget& window, const ModelRegistry& models, TextLookup text);

    skin::TSkinMenu& Menu() { return *menu_; }
    // Null: no skin.
    void Bind(skin::TSkin* skin);
    // One item per profile.
    void Fill();
    // The items' captions and the current profile's mark, and the element's caption.
    void Refresh();
    // Selects the profile (-1: the current one again) on the model (an index outside the table: the current
    // model).
    void SelectOn(int profile, int model);
    std::string Caption(int profile) const;

private:
    const ModelRegistry& models_;
    TextLookup text_;
    skin::TSkinMenu* menu_;
    skin::TSkin* skin_ = nullptr;
};

} // namespace app
