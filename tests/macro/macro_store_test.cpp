/*
 * Tests MacroStore, the in-memory library of up to 100 macro records backed by one store file. It
 * covers loading, saving, lookup by name and by events, removal, name suffixes, and adopting
 * macros read from keys. The fixture keeps the file at config/macro.lum in a temporary folder.
 * WriteStore puts raw bytes there, and AgeStoreFile with StoreFileWritten tells from the
 * modification time whether a later call rewrote it. AdoptionTest seeds three macros, ages the
 * file and registers a listener that counts reloads. Adoption tests can then check the in-memory
 * count, the file and the reload count together.
 */
#include "macro_test_support.h"

#include "macro/macro_store.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace macro {
namespace {

using test::Bytes;
using test::RecordBytes;
using test::RecordFields;
using test::StoreFileBytes;

ButtonRecord Record(const RecordFields& fields)
{
    return *ButtonRecord::FromBytes(RecordBytes(fields));
}

class MacroStoreTest : public test::TempFolderTest
{
protected:
    std::filesystem::path StorePath() const { return folder_ / "config" / "macro.lum"; }
    void WriteStore(const Bytes& data)
    {
        std::filesystem::create_directories(StorePath().parent_path());
        WriteFile(StorePath(), data);
    }
    // Marks the file as old, so that a later write shows in its time.
    void AgeStoreFile()
    {
        std::filesystem::last_write_time(StorePath(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
        // The time is read back after setting it, so later comparisons use what the file system
        // recorded rather than the requested value.
        writtenAt_ = std::filesystem::last_write_time(StorePath());
    }
    bool StoreFileWritten() const { return std::filesystem::last_write_time(StorePath()) != writtenAt_; }

    std::filesystem::file_time_type writtenAt_;
};

TEST_F(MacroStoreTest, DamagedOrMissingFilesBecomeAnEmptyLibraryOnDisk)
{
    Bytes good = StoreFileBytes({RecordBytes({u"Attack", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0004, 0x4004}})});
    Bytes checksumOff = good;
    // Byte 30002 is the first byte of the sum.
    checksumOff[30002] = static_cast<std::uint8_t>(checksumOff[30002] + 1);
    Bytes count101 = good;
    test::PutU16(count101, 0, 101);
    // The count is 101 but the sum matches, so only the count's range can reject the file.
    test::PutU16(count101, 30002, test::Sum16(0xDBDB, count101, 30002));
    Bytes shortFile(good.begin(), good.end() - 1);
    Bytes longFile = good;
    longFile.push_back(0);

    const Bytes empty = StoreFileBytes({});
    // An empty library's sum bytes are both 0xDB. Each rewritten file below must equal this exact
    // empty layout.
    ASSERT_EQ(empty[30002], 0xDB);
    ASSERT_EQ(empty[30003], 0xDB);
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"30003 bytes", shortFile},
        {"30005 bytes", longFile},
        {"checksum off by one", checksumOff},
        {"count 101", count101},
    };
    // Each damaged file, including sizes 30003 and 30005, makes LoadMacroStore return false. The
    // library is left empty and the file is replaced by the empty layout.
    for (const auto& [label, data] : cases) {
        WriteStore(data);
        MacroStore store(StorePath());
        EXPECT_FALSE(store.LoadMacroStore(true)) << label;
        EXPECT_EQ(store.Count(), 0) << label;
        EXPECT_EQ(ReadFile(StorePath()), empty) << label;
    }

    // With the whole config folder gone, loading still fails but writes the empty file, so the
    // folder exists again afterwards.
    std::filesystem::remove_all(folder_ / "config");
    MacroStore store(StorePath());
    EXPECT_FALSE(store.LoadMacroStore(false));
    EXPECT_EQ(ReadFile(StorePath()), empty);
}

