// UTF-8 checks and conversions: well-formed and malformed sequences on both sides of the
// eight-byte ASCII stride, each encoded length, and the 8-bit code pages.
#include "platform/runtime/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olv {
namespace {

TEST(Utf8, TellsWellFormedFromMalformedText)
{
    const struct {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii, longer than eight bytes", true},
        {"12345678\xC3\xA9", true}, // a sequence right after a whole stride
        {"1234567\xE2\x82\xAC"
         "abcdefgh",
         true}, // a sequence across the stride's end
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"12345678\x80", false},     // a lone continuation byte after a stride
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong in three bytes
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"abcdefgh\xE2\x82", false}, // cut short at the end
        {"\xC3(", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

TEST(Utf8, EncodesEachLengthIntoStringsAndByteVectors)
{
    std::string text;
    for (const char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'})
        appendUtf8(text, c);
    EXPECT_EQ(text, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_TRUE(isValidUtf8(text));

    std::vector<std::uint8_t> bytes;
    appendUtf8(bytes, U'\u00E9');
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xC3, 0xA9}));
}

TEST(Utf8, ReadsTheEightBitCodePages)
{
    EXPECT_EQ(latin1ToUtf8("caf\xE9 \x80\xFF"), "caf\xC3\xA9 \xC2\x80\xC3\xBF");
    EXPECT_EQ(windows1252HighCharacter(0x80), u'\u20AC');
    EXPECT_EQ(windows1252HighCharacter(0x9F), u'\u0178');
    for (const std::uint8_t unused : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(windows1252HighCharacter(unused), 0) << int(unused);
    EXPECT_EQ(windows1252HighCharacter(0x41), 0);
    EXPECT_EQ(windows1252HighCharacter(0xA0), 0);
}

} // namespace
} // namespace olv
