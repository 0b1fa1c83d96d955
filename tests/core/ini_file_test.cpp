/*
 * Exercises the settings file code. IniDocument parses a text into sections and keys, answers
 * lookups and rewrites single values. ReadIniString, WriteIniString, ReadIniInt and WriteIniInt do
 * the same through files on disk. The tests pin down the parsing rules case by case, check that a
 * write changes only the one line it must, and check that refused or failing writes leave files as
 * they were. Size limits are checked by the reasons given and, where the allocation counter is
 * active, by peak memory.
 */
#include "tests/support/allocation_counter.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "core/ini_file.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder; File names a file inside it.
class IniFileTest : public ::testing::Test
{
protected:
    fs::path File(const std::string& name = "settings.ini") const { return folder_ / name; }

    static void Put(const fs::path& file, const std::string& text)
    {
        // Binary and truncating so CRLF bytes and a missing final line break reach the file
        // exactly as given.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string Get(const fs::path& file)
    {
        const auto data = core::ReadWholeFile(file);
        // A failed read gives "<missing>", which matches no expected file text, so a comparison
        // fails visibly instead of against an empty string.
        return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
    }
    std::size_t EntriesInFolder() const
    {
        // Counts every entry, so a temporary file left behind by a write shows up as an extra one.
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) {
            ++count;
        }
        return count;
    }

    fwtest::TempFolder temp_{"fw-ini"};
    const fs::path folder_ = temp_.Path();
};

