/*
 * Tests the language tables and the Languages object that picks one of them. LanguageTable::Parse
 * turns an embedded file into numbered rows, and BuiltInTable gives one parsed table per language;
 * only English is sure to be built in. SystemLanguageFromLocale and MessagesLocale turn locale
 * variables into a system language, and Languages::TableFor combines it with the stored setting. A
 * Languages object reads that setting from config_main.ini in its folder when Start runs, and
 * GetText is empty until then. ChooseLanguage writes the setting back only when it differs from
 * the one held in memory.
 */
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "core/language.h"
#include "core/language_files.h"
#include "core/text.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core::LanguageId;

// Each embedded file must parse to exactly kLanguageRows rows and must not begin with a byte order
// mark. Each row must also come back unchanged after a UTF-8 to UTF-16 round trip, which is how
// the test checks that every row is valid UTF-8.
TEST(LanguageTable, EveryBuiltInTableHasAllRowsInValidUtf8)
{
    const auto files = core::EmbeddedLanguageFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const auto table = core::LanguageTable::Parse(file.text);
        EXPECT_EQ(table.RowCount(), core::kLanguageRows) << file.name;
        // Parse drops a byte order mark, as ParsesLinesAndEscapes shows, so this check is made on
        // the raw file text and not on the table.
        EXPECT_FALSE(file.text.starts_with("\xEF\xBB\xBF")) << file.name << " starts with a byte order mark";
        for (int row = 0; row < table.RowCount(); ++row) {
            const std::string& text = table.Row(row);
            EXPECT_EQ(core::Utf16ToUtf8(core::Utf8ToUtf16(text)), text) << file.name << " row " << row;
        }
    }
}

// The first five rows describe the language itself: row 0 is a name in Chinese, row 1 the
// language's own name, row 2 is empty, and rows 3 and 4 name a font, first locally and then in
// English.
TEST(LanguageTable, RowsThatDescribeTheLanguage)
{
    const struct
    {
        LanguageId id;
        const char* rows[5];
    } cases[] = {
        {LanguageId::English, {"英文", "ENGLISH", "", "Arial", "Arial"}},
        {LanguageId::SimplifiedChinese, {"簡體中文", "中文(简体)", "", "微软雅黑体", "Microsoft YaHei"}},
        {LanguageId::TraditionalChinese, {"繁體中文", "中文(繁體)", "", "微軟正黑體", "Microsoft JhengHei"}},
        {LanguageId::Finnish, {"芬蘭文", "suomalainen", "", "Arial", "Arial"}},
    };
    for (const auto& c : cases) {
        const core::LanguageTable* table = core::BuiltInTable(c.id);
        // A table left out of the build is skipped, but English may never be missing.
        if (!table) {
            ASSERT_NE(c.id, LanguageId::English) << "the English table is always built in";
            continue;
        }
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(table->Row(row), c.rows[row]) << static_cast<int>(c.id) << " row " << row;
        }
    }
}

// These are byte-for-byte spot checks of English rows, so a changed character in the language file
// fails here; row 78 is expected to be empty.
TEST(LanguageTable, EnglishTexts)
{
    const core::LanguageTable* english = core::BuiltInTable(LanguageId::English);
    ASSERT_NE(english, nullptr);
    const struct
    {
        int row;
        const char* text;
    } cases[] = {
        {5, "Configuration"},
        {78, ""},
        {86, "PROFILE"},
        {159, "Key Combinnation"},
        {174, "Speed (values range from 1 to 255. The smaller the value, the faster)"},
        {222, "Device initial\xE2\x80\xA6"},
        {240, "AT LEAST ONE BUTTON MUST BE \"CLICK\""},
        {295, "Custom keys"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english->Row(c.row), c.text) << c.row;
    }
}

