#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// X11 key symbols and key codes as plain numbers, so that the plan is made and tested without a display.
using KeySymbol = std::uint32_t;
using KeyCodeNumber = std::uint8_t;

// The key symbol that types a character: Return for a line break, Tab, Latin-1 symbols as themselves and
// every other character as its Unicode symbol; none for other control characters.
std::optional<KeySymbol> KeySymbolOf(char32_t character);

// Where the current keymap has a symbol: the key and whether Shift is held for it.
struct KeyOnMap
{
    KeyCodeNumber code = 0;
    bool shift = false;
};
using KeymapLookup = std::function<std::optional<KeyOnMap>(KeySymbol symbol)>;

// One run of the text: the spare keys mapped to the symbols it needs that the keymap lacks, then its keystrokes.
struct TypingRun
{
    // A spare key's symbols without and with Shift; a key that carries one symbol has it on both levels, so
    // that a held Shift does not change it.
    struct Mapping
    {
        KeyCodeNumber code = 0;
        std::array<KeySymbol, 2> levels{};
    };
    std::vector<Mapping> mappings;
    std::vector<KeyOnMap> strokes;
};

// Splits a text (UTF-8) into runs, in order: every symbol missing from the keymap gets a place of its own on
// a spare key within a run, two to a key (the second typed with Shift), and a new run starts when the places
// are all taken; a run maps only the keys it needs. Characters without a symbol are left out; without spare
// keys, so are characters the keymap lacks.
std::vector<TypingRun> PlanTyping(std::string_view text, const KeymapLookup& keymap,
                                  const std::vector<KeyCodeNumber>& spareCodes);

} // namespace platform
