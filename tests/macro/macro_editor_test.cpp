/*
 * Exercises MacroEditor, which changes a MacroStore through a working copy, the edit record, and a
 * selected index. Each fixture test builds a fresh store on a temporary macro.lum and an editor
 * over it. Fill appends named macros, and KeyState supplies an edit record whose bytes 32..45
 * stand out. The tests cover creating, selecting, renaming, deleting, naming, copying, exporting
 * and importing exchange files. They also check event-list texts and committing an edited list
 * with its playback. Tests that need an empty library re-emplace both, store first, because the
 * editor is built from the store.
 */
#include "macro_test_support.h"

#include "core/text.h"
#include "macro/macro_editor.h"
#include "macro/macro_files.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace macro {
namespace {

using device::MacroEvent;
using test::Bytes;
using test::RecordBytes;
using test::RecordFields;

// FromBytes is dereferenced unchecked, so the field values must always give a valid record layout.
ButtonRecord Record(const RecordFields& fields)
{
    return *ButtonRecord::FromBytes(RecordBytes(fields));
}

std::u16string U16(std::string_view text)
{
    return core::Utf8ToUtf16(text);
}

// Row lookup passed to EventText and RebuildEventList. Rows 148..152 give button names, and any
// other row comes back as its number in brackets, so a wrong row shows in the failing text.
std::string Texts(int row)
{
    switch (row) {
    case 148:
        return "Left";
    case 149:
        return "Right";
    case 150:
        return "Middle";
    case 151:
        return "Forward";
    case 152:
        return "Backward";
    default:
        return "[" + std::to_string(row) + "]";
    }
}

class MacroEditorTest : public test::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Both members are optionals so a test can rebuild them with emplace; the store must exist
        // before the editor that is built on it.
        store_.emplace(folder_ / "macro.lum");
        editor_.emplace(*store_);
    }

    // Macro i gets the single event word 0x0004 + i, so both names and events differ between
    // slots. Each Append must return a slot index.
    void Fill(const std::vector<std::string>& names)
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_GE(store_->Append(Record(
                          {U16(names[i]), 1, 5, 20, 1, 0, 0, 8, 7, 1, {static_cast<std::uint16_t>(0x0004 + i)}})),
                      0);
        }
    }
    // A dialog state that differs from a new macro's in every byte of 32..45.
    static ButtonRecord KeyState()
    {
        ButtonRecord record;
        record.SetName("KeyName");
        for (std::size_t offset = 32; offset < 46; ++offset) {
            record.SetByte(offset, static_cast<std::uint8_t>(0xA0 + offset));
        }
        return record;
    }

    std::optional<MacroStore> store_;
    std::optional<MacroEditor> editor_;
};

TEST_F(MacroEditorTest, CreateAppendsANewMacroUntilTheLibraryIsFull)
{
    // CreateMacro resets the edit record to a new macro's even though a dialog state was set
    // first. The created bytes equal a default RecordBytes with the given name.
    editor_->SetEditRecord(KeyState());
    EXPECT_EQ(editor_->CreateMacro("Fresh"), 0);
    EXPECT_EQ(Bytes(store_->Macro(0)->Bytes().begin(), store_->Macro(0)->Bytes().end()), RecordBytes({u"Fresh"}));
    EXPECT_EQ(editor_->EditRecord(), NewMacroRecord());
    // An empty name is accepted and gives an unnamed macro in the next slot.
    EXPECT_EQ(editor_->CreateMacro(""), 1);
    EXPECT_FALSE(store_->Macro(1)->HasName());

    std::vector<std::string> names;
    for (int i = 2; i < 100; ++i) {
        names.push_back("N" + std::to_string(i));
    }
    // 98 more macros bring the count to 100, where CreateMacro returns -1 and adds nothing.
    Fill(names);
    EXPECT_EQ(editor_->CreateMacro("One too many"), -1);
    EXPECT_EQ(store_->Count(), 100);
}

