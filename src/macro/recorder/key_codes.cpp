#include "macro/recorder/key_codes.h"

#include <array>
#include <linux/input-event-codes.h>
#include <utility>

namespace macro {

namespace {

struct Row
{
    int evdev;
    WindowsKey key;
};

constexpr bool kExt = true;

// Every key of a full-size ANSI keyboard and of a 105-key ISO keyboard, the media and browser keys and the
// Asian keys. Two ISO keys deserve a word: the key left of Enter ("#~") sends the same evdev code and set-1
// scan code as the ANSI backslash, so it gives "\|" (usage 0x31); the extra key beside left Shift gives
// VK_OEM_102, "\|" with usage 0x64. The Windows keys and the Menu key are E0-prefixed; Pause is the plain
// 0x45 and Num Lock the extended one, as a keyboard hook reports them. The Japanese and Korean keys give what
// their virtual keys are named: Ro and Yen the backslash keys, Katakana/Hiragana and Hangul 0x90, Hanja 0x91.
constexpr std::array kRows = std::to_array<Row>({
    {KEY_ESC, {0x1B, 0x01}},
    {KEY_1, {'1', 0x02}},
    {KEY_2, {'2', 0x03}},
    {KEY_3, {'3', 0x04}},
    {KEY_4, {'4', 0x05}},
    {KEY_5, {'5', 0x06}},
    {KEY_6, {'6', 0x07}},
    {KEY_7, {'7', 0x08}},
    {KEY_8, {'8', 0x09}},
    {KEY_9, {'9', 0x0A}},
    {KEY_0, {'0', 0x0B}},
    {KEY_MINUS, {0xBD, 0x0C}},
    {KEY_EQUAL, {0xBB, 0x0D}},
    {KEY_BACKSPACE, {0x08, 0x0E}},
    {KEY_TAB, {0x09, 0x0F}},
    {KEY_Q, {'Q', 0x10}},
    {KEY_W, {'W', 0x11}},
    {KEY_E, {'E', 0x12}},
    {KEY_R, {'R', 0x13}},
    {KEY_T, {'T', 0x14}},
    {KEY_Y, {'Y', 0x15}},
    {KEY_U, {'U', 0x16}},
    {KEY_I, {'I', 0x17}},
    {KEY_O, {'O', 0x18}},
    {KEY_P, {'P', 0x19}},
    {KEY_LEFTBRACE, {0xDB, 0x1A}},
    {KEY_RIGHTBRACE, {0xDD, 0x1B}},
    {KEY_ENTER, {0x0D, 0x1C}},
    {KEY_LEFTCTRL, {0xA2, 0x1D}},
    {KEY_A, {'A', 0x1E}},
    {KEY_S, {'S', 0x1F}},
    {KEY_D, {'D', 0x20}},
    {KEY_F, {'F', 0x21}},
    {KEY_G, {'G', 0x22}},
    {KEY_H, {'H', 0x23}},
    {KEY_J, {'J', 0x24}},
    {KEY_K, {'K', 0x25}},
    {KEY_L, {'L', 0x26}},
    {KEY_SEMICOLON, {0xBA, 0x27}},
    {KEY_APOSTROPHE, {0xDE, 0x28}},
    {KEY_GRAVE, {0xC0, 0x29}},
    {KEY_LEFTSHIFT, {0xA0, 0x2A}},
    {KEY_BACKSLASH, {0xDC, 0x2B}},
    {KEY_Z, {'Z', 0x2C}},
    {KEY_X, {'X', 0x2D}},
    {KEY_C, {'C', 0x2E}},
    {KEY_V, {'V', 0x2F}},
    {KEY_B, {'B', 0x30}},
    {KEY_N, {'N', 0x31}},
    {KEY_M, {'M', 0x32}},
    {KEY_COMMA, {0xBC, 0x33}},
    {KEY_DOT, {0xBE, 0x34}},
    {KEY_SLASH, {0xBF, 0x35}},
    {KEY_RIGHTSHIFT, {0xA1, 0x36}},
    {KEY_KPASTERISK, {0x6A, 0x37}},
    {KEY_LEFTALT, {0xA4, 0x38}},
    {KEY_SPACE, {0x20, 0x39}},
    {KEY_CAPSLOCK, {0x14, 0x3A}},
    {KEY_F1, {0x70, 0x3B}},
    {KEY_F2, {0x71, 0x3C}},
    {KEY_F3, {0x72, 0x3D}},
    {KEY_F4, {0x73, 0x3E}},
    {KEY_F5, {0x74, 0x3F}},
    {KEY_F6, {0x75, 0x40}},
    {KEY_F7, {0x76, 0x41}},
    {KEY_F8, {0x77, 0x42}},
    {KEY_F9, {0x78, 0x43}},
    {KEY_F10, {0x79, 0x44}},
    {KEY_NUMLOCK, {0x90, 0x45, kExt}},
    {KEY_SCROLLLOCK, {0x91, 0x46}},
    {KEY_KP7, {0x67, 0x47}},
    {KEY_KP8, {0x68, 0x48}},
    {KEY_KP9, {0x69, 0x49}},
    {KEY_KPMINUS, {0x6D, 0x4A}},
    {KEY_KP4, {0x64, 0x4B}},
    {KEY_KP5, {0x65, 0x4C}},
    {KEY_KP6, {0x66, 0x4D}},
    {KEY_KPPLUS, {0x6B, 0x4E}},
    {KEY_KP1, {0x61, 0x4F}},
    {KEY_KP2, {0x62, 0x50}},
    {KEY_KP3, {0x63, 0x51}},
    {KEY_KP0, {0x60, 0x52}},
    {KEY_KPDOT, {0x6E, 0x53}},
    {KEY_102ND, {0xE2, 0x56}},
    {KEY_F11, {0x7A, 0x57}},
    {KEY_F12, {0x7B, 0x58}},
    {KEY_RO, {0xE2, 0x73}},
    {KEY_KATAKANAHIRAGANA, {0x15, 0x70}},
    {KEY_HENKAN, {0x1C, 0x79}},
    {KEY_MUHENKAN, {0x1D, 0x7B}},
    {KEY_KPENTER, {0x0D, 0x1C, kExt}},
    {KEY_RIGHTCTRL, {0xA3, 0x1D, kExt}},
    {KEY_KPSLASH, {0x6F, 0x35, kExt}},
    {KEY_SYSRQ, {0x2C, 0x37, kExt}},
    {KEY_RIGHTALT, {0xA5, 0x38, kExt}},
    {KEY_HOME, {0x24, 0x47, kExt}},
    {KEY_UP, {0x26, 0x48, kExt}},
    {KEY_PAGEUP, {0x21, 0x49, kExt}},
    {KEY_LEFT, {0x25, 0x4B, kExt}},
    {KEY_RIGHT, {0x27, 0x4D, kExt}},
    {KEY_END, {0x23, 0x4F, kExt}},
    {KEY_DOWN, {0x28, 0x50, kExt}},
    {KEY_PAGEDOWN, {0x22, 0x51, kExt}},
    {KEY_INSERT, {0x2D, 0x52, kExt}},
    {KEY_DELETE, {0x2E, 0x53, kExt}},
    {KEY_MUTE, {0xAD, 0x20, kExt}},
    {KEY_VOLUMEDOWN, {0xAE, 0x2E, kExt}},
    {KEY_VOLUMEUP, {0xAF, 0x30, kExt}},
    {KEY_PAUSE, {0x13, 0x45}},
    {KEY_HANGEUL, {0x15, 0x72}},
    {KEY_HANJA, {0x19, 0x71}},
    {KEY_YEN, {0xDC, 0x7D}},
    {KEY_LEFTMETA, {0x5B, 0x5B, kExt}},
    {KEY_RIGHTMETA, {0x5C, 0x5C, kExt}},
    {KEY_COMPOSE, {0x5D, 0x5D, kExt}},
    {KEY_STOP, {0xA9, 0x68, kExt}},
    {KEY_CALC, {0xB7, 0x21, kExt}},
    {KEY_MAIL, {0xB4, 0x6C, kExt}},
    {KEY_BOOKMARKS, {0xAB, 0x66, kExt}},
    {KEY_COMPUTER, {0xB6, 0x6B, kExt}},
    {KEY_BACK, {0xA6, 0x6A, kExt}},
    {KEY_FORWARD, {0xA7, 0x69, kExt}},
    {KEY_NEXTSONG, {0xB0, 0x19, kExt}},
    {KEY_PLAYPAUSE, {0xB3, 0x22, kExt}},
    {KEY_PREVIOUSSONG, {0xB1, 0x10, kExt}},
    {KEY_STOPCD, {0xB2, 0x24, kExt}},
    {KEY_HOMEPAGE, {0xAC, 0x32, kExt}},
    {KEY_REFRESH, {0xA8, 0x67, kExt}},
    {KEY_F13, {0x7C, 0x64}},
    {KEY_F14, {0x7D, 0x65}},
    {KEY_F15, {0x7E, 0x66}},
    {KEY_F16, {0x7F, 0x67}},
    {KEY_F17, {0x80, 0x68}},
    {KEY_F18, {0x81, 0x69}},
    {KEY_F19, {0x82, 0x6A}},
    {KEY_F20, {0x83, 0x6B}},
    {KEY_F21, {0x84, 0x6C}},
    {KEY_F22, {0x85, 0x6D}},
    {KEY_F23, {0x86, 0x6E}},
    {KEY_F24, {0x87, 0x76}},
    {KEY_SEARCH, {0xAA, 0x65, kExt}},
    {KEY_MEDIA, {0xB5, 0x6D, kExt}},
});

constexpr int kEvdevCodes = 256;

// The table as a direct index, so that a keystroke costs one load.
constexpr std::array<std::optional<WindowsKey>, kEvdevCodes> Index()
{
    std::array<std::optional<WindowsKey>, kEvdevCodes> index{};
    for (const Row& row : kRows) {
        index[static_cast<std::size_t>(row.evdev)] = row.key;
    }
    return index;
}

constexpr bool EachCodeOnce()
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].evdev <= 0 || kRows[i].evdev >= kEvdevCodes) {
            return false;
        }
        for (std::size_t j = i + 1; j < kRows.size(); ++j) {
            if (kRows[i].evdev == kRows[j].evdev) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EachCodeOnce());

constexpr std::array<std::optional<WindowsKey>, kEvdevCodes> kIndex = Index();

} // namespace

std::optional<WindowsKey> WindowsKeyOfEvdev(int evdevCode)
{
    if (evdevCode < 0 || evdevCode >= kEvdevCodes) {
        return std::nullopt;
    }
    return kIndex[static_cast<std::size_t>(evdevCode)];
}

} // namespace macro
