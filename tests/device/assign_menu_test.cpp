/*
 * Checks the assign menu tree. ExpectSameItems walks it recursively, comparing item names, caption
 * rows and fixed visibility with a written-out tree, and checks that parents hold no action while
 * leaves hold the catalogue's own action pointer. Further tests check that every built-in action
 * is offered exactly once, and which dialog, mode and skin file belong to each dialog item. Others
 * check which ByModel items a MenuModelTraits value shows, and how the UserKeyUsage submenus
 * mirror kUserKeyGroups by address. The rest cover captions through a TextLookup callback, the
 * default macro action, and lookup by name with FindMenuItem.
 */
#include "device/assign_menu.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace device {
namespace {

using V = MenuVisibility;

// An item with an empty children list is treated as a leaf that must carry a catalogue action.
struct ExpectedItem
{
    std::string_view name;
    int row;
    V visibility;
    std::vector<ExpectedItem> children{};
};

// The menu in its order, with the caption rows and fixed visibility of each item.
const std::vector<ExpectedItem>& ExpectedTree()
{
    // Function-local static so the reference stays valid. "Macro" is a hidden parent item whose
    // only child is MacroSelect, and it has no action of its own.
    static const std::vector<ExpectedItem> tree = {
        {"Macro", 7, V::Hidden, {{"MacroSelect", 55, V::Shown}}},
        {"MacroManagement", 54, V::Shown},
        {"AssignLaunch", 76, V::Shown},
        {"AssignString", 101, V::Shown},
        {"MultiMedia",
         8,
         V::Shown,
         {{"MediaCenter", 22, V::Shown},
          {"PreviousTrack", 23, V::Shown},
          {"NextTrack", 24, V::Shown},
          {"PlayPause", 25, V::Shown},
          {"Stop", 26, V::Shown},
          {"Mute", 27, V::Shown},
          {"VolInc", 28, V::Shown},
          {"VolDec", 29, V::Shown}}},
        {"Profile",
         72,
         V::Hidden,
         {{"ProfileCycle", 73, V::Shown}, {"ProfileUp", 74, V::Shown}, {"ProfileDown", 75, V::Shown}}},
        {"Dpi", 9, V::ByModel, {{"DpiCycle", 30, V::Shown}, {"DpiInc", 31, V::Shown}, {"DpiDec", 32, V::Shown}}},
        {"ReportRate",
         10,
         V::ByModel,
         {{"ReportRateCycle", 33, V::Shown}, {"ReportRateInc", 34, V::Shown}, {"ReportRateDec", 35, V::Shown}}},
        {"Window",
         12,
         V::Shown,
         {{"Calculator", 63, V::Shown},
          {"Email", 64, V::Shown},
          {"Favorites", 65, V::Shown},
          {"WebForward", 66, V::Shown},
          {"WebBackward", 67, V::Shown},
          {"WebStop", 68, V::Shown},
          {"MyComputer", 46, V::Shown},
          {"WebRefresh", 69, V::Shown},
          {"ACHome", 47, V::Shown},
          {"WebSearch", 70, V::Shown},
          {"Desktop", 52, V::Shown},
          {"Execute", 53, V::Hidden},
          {"CloseWindow", 48, V::Hidden},
          {"Max", 50, V::Hidden},
          {"Min", 51, V::Hidden}}},
        {"Editor",
         11,
         V::Shown,
         {{"Cut", 37, V::Shown},
          {"Copy", 36, V::Shown},
          {"Paste", 40, V::Shown},
          {"Cancel", 45, V::Shown},
          {"SelectAll", 44, V::Shown},
          {"Search", 49, V::Shown},
          {"New", 38, V::Shown},
          {"Save", 43, V::Shown},
          {"Open", 39, V::Shown},
          {"Repeat", 42, V::Hidden},
          {"Print", 41, V::Hidden}}},
        {"MouseBtnLeft", 13, V::ByModel},
        {"MouseBtnRight", 14, V::ByModel},
        {"MouseBtnMid", 15, V::ByModel},
        {"MouseBtn4B", 20, V::ByModel},
        {"MouseBtn5F", 21, V::ByModel},
        {"MouseBtnLDBClick", 16, V::ByModel},
        {"FireButton", 61, V::ByModel},
        {"MouseBtnRepeat", 18, V::ByModel},
        {"KeyboardRepeat", 17, V::Shown},
        {"HotKey", 19, V::Shown},
        {"ScrollUp", 59, V::Hidden},
        {"ScrollDown", 60, V::Hidden},
        {"TiltLeft", 57, V::Hidden},
        {"TiltRight", 58, V::Hidden},
        {"WindowsKey", 62, V::Hidden},
        {"OpenDriver", 71, V::Hidden},
        {"Shift", 56, V::ByModel},
        {"UserKeyUsage", 295, V::ByModel},
        {"KeyDisabled", 77, V::Shown},
    };
    return tree;
}

// Compares one level of the tree and recurses into children. parent only labels failure messages.
void ExpectSameItems(const std::vector<AssignMenuItem>& actual, const std::vector<ExpectedItem>& expected,
                     std::string_view parent)
{
    // ASSERT in a void helper returns from this call only. A size mismatch skips the comparison of
    // this level's items but not the caller's remaining checks.
    ASSERT_EQ(actual.size(), expected.size()) << parent;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AssignMenuItem& item = actual[i];
        EXPECT_EQ(item.name, expected[i].name) << parent << " #" << i;
        EXPECT_EQ(item.captionRow, expected[i].row) << expected[i].name;
        EXPECT_EQ(item.visibility, expected[i].visibility) << expected[i].name;
        // An item with expected children is a submenu and must hold no action.
        if (!expected[i].children.empty()) {
            ExpectSameItems(item.children, expected[i].children, item.name);
            EXPECT_EQ(item.action, nullptr) << item.name;
        } else if (item.name != "UserKeyUsage") {
            EXPECT_TRUE(item.children.empty()) << item.name;
            // The leaf must hold the same pointer that BuiltInAction gives for its name, not a
            // copy.
            EXPECT_EQ(item.action, BuiltInAction(item.name)) << item.name;
            EXPECT_NE(item.action, nullptr) << item.name;
        }
    }
}