TEST_F(MacroEditorTest, SelectingKeepsTheDialogStateOfTheKey)
{
    store_->Append(Record({u"Attack", 9, 0, 300, 0, 1, 0, 0x88, 7, 4, {0x0004, 0xC014}}));
    editor_->SetEditRecord(KeyState());
    // Select copies the stored macro's name and action into the edit record but keeps bytes 32..45
    // from the previous edit record.
    editor_->Select(0);
    EXPECT_EQ(editor_->Selected(), 0);
    const ButtonRecord& edit = editor_->EditRecord();
    EXPECT_EQ(edit.Name(), "Attack");
    EXPECT_EQ(edit.Action(), store_->Macro(0)->Action());
    for (std::size_t offset = 32; offset < 46; ++offset) {
        EXPECT_EQ(edit.Byte(offset), 0xA0 + offset) << offset;
    }
    // Index 1 is past the only macro, so selection clears to -1 and the edit record goes back to a
    // new macro's.
    editor_->Select(1);
    EXPECT_EQ(editor_->Selected(), -1);
    EXPECT_EQ(editor_->EditRecord(), NewMacroRecord());
}

TEST_F(MacroEditorTest, RenameRefusesBadIndexOrEmptyName)
{
    Fill({"A", "B"});
    // Indices 2 and -1 are outside the two macros, and an empty name is refused; none of these
    // calls changes a stored name.
    EXPECT_FALSE(editor_->RenameMacro(2, "X", false));
    EXPECT_FALSE(editor_->RenameMacro(-1, "X", false));
    EXPECT_FALSE(editor_->RenameMacro(0, "", false));
    EXPECT_EQ(store_->Names(), (std::vector<std::string>{"A", "B"}));
    // Names are cut to 15 characters. With true as the last argument the edit record takes the new
    // name too; the later call with false leaves it unchanged.
    ASSERT_TRUE(editor_->RenameMacro(1, "A very long macro name", true));
    EXPECT_EQ(store_->Macro(1)->Name(), "A very long mac");
    EXPECT_EQ(editor_->EditRecord().Name(), "A very long mac");
    ASSERT_TRUE(editor_->RenameMacro(0, "Z", false));
    EXPECT_EQ(editor_->EditRecord().Name(), "A very long mac");
}

TEST_F(MacroEditorTest, StoreEditRecordCopiesAllOfIt)
{
    Fill({"A"});
    editor_->SetEditRecord(KeyState());
    // The whole edit record, dialog bytes included, replaces slot 0. There is no slot 1, so the
    // second call fails.
    EXPECT_TRUE(editor_->StoreEditRecord(0));
    EXPECT_EQ(*store_->Macro(0), KeyState());
    EXPECT_FALSE(editor_->StoreEditRecord(1));
}

TEST_F(MacroEditorTest, DeletingSelectsTheSamePlaceOrTheLastOrNothing)
{
    Fill({"A", "B", "C"});
    struct Step
    {
        int index;
        std::vector<std::string> names;
        int selected;
    };
    // Each step deletes at an index, then checks the remaining names and the selection. Deleting
    // the middle of A, B, C selects the macro now at 1. Deleting the last macro selects the new
    // last one. Deleting the only macro selects nothing.
    const std::vector<Step> steps = {
        {1, {"A", "C"}, 1},
        {1, {"A"}, 0},
        {0, {}, -1},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(editor_->DeleteMacro(step.index));
        EXPECT_EQ(store_->Names(), step.names);
        EXPECT_EQ(editor_->Selected(), step.selected);
        if (step.selected >= 0) {
            EXPECT_EQ(editor_->EditRecord().Name(), step.names[static_cast<std::size_t>(step.selected)]);
        } else {
            EXPECT_EQ(editor_->EditRecord(), NewMacroRecord());
        }
    }
    EXPECT_FALSE(editor_->DeleteMacro(0));
}

TEST_F(MacroEditorTest, UnnamedMacrosGetTheFirstFreeNewNames)
{
    Fill({"", "New-00001", "", "New-00003", ""});
    editor_->Select(2);
    // With false, only the selected slot 2 is named, taking New-00002 as the lowest unused number.
    // With true, slots 0 and 4 follow in slot order as New-00004 and New-00005.
    editor_->NameUnnamedMacros(false);
    EXPECT_EQ(store_->Names(), (std::vector<std::string>{"", "New-00001", "New-00002", "New-00003", ""}));
    EXPECT_EQ(editor_->EditRecord().Name(), "New-00002");
    editor_->NameUnnamedMacros(true);
    EXPECT_EQ(store_->Names(),
              (std::vector<std::string>{"New-00004", "New-00001", "New-00002", "New-00003", "New-00005"}));
}