TEST(LanguageTable, ParsesLinesAndEscapes)
{
    const struct
    {
        const char* what;
        std::string file;
        std::vector<std::string> rows;
    } cases[] = {
        {"line per row", "a\nb\n", {"a", "b"}},
        {"empty lines are empty rows", "\n\nc\n", {"", "", "c"}},
        {"last line without line break", "a\nb", {"a", "b"}},
        {"CRLF", "a\r\nb\r\n", {"a", "b"}},
        {"byte order mark dropped", "\xEF\xBB\xBFx\n", {"x"}},
        {"escapes", "1\\n2\\t3\\\\4\n", {"1\n2\t3\\4"}},
        {"escaped backslash before n", "\\\\n\n", {"\\n"}},
        {"unknown escape stays", "\\x\\\n", {"\\x\\"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        const auto table = core::LanguageTable::Parse(c.file);
        ASSERT_EQ(table.RowCount(), static_cast<int>(c.rows.size())) << c.what;
        for (int row = 0; row < table.RowCount(); ++row) {
            EXPECT_EQ(table.Row(row), c.rows[static_cast<std::size_t>(row)]) << c.what;
        }
        // Asking for a row outside 0 to RowCount-1 returns an empty string and does not fail.
        EXPECT_EQ(table.Row(-1), "");
        EXPECT_EQ(table.Row(table.RowCount()), "");
    }
}

// The language code must match whole, so "fil" is not Finnish, and the territory only matters for
// Chinese. TW, HK, MO and SG give Traditional Chinese, lower-case tw included, while any other
// territory or none gives Simplified. Everything else, C, POSIX and the empty string among them,
// gives English.
TEST(SystemLanguage, FromTheLocale)
{
    const struct
    {
        const char* locale;
        LanguageId expected;
    } cases[] = {
        {"zh_TW.UTF-8", LanguageId::TraditionalChinese},
        {"zh_HK", LanguageId::TraditionalChinese},
        {"zh_MO.UTF-8", LanguageId::TraditionalChinese},
        {"zh_SG.GBK", LanguageId::TraditionalChinese},
        {"zh_tw", LanguageId::TraditionalChinese},
        {"zh_TW@radical", LanguageId::TraditionalChinese},
        {"zh_CN.UTF-8", LanguageId::SimplifiedChinese},
        {"zh", LanguageId::SimplifiedChinese},
        {"fi_FI.UTF-8", LanguageId::Finnish},
        {"fi_FI@euro", LanguageId::Finnish},
        {"fi", LanguageId::Finnish},
        {"fil_PH", LanguageId::English},
        {"sv_FI.UTF-8", LanguageId::English},
        {"en_US.UTF-8", LanguageId::English},
        {"de_DE", LanguageId::English},
        {"C", LanguageId::English},
        {"POSIX", LanguageId::English},
        {"", LanguageId::English},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::SystemLanguageFromLocale(c.locale), c.expected) << c.locale;
    }
}

// MessagesLocale returns the first of its three arguments that is not empty, taken in the order
// given. It returns an empty string when all three are empty.
TEST(SystemLanguage, LocaleVariablesInTheirOrder)
{
    EXPECT_EQ(core::MessagesLocale("fi_FI", "zh_TW", "en_US"), "fi_FI");
    EXPECT_EQ(core::MessagesLocale("", "zh_TW", "en_US"), "zh_TW");
    EXPECT_EQ(core::MessagesLocale("", "", "en_US"), "en_US");
    EXPECT_EQ(core::MessagesLocale("", "", ""), "");
}

// The offered order also fixes the setting numbers: 0 is English, 1 Simplified Chinese, 2
// Traditional Chinese and 3 Finnish. A setting from 0 to 3 picks its language whatever the system
// language is. -1 follows the system language, and so does any value out of that range, such as 4
// or -7.
TEST(Languages, EveryCarriedLanguageIsOffered)
{
    const std::vector<LanguageId> offered(core::Languages::OfferedLanguages().begin(),
                                          core::Languages::OfferedLanguages().end());
    EXPECT_EQ(offered, (std::vector<LanguageId>{LanguageId::English, LanguageId::SimplifiedChinese,
                                                LanguageId::TraditionalChinese, LanguageId::Finnish}));
    const struct
    {
        int setting;
        LanguageId system;
        LanguageId expected;
    } cases[] = {
        {0, LanguageId::English, LanguageId::English},
        {0, LanguageId::Finnish, LanguageId::English},
        {-1, LanguageId::English, LanguageId::English},
        {-1, LanguageId::Finnish, LanguageId::Finnish},
        {-1, LanguageId::TraditionalChinese, LanguageId::TraditionalChinese},
        {3, LanguageId::Finnish, LanguageId::Finnish},
        {3, LanguageId::English, LanguageId::Finnish},
        {1, LanguageId::SimplifiedChinese, LanguageId::SimplifiedChinese},
        {2, LanguageId::English, LanguageId::TraditionalChinese},
        {4, LanguageId::Finnish, LanguageId::Finnish},
        {4, LanguageId::English, LanguageId::English},
        {-7, LanguageId::SimplifiedChinese, LanguageId::SimplifiedChinese},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::Languages::TableFor(c.setting, c.system), c.expected)
            << c.setting << " on system language " << static_cast<int>(c.system);
    }
}

// Each test gets a temporary folder of its own, with the settings file directly inside it.
// Settings() returns "<missing>" when the file cannot be read, so a test can tell a missing file
// from an empty one.
class LanguagesTest : public ::testing::Test
{
protected:
    fs::path SettingsFile() const { return folder_ / "config_main.ini"; }
    // Binary mode writes a case's "\r\n" to the file unchanged.
    void PutSettings(const std::string& text) const { std::ofstream(SettingsFile(), std::ios::binary) << text; }
    std::string Settings() const
    {
        const auto data = core::ReadWholeFile(SettingsFile());
        return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
    }

    fwtest::TempFolder temp_{"fw-language"};
    // Members are initialised in declaration order, so temp_ must come before folder_. Otherwise
    // folder_ would ask an unconstructed folder for its path.
    const fs::path folder_ = temp_.Path();
};

