#pragma once

#include "platform/key_repeat.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace device {

// Game-mode options, bits of state byte 1.
namespace game_option {
constexpr std::uint8_t kShiftTabBlocked = 0x01;
constexpr std::uint8_t kAltTabBlocked = 0x02;
constexpr std::uint8_t kAltF4Blocked = 0x04;
constexpr std::uint8_t kWasdSwapped = 0x40;
} // namespace game_option

// The check boxes of the game-mode options. The Windows key is always blocked in game mode: its box is shown
// checked and has no bit.
struct GameOptionBox
{
    std::string_view element;
    int row;
    std::uint8_t bit;
};
inline constexpr std::array<GameOptionBox, 5> kGameOptionBoxes = {{
    {"G Mode Option Dis Alt_Tab", 120, game_option::kAltTabBlocked},
    {"G Mode Option Dis Alt_F4", 121, game_option::kAltF4Blocked},
    {"G Mode Option Dis Shift_Tab", 122, game_option::kShiftTabBlocked},
    {"G Mode Option Swap WASD", 176, game_option::kWasdSwapped},
    {"G Mode Option Dis win", 123, 0},
}};

// Key rollover, state byte 24.
enum class Rollover : std::uint8_t
{
    SixteenKey = 0, // standard mode
    FullKey = 1,    // game mode
};

// The desktop's key repeat as a profile stores it: delay 0..3 (0.25 s to 1 s) and rate 0..31 (2.5 to 30
// characters per second).
constexpr int kMaxRepeatDelay = 3;
constexpr int kMaxRepeatRate = 31;

double RepeatDelaySeconds(int delay);
// Characters per second, computed in extended precision and rounded to single precision as it is shown.
float RepeatRatePerSecond(int rate);
// The caption row's text followed by "...0.25 Sec." / "...2.50 T/S.".
std::string RepeatDelayCaption(const std::string& rowText, int delay);
std::string RepeatRateCaption(const std::string& rowText, int rate);

// What the desktop is given for a profile's values; values outside their ranges are taken at the nearest end.
platform::KeyRepeatSettings KeyRepeatOf(int delay, int rate);

} // namespace device