TEST_F(MacroEditorTest, CopyTakesTheFirstFreeCopyName)
{
    Fill({"Copy-00000", "Attack"});
    // Nothing is selected yet, so there is no edited macro to copy.
    EXPECT_EQ(editor_->CopyEditedMacro(), -1);
    editor_->Select(1);
    // Copy-00000 is taken, so the copy is named Copy-00001, appended at index 2 and selected.
    ASSERT_EQ(editor_->CopyEditedMacro(), 2);
    EXPECT_EQ(store_->Macro(2)->Name(), "Copy-00001");
    EXPECT_EQ(store_->Macro(2)->Action(), store_->Macro(1)->Action());
    EXPECT_EQ(editor_->Selected(), 2);
}

TEST_F(MacroEditorTest, ExportWritesTheExchangeLayout)
{
    const RecordFields fields{u"Attack", 2, 3, 40, 0, 0, 1, 8, 7, 0, {0x0004, 0xC014, 0x4004}};
    // Export writes the edit record itself; nothing is stored in the library here.
    editor_->SetEditRecord(Record(fields));
    const std::filesystem::path path = folder_ / "Attack.macro";
    ASSERT_TRUE(editor_->ExportMacro(path));
    const Bytes expected = test::ExchangeFileBytes(RecordBytes(fields));
    ASSERT_EQ(expected.size(), 302u);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(MacroEditorTest, TheExchangeSumCoversEveryByteOfTheRecord)
{
    // The record has no zero byte, so a sum that skipped any byte would differ. ParseMacroFile
    // must read the same record back from the expected file.
    const Bytes record = test::NonZeroRecordBytes(40);
    editor_->SetEditRecord(*ButtonRecord::FromBytes(record));
    const std::filesystem::path path = folder_ / "Full.macro";
    ASSERT_TRUE(editor_->ExportMacro(path));
    const Bytes expected = test::ExchangeFileBytes(record);
    ASSERT_EQ(expected.size(), 302u);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(ParseMacroFile(expected), ButtonRecord::FromBytes(record));
}

class ImportTest : public MacroEditorTest
{
protected:
    // Each call writes a new numbered file (in0.macro, in1.macro, ...) holding one record of kind
    // 0x88 with the given name and events.
    std::filesystem::path ExchangeFile(std::u16string name, std::vector<std::uint16_t> events = {0x0009, 0x4009})
    {
        const std::filesystem::path path = folder_ / ("in" + std::to_string(files_++) + ".macro");
        WriteFile(path, test::ExchangeFileBytes(RecordBytes({name, 9, 9, 9, 0, 1, 0, 0x88, 7, 5, events})));
        return path;
    }
    int files_ = 0;
};

TEST_F(ImportTest, ClashingNamesGetTheNextFreeSuffix)
{
    // Each case gives the names already stored, the imported name and the expected stored name. A
    // clash takes the lowest free #n, and a 15-character name is cut to 13 so that #1 fits.
    const std::vector<std::tuple<std::vector<std::string>, std::u16string, std::string>> cases = {
        {{"Attack", "Attack#1"}, u"Attack", "Attack#2"},
        {{"ABCDEFGHIJKLMNO"}, u"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLM#1"},
        {{"Other"}, u"Attack", "Attack"},
    };
    for (const auto& [existing, imported, expected] : cases) {
        store_.emplace(folder_ / "macro.lum");
        editor_.emplace(*store_);
        Fill(existing);
        const int slot = editor_->ImportMacro(ExchangeFile(imported));
        ASSERT_EQ(slot, static_cast<int>(existing.size())) << expected;
        EXPECT_EQ(store_->Macro(slot)->Name(), expected);
        EXPECT_EQ(editor_->Selected(), slot);
    }
}

TEST_F(ImportTest, ReusesAnUnnamedSlotAndKeepsTheDialogState)
{
    // Slots 1 and 3 are unnamed. Import fills the first of them, so the count stays at 4.
    Fill({"A", "", "B", ""});
    editor_->SetEditRecord(KeyState());
    const int slot = editor_->ImportMacro(ExchangeFile(u"Imported"));
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(store_->Count(), 4);
    const ButtonRecord& stored = *store_->Macro(1);
    EXPECT_EQ(stored.Name(), "Imported");
    // Bytes 32..45 come from the edit record set before the import, while the kind and events come
    // from the file.
    for (std::size_t offset = 32; offset < 46; ++offset) {
        EXPECT_EQ(stored.Byte(offset), 0xA0 + offset) << offset;
    }
    EXPECT_EQ(stored.Action().KindByte(), 0x88);
    EXPECT_EQ(stored.Action().Events(), (std::vector<MacroEvent>{0x0009, 0x4009}));
    // The other unnamed macro was named on the way.
    EXPECT_EQ(store_->Macro(3)->Name(), "New-00001");
    EXPECT_EQ(editor_->EditRecord(), stored);
}

TEST_F(ImportTest, BadFilesAndAFullLibraryChangeNothing)
{
    Fill({"A"});
    const std::filesystem::path good = ExchangeFile(u"Good");
    Bytes data = ReadFile(good);
    const std::filesystem::path shortFile = folder_ / "short.macro";
    WriteFile(shortFile, Bytes(data.begin(), data.end() - 1));
    const std::filesystem::path badSum = folder_ / "sum.macro";
    // Byte 301 is the file's last byte, so the file keeps its size but fails its sum.
    data[301] = static_cast<std::uint8_t>(data[301] + 1);
    WriteFile(badSum, data);

    editor_->SetEditRecord(KeyState());
    for (const std::filesystem::path& path : {shortFile, badSum, folder_ / "missing.macro"}) {
        // Each refused import returns -1 and leaves both the store count and the edit record as
        // they were.
        EXPECT_EQ(editor_->ImportMacro(path), -1) << path;
    }
    EXPECT_EQ(store_->Count(), 1);
    EXPECT_EQ(editor_->EditRecord(), KeyState());

    std::vector<std::string> names;
    for (int i = 1; i < 100; ++i) {
        names.push_back("N" + std::to_string(i));
    }
    // 99 more names make 100 macros, so even a valid file is refused.
    Fill(names);
    EXPECT_EQ(editor_->ImportMacro(good), -1);
    EXPECT_EQ(store_->Count(), 100);
}

TEST(MacroEventText, ShownEventsAndTheirTexts)
{
    // Pairs of an event word with its expected text, or nullopt where a word has no text. Delays
    // read the low 14 bits as milliseconds: 0x14 gives 20, and 0xFFFF gives 0x3FFF = 16383. 0x0004
    // and 0x4004 both read A, and button texts come through the Texts rows.
    const std::vector<std::pair<MacroEvent, std::optional<std::string>>> cases = {
        {0x0004, "A"},          {0x4004, "A"},          {0xC014, "20 ms"},      {0xFFFF, "16383 ms"},
        {0x2001, "Left"},       {0x6002, "Right"},      {0x2004, "Middle"},     {0x2008, "Backward"},
        {0x6010, "Forward"},    {0x10E2, "Mute"},       {0x5192, "Calculator"}, {0x2003, std::nullopt},
        {0x2040, std::nullopt}, {0x2000, std::nullopt}, {0x00FF, std::nullopt}, {0x0100, std::nullopt},
        {0x10E3, std::nullopt}, {0x3004, std::nullopt}, {0x8001, std::nullopt}, {0x0058, "NPAD Enter"},
    };
    for (const auto& [word, text] : cases) {
        EXPECT_EQ(EventText(word, Texts), text) << std::hex << word;
    }
}

TEST_F(MacroEditorTest, UnknownEventsAreDroppedByTheNextCommit)
{
    // 0x2003, 0x00FF and 0x3004 have no text, so the list keeps four of the seven words.
    const std::vector<std::uint16_t> words = {0x0004, 0x2003, 0xC014, 0x00FF, 0x6001, 0x3004, 0x4004};
    store_->Append(Record({u"Mixed", 1, 4, 20, 1, 0, 0, 8, 7, 1, words}));
    editor_->Select(0);
    const EventList list = editor_->RebuildEventList(Texts);
    std::vector<std::string> texts;
    std::vector<MacroEvent> shown;
    for (const EventLine& line : list.lines) {
        texts.push_back(line.text);
        shown.push_back(line.word);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "20 ms", "Left", "A"}));
    // The 0xC014 word is the delay. After the rebuild the record flags read 5.
    EXPECT_TRUE(list.hasDelay);
    EXPECT_EQ(editor_->EditRecord().RecordFlags(), 5);

    // Committing only the shown words stores the list without the three words that had no text.
    ASSERT_TRUE(editor_->CommitEventList(shown, "1"));
    EXPECT_EQ(store_->Macro(0)->Action().Events(), (std::vector<MacroEvent>{0x0004, 0xC014, 0x6001, 0x4004}));
}

