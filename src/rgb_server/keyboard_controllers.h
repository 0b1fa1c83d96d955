#pragma once

#include "rgb_server/sdk_session.h"

#include "device/model/keyboard_model.h"
#include "device/model/settings_link.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace rgb {

// How clients see a keyboard model's LEDs: every key of its physical layout (in layout order) as one matrix
// zone, drawn on a grid of one cell per key unit, then its side lights as a linear zone.
struct KeyboardLeds
{
    std::vector<int> keyIds; // LED i < keyIds.size() is the key with this id
    std::size_t sideLights = 0;
    ZoneInfo keys;
};
KeyboardLeds LedsOf(const device::ModelDescription& model);

// The attached keyboards as the server's controllers. What a client sets goes where the backlight page's edits
// go: into the current profile in memory, sent live to the keyboard and never saved, until a client saves a mode
// (written as Apply writes). "Direct" is the keyboard's user mode on the shown colour map; the side lights have
// one colour at a time, so they show the mean of the side zone's colours with the "All light" effect. Changes are
// gathered and sent by SendChanges, run from the event loop: a frame arriving while the keyboard still takes the
// last one only updates the profile, and the next send carries the newest colours.
class KeyboardControllers final : public SdkHost
{
public:
    // The keyboards clients may use, in the order they number them.
    void SetKeyboards(std::vector<device::TKeyboardModel*> keyboards);
    const std::vector<device::TKeyboardModel*>& Keyboards() const { return keyboards_; }

    std::size_t ControllerCount() const override { return keyboards_.size(); }
    ControllerInfo Describe(std::size_t controller) const override;
    std::vector<std::uint32_t> Zones(std::size_t controller) const override;
    std::size_t ModeCount(std::size_t controller) const override;
    void SetColours(std::size_t controller, std::size_t first, std::span<const SdkColour> colours) override;
    void SetCustomMode(std::size_t controller) override;
    void SetMode(std::size_t controller, std::size_t mode, const ModeInfo& info, bool save) override;

    // Called when changes wait to be sent (once until SendChanges ran).
    std::function<void()> onChanges;
    // One live send per keyboard that has changes, each through its keyboard's sequencer.
    void SendChanges();
    bool HasChanges() const;
    // Puts back the saved profile of every keyboard a client changed and did not save (as Cancel does).
    void RestoreChanged();

private:
    struct Keyboard
    {
        device::TKeyboardModel* model = nullptr;
        KeyboardLeds leds;
        std::vector<SdkColour> sideColours;
        std::uint8_t pending = 0; // LivePart bits
        bool changed = false;     // since the last save
        bool save = false;        // a client asked to save the profile
    };

    void Mark(Keyboard& keyboard, device::LivePart part);
    void ShowSideColours(Keyboard& keyboard);
    void ShowDirect(Keyboard& keyboard);

    std::vector<device::TKeyboardModel*> keyboards_;
    std::vector<Keyboard> state_;
    bool told_ = false;
};

} // namespace rgb
