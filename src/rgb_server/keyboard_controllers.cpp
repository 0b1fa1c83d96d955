/*
 * Presents each keyboard model as an RGB controller: LedsOf lays its keys into a matrix zone,
 * Describe reports names, modes and colours from the current profile, and SetColours and SetMode
 * edit that profile and set pending live-part bits through Mark. Mode 0 is Direct and modes 1..
 * follow the model's effect menu. Mark calls onChanges once until SendChanges runs, which sends
 * each keyboard's pending parts live or, when a save was asked for, applies the whole profile;
 * RestoreChanged instead reverts every keyboard edited since. Side-light colours are kept here and
 * shown on the device as their mean.
 */
#include "rgb_server/keyboard_controllers.h"

#include "core/language.h"
#include "device/firmware_image.h"
#include "device/key_tables.h"
#include "device/model/lighting.h"
#include "device/model/profile_layout.h"
#include "platform/hid.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

namespace rgb {

namespace {

using device::LivePart;
namespace state_byte = device::state_byte;

constexpr std::string_view kVendor = "Norvaltide";
// Mode 0 is Direct; effect modes are numbered from 1.
constexpr std::size_t kDirectMode = 0;
// Side effect codes written by ShowSideColours: this one for a non-black mean colour, kSideOff for
// black.
constexpr int kAllLightSideEffect = 3;
constexpr int kSideOff = 0;

std::uint8_t Bit(LivePart part)
{
    // Each part's bit in Keyboard::pending; e.g. a part whose value is 2 gives 0b100.
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(part));
}

// "KEY_GRAVE_ACCENT" reads "Key: Grave Accent".
std::string LedName(int keyId)
{
    std::string_view element = device::KeyIdName(keyId);
    if (element.starts_with("KEY_")) {
        element.remove_prefix(4);
    }
    std::string name = "Key: ";
    bool wordStart = true;
    for (const char c : element) {
        if (c == '_') {
            name += ' ';
            wordStart = true;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Each word gets a capital first letter and lower case after it, so KEY_LEFT_SHIFT reads
        // "Key: Left Shift"; a name without KEY_ is kept whole.
        name += static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = false;
    }
    return name;
}

std::string EffectName(const device::LightEffect& effect)
{
    const core::LanguageTable* english = core::BuiltInTable(core::LanguageId::English);
    const std::string row = english != nullptr ? english->Row(effect.nameRow) : std::string();
    // Falls back to "Effect <code>" when no English table exists or its row is empty.
    return row.empty() ? "Effect " + std::to_string(effect.code) : row;
}

std::uint32_t Clamped(std::uint32_t value, int maximum)
{
    // E.g. 9 with maximum 4 gives 4.
    return std::min(value, static_cast<std::uint32_t>(maximum));
}

device::ModelProfile& Current(device::TKeyboardModel& model)
{
    return model.Profiles().Current();
}

bool DirectShown(const device::ModelProfile& profile)
{
    // A non-zero user-mode byte means the per-key colour map (Direct) is shown rather than an
    // effect.
    return profile.State(state_byte::kUserMode) != 0;
}

// The effect of a mode: modes 1.. follow the backlight page's effect menu.
const device::LightEffect& EffectOfMode(const device::ModelDescription& model, std::size_t mode)
{
    // mode must lie in 1..effectMenuOrder.size(); e.g. mode 1 is the effect at effectMenuOrder[0].
    return device::kKeyEffects[model.effectMenuOrder[mode - 1]];
}

ModeInfo DirectMode(const device::ModelProfile& profile)
{
    ModeInfo mode;
    mode.name = "Direct";
    mode.value = static_cast<std::int32_t>(kDirectMode);
    mode.flags = mode_flag::kHasPerLedColour | mode_flag::kHasBrightness | mode_flag::kManualSave;
    mode.brightnessMax = device::kMaxBrightness;
    mode.brightness = profile.State(state_byte::kBrightness);
    mode.colourMode = ColourMode::PerLed;
    return mode;
}

ModeInfo EffectMode(const device::ModelProfile& profile, const device::LightEffect& effect, std::size_t index)
{
    ModeInfo mode;
    mode.name = EffectName(effect);
    mode.value = static_cast<std::int32_t>(index);
    mode.flags = mode_flag::kHasBrightness | mode_flag::kManualSave;
    mode.brightnessMax = device::kMaxBrightness;
    mode.brightness = profile.State(state_byte::kBrightness);
    // Speed and colour controls are offered only when the effect's flags allow them.
    if ((effect.flags & device::effect_flag::kSpeed) != 0) {
        mode.flags |= mode_flag::kHasSpeed;
        mode.speedMax = device::kMaxEffectSpeed;
        mode.speed = profile.State(state_byte::kEffectSpeed);
    }
    if ((effect.flags & device::effect_flag::kColour) != 0) {
        // One of the basic colours, or the effect's own colours (the page's ninth button).
        mode.flags |= mode_flag::kHasModeSpecificColour | mode_flag::kHasRandomColour;
        mode.coloursMin = 1;
        mode.coloursMax = 1;
        const int colour = profile.State(state_byte::kEffectColour);
        // The multicolour index reads as Random; the palette colour reported then is slot 0.
        mode.colourMode = colour == device::kMulticolourIndex ? ColourMode::Random : ColourMode::ModeSpecific;
        mode.colours = {profile.PaletteColour(device::kEffectPalette, colour < device::kMulticolourIndex ? colour : 0)};
    }
    return mode;
}

} // namespace

KeyboardLeds LedsOf(const device::ModelDescription& model)
{
    KeyboardLeds leds;
    const device::PhysicalLayout& layout = model.physicalLayout();
    // Rows are the distinct heights keys start at; a key's column is the key unit its left edge lies in, or the
    // next free one.
    std::map<float, std::uint32_t> rows;
    // E.g. keys starting at y 0, 1 and 1.25 give rows 0, 1 and 2, in ascending y; y values must be
    // exactly equal to share a row.
    for (const device::PhysicalKey& key : layout.keys) {
        rows.emplace(key.rect.y, 0);
    }
    std::uint32_t row = 0;
    for (auto& [y, index] : rows) {
        index = row++;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> cells;
    std::uint32_t width = 0;
    for (const device::PhysicalKey& key : layout.keys) {
        const std::uint32_t at = rows[key.rect.y];
        // E.g. two keys in one row at x 1.5 and 1.75 both floor to column 1, so the second moves
        // on to column 2; a negative x counts as column 0.
        auto column = static_cast<std::uint32_t>(std::max(0.0f, std::floor(key.rect.x)));
        while (cells.contains({at, column})) {
            ++column;
        }
        // Matrix cells hold the LED's index in keyIds, which follows layout.keys order; width is
        // one past the largest column used.
        cells[{at, column}] = static_cast<std::uint32_t>(leds.keyIds.size());
        leds.keyIds.push_back(key.keyId);
        width = std::max(width, column + 1);
    }
    leds.keys.name = "Keyboard";
    leds.keys.type = ZoneType::Matrix;
    leds.keys.ledCount = static_cast<std::uint32_t>(leds.keyIds.size());
    leds.keys.matrixHeight = row;
    leds.keys.matrixWidth = width;
    // Cells that no key lands in stay kNoLed.
    leds.keys.matrix.assign(static_cast<std::size_t>(row) * width, kNoLed);
    for (const auto& [place, led] : cells) {
        leds.keys.matrix[place.first * width + place.second] = led;
    }
    leds.sideLights = model.Protocol().sideLightCount;
    return leds;
}

void KeyboardControllers::SetKeyboards(std::vector<device::TKeyboardModel*> keyboards)
{
    std::vector<Keyboard> state;
    for (device::TKeyboardModel* model : keyboards) {
        // A model already known (same pointer) keeps its colours and pending edits; keyboards
        // missing from the new list lose their state.
        const auto kept =
            std::find_if(state_.begin(), state_.end(), [&](const Keyboard& k) { return k.model == model; });
        if (kept != state_.end()) {
            state.push_back(std::move(*kept));
            continue;
        }
        Keyboard keyboard;
        keyboard.model = model;
        keyboard.leds = LedsOf(model->Description());
        // Side colours start at 0 and are set only by SetColours.
        keyboard.sideColours.assign(keyboard.leds.sideLights, 0);
        state.push_back(std::move(keyboard));
    }
    keyboards_ = std::move(keyboards);
    state_ = std::move(state);
}

ControllerInfo KeyboardControllers::Describe(std::size_t controller) const
{
    // at() throws std::out_of_range for an unknown controller index; the other per-controller
    // calls do the same.
    const Keyboard& keyboard = state_.at(controller);
    device::TKeyboardModel& model = *keyboard.model;
    const device::ModelDescription& description = model.Description();
    const device::ModelProfile& profile = Current(model);
    ControllerInfo info;
    // The model's own product name wins; the description entry's name is the fallback when it is
    // empty.
    info.name = model.ProductName().empty() ? std::string(description.entry->productName) : model.ProductName();
    info.vendor = kVendor;
    info.description = std::string(description.entry->code) + " gaming keyboard";
    // A negative firmware version leaves version unset.
    if (model.FirmwareVersion() >= 0) {
        info.version = device::FirmwareText(static_cast<std::uint16_t>(model.FirmwareVersion()));
    }
    if (const platform::HidDevice* hid = model.HidDevice()) {
        info.location = "HID: " + hid->Location();
        info.serial = hid->Location();
    }
    info.modes.push_back(DirectMode(profile));
    for (std::size_t mode = 1; mode <= description.effectMenuOrder.size(); ++mode) {
        info.modes.push_back(EffectMode(profile, EffectOfMode(description, mode), mode));
    }
    info.activeMode = 0;
    if (!DirectShown(profile)) {
        const auto shown = std::find(description.effectMenuOrder.begin(), description.effectMenuOrder.end(),
                                     profile.State(state_byte::kEffect));
        // E.g. the current effect at effectMenuOrder[2] gives active mode 3.
        info.activeMode = static_cast<std::int32_t>(shown - description.effectMenuOrder.begin()) + 1;
    }
    info.zones.push_back(keyboard.leds.keys);
    const int map = profile.State(state_byte::kUserMap);
    for (const int keyId : keyboard.leds.keyIds) {
        info.leds.push_back({LedName(keyId), static_cast<std::uint32_t>(keyId)});
        // Key colours come from the current user map; a key with no colour there reports 0.
        info.colours.push_back(model.Lighting().KeyColour(map, keyId).value_or(0));
    }
    if (keyboard.leds.sideLights > 0) {
        ZoneInfo sides;
        sides.name = "Side lights";
        sides.type = ZoneType::Linear;
        sides.ledCount = static_cast<std::uint32_t>(keyboard.leds.sideLights);
        info.zones.push_back(sides);
        for (std::size_t light = 0; light < keyboard.leds.sideLights; ++light) {
            // Side LEDs follow the keys, in the order SetColours counts them, with their index as
            // value.
            info.leds.push_back({"Side light " + std::to_string(light + 1), static_cast<std::uint32_t>(light)});
            info.colours.push_back(keyboard.sideColours[light]);
        }
    }
    return info;
}

std::vector<std::uint32_t> KeyboardControllers::Zones(std::size_t controller) const
{
    const KeyboardLeds& leds = state_.at(controller).leds;
    // Same zone order as Describe: keys, then side lights when there are any.
    std::vector<std::uint32_t> zones = {leds.keys.ledCount};
    if (leds.sideLights > 0) {
        zones.push_back(static_cast<std::uint32_t>(leds.sideLights));
    }
    return zones;
}

std::size_t KeyboardControllers::ModeCount(std::size_t controller) const
{
    return 1 + state_.at(controller).model->Description().effectMenuOrder.size();
}

void KeyboardControllers::Mark(Keyboard& keyboard, LivePart part)
{
    keyboard.pending = static_cast<std::uint8_t>(keyboard.pending | Bit(part));
    keyboard.changed = true;
    // told_ keeps onChanges to one call between sends, however many parts are marked.
    if (!told_ && onChanges) {
        told_ = true;
        onChanges();
    }
}

void KeyboardControllers::SetColours(std::size_t controller, std::size_t first, std::span<const SdkColour> colours)
{
    Keyboard& keyboard = state_.at(controller);
    device::TKeyboardModel& model = *keyboard.model;
    const int map = Current(model).State(state_byte::kUserMap);
    const std::size_t keys = keyboard.leds.keyIds.size();
    // Set even when nothing is shown yet, so RestoreChanged reverts these colours too.
    keyboard.changed = true;
    bool sides = false;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // LED numbers run over the keys, then the side lights: with 100 keys and 2 side lights,
        // LED 101 is side light 2 and LED 102 is ignored.
        const std::size_t led = first + i;
        if (led < keys) {
            // The top byte of each colour is dropped.
            model.Lighting().PaintKey(keyboard.leds.keyIds[led], map, colours[i] & 0xFF'FFFF);
        } else if (led - keys < keyboard.sideColours.size()) {
            keyboard.sideColours[led - keys] = colours[i] & 0xFF'FFFF;
            sides = true;
        }
    }
    if (!DirectShown(Current(model))) {
        return; // kept for when Direct is chosen
    }
    // The colour map is marked only when the batch starts among the keys.
    if (first < keys) {
        Mark(keyboard, LivePart::ColourMap);
    }
    if (sides) {
        ShowSideColours(keyboard);
    }
}

void KeyboardControllers::ShowSideColours(Keyboard& keyboard)
{
    if (keyboard.sideColours.empty()) {
        return;
    }
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    for (const SdkColour colour : keyboard.sideColours) {
        red += core::RedOf(colour);
        green += core::GreenOf(colour);
        blue += core::BlueOf(colour);
    }
    const auto count = static_cast<std::uint32_t>(keyboard.sideColours.size());
    // E.g. two side colours, one red 255 and one blue 255, average to red 127, green 0, blue 127;
    // integer division rounds down.
    const core::Colour mean =
        core::MakeColour(static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
                         static_cast<std::uint8_t>(blue / count));
    device::ModelProfile& profile = Current(*keyboard.model);
    int slot = profile.State(state_byte::kSideColour);
    // The current slot is reused unless it holds the multicolour index, then slot 0.
    if (slot >= device::kMulticolourIndex) {
        slot = 0;
    }
    // A black mean switches the side lights off instead of lighting them black.
    profile.SetState(state_byte::kSideEffect, static_cast<std::uint8_t>(mean == 0 ? kSideOff : kAllLightSideEffect));
    profile.SetState(state_byte::kSideColour, static_cast<std::uint8_t>(slot));
    profile.SetPaletteColour(device::kSidePalette, slot, mean);
    Mark(keyboard, LivePart::Palettes);
    Mark(keyboard, LivePart::State);
}

void KeyboardControllers::ShowDirect(Keyboard& keyboard)
{
    device::ModelProfile& profile = Current(*keyboard.model);
    if (!DirectShown(profile)) {
        // The map may have changed while an effect was shown.
        profile.SetState(state_byte::kUserMode, 1);
        // Marking the colour map sends the whole current map along with the switch.
        Mark(keyboard, LivePart::State);
        Mark(keyboard, LivePart::ColourMap);
    }
}

void KeyboardControllers::SetCustomMode(std::size_t controller)
{
    Keyboard& keyboard = state_.at(controller);
    // Nothing happens when Direct is already shown.
    if (!DirectShown(Current(*keyboard.model))) {
        ShowDirect(keyboard);
        keyboard.model->RefreshPages(-1);
    }
}

void KeyboardControllers::SetMode(std::size_t controller, std::size_t mode, const ModeInfo& info, bool save)
{
    Keyboard& keyboard = state_.at(controller);
    device::TKeyboardModel& model = *keyboard.model;
    device::ModelProfile& profile = Current(model);
    // Brightness is written only when the caller gives one.
    if (info.brightness) {
        profile.SetState(state_byte::kBrightness,
                         static_cast<std::uint8_t>(Clamped(*info.brightness, device::kMaxBrightness)));
        profile.SetState(state_byte::kLightingChanged, 1);
    }
    if (mode == kDirectMode) {
        ShowDirect(keyboard);
    } else {
        const device::LightEffect& effect = EffectOfMode(model.Description(), mode);
        // Choosing an effect leaves Direct: user mode 0 plus the effect's code.
        profile.SetState(state_byte::kUserMode, 0);
        profile.SetState(state_byte::kEffect, effect.code);
        if ((effect.flags & device::effect_flag::kSpeed) != 0) {
            profile.SetState(state_byte::kEffectSpeed,
                             static_cast<std::uint8_t>(Clamped(info.speed, device::kMaxEffectSpeed)));
            profile.SetState(state_byte::kLightingChanged, 1);
        }
        if ((effect.flags & device::effect_flag::kColour) != 0) {
            // Random selects the multicolour index; a specific colour goes into the current
            // palette slot (slot 0 when that slot was the multicolour index) and marks the
            // palettes; a specific mode with no colour changes nothing.
            if (info.colourMode == ColourMode::Random) {
                profile.SetState(state_byte::kEffectColour, device::kMulticolourIndex);
            } else if (info.colourMode == ColourMode::ModeSpecific && !info.colours.empty()) {
                int index = profile.State(state_byte::kEffectColour);
                if (index >= device::kMulticolourIndex) {
                    index = 0;
                }
                profile.SetState(state_byte::kEffectColour, static_cast<std::uint8_t>(index));
                profile.SetPaletteColour(device::kEffectPalette, index, info.colours.front() & 0xFF'FFFF);
                Mark(keyboard, LivePart::Palettes);
            }
        }
    }
    // State is marked for every mode change; a requested save stays set until SendChanges uses it.
    Mark(keyboard, LivePart::State);
    keyboard.save = keyboard.save || save;
    model.RefreshPages(-1);
}

bool KeyboardControllers::HasChanges() const
{
    return std::any_of(state_.begin(), state_.end(), [](const Keyboard& k) { return k.pending != 0; });
}

void KeyboardControllers::SendChanges()
{
    // Cleared first, so an edit made while sending raises onChanges again.
    told_ = false;
    // The list may change while a send pumps the event loop: each keyboard is looked up again.
    for (std::size_t i = 0; i < state_.size(); ++i) {
        // Bits are taken before sending, so edits arriving during the send are kept for the next
        // round.
        const std::uint8_t pending = std::exchange(state_[i].pending, 0);
        if (pending == 0) {
            continue;
        }
        if (std::exchange(state_[i].save, false)) {
            // The full write sends everything the profile holds and saves it.
            state_[i].changed = false;
            // changed is cleared so RestoreChanged no longer reverts this keyboard.
            state_[i].model->Apply(true);
            continue;
        }
        // Every part is marked first, so that one send carries them all.
        device::SettingsLink& link = state_[i].model->Link();
        LivePart last = LivePart::State;
        for (const LivePart part : {LivePart::State, LivePart::Palettes, LivePart::ColourMap}) {
            if ((pending & Bit(part)) != 0) {
                link.MarkPending(part);
                last = part;
            }
        }
        // last is the latest of State, Palettes, ColourMap that is pending; e.g. State and
        // ColourMap pending gives ColourMap.
        link.SendLive(last);
    }
}

void KeyboardControllers::RestoreChanged()
{
    for (Keyboard& keyboard : state_) {
        if (std::exchange(keyboard.changed, false)) {
            keyboard.pending = 0;
            keyboard.save = false;
            // Pending and save bits are dropped too, so a later SendChanges does not send the
            // reverted edits.
            keyboard.model->Restore(false);
        }
    }
}

} // namespace rgb
