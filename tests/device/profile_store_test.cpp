/*
 * Pins down the byte layout of a profile record and how ProfileStore behaves on disk.
 * ExpectedFactoryProfile rebuilds the factory record of kVq47Description from fixed offsets with
 * its own checksum helpers, so ModelProfile::Factory is checked byte for byte. The other tests
 * cover field truncation, index bounds, file names, loading with fallback to the factory record,
 * saving, import, export and the settings file. ProfileFiles gives each test a fresh temporary
 * folder with a store over it.
 */
#include "tests/support/byte_sums.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/model/profile_store.h"
#include "device/vq31/vq31_description.h"
#include "device/vq47/vq47_description.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace device {
namespace {

namespace fs = std::filesystem;

// Size of a whole record of kVq47Description: 277533 bytes of data followed by a two-byte
// checksum.
constexpr std::size_t kRecordSize = 277535;

// Writes raw bytes and truncates any existing file, so a test can plant a malformed record without
// going through the store.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// Little-endian with the low byte first: 0x1234 is stored as 34 then 12.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Adds the bytes as unsigned values with no masking; PutChecksum and the callers keep only the low
// 16 bits.
unsigned Sum(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t length)
{
    return std::accumulate(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                           bytes.begin() + static_cast<std::ptrdiff_t>(from + length), 0u);
}

// Every checksummed block in the record follows this rule. The two bytes right after the block
// hold 0x8BAE plus the sum of its bytes, modulo 65536. A block holding the bytes 1 and 2 gets
// 0x8BB1.
void PutChecksum(std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t length)
{
    PutU16(bytes, from + length, (0x8BAE + Sum(bytes, from, length)) & 0xFFFF);
}

// The factory profile n of the VQ47, written out from the record's published offsets.
std::vector<std::uint8_t> ExpectedFactoryProfile(int n)
{
    // Names take two bytes per character with only the low byte set. PROFILE1 therefore fills
    // bytes 0, 2, …, 14 and leaves the odd bytes zero.
    std::vector<std::uint8_t> b(kRecordSize, 0);
    const std::string name = "PROFILE" + std::to_string(n + 1);
    for (std::size_t i = 0; i < name.size(); ++i) {
        b[2 * i] = static_cast<std::uint8_t>(name[i]);
    }
    // Each of the 104 keys has a 300-byte record from offset 1084, whose action lies 46 bytes in.
    // It also has a 256-byte entry from 249047, whose last two bytes hold its checksum (254 + 2).
    // For key 1 the action is at 1084 + 300 + 46 = 1430 and the entry at 249303.
    for (std::size_t key = 0; key < 104; ++key) {
        // "Button off": kind 7, name row 77, played once, no events.
        const std::size_t record = 1084 + 300 * key + 46;
        const std::size_t entry = 249047 + 256 * key;
        for (std::size_t at : {record, entry}) {
            b[at] = 7;
            b[at + 1] = 77;
            b[at + 2] = 1;
            b[at + 3] = 0;
        }
        PutChecksum(b, entry, 254);
    }
    // The 25-byte state block starts at 249020 and its checksum takes 249045 and 249046. The first
    // key entry therefore follows directly at 249047.
    const std::uint8_t state[25] = {0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0, 0, 0, 0, 0, 7, 1, 8, 2, 4, 1, 0, 0, 0, 1};
    std::copy(std::begin(state), std::end(state), b.begin() + 249020);
    PutChecksum(b, 249020, 25);
    // A 24-byte palette is stored three times from 277241. One checksum covers all 72 bytes, at
    // 277313. The next block, from 277315, covers 208 bytes.
    const std::uint8_t palette[24] = {0xFF, 0,    0,    0xFF, 0x55, 0,    0xFF, 0xFF, 0,    0,    0xFF, 0,
                                      0,    0xFF, 0xFF, 0,    0,    0xFF, 0xFF, 0,    0xFF, 0xFF, 0xFF, 0xFF};
    for (std::size_t copy = 0; copy < 3; ++copy) {
        std::copy(std::begin(palette), std::end(palette), b.begin() + 277241 + 24 * static_cast<std::ptrdiff_t>(copy));
    }
    PutChecksum(b, 277241, 72);
    PutChecksum(b, 277315, 208);
    // Cell index for a matrix code in map 0 is (code % 8) × 13 + code / 8. Code 0x0E = 14 lands at
    // 6 × 13 + 1 = 79, that is, byte 275750.
    for (int code : {0x0E, 0x0F, 0x14, 0x1C, 0x1D, 0x25, 0x26, 0x0C, 0x0D, 0x13, 0x1A, 0x3C, 0x0A, 0x0B, 0x12, 0x18}) {
        b[275671 + static_cast<std::size_t>((code % 8) * 13 + code / 8)] = 0xFF; // red plane of map 0
    }
    // Five maps of 312 data bytes plus a checksum, 314 bytes apart. They end at 275671 + 5 × 314 =
    // 277241, exactly where the palettes begin.
    for (std::size_t map = 0; map < 5; ++map) {
        PutChecksum(b, 275671 + 314 * map, 312);
    }
    // The whole-record checksum covers bytes 0 to 277532, including every inner checksum, so it
    // must be written last; it lands in the final two bytes.
    b[277525] = 1;
    b[277529] = 31;
    PutChecksum(b, 0, 277533);
    return b;
}

TEST(FactoryProfile, IsByteForByteTheFactoryRecordOfEachProfile)
{
    for (int n = 0; n < kProfileCount; ++n) {
        const ModelProfile record = ModelProfile::Factory(kVq47Description, n);
        const std::vector<std::uint8_t> expected = ExpectedFactoryProfile(n);
        ASSERT_EQ(record.Bytes().size(), expected.size());
        // std::mismatch gives the first differing offset, so a failure names where the two layouts
        // part.
        const auto mismatch = std::mismatch(expected.begin(), expected.end(), record.Bytes().begin());
        EXPECT_EQ(mismatch.first, expected.end())
            << "profile " << n << " differs first at offset " << (mismatch.first - expected.begin());
        EXPECT_EQ(record.Name(), "PROFILE" + std::to_string(n + 1));
    }
}

// Copies the larger description and changes only the entry, brightness and map-0 codes. The
// offsets below show the smaller record keeps the same block order. Its 88 key entries end at
// 210903 + 256 × 88 = 233431, where the first map begins.
TEST(FactoryProfile, ASecondModelDescriptionGivesItsOwnRecord)
{
    // The smaller keyboard of the line: 88 keys, three 8 x 11 maps, its own checksum start.
    ModelDescription small = kVq47Description;
    small.entry = &ModelOf(ModelKind::Vq31);
    small.factoryBrightness = 4;
    small.factoryMap0MatrixCodes = {};
    const ModelProfile record = ModelProfile::Factory(small, 0);
    const core::Bytes bytes = record.Bytes();
    ASSERT_EQ(bytes.size(), 234491u);
    EXPECT_EQ(bytes[210876 + 2], 4);                       // brightness
    EXPECT_EQ(bytes[210903 + 256 * 87 + 1], 77);           // the last key action
    // No map-0 codes are set, so each map here has no nonzero byte. Its checksum is then the start
    // value itself.
    EXPECT_EQ(core::ReadU16(bytes, 233431 + 264), 0x8BB3); // a black map's checksum
    EXPECT_EQ(core::ReadU16(bytes, 234303 + 176), 0x8BB3); // the custom keys' checksum
    EXPECT_EQ(bytes[234481], 1);
    EXPECT_EQ(bytes[234485], 31);
    // The Sum helper needs a vector, so the span's bytes are copied into a temporary one.
    EXPECT_EQ(core::ReadU16(bytes, 234489), (0x8BB3 + Sum({bytes.begin(), bytes.end()}, 0, 234489)) & 0xFFFF);
}

// The name field is bytes 0 to 39: twenty two-byte characters. Bytes 40 and 41 must stay zero, and
// the program path starts at 42. The last case keeps 20 of 21 characters, not 20 UTF-8 bytes.
TEST(ProfileRecordName, KeepsTheFirstTwentyCharacters)
{
    struct Case
    {
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {"Short", "Short"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRST"},
        {"ÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜ", "ÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖ"},
    };
    for (const Case& c : cases) {
        ModelProfile record(kVq47Description);
        record.SetProgramPath("x"); // the field after the name must stay untouched
        record.SetName(c.name);
        EXPECT_EQ(record.Name(), c.kept);
        EXPECT_EQ(record.Bytes()[40], 0);
        EXPECT_EQ(record.Bytes()[41], 0);
        EXPECT_EQ(record.ProgramPath(), "x");
    }
}

// The program path takes 520 two-byte characters from offset 42. Bytes 1082 and 1083 stay zero,
// and the first key record starts at 42 + 1040 + 2 = 1084.
TEST(ProfileRecordProgramPath, KeepsTheFirst520Characters)
{
    for (const auto& [length, kept] :
         std::vector<std::pair<std::size_t, std::size_t>>{{519, 519}, {520, 520}, {521, 520}}) {
        ModelProfile record(kVq47Description);
        record.SetProgramPath(std::string(length, 'p'));
        EXPECT_EQ(record.ProgramPath(), std::string(kept, 'p')) << length;
        EXPECT_EQ(record.Bytes()[42 + 1040], 0) << length;
        EXPECT_EQ(record.Bytes()[42 + 1041], 0) << length;
        EXPECT_EQ(record.Bytes()[1084], 0) << "the first key record stays untouched";
    }
}

// Keys must lie in 0 to 103 and maps in 0 to 4. Setters given a key, palette copy or state index
// outside the record leave it equal to the copy taken before.
TEST(ProfileRecordAccess, KeyIndicesOutsideTheModelGiveNothing)
{
    ModelProfile record(kVq47Description);
    for (int key : {-1, 104, 255, 1000}) {
        EXPECT_TRUE(record.KeyRecordBytes(key).empty()) << key;
        EXPECT_TRUE(record.LaunchPathArea(key).empty()) << key;
        EXPECT_TRUE(record.KeyTextArea(key).empty()) << key;
        EXPECT_TRUE(record.KeyActionEntry(key).empty()) << key;
        EXPECT_FALSE(record.KeyRecord(key).has_value()) << key;
    }
    EXPECT_TRUE(record.ColourMap(5).empty());
    EXPECT_TRUE(record.ColourMap(-1).empty());
    const ModelProfile before = record;
    record.SetMapColour(0, 104, 0xFFFFFF);
    record.SetPaletteColour(3, 0, 0xFFFFFF);
    record.SetState(25, 9);
    EXPECT_EQ(record, before);
}

// Members are initialised in declaration order, so the folder exists before the store is built
// over its path.
class ProfileFiles : public ::testing::Test
{
protected:
    fwtest::TempFolder folder{"fw-profiles"};
    ProfileStore store{kVq47Description, folder.Path()};
};

TEST_F(ProfileFiles, NamesFollowStemNumberAndExtension)
{
    // Profile n is stored as Default(n+1).NFW. An index outside 0 to 4 gives the bare folder path
    // instead.
    EXPECT_EQ(store.ProfileFileName(0), folder.Path() / "Default1.NFW");
    EXPECT_EQ(store.ProfileFileName(4), folder.Path() / "Default5.NFW");
    EXPECT_EQ(store.ProfileFileName(-1), folder.Path());
    EXPECT_EQ(store.ProfileFileName(5), folder.Path());
    EXPECT_EQ(store.SettingsFileName(), folder.Path() / "config_NFW.ini");
}

// A file that is missing, one byte short, one byte long or has a broken checksum makes Load fall
// back to the factory record for that slot and write it out. Only the exact valid record is kept.
TEST_F(ProfileFiles, UnreadableFilesAreReplacedByTheFactoryProfileAndSaved)
{
    ModelProfile custom = ModelProfile::Factory(kVq47Description, 2);
    custom.SetName("Mine");
    custom.UpdateChecksum();
    const std::vector<std::uint8_t> good(custom.Bytes().begin(), custom.Bytes().end());

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> file; // empty: no file
        bool kept;
    };
    std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    std::vector<std::uint8_t> corrupt = good;
    // 300000 % 277535 is 22465, a byte inside the record. Flipping its low bit leaves the size
    // right but breaks the checksum.
    corrupt[300000 % kRecordSize] ^= 1;
    const Case cases[] = {
        {"missing", {}, false},          {"277534 bytes", shorter, false},
        {"277536 bytes", longer, false}, {"bad checksum", corrupt, false},
        {"valid", good, true},
    };
    for (const Case& c : cases) {
        const fs::path file = store.ProfileFileName(2);
        // Removing the file each round keeps the previous case's rewrite out of the next.
        fs::remove(file);
        if (!c.file.empty()) {
            WriteBytes(file, c.file);
        }
        store.Load(2);
        const ModelProfile expected = c.kept ? custom : ModelProfile::Factory(kVq47Description, 2);
        EXPECT_EQ(*store.Profile(2), expected) << c.what;
        // The file on disk must hold the kept or the factory record, which shows the fallback was
        // also saved.
        const auto onDisk = core::ReadWholeFile(file);
        ASSERT_TRUE(onDisk.has_value()) << c.what;
        EXPECT_TRUE(std::equal(onDisk->begin(), onDisk->end(), expected.Bytes().begin(), expected.Bytes().end()))
            << c.what;
    }
}

// A link to a folder in a profile file's place: there, but unreadable for every user (root too). The
// profile works from the factory record in memory; the link is never written over.
TEST_F(ProfileFiles, AProfileFileThatCannotBeReadIsNeverReplaced)
{
    fs::create_directory(folder.Path() / "elsewhere");
    const fs::path file = store.ProfileFileName(3);
    fs::create_directory_symlink(folder.Path() / "elsewhere", file);
    store.Load(-1);
    EXPECT_EQ(*store.Profile(3), ModelProfile::Factory(kVq47Description, 3));
    EXPECT_TRUE(fs::is_symlink(file));
    // Slot 2 was written, so the unreadable slot did not stop Load(-1) from writing the others.
    EXPECT_TRUE(fs::exists(store.ProfileFileName(2)));
    // Save reports false for that slot, and the link is still in place afterwards.
    EXPECT_FALSE(store.Save(3));
    EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(ProfileFiles, WithoutAConfigurationFolderNothingIsWrittenOrDeleted)
{
    // A store without a folder must not fall back to the current folder.
    const fs::path before = fs::current_path();
    // The working directory is moved into the temporary folder, so any write through a relative
    // path would show up there. It is set back before the checks.
    fs::current_path(folder.Path());
    WriteText(folder.Path() / "Default1.NFW", "keep");
    ProfileStore homeless{kVq47Description, fs::path()};
    homeless.Load(-1);
    EXPECT_FALSE(homeless.Save(-1));
    EXPECT_FALSE(homeless.WriteSettings({1, 0}));
    homeless.DeleteSettingsFiles();
    fs::current_path(before);
    // Still four bytes: the planted file was neither overwritten nor removed.
    EXPECT_EQ(fs::file_size(folder.Path() / "Default1.NFW"), 4u);
    EXPECT_FALSE(fs::exists(folder.Path() / "Default2.NFW"));
    EXPECT_FALSE(fs::exists(folder.Path() / "config_NFW.ini"));
}

TEST_F(ProfileFiles, LoadingOneProfileLeavesTheOthers)
{
    // Load(-1) loads every slot. Load(1) then leaves slot 0's unsaved edit in memory, and Load(0)
    // replaces it with the name from the file again.
    store.Load(-1);
    store.Profile(0)->SetName("Edited");
    store.Load(1);
    EXPECT_EQ(store.Profile(0)->Name(), "Edited");
    store.Load(0);
    EXPECT_EQ(store.Profile(0)->Name(), "PROFILE1");
}

TEST_F(ProfileFiles, SaveRecomputesTheRecordChecksum)
{
    store.Load(-1);
    // The name changes without UpdateChecksum, so reading the file back shows whether Save wrote a
    // checksum that matches.
    store.Profile(3)->SetName("Changed");
    ASSERT_TRUE(store.Save(3));
    const auto record = ProfileStore::ReadProfileFile(kVq47Description, store.ProfileFileName(3));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Name(), "Changed");
}

TEST_F(ProfileFiles, SaveCreatesAMissingFolder)
{
    // Neither a nor b exists yet. Save(-1) creates them and writes every slot; the last one is
    // checked for full record size.
    ProfileStore nested(kVq47Description, folder.Path() / "a" / "b");
    nested.MakeFactory(-1);
    EXPECT_TRUE(nested.Save(-1));
    EXPECT_EQ(core::FileSize(nested.ProfileFileName(4)), static_cast<std::int64_t>(kRecordSize));
}

TEST_F(ProfileFiles, ImportRefusesWrongFilesAndChangesNothing)
{
    store.Load(-1);
    const ModelProfile before = *store.Profile(1);
    ModelProfile other = ModelProfile::Factory(kVq47Description, 4);
    other.SetName("Imported");
    other.UpdateChecksum();
    std::vector<std::uint8_t> good(other.Bytes().begin(), other.Bytes().end());
    std::vector<std::uint8_t> badSum = good;
    // Byte 10 lies in the name field, so flipping bit 6 leaves a record of the right size with
    // only its checksum wrong.
    badSum[10] ^= 0x40;
    std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);

