/*
 * Checks how menu items are assigned to keys in one profile's four byte areas: button records,
 * launch paths, key strings and the custom key table, all seen through KeyAssignmentAreas. The
 * fixture owns the four vectors and a KeyAssignmentAreas viewing them, and turns every key to
 * Button off before each test. Tests check AssignAction's four results, the dialog working copy
 * and its commit, and the caption chosen for each kind of action. They also cover size checks on
 * the areas, a smaller model's shortened areas, and how actions read back from a keyboard are
 * matched to menu items.
 */
#include "device/key_assignment.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace device {
namespace {

// Gives five rows fixed captions and turns any other row into "row" plus its number, so a caption
// shows which row the code asked for.
std::string Texts(int row)
{
    switch (row) {
    case 76:
        return "Launch Program";
    case 77:
        return "Button off";
    case 101:
        return "Assign a string";
    case 294:
        return "Preset key";
    case 295:
        return "Custom keys";
    default:
        return "row" + std::to_string(row);
    }
}

// Ignores the record and returns "mode" plus the mode, so a caption shows which mode the caption
// code passed in.
std::string Summary(const ButtonRecord&, int mode)
{
    return "mode" + std::to_string(mode);
}

// One profile's key data, every key starting as "Button off".
class KeyAssignmentTest : public ::testing::Test
{
protected:
    // Each area gets one slot per key index: a ButtonRecord for records, one text area for each of
    // launch paths and strings, and kCustomKeyTableSize bytes for custom keys.
    KeyAssignmentTest()
        : records_(kKeyIndexCount * ButtonRecord::kSize), launch_(kKeyIndexCount * kKeyTextAreaSize),
          texts_(kKeyIndexCount * kKeyTextAreaSize), custom_(kCustomKeyTableSize)
    {
        ButtonRecord off;
        off.SetAction(*BuiltInAction("KeyDisabled"));
        for (int key = 0; key < kKeyIndexCount; ++key) {
            EXPECT_TRUE(areas_.StoreRecord(key, off));
        }
    }

