/*
 * Keeps one RGB colour in step across three numeric edits, the skin's component sliders and
 * captions, a colour panel with its track bar, the user swatches and a standard grid. Every change
 * to colour_ goes through Refresh, which pushes it to each control with refreshing_ set so the
 * edits' change signals are ignored. Changed then notifies the owner. Bind with a skin is needed
 * before the skin controls exist; Bind with nullptr hides every control. Typing, slider moves and
 * panel drags also restart a single-shot timer that rebuilds the colour from the edits and reports
 * it again.
 */
#include "dialogs/colour_picker.h"

#include "core/text.h"

#include <QRegularExpressionValidator>

#include <string>

namespace dialogs {

namespace {

// The colour the disabled swatches and preview are drawn with: the dialogs' panel.
constexpr core::Colour kEmpty = 0x323232;
constexpr int kDebounceMs = 100;
// Radio groups of the skin; the host dialogs number theirs from 1.
constexpr int kGridGroup = 101;
constexpr int kModeGroup = 102;

// Component 0 is the lowest byte: for 0x123456, component 0 is 0x56, component 1 is 0x34 and
// component 2 is 0x12.
int Component(core::Colour colour, int component)
{
    return static_cast<int>((colour >> (8 * component)) & 0xFF);
}

// Clears the component's byte and stores the low eight bits of value there.
// WithComponent(0x123456, 1, 0xAB) gives 0x12AB56, and a value of 300 would store 0x2C.
core::Colour WithComponent(core::Colour colour, int component, int value)
{
    const int shift = 8 * component;
    return (colour & ~(0xFFu << shift)) | (static_cast<core::Colour>(value & 0xFF) << shift);
}

// Slot 0 gives "ColorA=" followed by six upper-case hex digits, slot 1 gives "ColorB=", and so on;
// slot 2 with 0xFF gives "ColorC=0000FF".
QString SlotLine(int slot, core::Colour colour)
{
    return QString::fromStdString(core::FormatText("Color%c=%06X", 'A' + slot, static_cast<unsigned>(colour)));
}

} // namespace

ColourPicker::ColourPicker(QWidget& parent)
    : panel_(new skin::ColourPanel(&parent)), bar_(new skin::ColourTrackBar(&parent))
{
    for (std::size_t c = 0; c < edits_.size(); ++c) {
        auto* edit = new skin::TCenterEdit(&parent);
        // Allows at most three characters, digits only; values above 255 are corrected by
        // ClampColourText in EditChanged.
        edit->setMaxLength(3);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        edit->hide();
        // c is captured by value, so each edit reports its own component.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, c] { EditChanged(static_cast<int>(c)); });
        edits_[c] = edit;
    }
    panel_->JoinTrackBar(bar_);
    panel_->SetCrossColour(Qt::white);
    bar_->SetArrows(Qt::white, 1, 5);
    panel_->hide();
    bar_->hide();
    // A drag only counts with the picker enabled, in custom mode and with a real change. When
    // Refresh moves the panel to the same colour, nothing loops back.
    panel_->onColourChange = [this](skin::ColourPanel& panel) {
        if (!enabled_ || standard_ || panel.Colour() == colour_) {
            return;
        }
        colour_ = panel.Colour();
        Refresh(false);
        timer_.start();
    };
    timer_.setInterval(kDebounceMs);
    timer_.setSingleShot(true);
    // Rebuilds the colour from the edits' texts alone and reports it once input has been quiet for
    // the interval.
    QObject::connect(&timer_, &QTimer::timeout, &parent, [this] {
        core::Colour colour = 0;
        for (int c = 0; c < 3; ++c) {
            colour = WithComponent(colour, c, edits_[static_cast<std::size_t>(c)]->text().toInt());
        }
        colour_ = colour;
        Changed();
    });
}

void ColourPicker::Bind(skin::TSkin* skin, const PlaceOverElement& place)
{
    skin_ = skin;
    if (skin_ == nullptr) {
        // Without a skin there is nothing to place the controls over, so all five stay hidden.
        for (QWidget* control : std::initializer_list<QWidget*>{edits_[0], edits_[1], edits_[2], panel_, bar_}) {
            control->hide();
        }
        return;
    }
    for (std::size_t c = 0; c < kComponentSliders.size(); ++c) {
        skin_->MakeSlider(kComponentSliders[c], 0, 255, 0, false, true, false, 0, 0, 0, 0, false);
    }
    for (std::string_view swatch : kUserSwatches) {
        skin_->MakeColourBox(swatch);
    }
    skin_->MakeColourBox("current color");
    skin_->MakeGroupMember(kGridCells, kGridGroup);
    skin_->MakeGroupMember({kStandardMode, kCustomMode}, kModeGroup);
    // Without place, the edits, panel and bar are not positioned here.
    if (place) {
        for (std::size_t c = 0; c < edits_.size(); ++c) {
            place(*skin_, kComponentEditPlaces[c], *edits_[c], false);
        }
        place(*skin_, "color_select", *panel_, false);
        place(*skin_, "color_select_bar", *bar_, false);
    }
    Refresh(true);
}

void ColourPicker::SetColour(core::Colour colour, bool movePanel)
{
    // Only the low 24 bits are kept.
    colour_ = colour & 0xFFFFFF;
    Refresh(movePanel);
    Changed();
}

void ColourPicker::SetUserColours(const std::array<core::Colour, kUserColourCount>& colours)
{
    // lines_ is rebuilt with one Color line per slot. checked_ goes back to -1, so AppendToUser
    // stays disabled until a swatch is picked.
    lines_.clear();
    for (int slot = 0; slot < kUserColourCount; ++slot) {
        user_[static_cast<std::size_t>(slot)] = colours[static_cast<std::size_t>(slot)] & 0xFFFFFF;
        lines_.append(SlotLine(slot, user_[static_cast<std::size_t>(slot)]));
    }
    checked_ = -1;
    Refresh(false);
}

void ColourPicker::StoreInto(int slot)
{
    user_[static_cast<std::size_t>(slot)] = colour_;
    if (slot < lines_.size()) {
        lines_[slot] = SlotLine(slot, colour_);
    } else {
        lines_.append(SlotLine(slot, colour_));
    }
}

void ColourPicker::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Refresh(false);
}