TEST(AssignMenu, TreeInItsOrderWithRowsAndVisibility)
{
    ExpectSameItems(AssignMenuRoot().children, ExpectedTree(), "root");
}

// Collects the name of every descendant that holds an action, recursing into all children. The
// root itself is never counted.
void CollectActions(const AssignMenuItem& item, std::multiset<std::string_view>& names)
{
    for (const AssignMenuItem& child : item.children) {
        if (child.action != nullptr) {
            names.insert(child.name);
        }
        CollectActions(child, names);
    }
}

TEST(AssignMenu, OffersEveryBuiltInActionExactlyOnce)
{
    // A multiset, so an action offered twice gives a count of 2 and fails.
    std::multiset<std::string_view> inTree;
    CollectActions(AssignMenuRoot(), inTree);
    for (const CatalogueAction& entry : BuiltInActions()) {
        EXPECT_EQ(inTree.count(entry.item), 1u) << entry.item;
    }
    // Equal sizes also rule out items in the tree whose actions are not built-in actions.
    EXPECT_EQ(inTree.size(), BuiltInActions().size());
}

TEST(AssignMenu, DialogItemsAndTheirSkins)
{
    // Launch, send-string and None have mode -1. None also has an empty skin name, so a plain
    // action such as Copy opens no dialog.
    const std::vector<std::tuple<std::string_view, ItemDialog, int, std::string_view>> cases = {
        {"AssignLaunch", ItemDialog::LaunchProgram, -1, "skin_lanuch_program.ini"},
        {"AssignString", ItemDialog::SendString, -1, "skin_send_string.ini"},
        {"HotKey", ItemDialog::HotKey, 0, "skin_shortcut.ini"},
        {"MouseBtnRepeat", ItemDialog::MouseRepeat, 1, "skin_fire_button.ini"},
        {"KeyboardRepeat", ItemDialog::KeyboardRepeat, 2, "skin_fire_keyboard.ini"},
        {"MacroManagement", ItemDialog::MacroManager, 3, "skin_macro_manager.ini"},
        {"MacroSelect", ItemDialog::MacroSelect, 4, "skin_select_macro.ini"},
        {"Copy", ItemDialog::None, -1, ""},
    };
    for (const auto& [name, dialog, mode, skin] : cases) {
        const AssignMenuItem* item = FindMenuItem(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->dialog, dialog) << name;
        EXPECT_EQ(DialogModeOf(item->dialog), mode) << name;
        EXPECT_EQ(DialogSkinOf(item->dialog), skin) << name;
    }
}