    const fs::path file = folder.Path() / "import.NFW";
    for (const auto& bytes : {badSum, shorter}) {
        WriteBytes(file, bytes);
        EXPECT_FALSE(store.Import(1, file));
        EXPECT_EQ(*store.Profile(1), before);
    }
    EXPECT_FALSE(store.Import(1, folder.Path() / "absent.NFW"));
    // Slot 5 is outside 0 to 4, so Import refuses it even though the file is the same.
    EXPECT_FALSE(store.Import(5, file));

    WriteBytes(file, good);
    EXPECT_TRUE(store.Import(1, file));
    EXPECT_EQ(store.Profile(1)->Name(), "Imported");
}

TEST_F(ProfileFiles, ExportWritesTheRecordWithItsChecksum)
{
    store.Load(-1);
    store.Profile(2)->SetName("Exported");
    // The file name has a space and a non-ASCII letter to exercise path handling. The checksum is
    // recomputed here with the 0x8BAE start before the file is imported into another slot.
    const fs::path file = folder.Path() / "Ausgabe ä.NFW";
    ASSERT_TRUE(store.Export(2, file));
    const auto bytes = core::ReadWholeFile(file);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), kRecordSize);
    EXPECT_EQ(core::ReadU16(*bytes, 277533), (0x8BAE + Sum(*bytes, 0, 277533)) & 0xFFFF);
    EXPECT_TRUE(store.Import(0, file));
    EXPECT_EQ(store.Profile(0)->Name(), "Exported");
}