void ColourPicker::SetStandardMode(bool standard)
{
    standard_ = standard;
    Refresh(false);
}

bool ColourPicker::HandleElement(skin::TSkinButton& element, bool ctrl)
{
    const std::string& name = element.Name();
    // Elements are matched by name in this order: sliders, user swatches, mode radios, grid cells,
    // AppendToUser. A false result means the element is not one of the picker's.
    for (int c = 0; c < 3; ++c) {
        if (name == kComponentSliders[static_cast<std::size_t>(c)]) {
            // Slider moves apply directly; Refresh keeps the sliders enabled only in custom mode.
            colour_ = WithComponent(colour_, c, element.Position());
            Refresh(true);
            Changed();
            timer_.start();
            return true;
        }
    }
    for (int slot = 0; slot < kUserColourCount; ++slot) {
        if (name != kUserSwatches[static_cast<std::size_t>(slot)]) {
            continue;
        }
        if (!enabled_) {
            return true;
        }
        // Ctrl-click stores the current colour into the swatch instead of taking the swatch's
        // colour.
        if (ctrl) {
            StoreInto(slot);
            Refresh(false);
            return true;
        }
        colour_ = user_[static_cast<std::size_t>(slot)];
        // Remembers the swatch so AppendToUser can later store into it.
        checked_ = slot;
        Refresh(true);
        Changed();
        return true;
    }
    if (name == kStandardMode || name == kCustomMode) {
        if (enabled_) {
            SetStandardMode(name == kStandardMode);
        }
        return true;
    }
    for (int cell = 0; cell < kGridCellCount; ++cell) {
        if (name != kGridCells[static_cast<std::size_t>(cell)]) {
            continue;
        }
        if (enabled_ && standard_) {
            cell_ = cell;
            // The grid cell's colour is read from its back colour, keeping the low 24 bits.
            colour_ = element.BackColour() & 0xFFFFFF;
            Refresh(true);
            Changed();
        }
        return true;
    }
    if (name == "AppendToUser") {
        if (enabled_ && checked_ >= 0) {
            StoreInto(checked_);
            Refresh(false);
        }
        return true;
    }
    return false;
}

