/*
 * Edits a copy of a light-sync record in a skinned modal dialog. Each change to the effect, mode,
 * speed, brightness, device kinds or picker colour is written to the copy, shown again by Refresh
 * and sent to the host's broadcast as a preview. On Ok, the picker's colour and user colours go
 * into the copy, and the copy into the caller's record; any other end broadcasts with no record.
 * The picker is filled before the skin loads and bound after it.
 */
#include "dialogs/light_sync_editor.h"

#include "dialogs/light_sync_elements.h"

#include <QGuiApplication>

#include <array>

namespace dialogs {

namespace {

// The radio group number of the two light modes.
constexpr int kModeGroup = 1;
// The speed and brightness sliders run over the levels 0 to 3.
constexpr int kLevelCount = 4;

} // namespace

LightSyncEditor::LightSyncEditor(EditServices services, Actions actions, QWidget* parent)
    : TFormEdit(std::move(services), parent), actions_(std::move(actions)), picker_(*this),
      effectMenu_(new skin::TSkinMenu(this))
{
    // Each item's data is its effect index, which Execute sets when it fills the menu.
    QObject::connect(effectMenu_, &QMenu::triggered, this,
                     [this](QAction* item) { ChooseEffect(item->data().toInt()); });
}

int LightSyncEditor::Execute(core::LightSyncRecord& record, const QRect& area)
{
    working_ = record;
    // Cleared first, so setting the user colours and colour below reaches no callback left from an
    // earlier run and sends no preview.
    picker_.onColourChange = nullptr;
    std::array<core::Colour, kUserColourCount> user{};
    for (int slot = 0; slot < kUserColourCount; ++slot) {
        user[static_cast<std::size_t>(slot)] = working_.UserColour(slot);
    }
    picker_.SetUserColours(user);
    picker_.SetStandardMode(false);
    picker_.SetColour(working_.MainColour(), true);
    if (!LoadSkin(kLightSyncSkin, area, [this](skin::TSkinButton& element) { OnElement(element); })) {
        return kResultCancel;
    }
    skin::TSkin& skin = *Skin();
    SetCaptions(kLightSyncCaptions);
    skin.MakeGroupMember({kRgbMode, kSingleMode}, kModeGroup);
    for (std::string_view icon : kDeviceIcons) {
        skin.MakeGroupMember(icon, -1, false);
    }
    skin.MakeSlider(kSpeedBar, 0, kLevelCount - 1, 0, false, true, false, 0, 0, 0, 0, false);
    skin.MakeSlider(kBrightnessBar, 0, kLevelCount - 1, 0, false, true, false, 0, 0, 0, 0, false);
    // Rebuilt at each opening, so the item texts come from the text service as it is now.
    effectMenu_->clear();
    for (std::size_t effect = 0; effect < kLightSyncEffectRows.size(); ++effect) {
        QAction* item = effectMenu_->addAction(skin::MenuCaption(Text(kLightSyncEffectRows[effect])));
        item->setData(static_cast<int>(effect));
    }
    picker_.Bind(&skin, Services().placeOverElement);
    picker_.onColourChange = [this] {
        working_.SetMainColour(picker_.Colour());
        Changed(-1);
    };
    // Shows the working copy before the dialog runs; no broadcast is sent until the first change.
    Refresh();
    const int result = exec() == kResultOk ? kResultOk : kResultCancel;
    // Cleared and stopped before the picker is unbound and the skin freed, so no change or delayed
    // update arrives after the run.
    picker_.onColourChange = nullptr;
    picker_.Timer().stop();
    if (result == kResultOk) {
        working_.SetMainColour(picker_.Colour());
        for (int slot = 0; slot < kUserColourCount; ++slot) {
            working_.SetUserColour(slot, picker_.UserColours()[static_cast<std::size_t>(slot)]);
        }
        record = working_;
    } else if (actions_.broadcast) {
        // No record, neither final nor preview, no kind: the hand-over that ends a cancelled edit.
        actions_.broadcast(nullptr, false, false, -1);
    }
    picker_.Bind(nullptr, nullptr);
    FreeSkin();
    return result;
}

void LightSyncEditor::ChooseEffect(int effect)
{
    // Effects outside the four text rows are ignored.
    if (effect < 0 || effect >= static_cast<int>(kLightSyncEffectRows.size())) {
        return;
    }
    working_.SetEffect(static_cast<std::uint8_t>(effect));
    Changed(-1);
}

void LightSyncEditor::OnElement(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    // Ctrl is read from the keyboard state at the moment of the click. Clicks on picker elements
    // end here.
    if (picker_.HandleElement(element, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))) {
        return;
    }
    for (std::size_t kind = 0; kind < kDeviceIcons.size(); ++kind) {
        if (name == kDeviceIcons[kind]) {
            // The record decides: the icon shows its bit again after the change.
            working_.SetDeviceMask(working_.DeviceMask() ^ (1u << kind));
            Changed(static_cast<int>(kind));
            return;
        }
    }
    if (name == kEffectSelect) {
        Skin()->ResetMouse();
        // The program's skinned popup, opened under its element as every drop-down is.
        static_cast<void>(effectMenu_->PopupAtElement(*Skin(), kEffectSelect, false));
    } else if (name == kRgbMode || name == kSingleMode) {
        working_.SetMultiColour(name == kRgbMode);
        Changed(-1);
    } else if (name == kSpeedBar) {
        // The slider's position, 0 to 3, is stored as the level byte.
        working_.SetSpeed(static_cast<std::uint8_t>(element.Position()));
        Changed(-1);
    } else if (name == kBrightnessBar) {
        working_.SetBrightness(static_cast<std::uint8_t>(element.Position()));
        Changed(-1);
    } else if (name == "Ok") {
        done(kResultOk);
    } else if (name == "Cancel" || name == "Exit") {
        done(kResultCancel);
    }
}