// The record's sum covers every byte before it: none of them is zero here, the first and the last included.
TEST(ProfileRecordChecksum, CoversEveryByteOfTheRecordOfEachModel)
{
    struct Case
    {
        const ModelDescription* model;
        std::size_t size;
        std::uint16_t start;
    };
    // Each model's record size and checksum start value; the checksum takes the last two bytes of
    // the record.
    for (const Case& c : {Case{&kVq47Description, kRecordSize, 0x8BAE}, Case{&kVq31Description, 234491, 0x8BB3}}) {
        fwtest::TempFolder folder("fw-profile-sum");
        ProfileStore store(*c.model, folder.Path());
        store.MakeFactory(-1);
        const std::vector<std::uint8_t> record = fwtest::NonZeroBytes(c.size - 2, 3);
        // Copying straight over slot 1's data area bypasses every field setter, so Save and Export
        // must compute the checksum from the raw bytes.
        std::copy(record.begin(), record.end(), store.Profile(1)->MutableBytes().begin());
        const std::uint16_t sum = fwtest::Sum16(c.start, record);
        const auto expectWritten = [&](const fs::path& file) {
            const auto written = core::ReadWholeFile(file).value_or(std::vector<std::uint8_t>{});
            ASSERT_EQ(written.size(), c.size) << file;
            EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin())) << file;
            EXPECT_EQ(core::ReadU16(written, c.size - 2), sum) << file;
        };
        ASSERT_TRUE(store.Save(1));
        expectWritten(store.ProfileFileName(1));
        const fs::path exported = folder.Path() / "exported.bin";
        ASSERT_TRUE(store.Export(1, exported));
        expectWritten(exported);

        // Appending the sum low byte first rebuilds the file image, which FromFileBytes must
        // accept.
        std::vector<std::uint8_t> built = record;
        built.push_back(static_cast<std::uint8_t>(sum));
        built.push_back(static_cast<std::uint8_t>(sum >> 8));
        EXPECT_TRUE(ModelProfile::FromFileBytes(*c.model, built).has_value()) << c.size;
    }
}

