/*
 * Keeps an INI file's text exactly as read, beside an index of its section and key lines stored as
 * offsets into that text. Values can be read and one key changed while comments, blank lines,
 * order, byte order mark and line endings elsewhere stay byte for byte. Parse strips the mark and
 * takes the line ending from the first line. Reindex rebuilds the index after loading and after
 * each SetValue splice. Lookups ignore case, and the first matching section or key wins. The free
 * functions load or write the file once per call for a single key.
 */
#include "core/ini_file.h"

#include "core/file_io.h"
#include "core/text.h"

#include <algorithm>
#include <cstdint>

namespace core {

namespace {

// '\n' is left out because lines are split on it.
constexpr std::string_view kSpaces = " \t\v\f\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kTooLarge = "INI file larger than 1 MiB: no description or settings file comes near it";

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        // An empty view at the start of text, not a default one, keeps the data pointer inside
        // text, which ParseLine's offset arithmetic needs.
        return text.substr(0, 0);
    }
    const auto last = text.find_last_not_of(kSpaces);
    return text.substr(first, last - first + 1);
}

// The profile API hands out a value in double quotes without them.
std::string_view Unquote(std::string_view value)
{
    // Only a value with quotes at both ends loses them: "\"a\"" gives a, while a lone "\"" stays
    // as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreakOrZero(std::string_view text)
{
    // The explicit length 3 makes the NUL part of the set.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::optional<int> ParseIniInt(std::string_view text, bool hex)
{
    text = Trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    // Hex text has no sign or prefix, and each character must pass HexDigitValue. Up to 0xFFFFFFFF
    // is accepted and read as signed, so "FFFFFFFF" gives -1.
    if (hex) {
        std::uint64_t value = 0;
        for (char c : text) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // The bound is checked after each digit, so the accumulator never overflows, and
            // leading zeros are harmless.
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
        // One above INT32_MAX is allowed so "-2147483648" parses. "+2147483648" is then refused at
        // 710.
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

std::optional<IniDocument::Line> IniDocument::ParseLine(std::string_view text, std::size_t begin, std::size_t end)
{
    // begin and end bound the line without its line break. Blank lines, comments and stray text
    // return nullopt and so live only in text_.
    const std::string_view trimmed = Trim(text.substr(begin, end - begin));
    auto offset = [&](std::string_view part) { return static_cast<std::uint32_t>(part.data() - text.data()); };
    Line line;
    line.begin = static_cast<std::uint32_t>(begin);
    line.end = static_cast<std::uint32_t>(end);
    std::string_view name;
    // An empty view inside trimmed gives a section line a valid value offset.
    std::string_view value = trimmed.substr(0, 0);
    if (trimmed.starts_with('[')) {
        const auto close = trimmed.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        line.kind = LineKind::Section;
        // Text after ']' is ignored: "[ Keys ] x" names the section "Keys".
        name = Trim(trimmed.substr(1, close - 1));
    } else {
        const auto equals = trimmed.find('=');
        // A line starting with ';' is a comment even when it holds '='. A line starting with '#'
        // is read as a key.
        if (trimmed.starts_with(';') || equals == std::string_view::npos) {
            return std::nullopt;
        }
        name = Trim(trimmed.substr(0, equals));
        if (name.empty()) {
            return std::nullopt;
        }
        line.kind = LineKind::Key;
        value = Unquote(Trim(trimmed.substr(equals + 1)));
    }
    line.name = offset(name);
    line.nameSize = static_cast<std::uint32_t>(name.size());
    line.value = offset(value);
    line.valueSize = static_cast<std::uint32_t>(value.size());
    return line;
}

void IniDocument::Reindex()
{
    lines_.clear();
    const std::string_view text = text_;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lineBreak = text.find('\n', pos);
        std::size_t end = lineBreak == std::string_view::npos ? text.size() : lineBreak;
        // '\r' is removed only before a '\n'. A final line without a break keeps it in its range,
        // but Trim drops it from names and values.
        if (lineBreak != std::string_view::npos && end > pos && text[end - 1] == '\r') {
            --end;
        }
        if (const std::optional<Line> line = ParseLine(text, pos, end)) {
            lines_.push_back(*line);
        }
        pos = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
    }
}

std::optional<IniDocument> IniDocument::Parse(std::string text, std::string* why)
{
    // The limit counts the byte order mark too, since it is checked before the mark is removed.
    if (text.size() > kMaxFileSize) {
        if (why != nullptr) {
            *why = kTooLarge;
        }
        return std::nullopt;
    }
    IniDocument document;
    if (text.starts_with(kByteOrderMark)) {
        document.byteOrderMark_ = true;
        text.erase(0, kByteOrderMark.size());
    }
    const auto firstBreak = text.find('\n');
    // Only "\r\n" is detected, and only from the first line. Otherwise lineEnd_ keeps its initial
    // value.
    if (firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') {
        document.lineEnd_ = "\r\n";
    }
    document.text_ = std::move(text);
    document.Reindex();
    return document;
}

std::optional<IniDocument> IniDocument::Load(const std::filesystem::path& file, std::string* why)
{
    FileRead read = ReadFile(file, kMaxFileSize);
    const char* reason = nullptr;
    switch (read.status) {
    case FileStatus::Read:
        return Parse(std::string(read.bytes.begin(), read.bytes.end()), why);
    case FileStatus::Missing:
        reason = "no such file";
        break;
    case FileStatus::TooLarge:
        reason = kTooLarge;
        break;
    case FileStatus::Unreadable:
        reason = "cannot read the file";
        break;
    }
    // Every failing status sets why, when a pointer is given.
    if (why != nullptr) {
        *why = reason;
    }
    return std::nullopt;
}

std::size_t IniDocument::FindSection(std::string_view section) const
{
    section = Trim(section);
    if (section.empty()) {
        // lines_.size() serves as "not found". A blank section name never matches, so keys above
        // the first header cannot be reached.
        return lines_.size();
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && EqualsNoCase(Name(lines_[i]), section)) {
            return i;
        }
    }
    return lines_.size();
}

std::size_t IniDocument::SectionEnd(std::size_t header) const
{
    // The result is the index of the next section header, or lines_.size().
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
        // Every line in the range is a key, since a header ends it. With duplicate keys, the first
        // one wins.
        if (EqualsNoCase(Name(lines_[i]), key)) {
            return std::string(ValueOf(lines_[i]));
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
        // Duplicate keys are all returned, in file order.
        entries.push_back({std::string(Name(lines_[i])), std::string(ValueOf(lines_[i]))});
    }
    return entries;
}

std::vector<std::string> IniDocument::Sections() const
{
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        const std::string_view name = Name(line);
        // Blank section names are skipped, and names repeated with different case are listed once,
        // with their first spelling.
        if (line.kind != LineKind::Section || name.empty()) {
            continue;
        }
        bool seen = false;
        for (const std::string& known : names) {
            seen = seen || EqualsNoCase(known, name);
        }
        if (!seen) {
            names.emplace_back(name);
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

    // What goes in at text position at, replacing length bytes; a line added at the very end of a file
    // whose last line had no line break first gets one.
    std::size_t at = text_.size();
    std::size_t length = 0;
    std::string replacement;
    const std::size_t header = FindSection(section);
    if (header == lines_.size()) {
        // A missing section is appended at the end of the file together with its key.
        replacement =
            "[" + std::string(section) + "]" + lineEnd_ + std::string(key) + "=" + std::string(value) + lineEnd_;
    } else {
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end && length == 0; ++i) {
            if (EqualsNoCase(Name(lines_[i]), key)) {
                // The line is rewritten up to its break, keeping its indentation and the key's
                // original spelling. Any quotes around the old value are not kept.
                const std::string_view line =
                    std::string_view(text_).substr(lines_[i].begin, lines_[i].end - lines_[i].begin);
                const std::string_view indent = line.substr(0, line.find_first_not_of(kSpaces));
                at = lines_[i].begin;
                length = line.size();
                replacement = std::string(indent) + std::string(Name(lines_[i])) + "=" + std::string(value);
            }
        }
        if (length == 0) {
            // A new key goes after the section's last line that is not blank, so blank lines between
            // sections stay.
            const std::size_t sectionEnd = end < lines_.size() ? lines_[end].begin : text_.size();
            // pos moves just past the header's line break, or to the end of the text when the
            // header is the last line.
            std::size_t pos = std::min(text_.find('\n', lines_[header].end), text_.size());
            pos = pos < text_.size() ? pos + 1 : pos;
            at = pos;
            while (pos < sectionEnd) {
                const std::size_t lineBreak = std::min(text_.find('\n', pos), text_.size());
                const std::size_t next = lineBreak < text_.size() ? lineBreak + 1 : lineBreak;
                // Comment lines count as not blank. For "[A]\nx=1\n\n[B]", at ends just after
                // "x=1\n", so the new key goes before the blank line.
                if (!Trim(std::string_view(text_).substr(pos, lineBreak - pos)).empty()) {
                    at = next;
                }
                pos = next;
            }
            replacement = std::string(key) + "=" + std::string(value) + lineEnd_;
        }
    }
    if (at == text_.size() && length == 0 && !text_.empty() && text_.back() != '\n') {
        // For example, with text "a=1" and line end "\n", the new "[S]\nk=v\n" becomes
        // "\n[S]\nk=v\n".
        replacement.insert(0, lineEnd_);
    }
    // The limit applies to the result. On refusal the text and index are left as they were.
    if (text_.size() - length + replacement.size() > kMaxFileSize) {
        return false;
    }
    text_.replace(at, length, replacement);
    // The splice shifts every later offset, so the whole index is rebuilt.
    Reindex();
    return true;
}

std::string IniDocument::Text() const
{
    // The byte order mark is written back only if the file was read with one.
    return byteOrderMark_ ? std::string(kByteOrderMark) + text_ : text_;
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
    // A missing key or a file that fails to load gives the fallback, but a key that is present
    // with an empty value gives "".
    return document->Value(section, key).value_or(std::string(fallback));
}

bool WriteIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value)
{
    // Only a missing file is made anew: one that is there but cannot be read, or is too long to be ours, is
    // never replaced by one holding only this key.
    const FileRead read = ReadFile(file, IniDocument::kMaxFileSize);
    // TooLarge and Unreadable are refused here.
    if (read.status != FileStatus::Read && read.status != FileStatus::Missing) {
        return false;
    }
    const bool exists = read.status == FileStatus::Read;
    // A missing file has no bytes, so it starts as an empty document.
    std::optional<IniDocument> document = IniDocument::Parse(std::string(read.bytes.begin(), read.bytes.end()));
    if (!document) {
        return false;
    }
    const std::string before = document->Text();
    if (!document->SetValue(section, key, value)) {
        return false;
    }
    // When the text is unchanged, the file is not rewritten. A new file is always written.
    if (exists && document->Text() == before) {
        return true;
    }
    return document->Save(file);
}

bool WriteIniInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int value, bool hex)
{
    // static_cast<unsigned> turns a negative value into its 32-bit pattern, for example -1 into
    // 4294967295. ParseIniInt turns that pattern back into the same value.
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
    // An existing file with a missing or empty key gets the fallback written into it. A file that
    // failed to load has already returned at 1008, and a value that does not parse gives the
    // fallback without writing.
    if (text.empty()) {
        (void)WriteIniInt(file, section, key, fallback, hex);
        return fallback;
    }
    return ParseIniInt(text, hex).value_or(fallback);
}

} // namespace core