// A link to a folder in the store's place: there, but unreadable for every user (root too). The program
// works with an empty library in memory and never writes over the link.
TEST_F(MacroStoreTest, AStoreThatCannotBeReadIsNeverReplaced)
{
    std::filesystem::create_directories(folder_ / "elsewhere");
    std::filesystem::create_directories(StorePath().parent_path());
    std::filesystem::create_directory_symlink(folder_ / "elsewhere", StorePath());
    MacroStore store(StorePath());
    EXPECT_FALSE(store.LoadMacroStore(false));
    EXPECT_EQ(store.Count(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    EXPECT_FALSE(store.SaveMacroStore());
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
}

TEST_F(MacroStoreTest, FullLibraryLoadsAndSavesUnchanged)
{
    std::vector<Bytes> records;
    // Macros M0..M99 each get their own delay word 0xC001 + i and fill all 100 slots.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "M" + std::to_string(i);
        records.push_back(RecordBytes({std::u16string(name.begin(), name.end()),
                                       2,
                                       1,
                                       30,
                                       1,
                                       0,
                                       0,
                                       8,
                                       7,
                                       2,
                                       {static_cast<std::uint16_t>(0xC000 + i + 1)}}));
    }
    const Bytes file = StoreFileBytes(records);
    WriteStore(file);
    MacroStore store(StorePath());
    ASSERT_TRUE(store.LoadMacroStore(true));
    EXPECT_EQ(store.Count(), 100);
    EXPECT_TRUE(store.IsFull());
    EXPECT_EQ(store.Macro(99)->Name(), "M99");
    // A full store refuses Append with -1.
    EXPECT_EQ(store.Append(NewMacroRecord()), -1);
    // The file is removed before saving, so the comparison sees only what SaveMacroStore wrote.
    std::filesystem::remove(StorePath());
    ASSERT_TRUE(store.SaveMacroStore());
    EXPECT_EQ(ReadFile(StorePath()), file);
}

// The sum covers the count and every byte of every slot; no slot byte is zero here, the last one included.
TEST_F(MacroStoreTest, TheStoreSumCoversTheCountAndEverySlot)
{
    std::vector<Bytes> records;
    for (std::size_t i = 0; i < 100; ++i) {
        // NonZeroRecordBytes(i) differs from slot to slot, so a sum that skipped or misplaced any
        // slot would not match.
        records.push_back(test::NonZeroRecordBytes(i));
    }
    const Bytes file = StoreFileBytes(records);
    // The file holds a 2-byte count at offset 0, the 100 slots, and the 2-byte sum at 30002.
    ASSERT_EQ(file.size(), 30004u);
    WriteStore(file);
    MacroStore store(StorePath());
    ASSERT_TRUE(store.LoadMacroStore(false));
    EXPECT_EQ(store.Count(), 100);
    std::filesystem::remove(StorePath());
    ASSERT_TRUE(store.SaveMacroStore());
    EXPECT_TRUE(ReadFile(StorePath()) == file);
}

TEST_F(MacroStoreTest, SavedFileMatchesTheLayout)
{
    MacroStore store(StorePath());
    ASSERT_EQ(store.Append(Record({u"Attack", 3, 1, 100, 0, 1, 0, 0x88, 7, 3, {0x0004, 0xC014, 0x4004}})), 0);
    // NewMacroRecord gives the same bytes as a default RecordBytes, which is why slot 1 is
    // expected as RecordBytes({}).
    ASSERT_EQ(store.Append(NewMacroRecord()), 1);
    ASSERT_TRUE(store.SaveMacroStore());
    const Bytes expected = StoreFileBytes(
        {RecordBytes({u"Attack", 3, 1, 100, 0, 1, 0, 0x88, 7, 3, {0x0004, 0xC014, 0x4004}}), RecordBytes({})});
    EXPECT_EQ(ReadFile(StorePath()), expected);
}

TEST_F(MacroStoreTest, LastNameWordIsClearedForTheList)
{
    Bytes record = RecordBytes({u"ABCDEFGHIJKLMNO"});
    // Bytes 30 and 31 follow the 15 name characters and get nonzero values here.
    record[30] = 'Z';
    record[31] = 0x01;
    WriteStore(StoreFileBytes({record}));

    MacroStore store(StorePath());
    // Loading with false keeps the stray bytes, and Name still returns the 15 characters. Loading
    // with true clears both bytes.
    ASSERT_TRUE(store.LoadMacroStore(false));
    EXPECT_EQ(store.Macro(0)->Name(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(store.Macro(0)->Byte(30), 'Z');
    ASSERT_TRUE(store.LoadMacroStore(true));
    EXPECT_EQ(store.Macro(0)->Name(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(store.Macro(0)->Byte(30), 0);
    EXPECT_EQ(store.Macro(0)->Byte(31), 0);
    EXPECT_EQ(store.Names(), std::vector<std::string>{"ABCDEFGHIJKLMNO"});
}

TEST_F(MacroStoreTest, FindByNameAndByEvents)
{
    MacroStore store(StorePath());
    // The slots are: Attack; unnamed with one word; lower-case attack with the same two words as
    // Attack plus an extra word 0x1234; and unnamed with no events.
    store.Append(Record({u"Attack", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0004, 0x4004}}));
    store.Append(Record({u"", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0005}}));
    store.Append(Record({u"attack", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0004, 0x4004}, {0x1234}}));
    store.Append(Record({u"", 1, 5, 20, 1, 0, 0, 8, 7, 1, {}}));

    // Lookup by name is case-sensitive and returns the first match. An empty name finds the first
    // unnamed slot, yet NameInUse reports an empty name as not in use.
    EXPECT_EQ(store.FindMacroByName("Attack"), 0);
    EXPECT_EQ(store.FindMacroByName("attack"), 2);
    EXPECT_EQ(store.FindMacroByName("ATTACK"), -1);
    EXPECT_EQ(store.FindMacroByName(""), 1);
    EXPECT_EQ(store.FindMacroByName("Attack#1"), -1);
    EXPECT_TRUE(store.NameInUse("Attack"));
    EXPECT_FALSE(store.NameInUse(""));

    // Kind, repeat and words after the count do not matter; the count and the counted words do.
    device::KeyAction probe(device::ActionKind::HotKey, 0, 9, std::vector<device::MacroEvent>{0x0004, 0x4004});
    // The second argument sets where the search starts. From -5 it finds slot 0, from 1 it passes
    // slot 1 and finds the same two words in slot 2, and from 3 only the event-less slot is left.
    EXPECT_EQ(store.FindMacroByEvents(probe, -5), 0);
    EXPECT_EQ(store.FindMacroByEvents(probe, 1), 2);
    EXPECT_EQ(store.FindMacroByEvents(probe, 3), -1);
    device::KeyAction shorter(device::ActionKind::Macro, 7, 1, std::vector<device::MacroEvent>{0x0004});
    // A one-word probe matches no slot, because the count of words must match as well.
    EXPECT_EQ(store.FindMacroByEvents(shorter, 0), -1);
    // A probe with no events matches slot 3, the only slot with an empty event list.
    EXPECT_EQ(store.FindMacroByEvents(device::KeyAction(device::ActionKind::Macro, 7, 1, {}), 0), 3);
}

TEST_F(MacroStoreTest, RemovingMovesTheRestDownAndZeroesTheLastSlot)
{
    MacroStore store(StorePath());
    store.Append(Record({u"A"}));
    store.Append(Record({u"B"}));
    store.Append(Record({u"C"}));
    ASSERT_TRUE(store.Remove(0));
    // After A is removed only two macros remain, so index 2 and index -1 are both out of range.
    EXPECT_FALSE(store.Remove(2));
    EXPECT_FALSE(store.Remove(-1));
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"B", "C"}));
    ASSERT_TRUE(store.SaveMacroStore());
    EXPECT_EQ(ReadFile(StorePath()), StoreFileBytes({RecordBytes({u"B"}), RecordBytes({u"C"})}));
}