// Traits used as the keyboard model in several tests. With these values the top-level menu shows
// exactly the list in KeyboardModelsSeeTheirMenu.
constexpr MenuModelTraits kKeyboard{1, false, true, true, false, true, false};

// Knows a few rows and brackets every other one, for example "[289]". This shows whether a caption
// came through the lookup or through its fallback.
std::string English(int row)
{
    static const std::map<int, std::string> texts = {
        {77, "Button off"}, {294, "Preset key"}, {288, "Multimedia keys"}, {22, "Open player"}, {54, "Macro manager"}};
    const auto it = texts.find(row);
    return it != texts.end() ? it->second : "[" + std::to_string(row) + "]";
}

TEST(AssignMenu, KeyboardModelsSeeTheirMenu)
{
    const std::vector<std::string_view> expected = {"MacroManagement", "AssignLaunch", "AssignString",   "MultiMedia",
                                                    "Window",          "Editor",       "KeyboardRepeat", "HotKey",
                                                    "UserKeyUsage",    "KeyDisabled"};
    // Hidden items are left out, and ByModel items appear only where these traits allow them.
    EXPECT_EQ(VisibleTopLevelItems(kKeyboard), expected);
    const AssignMenuItem* off = FindMenuItem("KeyDisabled");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(ItemCaption(*off, kKeyboard, English), "Button off");
}

// One trait set, the ByModel top-level items it should show in menu order, and the caption row
// expected for KeyDisabled.
struct TraitsCase
{
    MenuModelTraits traits;
    std::vector<std::string_view> shownByModel;
    int keyOffRow;
};

TEST(AssignMenu, ModelSlotsDecideTheByModelItems)
{
    // In these cases KeyDisabled uses row 294 exactly when the last trait is true, and row 77
    // otherwise.
    const std::vector<TraitsCase> cases = {
        {{1, false, true, true, true, false, false}, {}, 77},
        {{2, false, true, false, false, false, false}, {"Dpi"}, 77},
        {{2, false, false, true, true, false, true}, {"ReportRate", "Shift"}, 294},
        {{1, false, false, false, false, true, true}, {"UserKeyUsage"}, 294},
        {{1, true, false, false, false, false, false},
         {"MouseBtnLeft", "MouseBtnRight", "MouseBtnMid", "MouseBtn4B", "MouseBtn5F", "MouseBtnLDBClick", "FireButton",
          "MouseBtnRepeat"},
         77},
    };
    for (const TraitsCase& c : cases) {
        std::vector<std::string_view> shown;
        for (const AssignMenuItem& item : AssignMenuRoot().children) {
            // Only ByModel items are collected, so fixed-visibility items never affect the
            // comparison.
            if (item.visibility == V::ByModel && IsItemShown(item, c.traits)) {
                shown.push_back(item.name);
            }
        }
        EXPECT_EQ(shown, c.shownByModel);
        EXPECT_EQ(CaptionRowOf(*FindMenuItem("KeyDisabled"), c.traits), c.keyOffRow);
    }
    // Fixed visibility does not follow the model.
    const MenuModelTraits everything{2, true, true, true, true, true, true};
    EXPECT_FALSE(IsItemShown(*FindMenuItem("Profile"), everything));
    EXPECT_FALSE(IsItemShown(*FindMenuItem("ScrollUp"), everything));
    EXPECT_TRUE(IsItemShown(*FindMenuItem("HotKey"), MenuModelTraits{1, false, false, false, false, false, false}));
}