TEST_F(MacroEditorTest, CommitDerivesThePlayback)
{
    struct Case
    {
        std::size_t modeOffset;
        std::string repeatText;
        std::uint8_t kindByte;
        std::uint8_t repeat;
        std::uint8_t repeatTimes;
    };
    // The macro starts with kind bit 7 set and repeat 6.
    const std::vector<Case> cases = {
        {38, "7", 0x08, 7, 7},
        {38, "abc", 0x08, 1, 1},
        {38, "300", 0x08, 255, 255},
        {38, "", 0x08, 1, 1},
        {39, "3", 0x88, 6, 3},
        {40, "3", 0x08, 0, 3},
        // The count at and beside both ends of 1..255.
        {38, "0", 0x08, 1, 1},
        {38, "1", 0x08, 1, 1},
        {38, "2", 0x08, 2, 2},
        {38, "254", 0x08, 254, 254},
        {38, "255", 0x08, 255, 255},
        {38, "256", 0x08, 255, 255},
        {38, "-1", 0x08, 1, 1},
    };
    // Each case starts from a fresh library, sets one mode byte and commits. Byte 38 takes the
    // repeat from the text, clamped to 1..255, and unreadable or empty text gives 1. Byte 39 keeps
    // kind 0x88 and repeat 6 but stores 3 as the repeat times. Byte 40 clears bit 7 and stores
    // repeat 0.
    for (const Case& c : cases) {
        store_.emplace(folder_ / "macro.lum");
        editor_.emplace(*store_);
        store_->Append(Record({u"M", 1, 5, 20, 0, 0, 0, 0x88, 7, 6, {0x0004}}));
        editor_->Select(0);
        // EditRecord gives a writable reference here, so the mode byte is set directly in the
        // editor's copy.
        editor_->EditRecord().SetByte(c.modeOffset, 1);
        const std::vector<MacroEvent> words = {0x0005, 0x4005};
        ASSERT_TRUE(editor_->CommitEventList(words, c.repeatText));
        const ButtonRecord& stored = *store_->Macro(0);
        EXPECT_EQ(stored.Action().KindByte(), c.kindByte) << c.modeOffset << " " << c.repeatText;
        EXPECT_EQ(stored.Action().Repeat(), c.repeat) << c.modeOffset << " " << c.repeatText;
        EXPECT_EQ(stored.RepeatTimes(), c.repeatTimes) << c.modeOffset << " " << c.repeatText;
        EXPECT_EQ(stored.Action().Events(), words);
    }
}