TEST(MacroNames, SuffixKeepsTheNameWithinFifteenCharacters)
{
    // The cases trace the 15-character limit. #1 takes 2 characters, so a 15- or 14-letter base is
    // cut to 13. #10 takes 3, so the base is cut to 12, and an empty base leaves only the suffix.
    // The last base ends in a four-byte UTF-8 character that does not fit beside the suffix; it is
    // dropped whole, never split.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"Attack", 1, "Attack#1"},
        {"Attack", 2, "Attack#2"},
        {"ABCDEFGHIJKLMNO", 1, "ABCDEFGHIJKLM#1"},
        {"ABCDEFGHIJKLMNO", 10, "ABCDEFGHIJKL#10"},
        {"ABCDEFGHIJKLM", 1, "ABCDEFGHIJKLM#1"},
        {"ABCDEFGHIJKLMN", 1, "ABCDEFGHIJKLM#1"},
        {"", 1, "#1"},
        {"ABCDEFGHIJKL\xF0\x9F\x98\x80", 1, "ABCDEFGHIJKL#1"},
    };
    for (const auto& [base, number, name] : cases) {
        EXPECT_EQ(SuffixedName(base, number), name) << base;
    }
}

TEST(MacroNames, NewMacroValues)
{
    const ButtonRecord record = NewMacroRecord();
    EXPECT_EQ(Bytes(record.Bytes().begin(), record.Bytes().end()), RecordBytes({}));
}

