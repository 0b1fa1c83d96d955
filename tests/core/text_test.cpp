/*
 * Tests the text helpers. These are fixed-size UTF-16 little-endian fields inside byte buffers,
 * UTF-8 and UTF-16 conversion that turns invalid input into replacement characters, printf-style
 * formatting, control characters replaced by '?', ASCII comparison ignoring case, and hex digit
 * values. Fields are placed by byte offset and counted in characters of two bytes each.
 */
#include "core/text.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Utf16Field, WritesAtMostTheFieldAndZeroFillsTheRest)
{
    const struct
    {
        std::u16string text;
        std::u16string readBack;
    } cases[] = {
        {u"ABCDEFGH", u"ABCD"}, // cut to the field's four characters, no terminator needed
        {u"AB", u"AB"},
        {u"", u""},
        {u"\u4e2d\u6587", u"\u4e2d\u6587"},
    };
    for (const auto& c : cases) {
        // The field starts at byte 2 and holds 4 characters, so it takes bytes 2 to 9. The 0xAA
        // filler shows any write outside it.
        std::vector<std::uint8_t> buffer(12, 0xAA);
        ASSERT_TRUE(core::WriteUtf16Field(buffer, 2, 4, c.text));
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[1], 0xAA);
        EXPECT_EQ(buffer[10], 0xAA); // the byte after the field
        // Any character slots after the text must be zero, so a shorter text in the same field
        // leaves no leftover bytes.
        for (std::size_t i = c.readBack.size(); i < 4; ++i) {
            EXPECT_EQ(buffer[2 + 2 * i], 0);
            EXPECT_EQ(buffer[3 + 2 * i], 0);
        }
        // Reading stops at the first zero character or at the field's end, whichever comes first.
        EXPECT_EQ(core::ReadUtf16Field(buffer, 2, 4), c.readBack);
    }
}

TEST(Utf16Field, LittleEndianCharacters)
{
    std::vector<std::uint8_t> buffer(4);
    ASSERT_TRUE(core::WriteUtf16Field(buffer, 0, 2, u"\u4e2dA"));
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x2D, 0x4E, 0x41, 0x00}));
}

TEST(Utf16Field, ReadsUpToTheZeroOrTheEnd)
{
    const std::vector<std::uint8_t> data = {'H', 0, 'i', 0, 0, 0, 'X', 0, 'Y'}; // odd length
    const struct
    {
        std::size_t offset, maxChars;
        std::u16string expected;
    } cases[] = {
        {0, 4, u"Hi"},     // stops at the zero character
        {0, 1, u"H"},      // stops at the field's end
        {6, 4, u"X"},      // a lone last byte is no character
        {8, 4, u""},       // only half a character left
        {9, 4, u""},       // at the end
        {20, 4, u""},      // beyond the end
        {1, 2, u"\u6900"}, // odd offsets read whole byte pairs from there
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::ReadUtf16Field(data, c.offset, c.maxChars), c.expected) << c.offset << "/" << c.maxChars;
    }
}

TEST(Utf16Field, RefusesFieldsOutsideTheBuffer)
{
    const struct
    {
        std::size_t size, offset, maxChars;
    } cases[] = {{7, 0, 4}, {8, 1, 4}, {8, 9, 0}, {8, static_cast<std::size_t>(-2), 1}, {8, 0, SIZE_MAX / 2}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer(c.size, 0xAA);
        EXPECT_FALSE(core::WriteUtf16Field(buffer, c.offset, c.maxChars, u"text")) << c.size << "/" << c.offset;
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(c.size, 0xAA));
    }
}

TEST(Utf8Utf16, RoundTrips)
{
    const std::string texts[] = {
        "",
        "plain ASCII",
        "Device initial\xE2\x80\xA6",                         // U+2026
        "\xE4\xB8\xAD\xE6\x96\x87(\xE7\xAE\x80\xE4\xBD\x93)", // Chinese
        "\xF0\x9F\x98\x80 smile",                             // U+1F600, a surrogate pair in UTF-16
        "\xF4\x8F\xBF\xBF",                                   // U+10FFFF, the last code point
        std::string("nul\0inside", 10),
    };
    for (const auto& text : texts) {
        EXPECT_EQ(core::Utf16ToUtf8(core::Utf8ToUtf16(text)), text);
    }
    // A code point above U+FFFF becomes a high and low surrogate pair, and the pair converts back
    // to four UTF-8 bytes.
    EXPECT_EQ(core::Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
    EXPECT_EQ(core::Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(Utf8Utf16, InvalidInputBecomesReplacementCharacters)
{
    // Each bad input here becomes a single U+FFFD, and any valid character after it is kept.
    const struct
    {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } fromUtf8[] = {
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"invalid lead byte", "\xFF", u"\uFFFD"},
        {"truncated at the end", "a\xE4\xB8", u"a\uFFFD"},
        {"broken sequence keeps the next character",
         "\xE4\xB8"
         "A",
         u"\uFFFDA"},
        {"overlong form", "\xC0\xAF", u"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
    };
    for (const auto& c : fromUtf8) {
        EXPECT_EQ(core::Utf8ToUtf16(c.utf8), c.utf16) << c.what;
    }
    const struct
    {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    } fromUtf16[] = {
        {"lone high surrogate",
         u"\xD800"
         u"a",
         "\xEF\xBF\xBD"
         "a"},
        {"lone low surrogate", u"a\xDC00", "a\xEF\xBF\xBD"},
        {"high surrogate at the end", u"\xD83D", "\xEF\xBF\xBD"},
        {"swapped pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : fromUtf16) {
        EXPECT_EQ(core::Utf16ToUtf8(c.utf16), c.utf8) << c.what;
    }
}

TEST(FormatText, FormatsLikePrintf)
{
    EXPECT_EQ(core::FormatText("[%d]", 296), "[296]");
    EXPECT_EQ(core::FormatText("%04X", 255u), "00FF");
    EXPECT_EQ(core::FormatText("%s", ""), "");
    // A 5000-character result must come back whole rather than cut short.
    EXPECT_EQ(core::FormatText("%s", std::string(5000, 'x').c_str()).size(), 5000u);
}

TEST(PrintableText, ControlCharactersBecomeQuestionMarks)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"Q2 Gaming Keyboard", "Q2 Gaming Keyboard"},
        {"line\nbreak\r", "line?break?"},
        {"\x1b[2Jcleared", "?[2Jcleared"},
        {std::string("nul\0in", 6), "nul?in"},
        {"del\x7f", "del?"},
        // UTF-8 beyond ASCII stays as it is.
        {"键盘 Näppäimistö", "键盘 Näppäimistö"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::PrintableText(c.in), c.out) << c.out;
    }
}

TEST(EqualsNoCase, ComparesAsciiWithoutCase)
{
    const struct
    {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"Setting", "SETTING", true},
        {"BUTTONPOS", "ButtonPos", true},
        {"", "", true},
        {"Page1", "Page2", false},
        {"Key", "Keys", false},
        {"@", "`", false},
        {"[", "{", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(HexDigitValue, DigitsOfEitherCaseAndNothingAround)
{
    const struct
    {
        char c;
        int value;
    } cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},    {':', -1},
        {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {' ', -1}, {'\0', -1}, {'\xB0', -1},
    };
    for (const auto& c : cases) {
        // The character is printed as its unsigned byte value, so non-printing ones still show up
        // in a failure message.
        EXPECT_EQ(core::HexDigitValue(c.c), c.value) << static_cast<int>(static_cast<unsigned char>(c.c));
    }
}

} // namespace