TEST_F(MacroEditorTest, CommitIsRefusedWithoutSelectionOrAboveTheLimit)
{
    store_->Append(Record({u"M"}));
    const std::vector<MacroEvent> words = {0x0004};
    // Nothing is selected yet, so the commit is refused.
    EXPECT_FALSE(editor_->CommitEventList(words, "1"));
    editor_->Select(0);
    const std::vector<MacroEvent> tooMany(126, 0xC001);
    // 126 words are over the limit. The refused commit leaves the stored macro with no events.
    EXPECT_FALSE(editor_->CommitEventList(tooMany, "1"));
    EXPECT_EQ(store_->Macro(0)->Action().EventCount(), 0);
    const std::vector<MacroEvent> almost(124, 0xC001);
    // 124 and 125 words are both accepted, so 125 is the largest list that fits.
    EXPECT_TRUE(editor_->CommitEventList(almost, "1"));
    EXPECT_EQ(store_->Macro(0)->Action().EventCount(), 124);
    const std::vector<MacroEvent> full(125, 0xC001);
    EXPECT_TRUE(editor_->CommitEventList(full, "1"));
    EXPECT_EQ(store_->Macro(0)->Action().EventCount(), 125);
}

TEST(MacroPlayback, TextOfEachMode)
{
    // Kind 0x88 reads until-press whatever the repeat. Kind 0x08 reads times N, except that repeat
    // 0 reads until-release.
    const std::vector<std::tuple<std::uint8_t, std::uint8_t, std::string>> cases = {
        {0x08, 1, "times 1"},     {0x08, 255, "times 255"},   {0x88, 3, "until-press"},
        {0x88, 0, "until-press"}, {0x08, 0, "until-release"},
    };
    for (const auto& [kind, repeat, text] : cases) {
        device::KeyAction action(device::ActionKind::Macro, 7, repeat, {});
        action.SetKindByte(kind);
        EXPECT_EQ(PlaybackText(action), text);
    }
}

} // namespace
} // namespace macro
