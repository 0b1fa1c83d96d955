#pragma once

#include <cstdint>
#include <optional>

namespace app {

// A launch or type-text key the keyboard reported, as the model posts it to the main window: wParam holds the
// key's first event word (low byte in bits 0..7, high byte in bits 16..23) and the model's index (bits 8..15),
// lParam the main window's handle.
struct KeyActionRequest
{
    int model = 0;
    int keyIndex = 0;
    bool typeText = false;
};

// The request of a message; none when it is not one of ours (model outside the table, not a launch or text
// word, another window's handle) or names a device function that has no key (0x00F0..0x00F3).
std::optional<KeyActionRequest> AcceptKeyAction(std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t handle,
                                                int modelCount);

} // namespace app
