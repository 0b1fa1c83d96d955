/*
 * Checks the lighting helpers against the Vq47 description: flag lookup by effect code, the effect
 * menu order, which settings each effect exposes, how the backlight page follows profile state,
 * how keys reach colour cells through the matrix, the plane layout of colour maps, opacity by
 * brightness and user map captions. Each test builds a factory profile or a hand-made matrix and
 * compares plain return values, so no bench or keyboard is involved.
 */
#include "device/model/lighting.h"
#include "device/vq47/vq47_description.h"

#include <array>
#include <gtest/gtest.h>

namespace device {
namespace {

// Codes outside the table, negative ones included, fall back to the flags of code 0; the second
// loop checks that each table entry sits at the index of its own code, so indexing by code finds
// the right entry.
TEST(LightEffects, FlagsAreLookedUpByCode)
{
    struct Case
    {
        int code;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {0, 0xC0},
        {2, 0x40},
        {4, 0x80},
        {5, 0xE0},
        {11, 0xA0},
        {12, 0x80},
        {17, 0xC0},
        // Unknown codes count as code 0.
        {18, 0xC0},
        {255, 0xC0},
        {-1, 0xC0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyEffectFlags(c.code), c.flags) << c.code;
    }
    for (std::size_t code = 0; code < kKeyEffects.size(); ++code) {
        EXPECT_EQ(kKeyEffects[code].code, code);
    }
    EXPECT_EQ(SideEffectFlags(0), 0x00);
    EXPECT_EQ(SideEffectFlags(1), 0xE0);
    EXPECT_EQ(SideEffectFlags(4), 0xC0);
    EXPECT_EQ(SideEffectFlags(9), 0x00);
}

TEST(LightEffects, TheMenuListsEveryCodeOnce)
{
    // One counter per key effect code 0 to 17; each code is checked with IsKeyEffectCode before it
    // is used as an index, and every code must appear in the menu exactly once.
    std::array<int, 18> seen{};
    for (std::uint8_t code : kVq47Description.effectMenuOrder) {
        ASSERT_TRUE(IsKeyEffectCode(code));
        ++seen[code];
    }
    for (int count : seen) {
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(kKeyEffects[kVq47Description.effectMenuOrder[0]].nameRow, 275);
    EXPECT_EQ(kKeyEffects[kVq47Description.effectMenuOrder[17]].nameRow, 266);
}

// Starts from factory profile 0 and applies the pairs in order, so a later pair for the same state
// byte overwrites an earlier one.
ModelProfile Profile(std::initializer_list<std::pair<std::size_t, std::uint8_t>> state)
{
    ModelProfile profile = ModelProfile::Factory(kVq47Description, 0);
    for (const auto& [byte, value] : state) {
        profile.SetState(byte, value);
    }
    return profile;
}

TEST(LightEffects, ColourIndexAndSpeedOnlyWhereTheEffectTakesThem)
{
    struct Case
    {
        std::uint8_t effect;
        // A value of -1 means the effect takes no colour index or no speed; the unknown code 30 is
        // expected to act like code 0, which takes both.
        int colourIndex;
        int speed;
    };
    const Case cases[] = {
        {2, 3, -1},  // static multicolour: a colour, no speed
        {4, -1, 4},  // multicolour flow: a speed, no colour
        {5, 3, 4},   // both
        {11, -1, 4}, // flow to centre
        {30, 3, 4},  // unknown: as code 0
    };
    for (const Case& c : cases) {
        const ModelProfile profile =
            Profile({{state_byte::kEffect, c.effect}, {state_byte::kEffectColour, 3}, {state_byte::kEffectSpeed, 4}});
        EXPECT_EQ(EffectColourIndex(profile), c.colourIndex) << int(c.effect);
        EXPECT_EQ(EffectSpeed(profile), c.speed) << int(c.effect);
    }
}

TEST(LightEffects, EffectColourComesFromThePaletteOfTheMode)
{
    ModelProfile profile = ModelProfile::Factory(kVq47Description, 0);
    // Index 1 gets a different colour in each palette, so the result shows which palette is read:
    // the effect palette while user mode is 0, the paint palette once it is 1; index 8 reads back
    // as 0.
    profile.SetPaletteColour(kEffectPalette, 1, 0x000011);
    profile.SetPaletteColour(kPaintPalette, 1, 0x000022);
    EXPECT_EQ(EffectColour(profile, 1), 0x000011u);
    profile.SetState(state_byte::kUserMode, 1);
    EXPECT_EQ(EffectColour(profile, 1), 0x000022u);
    EXPECT_EQ(EffectColour(profile, 8), 0u);
}

TEST(BacklightPage, ControlsFollowTheSettings)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<std::size_t, std::uint8_t>> state;
        // The ten values are compared in the struct's declared order, so reordering its fields
        // changes the meaning of every case below.
        BacklightControls controls;
    };
    using S = std::pair<std::size_t, std::uint8_t>;
    const Case cases[] = {
        {"static multicolour",
         {S{state_byte::kEffect, 2}, S{state_byte::kEffectColour, 3}, S{state_byte::kEffectSpeed, 4}},
         {false, 0, 3, true, true, false, true, true, true, false}},
        {"multicolour flow",
         {S{state_byte::kEffect, 4}, S{state_byte::kEffectSpeed, 4}},
         {true, 4, -1, false, false, false, true, true, true, false}},
        {"effect colour 8",
         {S{state_byte::kEffect, 0}, S{state_byte::kEffectColour, 8}, S{state_byte::kEffectSpeed, 1}},
         {true, 1, 8, true, false, false, true, true, true, false}},
        {"user mode",
         {S{state_byte::kEffect, 5}, S{state_byte::kUserMode, 1}, S{state_byte::kPaintColour, 6}},
         {false, 0, 6, true, true, true, true, true, true, false}},
        {"side off",
         {S{state_byte::kEffect, 2}, S{state_byte::kEffectColour, 1}, S{state_byte::kSideEffect, 0},
          S{state_byte::kSideColour, 2}},
         {false, 0, 1, true, true, false, false, false, false, false}},
        {"side all light",
         {S{state_byte::kEffect, 2}, S{state_byte::kEffectColour, 1}, S{state_byte::kSideEffect, 3},
          S{state_byte::kSideColour, 2}},
         {false, 0, 1, true, true, false, true, false, true, true}},
        {"side breathe, own colours",
         {S{state_byte::kEffect, 2}, S{state_byte::kEffectColour, 1}, S{state_byte::kSideEffect, 4},
          S{state_byte::kSideColour, 8}},
         {false, 0, 1, true, true, false, true, true, true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BacklightControlsOf(Profile(c.state)), c.controls) << c.what;
    }
}

TEST(KeyColours, KeysAreFoundThroughTheirMatrixPosition)
{
    // Each entry holds a matrix code plus one, and zero means no key; the code gives column code /
    // 8 and row code % 8, and the cell is row * 13 + column. For example 14 gives row 6, column 1,
    // cell 79, and 103 gives row 7, column 12, cell 103, while 104 gives column 13, off the grid.
    std::array<std::uint8_t, kKeyMapSize> keyMap{};
    keyMap[0] = 1;        // matrix code 0: row 0, column 0
    keyMap[1] = 0x0E + 1; // row 6, column 1
    keyMap[2] = 103 + 1;  // row 7, column 12
    keyMap[3] = 104 + 1;  // column 13 lies outside the 13-column grid
    const KeyboardMatrix matrix{8, 16, keyMap};
    EXPECT_EQ(ColourCellOf(kVq47Description, matrix, 0), 0u);
    EXPECT_EQ(ColourCellOf(kVq47Description, matrix, 1), 6u * 13 + 1);
    EXPECT_EQ(ColourCellOf(kVq47Description, matrix, 2), 103u);
    EXPECT_FALSE(ColourCellOf(kVq47Description, matrix, 3).has_value());
    EXPECT_FALSE(ColourCellOf(kVq47Description, matrix, 4).has_value()); // no such key
    EXPECT_FALSE(ColourCellOf(kVq47Description, matrix, 300).has_value());
}

TEST(KeyColours, MapCellsHoldRedGreenBluePlanes)
{
    // A map stores three 104-byte planes, red at the cell, green at 104 plus the cell, blue at 208
    // plus the cell; map 2, never set, reads back as 0.
    ModelProfile profile(kVq47Description);
    profile.SetMapColour(3, 20, core::MakeColour(1, 2, 3));
    const core::Bytes map = profile.ColourMap(3);
    EXPECT_EQ(map[20], 1);
    EXPECT_EQ(map[104 + 20], 2);
    EXPECT_EQ(map[208 + 20], 3);
    EXPECT_EQ(profile.MapColour(3, 20), core::MakeColour(1, 2, 3));
    EXPECT_EQ(profile.MapColour(2, 20), 0u);
}

TEST(KeyboardPicture, OpacityFollowsBrightness)
{
    // Key opacity is 0 at brightness 0, rises by 20 from 60 at brightness 1, and holds at 120 from
    // brightness 4 up; side lights start at 60 already at brightness 0.
    const int keys[] = {0, 60, 80, 100, 120, 120, 120};
    for (int brightness = 0; brightness < 7; ++brightness) {
        EXPECT_EQ(KeyCellOpacity(kVq47Description, brightness), keys[brightness]) << brightness;
    }
    const int sides[] = {60, 80, 100, 120, 120};
    for (int brightness = 0; brightness < 5; ++brightness) {
        EXPECT_EQ(SideLightOpacity(kVq47Description, brightness), sides[brightness]) << brightness;
    }
}

TEST(UserMapMenu, CaptionsNumberTheMaps)
{
    // The map index is zero-based, and the caption shows it one-based after a hyphen.
    EXPECT_EQ(UserMapCaption("Customize", 0), "Customize-1");
    EXPECT_EQ(UserMapCaption("Customize", 4), "Customize-5");
}

} // namespace
} // namespace device