TEST_F(LanguagesTest, GetTextRules)
{
    core::Languages languages(folder_, LanguageId::English);
    EXPECT_EQ(languages.GetText(5), "") << "no current table before start";
    languages.Start();
    const struct
    {
        int id;
        const char* text;
    } cases[] = {
        {5, "Configuration"},
        {295, "Custom keys"},
        {core::kLanguageRows, "[300]"},
        {1000000, "[1000000]"},
        {-1, "[???]"},
        {INT_MIN, "[???]"},
        {2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languages.GetText(c.id), c.text) << c.id;
    }
}

// A missing file, a missing key, an empty value and a value that is not a number all leave the
// setting at -1, so the system language (Finnish) is used. Section and key match without regard to
// case, spaces around = are allowed, and CRLF lines are read. Comparing the file afterwards proves
// that Start never creates or changes it.
TEST_F(LanguagesTest, StartReadsTheSettingAndWritesNothing)
{
    const struct
    {
        const char* what;
        std::string file; // empty: no file
        int setting;
        LanguageId language;
    } cases[] = {
        {"no file", "", -1, LanguageId::Finnish},
        {"no key", "[Setting]\nOther=1\n", -1, LanguageId::Finnish},
        {"empty value", "[Setting]\nLanguage=\n", -1, LanguageId::Finnish},
        {"not a number", "[Setting]\nLanguage=Finnish\n", -1, LanguageId::Finnish},
        {"English chosen", "[setting]\nlanguage = 0\n", 0, LanguageId::English},
        {"Traditional Chinese chosen", "[Setting]\r\nLanguage=2\r\n", 2, LanguageId::TraditionalChinese},
    };
    for (const auto& c : cases) {
        std::error_code error;
        // The error_code overload keeps the removal from throwing when there is no file to remove.
        fs::remove(SettingsFile(), error);
        if (!c.file.empty()) {
            PutSettings(c.file);
        }
        core::Languages languages(folder_, LanguageId::Finnish);
        languages.Start();
        EXPECT_EQ(languages.Setting(), c.setting) << c.what;
        EXPECT_EQ(Settings(), c.file.empty() ? "<missing>" : c.file) << c.what;
        // A table left out of the build falls back to English.
        const LanguageId expected = core::BuiltInTable(c.language) != nullptr ? c.language : LanguageId::English;
        EXPECT_EQ(languages.CurrentLanguage(), expected) << c.what;
        // Row 1 is the language's own name, so this checks that GetText reads from the chosen
        // table.
        EXPECT_EQ(languages.GetText(1), core::BuiltInTable(expected)->Row(1)) << c.what;
    }
}

// -1 is the starting setting, so choosing it is no change and nothing is written. When there is no
// file, a changed choice creates one holding just the section and the key. The comparison is made
// with the setting in memory, not with the file: after the file is deleted, choosing 0 again
// reports None and writes nothing.
TEST_F(LanguagesTest, ChoosingWritesTheSettingOnlyWhenItChanges)
{
    core::Languages languages(folder_, LanguageId::Finnish);
    languages.Start();
    EXPECT_EQ(languages.ChooseLanguage(-1), core::Languages::Change::None);
    EXPECT_EQ(Settings(), "<missing>");

    EXPECT_EQ(languages.ChooseLanguage(0), core::Languages::Change::Changed);
    EXPECT_EQ(Settings(), "[Setting]\nLanguage=0\n");
    EXPECT_EQ(languages.Setting(), 0);

    fs::remove(SettingsFile());
    EXPECT_EQ(languages.ChooseLanguage(0), core::Languages::Change::None);
    EXPECT_EQ(Settings(), "<missing>");

    // A later start keeps English whatever the system's language.
    PutSettings("; mine\n[Setting]\nLanguage=0\nOther=7\n");
    core::Languages later(folder_, LanguageId::TraditionalChinese);
    later.Start();
    EXPECT_EQ(later.Setting(), 0);
    EXPECT_EQ(later.CurrentLanguage(), LanguageId::English);
    EXPECT_EQ(later.ChooseLanguage(0), core::Languages::Change::None);
    // -1 differs from the stored 0, so it is written even though -1 is also the starting setting.
    EXPECT_EQ(later.ChooseLanguage(-1), core::Languages::Change::Changed);
    EXPECT_EQ(Settings(), "; mine\n[Setting]\nLanguage=-1\nOther=7\n");
}

// The settings folder does not exist, so the write fails and ChooseLanguage returns
// ChangedNotSaved. Even so, the new setting and its table take effect, and the missing folder is
// not created.
TEST_F(LanguagesTest, AFailedWriteIsReportedButTheChoiceHolds)
{
    core::Languages languages(folder_ / "missing", LanguageId::English);
    languages.Start();
    EXPECT_EQ(languages.ChooseLanguage(0), core::Languages::Change::ChangedNotSaved);
    EXPECT_EQ(languages.Setting(), 0);
    EXPECT_EQ(languages.GetText(5), "Configuration");
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

} // namespace
