/*
 * Converts text between UTF-8 and UTF-16 by way of single code points, reads and writes fixed-size
 * UTF-16 fields in byte buffers, and provides small string helpers. DecodeUtf8 returns one code
 * point or U+FFFD per call and AppendUtf8 encodes one; Utf8ToUtf16 and Utf16ToUtf8 loop over them,
 * splitting or joining surrogate pairs.
 */
#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace core {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos], advancing pos; malformed input yields U+FFFD and one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // The lead byte gives the length and its payload bits: 0xC3 means one more byte, starting code
    // 0x03.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    if (pos + extra > text.size()) {
        pos = text.size();
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos]);
        // pos stays on the offending byte, so it starts the next sequence.
        if ((next & 0xC0) != 0x80) {
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
        ++pos;
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and
    // surrogates; C3 A9 passes as (0x03 << 6) | 0x29 = U+00E9.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kReplacement;
    }
    return code;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, so this reserve is never exceeded.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t code = DecodeUtf8(text, pos);
        if (code >= 0x10000) {
            // U+1F600 becomes 0xD83D, 0xDE00: 0x1F600 - 0x10000 = 0xF600, whose top ten bits are
            // 0x3D and low ten 0x200.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string ReadUtf16Field(Bytes data, std::size_t offset, std::size_t maxChars)
{
    std::u16string out;
    if (!FitsIn(data.size(), offset, 0)) {
        return out;
    }
    for (std::size_t i = 0; i < maxChars && FitsIn(data.size(), offset + 2 * i, 2); ++i) {
        const char16_t c = ReadU16(data, offset + 2 * i);
        if (c == 0) {
            break;
        }
        out += c;
    }
    return out;
}

bool WriteUtf16Field(MutableBytes data, std::size_t offset, std::size_t maxChars, std::u16string_view text)
{
    // Checking maxChars against half the size first means 2 * maxChars cannot overflow.
    if (maxChars > data.size() / 2 || !FitsIn(data.size(), offset, 2 * maxChars)) {
        return false;
    }
    for (std::size_t i = 0; i < maxChars; ++i) {
        // A longer text is cut at maxChars with no terminating zero; a shorter one is padded with
        // zeros.
        WriteU16(data, offset + 2 * i, i < text.size() ? static_cast<std::uint16_t>(text[i]) : 0);
    }
    return true;
}

std::string PrintableText(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 sequences pass unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf consumes the copy, leaving args fresh for the second.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A length of 0, or a negative one from a formatting error, gives an empty string.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Locale-independent: only A to Z fold, every other byte must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace core