    const AssignMenuItem& Item(std::string_view name)
    {
        const AssignMenuItem* item = FindMenuItem(name);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    // The UserKeyUsage item holds groups whose children are the selectable entries.
    const AssignMenuItem& UserKey(std::size_t group, std::size_t entry)
    {
        return Item("UserKeyUsage").children[group].children[entry];
    }
    KeyAction ActionOf(int key) { return areas_.Record(key)->Action(); }
    // Reads the whole record and stores it back, so only the action changes and the header stays.
    void SetAction(int key, const KeyAction& action)
    {
        ButtonRecord record = *areas_.Record(key);
        record.SetAction(action);
        ASSERT_TRUE(areas_.StoreRecord(key, record));
    }
    // Copies all four areas so that a test can prove a call wrote no byte at all.
    std::vector<std::vector<std::uint8_t>> Snapshot() const { return {records_, launch_, texts_, custom_}; }

    std::vector<std::uint8_t> records_;
    std::vector<std::uint8_t> launch_;
    std::vector<std::uint8_t> texts_;
    std::vector<std::uint8_t> custom_;
    // areas_ is declared after the four vectors, so it is built from vectors that already hold
    // their full size.
    KeyAssignmentAreas areas_{records_, launch_, texts_, custom_};
};

// A launch item merges the key into 0x3080 and a string item into 0x30C0, so key 21 gives 0x3185
// or 0x31C5. Either way the action has kind 9, one event and the item's name row, and the text
// goes to the launch or string area of that key.
TEST_F(KeyAssignmentTest, LaunchAndTextCarryTheKeyIndexInTheirFirstWord)
{
    const std::vector<std::tuple<std::string_view, int, std::uint16_t>> cases = {
        {"AssignLaunch", 0x4F, 0x348F}, {"AssignLaunch", 21, 0x3185}, {"AssignLaunch", 0, 0x3080},
        {"AssignString", 103, 0x36C7},  {"AssignString", 21, 0x31C5},
    };
    for (const auto& [name, key, word] : cases) {
        ASSERT_EQ(AssignAction(areas_, key, Item(name), "/usr/games/tux"), AssignResult::Assigned) << name;
        const KeyAction action = ActionOf(key);
        EXPECT_EQ(action.Word(0), word) << name << " " << key;
        EXPECT_EQ(action.Kind(), 9);
        EXPECT_EQ(action.NameRow(), Item(name).action->NameRow());
        EXPECT_EQ(action.EventCount(), 1);
        const std::string stored = name == "AssignLaunch" ? areas_.LaunchPath(key) : areas_.KeyString(key);
        EXPECT_EQ(stored, "/usr/games/tux");
    }
}

// Key 5's slice of texts_ starts at 5 * kKeyTextAreaSize. After "bc" (bytes 0..3) the rest of the
// 520-character text must be zero, and the launch area of the key stays empty.
TEST_F(KeyAssignmentTest, TextIsCutAt520CharactersAndReplacesTheOldOne)
{
    ASSERT_EQ(AssignAction(areas_, 5, Item("AssignString"), std::string(700, 'a')), AssignResult::Assigned);
    EXPECT_EQ(areas_.KeyString(5), std::string(520, 'a'));
    ASSERT_EQ(AssignAction(areas_, 5, Item("AssignString"), "bc"), AssignResult::Assigned);
    EXPECT_EQ(areas_.KeyString(5), "bc");
    for (std::size_t i = 5 * kKeyTextAreaSize + 4; i < 6 * kKeyTextAreaSize; ++i) {
        ASSERT_EQ(texts_[i], 0) << i;
    }
    EXPECT_EQ(areas_.LaunchPath(5), "");
}

// An empty launch text, keys 104 and -1, group items (MultiMedia and a UserKeyUsage group) and the
// separator entry are each refused. The snapshot comparison proves none of them wrote anything.
TEST_F(KeyAssignmentTest, EmptyTextBadKeyOrNothingToChooseChangesNothing)
{
    const auto before = Snapshot();
    EXPECT_EQ(AssignAction(areas_, 3, Item("AssignLaunch"), ""), AssignResult::Unchanged);
    EXPECT_EQ(AssignAction(areas_, 104, Item("Copy")), AssignResult::Unchanged);
    EXPECT_EQ(AssignAction(areas_, -1, Item("Copy")), AssignResult::Unchanged);
    EXPECT_EQ(AssignAction(areas_, 3, Item("MultiMedia")), AssignResult::Unchanged);
    EXPECT_EQ(AssignAction(areas_, 3, Item("UserKeyUsage").children[0]), AssignResult::Unchanged);
    EXPECT_EQ(AssignAction(areas_, 3, UserKey(0, 8)), AssignResult::Unchanged); // separator
    EXPECT_EQ(AssignAction(areas_, 104, UserKey(1, 0)), AssignResult::Unchanged);
    EXPECT_EQ(Snapshot(), before);
}

// These items return NeedsDialog without touching any area, leaving the write to
// CommitDialogRecord.
TEST_F(KeyAssignmentTest, DialogItemsLeaveTheKeyToTheirDialog)
{
    const auto before = Snapshot();
    for (std::string_view name : {"HotKey", "MouseBtnRepeat", "KeyboardRepeat", "MacroManagement", "MacroSelect"}) {
        EXPECT_EQ(AssignAction(areas_, 7, Item(name)), AssignResult::NeedsDialog) << name;
    }
    EXPECT_EQ(Snapshot(), before);
}

// Only the action is replaced: the name and repeat count stored on key 9 survive, and neighbour
// key 8 stays Button off.
TEST_F(KeyAssignmentTest, PlainItemsCopyTheirActionAndKeepTheHeader)
{
    ButtonRecord record = *areas_.Record(9);
    record.SetName("Keep");
    record.SetRepeatTimes(4);
    ASSERT_TRUE(areas_.StoreRecord(9, record));
    ASSERT_EQ(AssignAction(areas_, 9, Item("Copy")), AssignResult::Assigned);
    EXPECT_EQ(ActionOf(9), *BuiltInAction("Copy"));
    EXPECT_EQ(areas_.Record(9)->Name(), "Keep");
    EXPECT_EQ(areas_.Record(9)->RepeatTimes(), 4);
    EXPECT_EQ(ActionOf(8), *BuiltInAction("KeyDisabled"));
}

// Key 12's custom word sits at bytes 24 and 25 and the action stays Button off. The page caption
// is row 295's text plus a key name, here "F1" for usage 0x3A.
TEST_F(KeyAssignmentTest, UserKeyEntriesSetTheCustomKeyOnly)
{
    ASSERT_EQ(AssignAction(areas_, 12, UserKey(1, 0)), AssignResult::CustomKeySet);
    EXPECT_EQ(areas_.CustomKey(12), 0x003A);
    EXPECT_EQ(custom_[24], 0x3A);
    EXPECT_EQ(ActionOf(12), *BuiltInAction("KeyDisabled"));
    EXPECT_EQ(AssignmentPageCaption(areas_, 12, Texts, Summary), "Custom keys: F1");

    ASSERT_EQ(AssignAction(areas_, 12, UserKey(0, 5)), AssignResult::CustomKeySet);
    EXPECT_EQ(areas_.CustomKey(12), 0x10E2);
    EXPECT_EQ(AssignmentPageCaption(areas_, 12, Texts, Summary), "Custom keys: row27");

    // "Preset key" removes it again, and a key that is off then shows nothing.
    ASSERT_EQ(AssignAction(areas_, 12, Item("UserKeyUsage").children[6]), AssignResult::CustomKeySet);
    // The preset entry writes 0, and a Button off key with no custom key gets an empty page
    // caption.
    EXPECT_EQ(areas_.CustomKey(12), 0);
    EXPECT_EQ(AssignmentPageCaption(areas_, 12, Texts, Summary), "");
}

// The macro record stored on key 20 is the base for each dialog's working copy.
TEST_F(KeyAssignmentTest, DialogWorkingCopies)
{
    ButtonRecord macro;
    macro.SetName("Attack");
    macro.SetRepeatTimes(3);
    macro.SetAction(DefaultMacroAction());
    ASSERT_TRUE(areas_.StoreRecord(20, macro));

    // Same function: the dialog edits the key's whole record.
    EXPECT_EQ(DialogWorkingCopy(areas_, 20, Item("MacroManagement")), macro);
    // Another function: the header stays, the item's action replaces the key's.
    std::optional<ButtonRecord> hotKey = DialogWorkingCopy(areas_, 20, Item("HotKey"));
    // A different dialog item keeps the key's header but takes the item's built-in action.
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->Name(), "Attack");
    EXPECT_EQ(hotKey->Action(), *BuiltInAction("HotKey"));
    // The repeat dialogs get the action alone.
    std::optional<ButtonRecord> repeat = DialogWorkingCopy(areas_, 20, Item("KeyboardRepeat"));
    // The repeat dialogs start from an empty record holding only the item's action: no name and a
    // repeat count of 0.
    ASSERT_TRUE(repeat);
    EXPECT_FALSE(repeat->HasName());
    EXPECT_EQ(repeat->RepeatTimes(), 0);
    EXPECT_EQ(repeat->Action(), *BuiltInAction("KeyboardRepeat"));
    ButtonRecord mouse = macro;
    mouse.SetAction(*BuiltInAction("MouseBtnRepeat"));
    // kActionOffset + 3 is the action's count byte, so this stored action differs from the
    // built-in one. The working copy must keep the key's action rather than the item's.
    mouse.MutableBytes()[ButtonRecord::kActionOffset + 3] = 1;
    ASSERT_TRUE(areas_.StoreRecord(21, mouse));
    std::optional<ButtonRecord> mouseCopy = DialogWorkingCopy(areas_, 21, Item("MouseBtnRepeat"));
    ASSERT_TRUE(mouseCopy);
    EXPECT_FALSE(mouseCopy->HasName());
    EXPECT_EQ(mouseCopy->Action(), mouse.Action());

