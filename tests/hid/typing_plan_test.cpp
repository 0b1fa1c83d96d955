/*
 * Tests PlanTyping, which turns UTF-8 text into runs of key strokes from a keymap lookup and a
 * list of spare key codes. Symbols the keymap knows use their own keys; the rest go onto spare
 * keys, two per key, the second typed with Shift. Each run carries the mappings its strokes need.
 * SmallKeymap stands in for the keymap, and Typed replays runs back into symbols so results can be
 * compared with the text's symbols; KeySymbolOf's conversion is tested as well.
 */
#include "platform/typing_plan.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

// A keymap with the lower-case letters on codes 38.. and their capitals with Shift, and the space on 65.
std::optional<KeyOnMap> SmallKeymap(KeySymbol symbol)
{
    // Letters map to codes 38..63, e.g. 'g' and 'G' both to 44, the capital with Shift.
    if (symbol >= 'a' && symbol <= 'z') {
        return KeyOnMap{static_cast<KeyCodeNumber>(38 + symbol - 'a'), false};
    }
    if (symbol >= 'A' && symbol <= 'Z') {
        return KeyOnMap{static_cast<KeyCodeNumber>(38 + symbol - 'A'), true};
    }
    if (symbol == ' ') {
        return KeyOnMap{65, false};
    }
    return std::nullopt;
}

// The symbols a run maps, each place once.
std::set<KeySymbol> Placed(const TypingRun& run)
{
    // A key holding one symbol has it on both levels; the set counts it once.
    std::set<KeySymbol> placed;
    for (const TypingRun::Mapping& mapping : run.mappings) {
        placed.insert(mapping.levels.begin(), mapping.levels.end());
    }
    return placed;
}

// What the runs type, read back through the keymap and the run's own mappings.
std::vector<KeySymbol> Typed(const std::vector<TypingRun>& runs)
{
    std::vector<KeySymbol> symbols;
    for (const TypingRun& run : runs) {
        // Mappings hold only within their run, so the lookup is rebuilt per run and a code mapped
        // twice fails.
        std::map<KeyCodeNumber, std::array<KeySymbol, 2>> mapped;
        for (const TypingRun::Mapping& mapping : run.mappings) {
            EXPECT_TRUE(mapped.emplace(mapping.code, mapping.levels).second) << "a spare key mapped twice in a run";
        }
        for (const KeyOnMap& stroke : run.strokes) {
            if (const auto found = mapped.find(stroke.code); found != mapped.end()) {
                symbols.push_back(found->second[stroke.shift ? 1 : 0]);
                continue;
            }
            // Reverses SmallKeymap for strokes on no spare key: code 65 is space, others are 'a' +
            // code − 38, capitalised with Shift except space.
            const KeySymbol base = stroke.code == 65 ? ' ' : static_cast<KeySymbol>('a' + stroke.code - 38);
            symbols.push_back(stroke.shift && base != ' ' ? base - 'a' + 'A' : base);
        }
    }
    return symbols;
}

std::vector<KeySymbol> Symbols(std::u32string_view text)
{
    std::vector<KeySymbol> symbols;
    for (const char32_t c : text) {
        // Dereferenced without a check, so the text must hold only characters KeySymbolOf can
        // convert.
        symbols.push_back(*KeySymbolOf(c));
    }
    return symbols;
}

TEST(TypingPlan, KeySymbols)
{
    // Latin-1 characters keep their code point; others expect 0x01000000 plus the code point, e.g.
    // U+2014 → 0x01002014. Newline and tab expect 0xFF0D and 0xFF09, and these control characters
    // expect none.
    const std::vector<std::pair<char32_t, std::optional<KeySymbol>>> cases = {
        {U'a', 0x61},
        {U'~', 0x7E},
        {U'ü', 0xFC},
        {U'ñ', 0xF1},
        {U'—', 0x01002014},
        {U'日', 0x010065E5},
        {U'✓', 0x01002713},
        {U'😀', 0x0101F600},
        {U'\n', 0xFF0D},
        {U'\t', 0xFF09},
        {U'\x01', std::nullopt},
        {U'\x7F', std::nullopt},
        {U'\x85', std::nullopt},
    };
    for (const auto& [character, symbol] : cases) {
        EXPECT_EQ(KeySymbolOf(character), symbol) << static_cast<std::uint32_t>(character);
    }
}

