/*
 * Checks the physical key layouts of the two keyboard models against the key tables. Each
 * LayoutCase pairs a layout accessor with the key count and matrix width expected for it, and the
 * parameterised tests run once per model. They require unique key ids and matrix codes inside rows
 * × columns, and the Fn key on the unassignable matrix code with no key index. They also require
 * non-overlapping key rectangles and rows below the function row spaced one unit apart. A last
 * plain test compares the two models' key maps for keypad keys.
 */
#include "device/key_tables.h"
#include "device/keyboard_layout.h"
#include "device/vq31/layout.h"
#include "device/vq47/layout.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// One model under test: name becomes the test-name suffix, layout is called afresh in each test,
// and keys and columns are the counts the layout must have.
struct LayoutCase
{
    const char* name;
    const device::PhysicalLayout& (*layout)();
    std::size_t keys;
    int columns;
};

class PhysicalLayout : public testing::TestWithParam<LayoutCase>
{
};

// The name generator returns the case's name, so results read as Models/PhysicalLayout.<test>/Vq47
// and /Vq31.
INSTANTIATE_TEST_SUITE_P(Models, PhysicalLayout,
                         testing::Values(LayoutCase{"Vq47", device::Vq47Layout, 104, 13},
                                         LayoutCase{"Vq31", device::Vq31Layout, 88, 11}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_P(PhysicalLayout, EveryKeyHasItsOwnIdAndMatrixCell)
{
    const auto& layout = GetParam().layout();
    EXPECT_EQ(layout.rows, 8);
    EXPECT_EQ(layout.columns, GetParam().columns);
    ASSERT_EQ(layout.keys.size(), GetParam().keys);
    std::set<int> ids;
    std::set<int> codes;
    for (const auto& key : layout.keys) {
        EXPECT_FALSE(device::KeyIdName(key.keyId).empty()) << key.keyId;
        EXPECT_GE(key.matrixCode, 0);
        // Codes must fall in 0 .. rows × columns − 1; for Vq47 that is 0..103 of 8 × 13 cells, so
        // its 104 distinct codes fill every cell, and Vq31's 88 keys likewise fill 8 × 11.
        EXPECT_LT(key.matrixCode, layout.rows * layout.columns) << device::KeyIdName(key.keyId);
        // std::set::insert returns false in .second for a repeat, so a duplicate id or code fails
        // and names the key.
        EXPECT_TRUE(ids.insert(key.keyId).second) << device::KeyIdName(key.keyId);
        EXPECT_TRUE(codes.insert(key.matrixCode).second) << device::KeyIdName(key.keyId);
    }
}

TEST_P(PhysicalLayout, FnSitsAtTheUnassignableCode)
{
    const auto& layout = GetParam().layout();
    const int fn = device::KeyIdOf("KEY_FN");
    const auto map = device::KeyMapOf(layout);
    // The key map holds the matrix code plus one at each key id, leaving 0 for keys the layout
    // lacks, so Fn must hold kUnassignableMatrixCode + 1.
    EXPECT_EQ(map[static_cast<std::size_t>(fn)], device::kUnassignableMatrixCode + 1);
    // Through the key tables: Fn has a matrix position but no key index; every other key has one.
    const device::KeyboardMatrix matrix{layout.rows, layout.columns, map};
    std::set<int> indices;
    for (const auto& key : layout.keys) {
        const int index = device::KeyIndexOf(matrix, key.keyId);
        if (key.keyId == fn) {
            EXPECT_EQ(index, -1);
        } else {
            EXPECT_GE(index, 0) << device::KeyIdName(key.keyId);
            EXPECT_TRUE(indices.insert(index).second);
        }
    }
    // Fn is left out, so the distinct indices number one less than the keys: 103 for Vq47, 87 for
    // Vq31.
    EXPECT_EQ(indices.size(), GetParam().keys - 1);
}

TEST_P(PhysicalLayout, KeysDoNotOverlapOnThePicture)
{
    const auto& keys = GetParam().layout().keys;
    for (std::size_t a = 0; a < keys.size(); ++a) {
        const auto& r = keys[a].rect;
        EXPECT_GT(r.width, 0.0f);
        EXPECT_GT(r.height, 0.0f);
        for (std::size_t b = a + 1; b < keys.size(); ++b) {
            const auto& s = keys[b].rect;
            // Two axis-aligned rectangles are apart when one lies wholly left of or above the
            // other; the <= lets keys share an edge.
            const bool apart =
                r.x + r.width <= s.x || s.x + s.width <= r.x || r.y + r.height <= s.y || s.y + s.height <= r.y;
            EXPECT_TRUE(apart) << device::KeyIdName(keys[a].keyId) << " and " << device::KeyIdName(keys[b].keyId);
        }
    }
}

// Below the function row the rows follow each other without a gap: the bottom row sits right under the shift row, in
// line with the keypad's last row.
TEST_P(PhysicalLayout, TheRowsBelowTheFunctionRowLeaveNoGap)
{
    // Only tops below y = 0 are gathered, leaving out the function row; the set sorts them and
    // drops repeats from keys in the same row.
    std::set<float> tops;
    for (const auto& key : GetParam().layout().keys) {
        if (key.rect.y > 0.0f) {
            tops.insert(key.rect.y);
        }
    }
    ASSERT_FALSE(tops.empty());
    float expected = *tops.begin();
    for (const float top : tops) {
        EXPECT_FLOAT_EQ(top, expected) << "a row is missing above the row at " << top;
        // Each next distinct top must be exactly one unit lower, e.g. 1.5 then 2.5, so any missing
        // or offset row fails.
        expected = top + 1.0f;
    }
    EXPECT_FLOAT_EQ(*tops.rbegin(), 5.5f);
}

// Keypad keys must have a non-zero key-map entry on Vq47 and a zero entry, meaning absent, on
// Vq31.
TEST(PhysicalLayout, TheTenkeylessBoardLacksTheKeypad)
{
    const auto map47 = device::KeyMapOf(device::Vq47Layout());
    const auto map31 = device::KeyMapOf(device::Vq31Layout());
    for (const char* name : {"KEY_NUMLOCK", "KEY_N5", "KEY_NENTER", "KEY_NDOT"}) {
        const auto id = static_cast<std::size_t>(device::KeyIdOf(name));
        EXPECT_NE(map47[id], 0) << name;
        EXPECT_EQ(map31[id], 0) << name;
    }
}

} // namespace