    // A non-dialog item such as Copy and an out-of-range key both give no working copy.
    EXPECT_FALSE(DialogWorkingCopy(areas_, 20, Item("Copy")));
    EXPECT_FALSE(DialogWorkingCopy(areas_, 104, Item("HotKey")));

    // Committing stores the copy whole on the target key, and key 104 is refused.
    ASSERT_TRUE(CommitDialogRecord(areas_, 22, *hotKey));
    EXPECT_EQ(*areas_.Record(22), *hotKey);
    EXPECT_FALSE(CommitDialogRecord(areas_, 104, *hotKey));
}

TEST_F(KeyAssignmentTest, ActionCaptions)
{
    struct Case
    {
        KeyAction action;
        std::string launch;
        std::string text;
        std::string caption;
        int row;
    };
    KeyAction untilPress = DefaultMacroAction();
    untilPress.SetUntilPress(true);
    KeyAction launch = *BuiltInAction("AssignLaunch");
    KeyAction typeText = *BuiltInAction("AssignString");
    const KeyAction preset(ActionKind::Device, 0, 0, {});
    const KeyAction keyboardMade(ActionKind::Device, 0, 1, {});
    // Button off and Copy show their rows' texts. A macro shows the record's name, with or without
    // until-press. The three dialog actions show Summary's modes 0, 1 and 2. A launch shows the
    // last path part after '/' or '\\', falling back to row 76 when empty, and a string shows its
    // text. The Device action with 0 shows row 294, and with 1 it shows row 0.
    const std::vector<Case> cases = {
        {*BuiltInAction("KeyDisabled"), "", "", "Button off", 77},
        {*BuiltInAction("Copy"), "", "", "row36", 36},
        {DefaultMacroAction(), "", "", "Attack", 7},
        {untilPress, "", "", "Attack", 7},
        {*BuiltInAction("HotKey"), "", "", "mode0", 19},
        {*BuiltInAction("MouseBtnRepeat"), "", "", "mode1", 18},
        {*BuiltInAction("KeyboardRepeat"), "", "", "mode2", 17},
        {launch, "/usr/games/tux", "", "tux", 76},
        {launch, "C:\\Games\\x.exe", "", "x.exe", 76},
        {launch, "", "", "Launch Program", 76},
        {typeText, "", "hello", "hello", 101},
        {typeText, "", "", "Assign a string", 101},
        {preset, "", "", "Preset key", 294},
        {keyboardMade, "", "", "row0", 0},
    };
    for (const Case& c : cases) {
        ButtonRecord record;
        record.SetName("Attack");
        record.SetAction(c.action);
        ASSERT_TRUE(areas_.StoreRecord(30, record));
        // Both texts are rewritten for every case, so an empty string also clears the previous
        // case's text.
        ASSERT_TRUE(WriteKeyText(std::span(launch_).subspan(30 * kKeyTextAreaSize, kKeyTextAreaSize), c.launch));
        ASSERT_TRUE(WriteKeyText(std::span(texts_).subspan(30 * kKeyTextAreaSize, kKeyTextAreaSize), c.text));
        const ActionCaptionText caption = ActionCaption(areas_, 30, Texts, Summary);
        EXPECT_EQ(caption.text, c.caption) << c.caption;
        EXPECT_EQ(caption.nameRow, c.row) << c.caption;
    }
    // An out-of-range key gives name row -1.
    EXPECT_EQ(ActionCaption(areas_, 104, Texts, Summary).nameRow, -1);
}

// The custom key is shown while the action is Button off or the preset Device action. Once Copy is
// assigned, the caption is the action's own.
TEST_F(KeyAssignmentTest, PageShowsCustomKeysOnlyForKeysWithoutAnAssignment)
{
    ASSERT_TRUE(SetCustomKey(areas_, 40, 0x0004));
    EXPECT_EQ(AssignmentPageCaption(areas_, 40, Texts, Summary), "Custom keys: A");
    SetAction(40, KeyAction(ActionKind::Device, 0, 0, {}));
    EXPECT_EQ(AssignmentPageCaption(areas_, 40, Texts, Summary), "Custom keys: A");
    SetAction(40, *BuiltInAction("Copy"));
    EXPECT_EQ(AssignmentPageCaption(areas_, 40, Texts, Summary), "row36");
    EXPECT_FALSE(SetCustomKey(areas_, 104, 1));
    EXPECT_EQ(AssignmentPageCaption(areas_, 104, Texts, Summary), "");
}

// A 10-byte custom table makes the areas invalid, and every operation is then refused, even on key
// 1, whose bytes would fit.
TEST_F(KeyAssignmentTest, AreasTooSmallAreRefused)
{
    std::vector<std::uint8_t> small(10);
    KeyAssignmentAreas broken{records_, launch_, texts_, small};
    EXPECT_FALSE(broken.IsValid());
    EXPECT_EQ(AssignAction(broken, 1, Item("Copy")), AssignResult::Unchanged);
    EXPECT_FALSE(SetCustomKey(broken, 1, 4));
    EXPECT_FALSE(broken.Record(1));
}

TEST_F(KeyAssignmentTest, AModelWithFewerKeysHasAreasOfItsOwnSize)
{
    // The VQ31 has 88 key indices: every area is cut to them.
    constexpr std::size_t kKeys = 88;
    // The key count comes from the area sizes: 88 records, two text areas and 2 * 88 custom bytes.
    // Key 87 is the last one accepted.
    KeyAssignmentAreas vq31{core::MutableBytes(records_).first(kKeys * ButtonRecord::kSize),
                            core::MutableBytes(launch_).first(kKeys * kKeyTextAreaSize),
                            core::MutableBytes(texts_).first(kKeys * kKeyTextAreaSize),
                            core::MutableBytes(custom_).first(2 * kKeys)};
    EXPECT_TRUE(vq31.IsValid());
    EXPECT_EQ(vq31.KeyCount(), 88);
    EXPECT_EQ(AssignAction(vq31, 87, Item("Copy")), AssignResult::Assigned);
    EXPECT_EQ(AssignAction(vq31, 88, Item("Copy")), AssignResult::Unchanged);
    EXPECT_TRUE(SetCustomKey(vq31, 87, 4));
    EXPECT_FALSE(SetCustomKey(vq31, 88, 4));
    EXPECT_FALSE(vq31.Record(88));
    // Cutting one byte from the string area alone makes the set of areas invalid.
    KeyAssignmentAreas shortTexts{vq31.buttonRecords, vq31.launchPaths,
                                  core::MutableBytes(texts_).first(kKeys * kKeyTextAreaSize - 1), vq31.customKeys};
    EXPECT_FALSE(shortTexts.IsValid());
}

// Returns a built-in action with its name row set to 0, the state that NormaliseReadBackAction has
// to fill in.
KeyAction Unnamed(std::string_view item)
{
    KeyAction action = *BuiltInAction(item);
    action.SetNameRow(0);
    return action;
}

// One read-back case: its label, the action given, whether normalising should report a change, and
// the expected result.
struct ReadBackCase
{
    std::string label;
    KeyAction in;
    bool changed;
    KeyAction out;
};

TEST(ReadBackActions, GetTheirMenuNameOrBecomeButtonOff)
{
    const KeyAction off = *BuiltInAction("KeyDisabled");
    KeyAction named = *BuiltInAction("Copy");
    named.SetNameRow(99);
    KeyAction strangeMedia(ActionKind::Multimedia, 0, 0, std::vector<MacroEvent>{0x10E3});
    KeyAction macro(ActionKind::Macro, 0, 5, std::vector<MacroEvent>{0x0004, 0x4004, 0xC014});
    KeyAction macroNamed = macro;
    macroNamed.SetNameRow(7);
    KeyAction hotKeyNoLeftover(ActionKind::HotKey, 0, 0, {});
    KeyAction hotKeyNamed = hotKeyNoLeftover;
    hotKeyNamed.SetNameRow(19);
    KeyAction launchKey5 = Unnamed("AssignLaunch");
    launchKey5.SetWord(0, MergeKeyIndex(0x3080, 5));
    const KeyAction preset(ActionKind::Device, 0, 0, {});
    const KeyAction deviceRepeat(ActionKind::Device, 0, 1, {});
    auto withRow = [](KeyAction action, std::uint8_t row) {
        action.SetNameRow(row);
        return action;
    };

    // A nonzero name row is left alone. With row 0, a known action gets its menu row and an
    // unknown consumer word becomes Button off. Any macro gets row 7 whatever its events, and
    // HotKey matches although its words after the count differ. A launch word for key 5 does not
    // match the menu's key-0 word and becomes Button off. The preset Device action is unchanged,
    // and a Device action with 1 becomes Button off.
    const std::vector<ReadBackCase> cases = {
        {"named stays", named, false, named},
        {"Copy", Unnamed("Copy"), true, *BuiltInAction("Copy")},
        {"Mute", Unnamed("Mute"), true, *BuiltInAction("Mute")},
        {"hidden ScrollUp", Unnamed("ScrollUp"), true, *BuiltInAction("ScrollUp")},
        {"Button off", Unnamed("KeyDisabled"), true, off},
        {"unknown media", strangeMedia, true, off},
        {"any macro", macro, true, macroNamed},
        {"leftover not compared", hotKeyNoLeftover, true, hotKeyNamed},
        {"launch of key 5", launchKey5, true, off},
        {"launch of key 0", Unnamed("AssignLaunch"), true, withRow(Unnamed("AssignLaunch"), 76)},
        {"preset", preset, false, preset},
        {"device, nothing known", deviceRepeat, true, off},
    };
    for (const ReadBackCase& c : cases) {
        KeyAction action = c.in;
        EXPECT_EQ(NormaliseReadBackAction(action), c.changed) << c.label;
        EXPECT_EQ(action, c.out) << c.label;
    }
}

// The macro matches MacroSelect before its parent item, because children are searched first. An
// Editing action whose event matches no item gives nullptr.
TEST(ReadBackActions, SearchGoesDepthFirstChildrenBeforeTheirItem)
{
    KeyAction macro(ActionKind::Macro, 0, 0, std::vector<MacroEvent>{0x2001});
    const AssignMenuItem* found = FindMenuAction(macro);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "MacroSelect");
    EXPECT_EQ(FindMenuAction(Unnamed("Search"))->name, "Search");
    EXPECT_EQ(FindMenuAction(Unnamed("Min"))->name, "Min");
    EXPECT_EQ(FindMenuAction(KeyAction(ActionKind::Editing, 0, 0, std::vector<MacroEvent>{0x0100})), nullptr);
}

} // namespace
} // namespace device
