#pragma once

#include "core/bitmap24.h"
#include "skin/centre_edit.h"
#include "skin/colour_panel.h"
#include "skin/skin.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string_view>

namespace dialogs {

inline constexpr int kUserColourCount = 9;
inline constexpr std::array<std::string_view, kUserColourCount> kUserSwatches = {
    "UserDef1", "UserDef2", "UserDef3", "UserDef4", "UserDef5", "UserDef6", "UserDef7", "UserDef8", "UserDef9"};
// Red, green and blue: their sliders, value captions and the places of their edits.
inline constexpr std::array<std::string_view, 3> kComponentSliders = {"red", "green", "blue"};
inline constexpr std::array<std::string_view, 3> kComponentCaptions = {"red_caption", "green_caption", "blue_caption"};
inline constexpr std::array<std::string_view, 3> kComponentEditPlaces = {"red_edit", "green_edit", "blue_edit"};

// Lays a control over an element of a skin (the main window's placement).
using PlaceOverElement = std::function<bool(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus)>;

// The colour controls of an edit dialog: red, green and blue sliders and number edits, a colour panel with its
// brightness bar, the colour as hexadecimal text, a preview and nine user colours. It keeps one current colour
// and tells its host after every change the user made; edits and the panel are told again 100 ms after the
// last change.
class ColourPicker
{
public:
    explicit ColourPicker(QWidget& parent);

    std::function<void()> onColourChange;

    // Shows the picker on a dialog's skin (none: the skin went).
    void Bind(skin::TSkin* skin, const PlaceOverElement& place);
    core::Colour Colour() const { return colour_; }
    // Shows the colour (moving the panel to it when asked) and tells the host.
    void SetColour(core::Colour colour, bool movePanel);
    const std::array<core::Colour, kUserColourCount>& UserColours() const { return user_; }
    void SetUserColours(const std::array<core::Colour, kUserColourCount>& colours);
    // One line "Color<slot letter>=<colour in six hexadecimal digits>" per stored slot, slot n on line n.
    const QStringList& SlotLines() const { return lines_; }
    // Off, every control is disabled and the swatches and preview are drawn empty.
    void SetEnabled(bool enabled);
    // An element click; true when it was one of the picker's. With ctrl a user swatch stores the colour.
    bool HandleElement(skin::TSkinButton& element, bool ctrl);

    skin::TCenterEdit& Edit(int component) const { return *edits_.at(static_cast<std::size_t>(component)); }
    skin::ColourPanel& Panel() const { return *panel_; }
    QTimer& Timer() { return timer_; }
    int CheckedSwatch() const { return checked_; }

private:
    void Refresh(bool movePanel);
    void EditChanged(int component);
    void Changed();
    void StoreInto(int slot);

    core::Colour colour_ = 0;
    std::array<core::Colour, kUserColourCount> user_{};
    QStringList lines_;
    int checked_ = -1;
    bool enabled_ = true;
    bool refreshing_ = false;
    skin::TSkin* skin_ = nullptr;
    std::array<skin::TCenterEdit*, 3> edits_{};
    skin::ColourPanel* panel_;
    skin::ColourTrackBar* bar_;
    QTimer timer_;
};

} // namespace dialogs
