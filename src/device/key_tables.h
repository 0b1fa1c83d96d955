#pragma once

#include "core/bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace device {

// A key has four names: its key id (place in the list below, also its element on the keyboard picture),
// its matrix code (row and column in the switch matrix), its key index (0..103, the slot of its record in a
// profile) and its colour position (cell of a per-key colour map).
constexpr int kKeyIdCount = 126;
constexpr int kKeyIndexCount = 104;
constexpr int kKeyMapSize = 256;
constexpr int kMaxMatrixRows = 8;
constexpr int kMaxMatrixColumns = 32;
// The colour maps use a fixed 8 x 13 grid whatever the keyboard's own geometry.
constexpr int kColourMapColumns = 13;
// Matrix code 56 is the Fn key: the keyboard never lets it be reassigned.
constexpr int kUnassignableMatrixCode = 56;

extern const std::array<std::string_view, kKeyIdCount> kKeyIdNames;
// Shown on the picture only: these repeat key ids 117..125.
extern const std::array<std::string_view, 9> kDisplayOnlyKeyNames;
// The second rectangle of the L-shaped Enter key; lights and reacts together with KEY_ENTER.
constexpr std::string_view kEnterExtensionName = "KEY_ENTER_EXT";
constexpr int kEnterKeyId = 70;
extern const std::array<std::string_view, 5> kStateIndicatorNames;
constexpr int kSideLightCount = 16;
constexpr int kSideLightParts = 4;

// Element name of key id 0..125, empty for any other id.
std::string_view KeyIdName(int keyId);
// Key id of an element name (exact, case-sensitive), -1 when it is no key.
int KeyIdOf(std::string_view name);
// "SIDE_LEDn" for part 0, "SIDE_LEDn-p" for parts 1..3; empty outside light 1..16, part 0..3.
std::string SideLightElementName(int light, int part);

struct MatrixPosition
{
    int row = 0;
    int column = 0;
    bool operator==(const MatrixPosition&) const = default;
};

// What the keyboard says about its keys: its geometry (from its description) and its key map, where byte k
// belongs to key id k and holds the key's matrix code plus one (0: no such key).
struct KeyboardMatrix
{
    int rows = 0;
    int columns = 0;
    core::Bytes keyMap;
};

std::optional<MatrixPosition> MatrixOf(const KeyboardMatrix& matrix, int keyId);
// 0..103, or -1 for keys that do not exist, cannot be assigned or fall outside the profile's key slots.
int KeyIndexOf(const KeyboardMatrix& matrix, int keyId);
constexpr int ColourPositionOf(int row, int column)
{
    return row * kColourMapColumns + column;
}
// Cell of the keyboard's LED snapshot, which is laid out in the keyboard's own columns.
constexpr int SnapshotPositionOf(int row, int column, int columns)
{
    return row * columns + column;
}

// Usages of the HID keyboard page are 1..255; consumer-page usages carry this bit.
constexpr std::uint16_t kConsumerUsageFlag = 0x8000;

struct KeyName
{
    std::string_view name;
    std::uint16_t usage = 0;
};

// Display name and HID usage of every Windows virtual-key code; the key filter of the program speaks these
// codes, so the names and usages stay indexed by them.
extern const std::array<KeyName, 256> kVirtualKeyNames;

enum class ScanVariant
{
    Plain,
    Extended, // E0-prefixed
    Consumer, // the key's Fn-layer media function
};

// Set-1 scan codes 0..127 with their three variants.
extern const std::array<std::array<KeyName, 3>, 128> kScanCodeNames;

struct ScanCodeRef
{
    std::uint8_t scanCode = 0;
    ScanVariant variant = ScanVariant::Plain;
    bool operator==(const ScanCodeRef&) const = default;
};

// Reverse indexes of the scan-code table, built on first use. Keyboard usages 1..255; consumer usages are
// passed with or without kConsumerUsageFlag and must be below 1024.
std::optional<ScanCodeRef> ScanCodeOfKeyboardUsage(std::uint16_t usage);
std::optional<ScanCodeRef> ScanCodeOfConsumerUsage(std::uint16_t usage);

struct VirtualKey
{
    std::uint8_t code = 0;
    bool extended = false;
    bool operator==(const VirtualKey&) const = default;
};

std::optional<VirtualKey> UsageToVirtualKey(std::uint16_t usage);

// The system's own key-name text for a scan code. Linux has no such call, so the default source answers
// empty and the table names are used; a test or a desktop that has names can install another source.
using KeyNameSource = std::function<std::string(std::uint8_t scanCode, bool extended, bool distinguishSides)>;
void SetKeyNameSource(KeyNameSource source);

std::string KeyNameOfUsage(std::uint16_t usage);
std::string KeyNameOfScanCode(int scanCode, bool extended, bool distinguishSides);

struct VirtualKeyName
{
    std::string text;
    std::uint16_t usage = 0;
    bool operator==(const VirtualKeyName&) const = default;
};
VirtualKeyName KeyNameOfVirtualKey(int vk, bool extended);

// Modifier bits in the order of the HID modifier byte's left half.
enum ModifierBit : std::uint8_t
{
    kModifierCtrl = 1,
    kModifierShift = 2,
    kModifierAlt = 4,
    kModifierWin = 8,
};
// "Ctrl+Shift+A": the named modifiers in fixed order, then the key name.
std::string CombinationText(std::uint8_t modifiers, std::string_view keyName);

// A key name shown literally in a menu: every "&" doubled, and a lone "-" is not taken for a separator.
std::string MenuCaption(std::string_view text);
// Firmware version 0x0153 as "1.53": hex digits, the top one only when non-zero, a point before the last two.
std::string VersionText(std::uint16_t version);

} // namespace device