TEST_F(ProfileFiles, OnlyTheFiveProfileFilesAreOwn)
{
    const fs::path own = store.ProfileFileName(3);
    store.Load(-1);
    EXPECT_FALSE(store.IsForeignFile(own));
    // The "." and "x/.." segments still match an own file, even though no folder x exists.
    // Default6 and the folder itself are foreign.
    EXPECT_FALSE(store.IsForeignFile(folder.Path() / "." / "Default4.NFW"));
    EXPECT_FALSE(store.IsForeignFile(folder.Path() / "x" / ".." / "Default1.NFW"));
    EXPECT_TRUE(store.IsForeignFile(folder.Path() / "Default6.NFW"));
    EXPECT_TRUE(store.IsForeignFile(folder.Path() / "elsewhere.NFW"));
    EXPECT_TRUE(store.IsForeignFile(folder.Path()));
}

TEST_F(ProfileFiles, DeleteSettingsFilesRemovesSettingsAndProfilesOnly)
{
    store.Load(-1);
    // The settings file and the five profile files are removed. A file of another name in the same
    // folder is left.
    ASSERT_TRUE(store.WriteSettings({1, 0}));
    WriteText(folder.Path() / "macro.lum", "keep");
    store.DeleteSettingsFiles();
    for (int n = 0; n < kProfileCount; ++n) {
        EXPECT_FALSE(fs::exists(store.ProfileFileName(n)));
    }
    EXPECT_FALSE(fs::exists(store.SettingsFileName()));
    EXPECT_TRUE(fs::exists(folder.Path() / "macro.lum"));
}