TEST(TypingPlan, KeymapCharactersUseTheirKeysAndTheRestSpareKeys)
{
    const std::vector<TypingRun> runs =
        PlanTyping("Grüße, ñ — 日本 ✓", SmallKeymap, {200, 201, 202, 203, 204, 205, 206, 207});
    ASSERT_EQ(runs.size(), 1u);
    // Eight symbols are missing from SmallKeymap, the comma among them, and fit on four of the
    // eight spare keys.
    EXPECT_EQ(Placed(runs[0]).size(), 8u) << "ü ß , ñ — 日 本 ✓, each once";
    EXPECT_EQ(runs[0].mappings.size(), 4u) << "two symbols on each spare key";
    EXPECT_EQ(Typed(runs), Symbols(U"Grüße, ñ — 日本 ✓"));
    EXPECT_TRUE(runs[0].strokes[0].shift) << "G";
    EXPECT_FALSE(runs[0].strokes[1].shift) << "r";
}

TEST(TypingPlan, MoreMissingSymbolsThanSparePlacesMakeMoreRunsInOrder)
{
    const std::string text = "αβγδε αβ";
    // One spare key gives two places per run, so the five missing Greek symbols, one reused, need
    // four runs typed in text order.
    const std::vector<TypingRun> runs = PlanTyping(text, SmallKeymap, {200});
    ASSERT_EQ(runs.size(), 4u);
    for (const TypingRun& run : runs) {
        EXPECT_LE(run.mappings.size(), 1u);
    }
    EXPECT_EQ(Typed(runs), Symbols(U"αβγδε αβ"));
    const std::vector<TypingRun> wider = PlanTyping(text, SmallKeymap, {200, 201});
    ASSERT_EQ(wider.size(), 2u) << "αβγδ, then ε αβ";
    EXPECT_EQ(Typed(wider), Symbols(U"αβγδε αβ"));
}

TEST(TypingPlan, TheSecondSymbolOfASpareKeyIsTypedWithShift)
{
    const std::vector<TypingRun> runs = PlanTyping("αβα γ", SmallKeymap, {200, 201});
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].mappings.size(), 2u);
    EXPECT_EQ(runs[0].mappings[0].code, 200);
    // α is first on key 200, so β takes its Shift level; the repeated α reuses key 200 unshifted.
    EXPECT_EQ(runs[0].mappings[0].levels, (std::array<KeySymbol, 2>{0x010003B1, 0x010003B2}));
    // A key with one symbol has it on both levels.
    EXPECT_EQ(runs[0].mappings[1].levels, (std::array<KeySymbol, 2>{0x010003B3, 0x010003B3}));
    const std::vector<KeyOnMap> strokes = {{200, false}, {200, true}, {200, false}, {65, false}, {201, false}};
    ASSERT_EQ(runs[0].strokes.size(), strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        EXPECT_EQ(runs[0].strokes[i].code, strokes[i].code) << i;
        EXPECT_EQ(runs[0].strokes[i].shift, strokes[i].shift) << i;
    }
}

TEST(TypingPlan, WithoutSpareKeysOnlyTheKeymapIsTyped)
{
    // With no spare keys ñ is left out while the spaces around it stay; empty text and text of
    // control characters alone give no runs.
    EXPECT_EQ(Typed(PlanTyping("a ñ b", SmallKeymap, {})), (std::vector<KeySymbol>{'a', ' ', ' ', 'b'}));
    EXPECT_TRUE(PlanTyping("", SmallKeymap, {200}).empty());
    EXPECT_TRUE(PlanTyping("\x01\x02", SmallKeymap, {200}).empty());
}

} // namespace
} // namespace platform