class AdoptionTest : public MacroStoreTest
{
protected:
    void SetUp() override
    {
        MacroStoreTest::SetUp();
        // Attack, Attack#1 with other events, and [00000]. Because [00000] is taken, the first
        // free bracket name is [00001].
        stored_ = {RecordBytes({u"Attack", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0004, 0x4004}}),
                   RecordBytes({u"Attack#1", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0005, 0x4005}}),
                   RecordBytes({u"[00000]", 1, 5, 20, 1, 0, 0, 8, 7, 1, {0x0006}})};
        WriteStore(StoreFileBytes(stored_));
        AgeStoreFile();
        // The store is built after the file is aged and is not loaded here. Its count stays 0
        // until an adoption reloads the file, and the listener counts each reload.
        store_.emplace(StorePath());
        listenerId_ = store_->AddReloadListener([this] { ++reloads_; });
    }

    // A key record as it comes from a keyboard: some header bytes, a macro with these events.
    static ButtonRecord KeyRecord(std::string_view name, std::uint8_t kind, std::uint8_t repeat,
                                  std::vector<device::MacroEvent> events)
    {
        // The header gets repeat times 77, fixed delay 999 and bytes 38..45 set to their own
        // offsets. All of these differ from a new macro's, so tests can see which values adoption
        // replaces.
        ButtonRecord record;
        record.SetName(name);
        record.SetRepeatTimes(77);
        record.SetFixedDelay(999);
        for (std::size_t offset = 38; offset < 46; ++offset) {
            record.SetByte(offset, static_cast<std::uint8_t>(offset));
        }
        device::KeyAction action(device::ActionKind::Macro, 7, repeat, events);
        action.SetKindByte(kind);
        record.SetAction(action);
        return record;
    }

    std::vector<Bytes> stored_;
    std::optional<MacroStore> store_;
    int reloads_ = 0;
    int listenerId_ = 0;
};

TEST_F(AdoptionTest, RecordWithoutEventsChangesNothing)
{
    ButtonRecord key = KeyRecord("Key", 8, 1, {});
    const ButtonRecord before = key;
    // With no events, neither adoption call changes the key, the library or the file, and neither
    // triggers a reload.
    store_->AdoptUnnamedMacro(key);
    store_->AdoptNamedMacro(key);
    EXPECT_EQ(key, before);
    EXPECT_EQ(store_->Count(), 0);
    EXPECT_FALSE(StoreFileWritten());
    EXPECT_EQ(reloads_, 0);
}

TEST_F(AdoptionTest, UnnamedRecordMatchingAStoredMacroTakesItsNameAndWritesNothing)
{
    ButtonRecord key = KeyRecord("", 8, 3, {0x0005, 0x4005});
    // The events equal Attack#1's, so the key takes that name. The reload still happens, but the
    // file keeps its aged time.
    store_->AdoptUnnamedMacro(key);
    EXPECT_EQ(key.Name(), "Attack#1");
    EXPECT_EQ(store_->Count(), 3);
    EXPECT_FALSE(StoreFileWritten());
    EXPECT_EQ(reloads_, 1);
    // The header is that of a new macro with the key's playback; the hot-key bytes stay.
    EXPECT_EQ(key.RepeatTimes(), 3);
    EXPECT_EQ(key.RecordFlags(), 5);
    EXPECT_EQ(key.FixedDelay(), 20);
    // Kind 8 with repeat 3 sets only byte 38 of bytes 38..40, while bytes 41..45 keep the key's
    // values.
    EXPECT_EQ(key.Byte(38), 1);
    EXPECT_EQ(key.Byte(39), 0);
    EXPECT_EQ(key.Byte(40), 0);
    for (std::size_t offset = 41; offset < 46; ++offset) {
        EXPECT_EQ(key.Byte(offset), offset) << offset;
    }
}

TEST_F(AdoptionTest, UnnamedRecordPlaybackSetsOneRepeatModeByte)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint8_t repeat;
        std::uint8_t repeatTimes;
        std::size_t modeOffset;
    };
    // Each case is the kind, the repeat, the expected repeat times, and the one byte of 38..40
    // expected to be 1. Kind 0x88 uses byte 39, kind 8 uses byte 38, and kind 8 with repeat 0 uses
    // byte 40. A repeat of 0 gives repeat times 1.
    const std::vector<Case> cases = {{0x88, 0, 1, 39}, {0x88, 4, 4, 39}, {8, 4, 4, 38}, {8, 0, 1, 40}};
    for (const Case& c : cases) {
        ButtonRecord key = KeyRecord("", c.kind, c.repeat, {0x0004, 0x4004});
        store_->AdoptUnnamedMacro(key);
        EXPECT_EQ(key.RepeatTimes(), c.repeatTimes);
        for (std::size_t offset = 38; offset <= 40; ++offset) {
            EXPECT_EQ(key.Byte(offset), offset == c.modeOffset ? 1 : 0) << int(c.kind) << "/" << int(c.repeat);
        }
    }
}

