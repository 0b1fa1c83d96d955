/*
 * Turns a macro's event words into the lines of the manager's list. EventText picks a text by
 * event type. BuildEventList keeps only the events that have a text and notes whether a delay is
 * among them. PlaybackText names the action's playback mode from its until-press bit and repeat
 * count.
 */
#include "macro/macro_events.h"

#include "core/text.h"
#include "device/key_tables.h"

namespace macro {

namespace {

// Text rows of the mouse buttons a macro can hold.
int MouseButtonRow(std::uint8_t mask)
{
    // Only single-button masks match, so a mouse word holding two buttons has no row and is left
    // out of the list.
    switch (mask) {
    case device::mouse_button::kLeft:
        return 148;
    case device::mouse_button::kRight:
        return 149;
    case device::mouse_button::kMiddle:
        return 150;
    case device::mouse_button::kForward:
        return 151;
    case device::mouse_button::kBack:
        return 152;
    default:
        return -1;
    }
}

} // namespace

std::optional<std::string> EventText(MacroEvent word, const device::TextLookup& texts)
{
    switch (device::EventTypeOf(word)) {
    case device::EventType::Delay:
        return core::FormatText("%d ms", device::DelayOf(word));
    case device::EventType::Keyboard:
    case device::EventType::Consumer: {
        std::string name = device::KeyNameOfUsage(device::UsageCodeOf(word));
        if (name.empty()) {
            return std::nullopt;
        }
        return name;
    }
    case device::EventType::Mouse: {
        const int row = MouseButtonRow(device::ButtonsOf(word));
        if (row < 0) {
            return std::nullopt;
        }
        // Without a lookup, a mouse event is still listed, with empty text.
        return texts ? texts(row) : std::string();
    }
    default:
        return std::nullopt;
    }
}

EventList BuildEventList(const device::KeyAction& action, const device::TextLookup& texts)
{
    EventList list;
    for (MacroEvent word : action.Events()) {
        std::optional<std::string> text = EventText(word, texts);
        if (!text) {
            continue;
        }
        // A delay always has a text, so every counted delay sets hasDelay.
        if (device::EventTypeOf(word) == device::EventType::Delay) {
            list.hasDelay = true;
        }
        list.lines.push_back({word, std::move(*text)});
    }
    return list;
}

std::string PlaybackText(const device::KeyAction& action)
{
    // Until-press is checked first, so it is reported even when the repeat count is non-zero.
    if (action.UntilPress()) {
        return "until-press";
    }
    if (action.Repeat() == 0) {
        return "until-release";
    }
    return core::FormatText("times %d", action.Repeat());
}

} // namespace macro