void ColourPicker::EditChanged(int component)
{
    if (refreshing_) {
        return;
    }
    skin::TCenterEdit& edit = *edits_[static_cast<std::size_t>(component)];
    if (const std::optional<QString> clamped = skin::ClampColourText(edit.text())) {
        // The corrected text comes back here once, as a number in range.
        edit.setText(*clamped);
        return;
    }
    // No correction was needed here, so the text is taken as it is; toInt gives 0 for an empty
    // edit.
    colour_ = WithComponent(colour_, component, edit.text().toInt());
    Refresh(true);
    Changed();
    timer_.start();
}

void ColourPicker::Changed()
{
    if (onColourChange) {
        onColourChange();
    }
}

void ColourPicker::Refresh(bool movePanel)
{
    const bool custom = enabled_ && !standard_;
    // Set while the edits are updated so that their textChanged signals do not feed back into
    // EditChanged and Changed.
    refreshing_ = true;
    for (int c = 0; c < 3; ++c) {
        const int value = Component(colour_, c);
        const QString text = QString::number(value);
        // Only a differing text is set, so an edit whose text already matches, such as the one
        // being typed in, is left as it is.
        if (edits_[static_cast<std::size_t>(c)]->text() != text) {
            edits_[static_cast<std::size_t>(c)]->setText(text);
        }
        edits_[static_cast<std::size_t>(c)]->setEnabled(enabled_);
        if (skin_ != nullptr) {
            skin_->SetSliderPosition(kComponentSliders[static_cast<std::size_t>(c)], value);
            skin_->SetCaption(kComponentCaptions[static_cast<std::size_t>(c)], text.toStdString());
            skin_->SetEnabled(kComponentSliders[static_cast<std::size_t>(c)], custom);
            skin_->SetEnabled(kComponentCaptions[static_cast<std::size_t>(c)], custom);
        }
    }
    refreshing_ = false;
    panel_->setEnabled(custom);
    bar_->setEnabled(custom);
    // Without movePanel the panel keeps its own position, for example during a drag that produced
    // this colour.
    if (movePanel) {
        panel_->SetColour(colour_);
    }
    if (skin_ == nullptr) {
        return;
    }
    // The caption puts component 0 first: a colour_ of 0x123456 is shown as "563412".
    const core::Colour hex =
        static_cast<core::Colour>(Component(colour_, 0) << 16 | Component(colour_, 1) << 8 | Component(colour_, 2));
    skin_->SetCaption("rgb_edit", core::FormatText("%06X", static_cast<unsigned>(hex)));
    // When disabled, the preview and swatches are painted with the panel colour rather than
    // hidden.
    skin_->SetColour("current color", enabled_ ? colour_ : kEmpty, 0, true);
    skin_->SetEnabled("current color", enabled_);
    for (std::size_t slot = 0; slot < kUserSwatches.size(); ++slot) {
        skin_->SetColour(kUserSwatches[slot], enabled_ ? user_[slot] : kEmpty, 0, true);
        skin_->SetEnabled(kUserSwatches[slot], enabled_);
    }
    skin_->SetEnabled("AppendToUser", enabled_ && checked_ >= 0);
    // Checks one of the two mode radios, which share kModeGroup.
    skin_->SetChecked(standard_ ? kStandardMode : kCustomMode, true);
    skin_->SetEnabled({kStandardMode, kCustomMode}, enabled_);
    skin_->SetEnabled(kGridCells, enabled_ && standard_);
    // The last grid cell picked stays checked; cell_ is changed only by picking a grid cell.
    for (int cell = 0; cell < kGridCellCount; ++cell) {
        skin_->SetChecked(kGridCells[static_cast<std::size_t>(cell)], cell == cell_);
    }
}

} // namespace dialogs