// kind is the toggled device kind, or -1 for none, and is passed on to the broadcast unchanged.
void LightSyncEditor::Changed(int kind)
{
    Refresh();
    if (actions_.broadcast) {
        actions_.broadcast(&working_, false, true, kind);
    }
}

void LightSyncEditor::Refresh()
{
    skin::TSkin* skin = Skin();
    // ChooseEffect can run while no skin is loaded; the working copy still changes, but nothing is
    // shown.
    if (skin == nullptr) {
        return;
    }
    // An effect byte past the four rows is shown as effect 0 (all light), and the speed rule below
    // treats it the same way.
    const int effect = working_.Effect() < kLightSyncEffectRows.size() ? working_.Effect() : kAllLight;
    skin->SetCaption(kEffectSelect, Text(kLightSyncEffectRows[static_cast<std::size_t>(effect)]));
    skin->SetChecked(working_.MultiColour() ? kRgbMode : kSingleMode, true);
    skin->SetSliderPosition(kSpeedBar, working_.Speed());
    skin->SetSliderPosition(kBrightnessBar, working_.Brightness());
    // Speed counts only when colours cycle or the effect is not all light; single mode with effect
    // 0 disables the bar.
    skin->SetEnabled(kSpeedBar, working_.MultiColour() || effect != kAllLight);
    // Present kinds show their icon; the bits of absent kinds stay as they are.
    const std::uint32_t present = actions_.presentDeviceMask ? actions_.presentDeviceMask() : 0;
    for (std::size_t kind = 0; kind < kDeviceIcons.size(); ++kind) {
        skin->SetVisible(kDeviceIcons[kind], (present >> kind & 1) != 0);
        skin->SetChecked(kDeviceIcons[kind], (working_.DeviceMask() >> kind & 1) != 0);
    }
    // The colour can be picked only in single mode, and only when the effect is not the colourful
    // cycle.
    picker_.SetEnabled(!working_.MultiColour() && effect != kColourfulCycle);
}

} // namespace dialogs
