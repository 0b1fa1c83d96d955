/*
 * Turns the built-in language table files into row tables and picks which one is current.
 * BuiltInTable parses every embedded file once, on first use, matching its name against
 * kTableFiles, whose index is the LanguageId. Languages::Start reads the setting from
 * config_main.ini, and ChooseTable derives the table from that setting, the system language or
 * English. ChooseLanguage changes the setting and writes it. GetText reads only the current table,
 * so it gives empty text until Start or ChooseLanguage has run.
 */
#include "core/language.h"

#include "core/ini_file.h"
#include "core/language_files.h"
#include "core/text.h"

#include <array>
#include <cstdlib>

namespace core {

namespace {

// The position here is the LanguageId value ("chs" at index 1 is SimplifiedChinese); BuiltInTable
// relies on this order.
constexpr std::array<std::string_view, kLanguageCount> kTableFiles = {"english", "chs", "cht", "finnish"};
constexpr std::array<LanguageId, kLanguageCount> kOffered = {LanguageId::English, LanguageId::SimplifiedChinese,
                                                             LanguageId::TraditionalChinese, LanguageId::Finnish};

// Only backslash-n, backslash-t and a doubled backslash are translated. Any other backslash, or
// one ending the line, is kept. A doubled backslash followed by n gives a backslash and n, not a
// line break, because the pair is consumed before the n is seen.
std::string Unescape(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

// ASCII letters only; bytes of UTF-8 sequences pass unchanged.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable gives empty text, which MessagesLocale skips just like an empty one.
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

LanguageTable LanguageTable::Parse(std::string_view fileText)
{
    LanguageTable table;
    if (fileText.starts_with("\xEF\xBB\xBF")) {
        fileText.remove_prefix(3);
    }
    std::size_t pos = 0;
    // Blank lines stay as empty rows so that row numbers match line numbers. A last line without a
    // break is still a row. A text ending in a break adds no empty row after it, and empty text
    // gives no rows.
    while (pos < fileText.size()) {
        auto end = fileText.find('\n', pos);
        if (end == std::string_view::npos) {
            end = fileText.size();
        }
        std::string_view line = fileText.substr(pos, end - pos);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        table.rows_.push_back(Unescape(line));
        pos = end + 1;
    }
    return table;
}

const std::string& LanguageTable::Row(int row) const
{
    static const std::string kEmpty;
    // A shared static empty string keeps the returned reference valid for rows out of range.
    return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)] : kEmpty;
}

const LanguageTable* BuiltInTable(LanguageId id)
{
    // Parsed once, on the first call. A language with no embedded file stays empty and gives null;
    // files with other names are ignored.
    static const auto tables = [] {
        std::array<std::optional<LanguageTable>, kLanguageCount> parsed;
        for (const EmbeddedLanguageFile& file : EmbeddedLanguageFiles()) {
            for (std::size_t i = 0; i < kTableFiles.size(); ++i) {
                if (file.name == kTableFiles[i]) {
                    parsed[i] = LanguageTable::Parse(file.text);
                }
            }
        }
        return parsed;
    }();
    const auto index = static_cast<std::size_t>(id);
    // Ids outside the array give null instead of indexing past it.
    return index < tables.size() && tables[index] ? &*tables[index] : nullptr;
}

LanguageId SystemLanguageFromLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Example: "zh-TW.UTF-8" is cut to "zh-TW", giving language "zh" and territory "tw", so
    // Traditional Chinese. "C" or empty text gives English.
    const auto separator = locale.find_first_of("_-");
    const std::string language = Lower(locale.substr(0, separator));
    const std::string territory = separator == std::string_view::npos ? "" : Lower(locale.substr(separator + 1));
    if (language == "zh") {
        // The sublanguages 1, 3, 4 and 5 of Chinese: Taiwan, Hong Kong, Singapore and Macau.
        const bool traditional = territory == "tw" || territory == "hk" || territory == "sg" || territory == "mo";
        return traditional ? LanguageId::TraditionalChinese : LanguageId::SimplifiedChinese;
    }
    if (language == "fi") {
        return LanguageId::Finnish;
    }
    return LanguageId::English;
}

std::string MessagesLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang)
{
    // When all three are empty the result is empty, and SystemLanguageFromLocale maps that to
    // English.
    for (std::string_view value : {lcAll, lcMessages, lang}) {
        if (!value.empty()) {
            return std::string(value);
        }
    }
    return {};
}

std::string MessagesLocaleFromEnvironment()
{
    return MessagesLocale(Environment("LC_ALL"), Environment("LC_MESSAGES"), Environment("LANG"));
}

int ReadLanguageSetting(const std::filesystem::path& configFolder)
{
    // ReadIniString is used rather than ReadIniInt because ReadIniInt writes the fallback for a
    // missing key, and Start must write nothing; the empty fallback fails to parse and becomes -1.
    const std::string text = ReadIniString(configFolder / kConfigMainFile, kSettingSection, kLanguageKey, "");
    return ParseIniInt(text, false).value_or(-1);
}

bool WriteLanguageSetting(const std::filesystem::path& configFolder, int setting)
{
    return WriteIniInt(configFolder / kConfigMainFile, kSettingSection, kLanguageKey, setting, false);
}

Languages::Languages(std::filesystem::path configFolder, LanguageId systemLanguage)
    : configFolder_(std::move(configFolder)), systemLanguage_(systemLanguage)
{}

std::span<const LanguageId> Languages::OfferedLanguages()
{
    return kOffered;
}

bool Languages::IsOffered(LanguageId id)
{
    for (LanguageId offered : kOffered) {
        if (offered == id) {
            return true;
        }
    }
    return false;
}

LanguageId Languages::TableFor(int setting, LanguageId systemLanguage)
{
    // The range check comes before the cast, so values like 7 never become unnamed LanguageId
    // values.
    if (setting >= 0 && setting < kLanguageCount && IsOffered(static_cast<LanguageId>(setting))) {
        return static_cast<LanguageId>(setting);
    }
    return IsOffered(systemLanguage) ? systemLanguage : LanguageId::English;
}

void Languages::Start()
{
    setting_ = ReadLanguageSetting(configFolder_);
    ChooseTable();
}

Languages::Change Languages::ChooseLanguage(int setting)
{
    // Choosing the current value again does nothing, not even a write. The table switches before
    // the write, so a failed write still changes the language for this run.
    if (setting == setting_) {
        return Change::None;
    }
    setting_ = setting;
    ChooseTable();
    return WriteLanguageSetting(configFolder_, setting) ? Change::Changed : Change::ChangedNotSaved;
}

void Languages::ChooseTable()
{
    LanguageId id = TableFor(setting_, systemLanguage_);
    const LanguageTable* table = BuiltInTable(id);
    // Falls back when the chosen language was not built in. If English is missing too, current_
    // becomes null and GetText gives empty text.
    if (!table) {
        id = LanguageId::English;
        table = BuiltInTable(id);
    }
    current_ = table;
    currentId_ = table ? std::optional<LanguageId>(id) : std::nullopt;
}

std::string Languages::GetText(int id) const
{
    if (!current_) {
        return {};
    }
    // The missing-table check comes first, so without a table even negative ids give empty text.
    if (id < 0) {
        return "[???]";
    }
    if (id >= current_->RowCount()) {
        // Example: id 300 in a 300-row table gives "[300]".
        return FormatText("[%d]", id);
    }
    return current_->Row(id);
}

} // namespace core
