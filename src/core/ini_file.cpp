#include "core/ini_file.h"

#include "core/file_io.h"
#include "core/text.h"

#include <cstdint>
#include <system_error>

namespace core {

namespace {

constexpr std::string_view kSpaces = " \t\v\f\r";

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpaces);
    return text.substr(first, last - first + 1);
}

// The profile API hands out a value in double quotes without them.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreakOrZero(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::optional<int> ParseIniInt(std::string_view text, bool hex)
{
    text = Trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    if (hex) {
        std::uint64_t value = 0;
        for (char c : text) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu) {
                return std::nullopt;
            }
        }
        return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument document;
    if (text.starts_with("\xEF\xBB\xBF")) {
        document.byteOrderMark_ = true;
        text.remove_prefix(3);
    }
    const auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') {
        document.lineEnd_ = "\r\n";
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        Line line;
        if (end == std::string_view::npos) {
            line.text = std::string(text.substr(pos));
            pos = text.size();
        } else {
            std::size_t contentEnd = end;
            if (contentEnd > pos && text[contentEnd - 1] == '\r') {
                --contentEnd;
            }
            line.text = std::string(text.substr(pos, contentEnd - pos));
            line.ending = std::string(text.substr(contentEnd, end + 1 - contentEnd));
            pos = end + 1;
        }
        const std::string_view trimmed = Trim(line.text);
        if (trimmed.starts_with('[')) {
            const auto close = trimmed.find(']');
            if (close != std::string_view::npos) {
                line.kind = LineKind::Section;
                line.name = std::string(Trim(trimmed.substr(1, close - 1)));
            }
        } else if (!trimmed.starts_with(';')) {
            const auto equals = trimmed.find('=');
            if (equals != std::string_view::npos) {
                const std::string_view key = Trim(trimmed.substr(0, equals));
                if (!key.empty()) {
                    line.kind = LineKind::Key;
                    line.name = std::string(key);
                    line.value = std::string(Unquote(Trim(trimmed.substr(equals + 1))));
                }
            }
        }
        document.lines_.push_back(std::move(line));
    }
    return document;
}

std::optional<IniDocument> IniDocument::Load(const std::filesystem::path& file)
{
    const std::int64_t size = FileSize(file);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize) {
        return std::nullopt;
    }
    const auto data = ReadWholeFile(file);
    if (!data || data->size() > kMaxFileSize) {
        return std::nullopt;
    }
    return Parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::size_t IniDocument::FindSection(std::string_view section) const
{
    section = Trim(section);
    if (section.empty()) {
        return lines_.size();
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && EqualsNoCase(lines_[i].name, section)) {
            return i;
        }
    }
    return lines_.size();
}

std::size_t IniDocument::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::Section) {
        ++i;
    }
    return i;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const
{
    key = Trim(key);
    const std::size_t header = FindSection(section);
    if (header == lines_.size() || key.empty()) {
        return std::nullopt;
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key && EqualsNoCase(lines_[i].name, key)) {
            return lines_[i].value;
        }
    }
    return std::nullopt;
}

std::vector<IniEntry> IniDocument::Entries(std::string_view section) const
{
    std::vector<IniEntry> entries;
    const std::size_t header = FindSection(section);
    if (header == lines_.size()) {
        return entries;
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key) {
            entries.push_back({lines_[i].name, lines_[i].value});
        }
    }
    return entries;
}

std::vector<std::string> IniDocument::Sections() const
{
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind != LineKind::Section || line.name.empty()) {
            continue;
        }
        bool seen = false;
        for (const std::string& name : names) {
            seen = seen || EqualsNoCase(name, line.name);
        }
        if (!seen) {
            names.push_back(line.name);
        }
    }
    return names;
}

bool IniDocument::HasSection(std::string_view section) const
{
    return FindSection(section) != lines_.size();
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    // A name or value that would read back as another line, section or key is refused.
    if (section.empty() || key.empty() || HasLineBreakOrZero(section) || HasLineBreakOrZero(key) ||
        HasLineBreakOrZero(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.starts_with('[') || key.starts_with(';')) {
        return false;
    }

    auto makeKeyLine = [&](std::string_view indent, std::string_view name) {
        Line line;
        line.text = std::string(indent) + std::string(name) + "=" + std::string(value);
        line.kind = LineKind::Key;
        line.name = std::string(name);
        line.value = std::string(Unquote(Trim(value)));
        line.ending = lineEnd_;
        return line;
    };
    // The line before an insertion point at the end of the file may have had no line break.
    auto insertAt = [&](std::size_t index, Line line) {
        if (index > 0 && lines_[index - 1].ending.empty()) {
            lines_[index - 1].ending = lineEnd_;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
    };

    const std::size_t header = FindSection(section);
    if (header == lines_.size()) {
        Line headerLine;
        headerLine.text = "[" + std::string(section) + "]";
        headerLine.kind = LineKind::Section;
        headerLine.name = std::string(section);
        headerLine.ending = lineEnd_;
        insertAt(lines_.size(), std::move(headerLine));
        insertAt(lines_.size(), makeKeyLine({}, key));
        return true;
    }

    // A new key goes after the section's last line that is not blank, so blank lines between sections stay.
    const std::size_t end = SectionEnd(header);
    std::size_t after = header + 1;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (!Trim(lines_[i].text).empty()) {
            after = i + 1;
        }
        if (lines_[i].kind == LineKind::Key && EqualsNoCase(lines_[i].name, key)) {
            const std::string& text = lines_[i].text;
            const std::string indent = text.substr(0, text.find_first_not_of(kSpaces));
            Line replaced = makeKeyLine(indent, lines_[i].name);
            replaced.ending = lines_[i].ending;
            lines_[i] = std::move(replaced);
            return true;
        }
    }
    insertAt(after, makeKeyLine({}, key));
    return true;
}

std::string IniDocument::Text() const
{
    std::string text = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const Line& line : lines_) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

bool IniDocument::Save(const std::filesystem::path& file) const
{
    const std::string text = Text();
    return WriteFileAtomic(file, Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string ReadIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view fallback)
{
    const auto document = IniDocument::Load(file);
    if (!document) {
        return std::string(fallback);
    }
    return document->Value(section, key).value_or(std::string(fallback));
}

bool WriteIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value)
{
    std::error_code error;
    IniDocument document;
    const bool exists = std::filesystem::exists(file, error);
    if (exists) {
        // A file that is there but cannot be read is never replaced by one holding only this key.
        auto loaded = IniDocument::Load(file);
        if (!loaded) {
            return false;
        }
        document = std::move(*loaded);
    }
    const std::string before = document.Text();
    if (!document.SetValue(section, key, value)) {
        return false;
    }
    if (exists && document.Text() == before) {
        return true;
    }
    return document.Save(file);
}

bool WriteIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int value, bool hex)
{
    const std::string text = hex ? FormatText("%04X", static_cast<unsigned>(value)) : std::to_string(value);
    return WriteIniString(file, section, key, text);
}

int ReadIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback,
               bool hex)
{
    const auto document = IniDocument::Load(file);
    if (!document) {
        return fallback;
    }
    const std::string text = document->Value(section, key).value_or(std::string());
    if (text.empty()) {
        (void)WriteIniInt(file, section, key, fallback, hex);
        return fallback;
    }
    return ParseIniInt(text, hex).value_or(fallback);
}

} // namespace core