TEST_F(ProfileFiles, SettingsOutOfRangeFallBack)
{
    struct Case
    {
        std::string file;
        ModelSettings read;
    };
    // A missing file gives profile 0 and page 2. A profile outside 0 to 4 falls back to 0, and a
    // page of 3 or -1 falls back to 2. The two fall back separately: profile 5 with page 1 keeps
    // the page.
    const Case cases[] = {
        {"", {0, 2}},
        {"[Setting]\nActiveProfile=4\nActivePage=0\n", {4, 0}},
        {"[Setting]\nActiveProfile=7\nActivePage=3\n", {0, 2}},
        {"[Setting]\nActiveProfile=-1\nActivePage=-1\n", {0, 2}},
        {"[Setting]\nActiveProfile=5\nActivePage=1\n", {0, 1}},
    };
    for (const Case& c : cases) {
        fs::remove(store.SettingsFileName());
        if (!c.file.empty()) {
            WriteText(store.SettingsFileName(), c.file);
        }
        const ModelSettings settings = store.ReadSettings(3);
        EXPECT_EQ(settings.activeProfile, c.read.activeProfile) << c.file;
        EXPECT_EQ(settings.activePage, c.read.activePage) << c.file;
    }
}

TEST_F(ProfileFiles, SettingsAreWrittenAsDecimalValues)
{
    // The values go under a [Setting] section as decimal keys, and the same store reads them back
    // unchanged.
    ASSERT_TRUE(store.WriteSettings({3, 1}));
    const auto text = core::ReadWholeFile(store.SettingsFileName());
    ASSERT_TRUE(text.has_value());
    const std::string content(text->begin(), text->end());
    EXPECT_NE(content.find("[Setting]"), std::string::npos);
    EXPECT_NE(content.find("ActiveProfile=3"), std::string::npos);
    EXPECT_NE(content.find("ActivePage=1"), std::string::npos);
    const ModelSettings settings = store.ReadSettings(3);
    EXPECT_EQ(settings.activeProfile, 3);
    EXPECT_EQ(settings.activePage, 1);
}

} // namespace
} // namespace device
