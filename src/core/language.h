#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Every text the program shows is a row of a language table; a text is named by its row number.
enum class LanguageId
{
    English = 0,
    SimplifiedChinese = 1,
    TraditionalChinese = 2,
    Finnish = 3,
};
constexpr int kLanguageCount = 4;
constexpr int kLanguageRows = 300;

// Rows 0 to 4 describe the language itself.
constexpr int kRowChineseName = 0;
constexpr int kRowMenuName = 1;
constexpr int kRowFont = 3;
constexpr int kRowSecondFont = 4;

// Where the language setting lives, inside the configuration folder.
inline constexpr std::string_view kConfigMainFile = "config_main.ini";
inline constexpr std::string_view kSettingSection = "Setting";
inline constexpr std::string_view kLanguageKey = "Language";

class LanguageTable
{
public:
    // A table file is UTF-8, one row per line; inside a line "\n" stands for a line break, "\t" for a tab
    // and "\\" for a backslash. A byte order mark and CR before a line break are dropped.
    static LanguageTable Parse(std::string_view fileText);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // The row's text; empty text for a row the table does not have.
    const std::string& Row(int row) const;

private:
    std::vector<std::string> rows_;
};

// The table of a language built into the program; null when its file was not there at build time.
const LanguageTable* BuiltInTable(LanguageId id);

// The language of a POSIX locale name such as "zh_TW.UTF-8" or "fi_FI@euro": Chinese of Taiwan, Hong Kong,
// Macau and Singapore gives Traditional Chinese, other Chinese Simplified Chinese, Finnish Finnish, anything
// else English.
LanguageId SystemLanguageFromLocale(std::string_view locale);
// The locale that messages follow: the first non-empty of LC_ALL, LC_MESSAGES and LANG.
std::string MessagesLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);
std::string MessagesLocaleFromEnvironment();

// The language setting in "config_main.ini": -1 when the file or the key is missing or not a number.
int ReadLanguageSetting(const std::filesystem::path& configFolder);
[[nodiscard]] bool WriteLanguageSetting(const std::filesystem::path& configFolder, int setting);

// The language tables of the program: which languages are offered, the current table and the setting
// that chooses it.
class Languages
{
public:
    enum class Change
    {
        None,            // the setting was already that value: nothing done
        Changed,         // new current table, setting written
        ChangedNotSaved, // new current table, but the setting could not be written
    };

    Languages(std::filesystem::path configFolder, LanguageId systemLanguage);

    // The languages the language menu offers, in menu order: every carried table.
    static std::span<const LanguageId> OfferedLanguages();
    static bool IsOffered(LanguageId id);
    // The table for a setting: an offered language's id gives that language; any other value (-1: never
    // chosen) the system's language when it is offered, else English.
    static LanguageId TableFor(int setting, LanguageId systemLanguage);

    // At start: reads the setting (writing nothing) and chooses the current table.
    void Start();
    // The language menu's choice: stores and writes the setting and chooses the table again, unless the
    // setting already has that value. The caller re-applies fonts and texts when it changed.
    Change ChooseLanguage(int setting);

    int Setting() const { return setting_; }
    // The current table and its language; none before Start.
    const LanguageTable* CurrentTable() const { return current_; }
    std::optional<LanguageId> CurrentLanguage() const { return currentId_; }

    // The text of a row of the current table: empty without a table, "[???]" for a negative id, "[id]" for
    // a row the table does not have.
    std::string GetText(int id) const;

private:
    void ChooseTable();

    std::filesystem::path configFolder_;
    LanguageId systemLanguage_;
    int setting_ = -1;
    const LanguageTable* current_ = nullptr;
    std::optional<LanguageId> currentId_;
};

} // namespace core
