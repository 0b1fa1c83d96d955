#pragma once

#include "device/key_action.h"
#include "device/text_lookup.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// A built-in action and the assignment-menu item that offers it.
struct CatalogueAction
{
    std::string_view item;
    KeyAction action;
};

// Every built-in action, one per menu item, byte for byte as the keyboard receives it.
const std::vector<CatalogueAction>& BuiltInActions();
// The action of a menu item, null when the item carries none.
const KeyAction* BuiltInAction(std::string_view item);

// One choice of the user key usage submenus: a plain key usage that replaces a key's own function.
struct UserKeyEntry
{
    int row = -1;               // text row of the caption, -1 for none
    std::uint16_t code = 0;     // keyboard usage, or kCustomKeyConsumerFlag plus a consumer usage
    std::string_view caption{}; // fixed caption when there is no row

    bool IsSeparator() const { return row < 0 && code == 0 && caption.empty(); }
};

struct UserKeyGroup
{
    int row = 0;
    std::span<const UserKeyEntry> entries;
    // A group without entries is chosen itself and carries code 0: it removes the custom key.
    std::uint16_t code = 0;
};

constexpr std::size_t kUserKeyGroupCount = 7;
extern const std::array<UserKeyGroup, kUserKeyGroupCount> kUserKeyGroups;

// The entry's text row, else its fixed caption, else the key name of its code (consumer codes with the
// key tables' consumer bit instead of 0x1000). Separators have no caption.
std::string UserKeyEntryCaption(const UserKeyEntry& entry, const TextLookup& texts);
// A custom-key code in the form the key tables name it.
std::uint16_t UsageOfCustomKey(std::uint16_t code);

} // namespace device
