#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// INI files as the Windows profile API reads and writes them, one call per value:
// section and key names compare without case, the first match wins, lines starting with ';' are
// comments, names and values are trimmed. Writing a key keeps the rest of the file as it was and
// creates the file or the section when missing. Texts are UTF-8.
std::string ReadIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view fallback);
[[nodiscard]] bool WriteIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                  std::string_view value);

// Integer values: hexadecimal as four upper-case digits ("%04X") when hex is set, else decimal.
// A negative value in hex is written as its 32-bit two's complement ("FFFFFFFF" for -1) and reads back as
// the same negative value.
[[nodiscard]] bool WriteIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                               int value, bool hex);
// A missing file gives the fallback and creates nothing; an empty or missing key writes the fallback and
// gives it; a text that is not a number of the base gives the fallback.
int ReadIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback,
               bool hex);

// The number in an INI value: decimal with an optional sign, or hexadecimal digits without prefix (up to
// 32 bits, read as two's complement); empty when the text is not such a number or does not fit an int.
std::optional<int> ParseIniInt(std::string_view text, bool hex);

struct IniEntry
{
    std::string key;
    std::string value;
};

// One INI file held in memory, for callers that look up many values (the skin loader) and for the
// writers above. Lines before the first section belong to no section; a section that appears again
// later is looked up only in its first appearance, as the profile API does. The text is kept once; only
// section and key lines take a small record each, so blank and comment lines cost nothing more.
class IniDocument
{
public:
    // Larger texts are refused: a skin description of ours is a few kilobytes, a settings file less, and a
    // crafted file must not cost seconds or much memory.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    // Empty when the file is missing, unreadable or too large; why (when given) receives the reason.
    static std::optional<IniDocument> Load(const std::filesystem::path& file, std::string* why = nullptr);
    // Empty only when the text is larger than kMaxFileSize.
    static std::optional<IniDocument> Parse(std::string text, std::string* why = nullptr);

    // Value of the first key of that name in the first section of that name (trimmed, and without the
    // double quotes when the whole value is quoted).
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Every key of the first section of that name, in file order, with its value as Value reads it.
    std::vector<IniEntry> Entries(std::string_view section) const;
    // Names of the sections in file order, each once.
    std::vector<std::string> Sections() const;
    bool HasSection(std::string_view section) const;

    // Sets the first key of that name in the first section of that name, adding the key at the end of the
    // section or the section at the end of the file when missing. False, changing nothing, for names or
    // values that a line cannot hold (line breaks, '=' in a key, ']' in a section name, empty names) and
    // when the text would grow past kMaxFileSize.
    [[nodiscard]] bool SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The file's text: untouched lines byte for byte, the file's own line ending for new lines.
    std::string Text() const;
    [[nodiscard]] bool Save(const std::filesystem::path& file) const;

private:
    enum class LineKind : std::uint8_t
    {
        Section,
        Key,
    };
    // A section or key line, as offsets into text_ (which never exceeds kMaxFileSize).
    struct Line
    {
        std::uint32_t begin = 0; // first byte of the line
        std::uint32_t end = 0;   // one past its last byte before the line break
        std::uint32_t name = 0;  // section name or key, trimmed
        std::uint32_t nameSize = 0;
        std::uint32_t value = 0; // key value as read
        std::uint32_t valueSize = 0;
        LineKind kind = LineKind::Key;
    };

    static std::optional<Line> ParseLine(std::string_view text, std::size_t begin, std::size_t end);
    std::string_view Name(const Line& line) const { return std::string_view(text_).substr(line.name, line.nameSize); }
    std::string_view ValueOf(const Line& line) const
    {
        return std::string_view(text_).substr(line.value, line.valueSize);
    }
    // Index in lines_ of the first header of that section, or lines_.size() when missing.
    std::size_t FindSection(std::string_view section) const;
    // Index one past the last line of the section whose header is at index header.
    std::size_t SectionEnd(std::size_t header) const;
    // Finds the section and key lines of text_ again.
    void Reindex();

    std::string text_;
    std::vector<Line> lines_;
    std::string lineEnd_ = "\n";
    bool byteOrderMark_ = false;
};

} // namespace core
