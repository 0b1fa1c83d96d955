#pragma once

#include "core/bitmap24.h"
#include "dialogs/colour_picker_elements.h"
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

// Lays a control over an element of a skin (the main window's placement).
using PlaceOverElement = std::function<bool(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus)>;

// The colour controls of an edit dialog: a grid of standard colours (standard mode), or red, green and blue
// sliders and a colour panel with its brightness bar (custom mode); number edits, the colour as hexadecimal
// text, a preview and nine user colours. It keeps one current colour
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
    // Standard mode: the grid is active; custom mode: the sliders and the panel.
    void SetStandardMode(bool standard);
    bool IsStandardMode() const { return standard_; }
    // The grid cell chosen last, -1 for none.
    int SelectedCell() const { return cell_; }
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
    int cell_ = -1;
    bool enabled_ = true;
    bool standard_ = false;
    bool refreshing_ = false;
    skin::TSkin* skin_ = nullptr;
    std::array<skin::TCenterEdit*, 3> edits_{};
    skin::ColourPanel* panel_;
    skin::ColourTrackBar* bar_;
    QTimer timer_;
};

} // namespace dialogs
