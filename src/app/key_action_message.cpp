/*
 * Decodes a key-action window message into a model index, a key index and a type-text flag,
 * turning away messages that are not ours.
 */
#include "app/key_action_message.h"

namespace app {

namespace {

constexpr std::uintptr_t kActionBit = 0x80;
constexpr std::uintptr_t kTypeTextBit = 0x40;

} // namespace

std::optional<KeyActionRequest> AcceptKeyAction(std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t handle,
                                                int modelCount)
{
    const int model = static_cast<int>((wParam >> 8) & 0xFF);
    // The action bit lies in the event word's low byte; without it the word is not a launch or
    // text key.
    if (model >= modelCount || (wParam & kActionBit) == 0 || lParam != handle) {
        return std::nullopt;
    }
    const std::uintptr_t low = wParam & 0xFF;
    const std::uintptr_t high = (wParam >> 16) & 0xFF;
    const std::uintptr_t word = high * 256 + low;
    if (word >= 0x00F0 && word <= 0x00F3) {
        return std::nullopt;
    }
    KeyActionRequest request;
    request.model = model;
    // Example: low 0x85, high 0x02 gives word 0x0285, not in the refused range, and key index 2*16
    // + 5 = 37.
    request.keyIndex = static_cast<int>((high * 16 + (low & 0x0F)) % 256);
    request.typeText = (wParam & kTypeTextBit) != 0;
    return request;
}

} // namespace app