TEST(AssignMenu, UserKeyUsageSubmenusCarryGroupsAndEntries)
{
    const AssignMenuItem* usage = FindMenuItem("UserKeyUsage");
    ASSERT_NE(usage, nullptr);
    ASSERT_EQ(usage->children.size(), kUserKeyGroups.size());
    for (std::size_t g = 0; g < kUserKeyGroups.size(); ++g) {
        const AssignMenuItem& group = usage->children[g];
        // Each submenu refers to its group and entries by address, so its captions and codes come
        // from kUserKeyGroups itself.
        EXPECT_EQ(group.group, &kUserKeyGroups[g]);
        EXPECT_EQ(group.captionRow, kUserKeyGroups[g].row);
        ASSERT_EQ(group.children.size(), kUserKeyGroups[g].entries.size());
        for (std::size_t e = 0; e < group.children.size(); ++e) {
            EXPECT_EQ(group.children[e].entry, &kUserKeyGroups[g].entries[e]);
        }
    }
    const AssignMenuItem& multimedia = usage->children[0];
    // Index 8 of the multimedia group has code 0, so it is a separator.
    const AssignMenuItem& separator = multimedia.children[8];
    EXPECT_TRUE(separator.IsSeparator());
    EXPECT_FALSE(separator.IsChoice());
    EXPECT_FALSE(IsUserKeyUsageChoice(separator));
    // A separator is never a choice and has an empty caption.
    EXPECT_EQ(ItemCaption(separator, kKeyboard, English), "");
    EXPECT_FALSE(IsUserKeyUsageChoice(multimedia));
    EXPECT_TRUE(IsUserKeyUsageChoice(multimedia.children[0]));
    EXPECT_EQ(ItemCaption(multimedia, kKeyboard, English), "Multimedia keys");
    EXPECT_EQ(ItemCaption(multimedia.children[0], kKeyboard, English), "Open player");

    // The last group has no entries, so it is itself the choice, and its entry code is 0.
    const AssignMenuItem& preset = usage->children[6];
    EXPECT_TRUE(IsUserKeyUsageChoice(preset));
    EXPECT_TRUE(preset.IsChoice());
    EXPECT_EQ(EntryCode(preset), 0);
    EXPECT_EQ(EntryCode(usage->children[1].children[0]), 0x003A);
    // Items outside UserKeyUsage report an entry code of 0.
    EXPECT_EQ(EntryCode(*FindMenuItem("Copy")), 0);
}

TEST(AssignMenu, UsageCaptionOfTheFirstEntryWithTheCode)
{
    // Returns the caption of the first entry with the code. 0x1183 goes through row 22 of the
    // lookup, while key names come back fixed.
    EXPECT_EQ(UsageCaption(0x003A, English), "F1");
    EXPECT_EQ(UsageCaption(0x1183, English), "Open player");
    EXPECT_EQ(UsageCaption(0x0064, English), "Non-US \\ and |");
    EXPECT_EQ(UsageCaption(0x0058, English), "NPAD Enter");
    // Code 0 gives an empty caption even though separators carry 0. Codes that no entry holds also
    // give an empty caption.
    EXPECT_EQ(UsageCaption(0x0000, English), "");
    EXPECT_EQ(UsageCaption(0x1999, English), "");
    EXPECT_EQ(UsageCaption(0x00E8, English), "");
}

// Group and item captions follow the language lookup, but fixed key names such as F1 do not.
TEST(AssignMenu, CaptionsFollowTheLanguageExceptKeyNames)
{
    const TextLookup finnish = [](int row) { return "fi" + std::to_string(row); };
    const AssignMenuItem& group = FindMenuItem("UserKeyUsage")->children[1];
    EXPECT_EQ(ItemCaption(group, kKeyboard, English), "[289]");
    EXPECT_EQ(ItemCaption(group, kKeyboard, finnish), "fi289");
    EXPECT_EQ(ItemCaption(group.children[0], kKeyboard, English), "F1");
    EXPECT_EQ(ItemCaption(group.children[0], kKeyboard, finnish), "F1");
    EXPECT_EQ(ItemCaption(*FindMenuItem("MacroManagement"), kKeyboard, finnish), "fi54");
}

// The default macro action matches the MacroManagement row of the catalogue: kind 8, row 7, repeat
// 1, count 0 and word 0 of 0xC00A.
TEST(AssignMenu, DefaultMacroActionIsTheMacroManagersAction)
{
    const KeyAction action = DefaultMacroAction();
    EXPECT_EQ(action.KindByte(), 8);
    EXPECT_EQ(action.NameRow(), 7);
    EXPECT_EQ(action.Repeat(), 1);
    EXPECT_EQ(action.CountByte(), 0);
    EXPECT_EQ(action.Word(0), 0xC00A);
    // Bytes 4 and 5 hold word 0. Everything from byte 6 to the end must be zero.
    for (std::size_t i = 6; i < KeyAction::kSize; ++i) {
        ASSERT_EQ(action.Bytes()[i], 0) << i;
    }
}

TEST(AssignMenu, FindMenuItemByName)
{
    ASSERT_NE(FindMenuItem("Min"), nullptr);
    EXPECT_EQ(FindMenuItem("Min")->captionRow, 51);
    EXPECT_EQ(FindMenuItem("Nothing"), nullptr);
    EXPECT_EQ(FindMenuItem(""), nullptr);
}

} // namespace
} // namespace device
