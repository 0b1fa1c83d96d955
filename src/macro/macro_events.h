#pragma once

#include "device/key_action.h"
#include "device/text_lookup.h"

#include <optional>
#include <string>
#include <vector>

namespace macro {

using device::MacroEvent;

// The text of an event in the macro manager's list: the key's name, the mouse button's name, or "%d ms".
// None for an event the list does not show (a key without a name, a mouse mask that is not one of the five
// buttons, anything else); such events are dropped the next time the list is committed.
std::optional<std::string> EventText(MacroEvent word, const device::TextLookup& texts);

struct EventLine
{
    MacroEvent word = 0;
    std::string text;
};

struct EventList
{
    std::vector<EventLine> lines;
    bool hasDelay = false;
};

// The shown lines of an action's counted events.
EventList BuildEventList(const device::KeyAction& action, const device::TextLookup& texts);

// How the keyboard plays a macro: "times N", "until-press" or "until-release".
std::string PlaybackText(const device::KeyAction& action);

} // namespace macro