TEST_F(AdoptionTest, UnnamedRecordWithNewEventsIsAddedUnderTheFirstFreeBracketName)
{
    // The key's own name is ignored. The first unused bracket name, [00001], is given instead.
    ButtonRecord key = KeyRecord("Ignored", 8, 2, {0x0007, 0x4007});
    store_->AdoptUnnamedMacro(key);
    EXPECT_EQ(key.Name(), "[00001]");
    std::vector<Bytes> expected = stored_;
    // The appended record carries the key's events, but new-macro header values instead of the
    // key's 77 and 999.
    expected.push_back(RecordBytes({u"[00001]", 1, 5, 20, 1, 0, 0, 8, 7, 2, {0x0007, 0x4007}, {}}));
    EXPECT_EQ(ReadFile(StorePath()), StoreFileBytes(expected));
    EXPECT_EQ(reloads_, 1);
}

TEST_F(AdoptionTest, UnnamedRecordIsNotAddedToAFullLibrary)
{
    std::vector<Bytes> full;
    for (int i = 0; i < 100; ++i) {
        // Names XAA, XBA, ... are built from i % 26 and i / 26, so all are distinct. Each macro
        // has its own word 0x0004 + i, so none matches the key's 0x0100.
        full.push_back(RecordBytes({u"X" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                        std::u16string(1, static_cast<char16_t>(u'A' + i / 26)),
                                    1,
                                    5,
                                    20,
                                    1,
                                    0,
                                    0,
                                    8,
                                    7,
                                    1,
                                    {static_cast<std::uint16_t>(0x0004 + i)}}));
    }
    WriteStore(StoreFileBytes(full));
    // The file is aged again after being replaced, so StoreFileWritten reflects only the adoption.
    AgeStoreFile();
    ButtonRecord key = KeyRecord("", 8, 1, {0x0100});
    store_->AdoptUnnamedMacro(key);
    // With 100 macros and no match, the key stays unnamed and nothing is written.
    EXPECT_EQ(key.Name(), "");
    EXPECT_EQ(store_->Count(), 100);
    EXPECT_FALSE(StoreFileWritten());
}

TEST_F(AdoptionTest, NamedRecordsFindTheirMacroOrAreAdded)
{
    struct Case
    {
        std::string label;
        std::string name;
        std::vector<device::MacroEvent> events;
        std::string keyName;
        int count;
        bool written;
    };
    // A name and events that match reuse Attack. An unused name is appended as it stands. A taken
    // name whose events match Attack#1 takes that name. A taken name with new events gets the next
    // free suffix, Attack#2, and is appended.
    const std::vector<Case> cases = {
        {"same name, same events", "Attack", {0x0004, 0x4004}, "Attack", 3, false},
        {"new name", "Defend", {0x0009}, "Defend", 4, true},
        {"name taken, events of Attack#1", "Attack", {0x0005, 0x4005}, "Attack#1", 3, false},
        {"name taken, new events", "Attack", {0x000A}, "Attack#2", 4, true},
    };
    for (const Case& c : cases) {
        // Rewriting and aging the file each round resets the library, because each adoption
        // reloads it from disk.
        WriteStore(StoreFileBytes(stored_));
        AgeStoreFile();
        ButtonRecord key = KeyRecord(c.name, 8, 1, c.events);
        store_->AdoptNamedMacro(key);
        EXPECT_EQ(key.Name(), c.keyName) << c.label;
        EXPECT_EQ(store_->Count(), c.count) << c.label;
        EXPECT_EQ(StoreFileWritten(), c.written) << c.label;
        if (c.written) {
            // The new macro is the key record itself, header included.
            EXPECT_EQ(*store_->Macro(c.count - 1), key) << c.label;
            // A second store loaded from the file confirms that the appended record reached disk
            // unchanged.
            MacroStore reread(StorePath());
            ASSERT_TRUE(reread.LoadMacroStore(false));
            EXPECT_EQ(*reread.Macro(c.count - 1), key) << c.label;
        }
    }
}

TEST_F(AdoptionTest, ListenersHearOfReloadsUntilRemoved)
{
    ButtonRecord key = KeyRecord("Defend", 8, 1, {0x0009});
    // The new name is appended and the listener counts one reload.
    store_->AdoptNamedMacro(key);
    EXPECT_EQ(reloads_, 1);
    store_->RemoveReloadListener(listenerId_);
    ButtonRecord other = KeyRecord("Other", 8, 1, {0x000B});
    // This adoption also appends, but once the listener is removed it no longer reaches the
    // counter.
    store_->AdoptNamedMacro(other);
    EXPECT_EQ(reloads_, 1);
}

} // namespace
} // namespace macro