struct ReadCase
{
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniDocumentRead, FollowsTheProfileRules)
{
    // Lookups ignore case and the first occurrence decides. In "[S]\na=1\n[T]\nb=2\n[s]\nb=3\n"
    // the [s] header repeats S, so its b=3 is never seen and S has no b.
    const ReadCase cases[] = {
        {"names compare without case", "[Setting]\nLanguage=3\n", "setting", "LANGUAGE", "3"},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"only the first of two equal sections counts", "[S]\na=1\n[T]\nb=2\n[s]\nb=3\n", "S", "b", std::nullopt},
        {"a section ends at the next header", "[S]\n[T]\nk=1\n", "S", "k", std::nullopt},
        {"comment lines are skipped", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
        {"indented comment", "[S]\n   ; k=1\n", "S", "k", std::nullopt},
        {"names and values trimmed", "  [ S ]  \n\t k \t=   v  w \t\n", "S", "k", "v  w"},
        {"quotes removed", "[S]\nk=\"  x \"\n", "S", "k", "  x "},
        {"a lone quote stays", "[S]\nk=\"\n", "S", "k", "\""},
        {"unmatched quote stays", "[S]\nk=\"a\n", "S", "k", "\"a"},
        {"single quotes stay", "[S]\nk='a'\n", "S", "k", "'a'"},
        {"empty value is a value", "[S]\nk=\n", "S", "k", ""},
        {"value holds '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"a line without '=' is no key", "[S]\nk\n", "S", "k", std::nullopt},
        {"keys before any section belong to none", "k=1\n[S]\nj=2\n", "S", "k", std::nullopt},
        {"a key after the section is found", "k=1\n[S]\nk=2\n", "S", "k", "2"},
        {"CRLF lines", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"last line without line break", "[S]\nk=v", "S", "k", "v"},
        {"byte order mark", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
        {"header without ']' is no header", "[S\nk=1\n", "S", "k", std::nullopt},
        {"text after ']' ignored", "[S] note\nk=1\n", "S", "k", "1"},
        {"UTF-8 values as they are", "[S]\nk=中文(简体)\n", "S", "k", "中文(简体)"},
        {"empty section name finds nothing", "[]\nk=1\n", "", "k", std::nullopt},
        {"missing section", "[S]\nk=1\n", "T", "k", std::nullopt},
    };
    // Parse succeeds for every one of these texts; only the lookup result differs per case.
    for (const auto& c : cases) {
        const auto document = core::IniDocument::Parse(c.text);
        ASSERT_TRUE(document.has_value());
        EXPECT_EQ(document->Value(c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniDocumentRead, EntriesAndSectionsInFileOrder)
{
    // Entries("b") matches [B], the first of the two equal sections. It returns every key line
    // there in file order, duplicates included: b2=2, b1=1 (trimmed and unquoted), then b2=3. The
    // comment and x=0, which has no section, are left out. Sections lists each name once in its
    // first spelling, so the later [b] adds nothing.
    const auto document = core::IniDocument::Parse("x=0\n[B]\nb2=2\n; c\nb1 = \"1\"\nb2=3\n[a]\na=1\n[b]\nb9=9\n");
    ASSERT_TRUE(document.has_value());
    const auto entries = document->Entries("b");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "b2");
    EXPECT_EQ(entries[0].value, "2");
    EXPECT_EQ(entries[1].key, "b1");
    EXPECT_EQ(entries[1].value, "1");
    EXPECT_EQ(entries[2].value, "3");
    EXPECT_EQ(document->Sections(), (std::vector<std::string>{"B", "a"}));
    EXPECT_TRUE(document->HasSection("A"));
    EXPECT_TRUE(document->Entries("missing").empty());
}

struct WriteCase
{
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniDocumentWrite, KeepsTheRestOfTheFile)
{
    // SetValue edits the text in place. A replaced key keeps its spelling and indentation but is
    // written as key=value without spaces. A new key goes right after the section's last non-blank
    // line, so blank lines before the next header stay below it. A new section is appended at the
    // end. Line breaks follow the file's own style, LF or CRLF.
    const WriteCase cases[] = {
        {"replace keeps other lines", "; top\n[A]\nx=1\ny=2\n\n[B]\nz=3\n", "A", "y", "9",
         "; top\n[A]\nx=1\ny=9\n\n[B]\nz=3\n"},
        {"replace keeps the key's spelling", "[A]\nKey = 1\n", "a", "KEY", "2", "[A]\nKey=2\n"},
        {"replace keeps indentation", "[A]\n  k=1\n", "A", "k", "2", "[A]\n  k=2\n"},
        {"new key after the section's last key", "[A]\nx=1\n\n[B]\nz=3\n", "A", "y", "2",
         "[A]\nx=1\ny=2\n\n[B]\nz=3\n"},
        {"new key after the section's last line", "[A]\nx=1\n; end of A\n\n\n[B]\n", "A", "y", "2",
         "[A]\nx=1\n; end of A\ny=2\n\n\n[B]\n"},
        {"new key in an empty section", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        {"new section at the end", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"empty file", "", "A", "k", "v", "[A]\nk=v\n"},
        {"no final line break, new key", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"no final line break, replaced key", "[A]\nx=1", "A", "x", "2", "[A]\nx=2"},
        {"no final line break, new section", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"CRLF file, new section", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"CRLF file, new key", "[A]\r\nx=1\r\n[B]\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n[B]\r\n"},
        {"CRLF file, replaced key", "[A]\r\nx=1\r\n", "A", "x", "2", "[A]\r\nx=2\r\n"},
        {"first of two equal sections", "[A]\nx=1\n[B]\n[a]\nx=5\n", "A", "x", "2", "[A]\nx=2\n[B]\n[a]\nx=5\n"},
        {"new key into the first of two equal sections", "[A]\n[a]\n", "A", "y", "2", "[A]\ny=2\n[a]\n"},
        {"keys before any section untouched", "k=1\n[A]\n", "A", "k", "2", "k=1\n[A]\nk=2\n"},
        {"a commented key is not replaced", "[A]\n;x=1\n", "A", "x", "2", "[A]\n;x=1\nx=2\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"trimmed names", "[A]\nx=1\n", " A ", " x ", "2", "[A]\nx=2\n"},
    };
    for (const auto& c : cases) {
        auto document = core::IniDocument::Parse(c.before);
        ASSERT_TRUE(document.has_value());
        // After each write the value must also read back, which shows the rewritten line parses as
        // the intended key.
        ASSERT_TRUE(document->SetValue(c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(document->Text(), c.after) << c.what;
        EXPECT_EQ(document->Value(c.section, c.key), std::string(c.value)) << c.what;
    }
}

TEST(IniDocumentWrite, RefusesWhatALineCannotHold)
{
    // Each case carries one of: a line break, carriage return or NUL in the value; a key that is
    // empty, blank, holds '=' or starts like a header or comment; a section name that holds a line
    // break or ']', or is empty. The document must refuse it and keep its text byte for byte.
    const std::string before = "[A]\nx=1\n";
    const struct
    {
        std::string section, key, value;
    } cases[] = {
        {"A", "x", "1\n[B]"}, {"A", "x", "1\rB=2"}, {"A", "x", std::string("1\0 2", 4)},
        {"A", "y=z", "1"},    {"A", "", "1"},       {"A", "  ", "1"},
        {"A", "[B]", "1"},    {"A", ";x", "1"},     {"A\nB", "x", "1"},
        {"A]", "x", "1"},     {"", "x", "1"},
    };
    for (const auto& c : cases) {
        auto document = core::IniDocument::Parse(before);
        ASSERT_TRUE(document.has_value());
        EXPECT_FALSE(document->SetValue(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(document->Text(), before);
    }
}

TEST_F(IniFileTest, ReadsFromAFile)
{
    Put(File(), "[Setting]\r\nLanguage = 2\r\n");
    // Names match without case in files too, and the spaces around '=' and the CRLF endings are
    // trimmed away.
    EXPECT_EQ(core::ReadIniString(File(), "SETTING", "language", "x"), "2");
    EXPECT_EQ(core::ReadIniString(File(), "Setting", "Other", "x"), "x");
    EXPECT_EQ(core::ReadIniString(File("missing.ini"), "Setting", "Language", "fallback"), "fallback");
    // A read with a fallback never creates the file it could not find.
    EXPECT_FALSE(fs::exists(File("missing.ini")));
}

TEST_F(IniFileTest, WritingCreatesTheFileAndKeepsOthersLines)
{
    ASSERT_TRUE(core::WriteIniString(File(), "Setting", "Language", "0"));
    EXPECT_EQ(Get(File()), "[Setting]\nLanguage=0\n");
    ASSERT_TRUE(core::WriteIniString(File(), "Other", "Name", "x y"));
    // This write reaches the existing line through different case and keeps its spelling
    // "Language", while [Other] stays appended after [Setting].
    ASSERT_TRUE(core::WriteIniString(File(), "setting", "LANGUAGE", "3"));
    EXPECT_EQ(Get(File()), "[Setting]\nLanguage=3\n[Other]\nName=x y\n");
    // Only the file itself is left: the temporary file was renamed over it.
    EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(IniFileTest, WritingFailsWithoutLosingAnything)
{
    // A folder that does not exist.
    EXPECT_FALSE(core::WriteIniString(folder_ / "no" / "such.ini", "A", "k", "v"));
    // A write does not create missing parent folders.
    EXPECT_FALSE(fs::exists(folder_ / "no"));
    // Something at the path that is not a readable file.
    fs::create_directory(File("dir.ini"));
    Put(File("dir.ini") / "inside", "keep");
    // A folder at the file's path makes the write fail, and the folder's contents stay.
    EXPECT_FALSE(core::WriteIniString(File("dir.ini"), "A", "k", "v"));
    EXPECT_EQ(Get(File("dir.ini") / "inside"), "keep");
    // A refused value leaves the file as it was.
    Put(File(), "[A]\nk=1\n");
    EXPECT_FALSE(core::WriteIniString(File(), "A", "k", "2\n[B]"));
    EXPECT_EQ(Get(File()), "[A]\nk=1\n");
}

// A link to a folder in the file's place: there, but unreadable for every user (root too), and a rename
// would replace the link itself. Neither a read with a fallback nor a write replaces it.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    fs::create_directory(File("elsewhere"));
    fs::create_directory_symlink(File("elsewhere"), File());
    // ReadIniInt with a missing key normally writes the fallback into the file, as
    // ReadIntMissingOrEmptyKeyWritesTheFallback shows. Here the file cannot be read, so it only
    // returns 7 and writes nothing.
    EXPECT_EQ(core::ReadIniInt(File(), "Setting", "Language", 7, false), 7);
    EXPECT_EQ(core::ReadIniString(File(), "Setting", "Language", "x"), "x");
    EXPECT_FALSE(core::WriteIniString(File(), "Setting", "Language", "1"));
    EXPECT_TRUE(fs::is_symlink(File()));
    // A file too long to be one of ours is not replaced either.
    Put(File("long.ini"), std::string(core::IniDocument::kMaxFileSize + 1, ';'));
    EXPECT_FALSE(core::WriteIniInt(File("long.ini"), "Setting", "Language", 1, false));
    // The unchanged size shows the write was refused before anything replaced the file.
    EXPECT_EQ(fs::file_size(File("long.ini")), core::IniDocument::kMaxFileSize + 1);
}

TEST(IniInt, ParsesBothBases)
{
    const struct
    {
        const char* text;
        bool hex;
        std::optional<int> expected;
    } cases[] = {
        {"00ff", true, 255},
        {"FF", true, 255},
        {"00FF", true, 255},
        {"0", true, 0},
        {"7FFFFFFF", true, INT_MAX},
        {"FFFFFFFF", true, -1},
        {"80000000", true, INT_MIN},
        {"0000000000FF", true, 255},
        {"100000000", true, std::nullopt},
        {"0x10", true, std::nullopt},
        {"-1", true, std::nullopt},
        {"G1", true, std::nullopt},
        {"", true, std::nullopt},
        {"12", false, 12},
        {"0012", false, 12},
        {" 42 ", false, 42},
        {"+7", false, 7},
        {"-15", false, -15},
        {"2147483647", false, INT_MAX},
        {"-2147483648", false, INT_MIN},
        {"2147483648", false, std::nullopt},
        {"-2147483649", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
        {"FF", false, std::nullopt},
        {"1a", false, std::nullopt},
        {"1 2", false, std::nullopt},
        {"-", false, std::nullopt},
        {"", false, std::nullopt},
        {"\xEF\xBC\x91", false, std::nullopt},
    };
    // Hex texts are read as a 32-bit pattern, so "FFFFFFFF" is -1 and "80000000" is INT_MIN.
    // Leading zeros don't count: twelve-digit "0000000000FF" is 255, while nine-digit "100000000"
    // overflows. Hex takes no prefix or sign. Decimal allows surrounding spaces and a sign, but no
    // inner space or letter, and must fit in int.
    for (const auto& c : cases) {
        EXPECT_EQ(core::ParseIniInt(c.text, c.hex), c.expected) << '"' << c.text << "\" hex " << c.hex;
    }
}

TEST_F(IniFileTest, WritesIntegersInEitherBaseAndReadsThemBack)
{
    const struct
    {
        int value;
        bool hex;
        const char* text;
    } cases[] = {
        {255, true, "00FF"},         {0, true, "0000"}, {0x12345, true, "12345"}, {-1, true, "FFFFFFFF"},
        {INT_MIN, true, "80000000"}, {10, false, "10"}, {-1, false, "-1"},        {INT_MAX, false, "2147483647"},
    };
    for (const auto& c : cases) {
        // Hex is written uppercase with at least four digits: 255 gives "00FF", 0 gives "0000",
        // 0x12345 keeps its five digits and -1 writes its full 32-bit pattern. Each write replaces
        // the same key, so the file holds one key line. The fallback 12345 matches no case, so a
        // failed read is caught.
        ASSERT_TRUE(core::WriteIniInt(File(), "Setting", "Value", c.value, c.hex));
        EXPECT_EQ(Get(File()), std::string("[Setting]\nValue=") + c.text + "\n") << c.value;
        EXPECT_EQ(core::ReadIniInt(File(), "Setting", "Value", 12345, c.hex), c.value) << c.text;
    }
}

TEST_F(IniFileTest, ReadIntMissingFileCreatesNothing)
{
    // A missing file gives the fallback without creating the file or any temporary one.
    EXPECT_EQ(core::ReadIniInt(File(), "Setting", "Key", 10, false), 10);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(EntriesInFolder(), 0u);
}

TEST_F(IniFileTest, ReadIntMissingOrEmptyKeyWritesTheFallback)
{
    const struct
    {
        const char* what;
        std::string before;
        bool hex;
        std::string after;
    } cases[] = {
        {"missing key, decimal", "[Setting]\nOther=1\n", false, "[Setting]\nOther=1\nKey=10\n"},
        {"missing key, hex", "[Setting]\n", true, "[Setting]\nKey=000A\n"},
        {"missing section", "; nothing\n", false, "; nothing\n[Setting]\nKey=10\n"},
        {"empty value", "[Setting]\nKey=\nOther=1\n", false, "[Setting]\nKey=10\nOther=1\n"},
        {"quoted empty value", "[Setting]\nKey=\"\"\n", true, "[Setting]\nKey=000A\n"},
        {"empty file", "", false, "[Setting]\nKey=10\n"},
    };
    // A missing, empty or quoted-empty value returns the fallback 10 and writes it in the
    // requested base, "10" or "000A". An empty value is replaced where it stands, and a missing
    // section is appended.
    for (const auto& c : cases) {
        Put(File(), c.before);
        EXPECT_EQ(core::ReadIniInt(File(), "Setting", "Key", 10, c.hex), 10) << c.what;
        EXPECT_EQ(Get(File()), c.after) << c.what;
    }
}

TEST_F(IniFileTest, ReadIntOfANonNumberGivesTheFallbackAndWritesNothing)
{
    const struct
    {
        std::string value;
        bool hex;
    } cases[] = {{"abc", false}, {"12x", false}, {"0x1F", true}, {"-5", true}, {"1FFFFFFFF", true}};
    // A value that is present but does not parse in the requested base gives the fallback and
    // leaves the file untouched, unlike an empty one.
    for (const auto& c : cases) {
        const std::string text = "[Setting]\nKey=" + c.value + "\n";
        Put(File(), text);
        EXPECT_EQ(core::ReadIniInt(File(), "Setting", "Key", 10, c.hex), 10) << c.value;
        EXPECT_EQ(Get(File()), text);
    }
}

TEST_F(IniFileTest, ReadIntOfHexTexts)
{
    Put(File(), "[S]\nlower=00ff\nupper=FF\nneg=FFFFFFFE\n");
    EXPECT_EQ(core::ReadIniInt(File(), "S", "lower", 0, true), 255);
    EXPECT_EQ(core::ReadIniInt(File(), "S", "upper", 0, true), 255);
    // "FFFFFFFE" read as a 32-bit pattern gives -2.
    EXPECT_EQ(core::ReadIniInt(File(), "S", "neg", 0, true), -2);
}

// A text of many lines: the document keeps the text once and a record for each section or key line only.
TEST(IniDocumentBudget, MemoryFollowsTheContentNotTheLineCount)
{
    const struct
    {
        const char* what;
        std::string line;
        long long maxBytesPerLine;
    } cases[] = {
        {"blank lines", "\n", 0},
        {"comment lines", ";\n", 0},
        {"lines without '='", "x\n", 0},
        {"key lines", "k=\n", 80},
    };
    for (const auto& c : cases) {
        // lines is how many copies of the line fit in kMaxFileSize, so the text stays within the
        // limit and Parse accepts it; for "k=\n" each copy is 3 bytes.
        const std::size_t lines = core::IniDocument::kMaxFileSize / c.line.size();
        std::string text;
        text.reserve(lines * c.line.size());
        for (std::size_t i = 0; i < lines; ++i) {
            text += c.line;
        }
        // The watch starts only after the text is built, so the peak counts what Parse allocates,
        // not the text's own buffer; the text is then moved into Parse.
        const allocation_counter::PeakWatch watch;
        const auto document = core::IniDocument::Parse(std::move(text));
        const long long peak = watch.PeakBytes();
        ASSERT_TRUE(document.has_value()) << c.what;
        EXPECT_EQ(document->Text().size(), lines * c.line.size()) << c.what;
        if (allocation_counter::kCounting) {
            // Beyond a fixed 64 KiB allowance, blank, comment and '='-less lines may cost nothing
            // each and key lines at most 80 bytes each. The bound is checked only when kCounting
            // is true.
            EXPECT_LE(peak, 64 * 1024 + c.maxBytesPerLine * static_cast<long long>(lines)) << c.what;
        }
    }
}

TEST_F(IniFileTest, LargeFilesAreRefusedWithTheReasonBeforeTheyAreRead)
{
    // 8,388,609 empty lines: a skin description no one writes, and one that once cost gigabytes.
    Put(File(), std::string(8 * 1024 * 1024 + 1, '\n'));
    std::string why;
    const allocation_counter::PeakWatch watch;
    EXPECT_FALSE(core::IniDocument::Load(File(), &why).has_value());
    if (allocation_counter::kCounting) {
        // A peak below 64 KiB shows the file was refused from its size alone, without its contents
        // being read into memory.
        EXPECT_LT(watch.PeakBytes(), 64 * 1024);
    }
    EXPECT_NE(why.find("larger than 1 MiB"), std::string::npos) << why;

    // Exactly at the limit is still read.
    Put(File(), std::string(core::IniDocument::kMaxFileSize - 8, '\n') + "[S]\nk=1\n");
    const auto document = core::IniDocument::Load(File(), &why);
    ASSERT_TRUE(document.has_value()) << why;
    EXPECT_EQ(document->Value("S", "k"), "1");

    // Parse applies the same limit to a text given directly, with the same reason.
    EXPECT_FALSE(core::IniDocument::Parse(std::string(core::IniDocument::kMaxFileSize + 1, ' '), &why));
    EXPECT_NE(why.find("larger than 1 MiB"), std::string::npos) << why;
    EXPECT_FALSE(core::IniDocument::Load(File("missing.ini"), &why));
    // A missing file gives exactly the reason "no such file".
    EXPECT_EQ(why, "no such file");
}

TEST(IniDocumentBudget, AValueThatWouldGrowTheTextPastTheLimitIsRefused)
{
    auto document = core::IniDocument::Parse("[S]\nk=1\n");
    ASSERT_TRUE(document.has_value());
    // A value of kMaxFileSize characters plus the existing text would pass the limit, so it is
    // refused and the text stays as it was; 1000 characters fit.
    EXPECT_FALSE(document->SetValue("S", "k", std::string(core::IniDocument::kMaxFileSize, 'x')));
    EXPECT_EQ(document->Text(), "[S]\nk=1\n");
    EXPECT_TRUE(document->SetValue("S", "k", std::string(1000, 'x')));
}

} // namespace
