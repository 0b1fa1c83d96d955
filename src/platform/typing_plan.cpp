/*
 * Turns text into X11 key symbols and plans how to type them: CodePoints decodes the text,
 * KeySymbolOf gives each character its symbol, and PlanTyping looks each symbol up in the keymap
 * once, sending the symbols the keymap lacks to places on spare keys that are remapped run by run.
 */
#include "platform/typing_plan.h"

#include "core/text.h"

#include <map>

namespace platform {

namespace {

constexpr KeySymbol kReturn = 0xFF0D;
constexpr KeySymbol kTab = 0xFF09;
constexpr KeySymbol kUnicodeSymbols = 0x01000000;

std::vector<char32_t> CodePoints(std::string_view text)
{
    const std::u16string units = core::Utf8ToUtf16(text);
    std::vector<char32_t> points;
    points.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A high surrogate followed by a low one forms one code point, e.g. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a surrogate without its partner is dropped.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            points.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                             (static_cast<char32_t>(units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit < 0xD800 || unit >= 0xE000) {
            points.push_back(unit);
        }
    }
    return points;
}

} // namespace

std::optional<KeySymbol> KeySymbolOf(char32_t character)
{
    // A CR LF pair thus types two Returns.
    if (character == U'\n' || character == U'\r') {
        return kReturn;
    }
    if (character == U'\t') {
        return kTab;
    }
    if (character < 0x20 || (character >= 0x7F && character < 0xA0) || character > 0x10FFFF) {
        return std::nullopt;
    }
    if (character <= 0xFF) {
        return static_cast<KeySymbol>(character);
    }
    // E.g. U+20AC gives 0x010020AC.
    return kUnicodeSymbols | static_cast<KeySymbol>(character);
}

std::vector<TypingRun> PlanTyping(std::string_view text, const KeymapLookup& keymap,
                                  const std::vector<KeyCodeNumber>& spareCodes)
{
    std::vector<TypingRun> runs(1);
    // The places of the run: two on each spare key, the one without Shift first.
    std::map<KeySymbol, KeyOnMap> placed;
    std::map<KeySymbol, std::optional<KeyOnMap>> known;
    const std::size_t places = spareCodes.size() * 2;
    for (const char32_t character : CodePoints(text)) {
        const std::optional<KeySymbol> symbol = KeySymbolOf(character);
        if (!symbol) {
            continue;
        }
        // The keymap is asked once per symbol; its answer, found or not, is kept in known.
        auto [place, fresh] = known.try_emplace(*symbol);
        if (fresh && keymap) {
            place->second = keymap(*symbol);
        }
        if (place->second) {
            runs.back().strokes.push_back(*place->second);
            continue;
        }
        if (places == 0) {
            continue;
        }
        auto spare = placed.find(*symbol);
        if (spare == placed.end()) {
            // E.g. with spare codes {200, 201} there are four places: the fifth distinct missing
            // symbol opens a new run and lands on 200 without Shift again.
            if (placed.size() == places) {
                runs.emplace_back();
                placed.clear();
            }
            const std::size_t index = placed.size();
            const KeyOnMap key{spareCodes[index / 2], index % 2 == 1};
            spare = placed.emplace(*symbol, key).first;
            std::vector<TypingRun::Mapping>& mappings = runs.back().mappings;
            if (key.shift) {
                // An odd index always follows the even one on the same key, so mappings.back() is
                // that key's mapping.
                mappings.back().levels[1] = *symbol;
            } else {
                mappings.push_back({key.code, {*symbol, *symbol}});
            }
        }
        runs.back().strokes.push_back(spare->second);
    }
    // Only the first run can stay empty, so text with nothing typeable gives no runs.
    if (runs.back().strokes.empty()) {
        runs.pop_back();
    }
    return runs;
}

} // namespace platform
