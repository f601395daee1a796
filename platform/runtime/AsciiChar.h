// Tests and conversions of 8-bit characters that do not depend on the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace olv {

// The 8-bit form of a 16-bit character, for generators that write 8-bit source text.
class AsciiChar {
public:
    // Latin-1 characters keep their value; a character past U+00FF has no 8-bit form and
    // becomes '?'. NUL stays NUL, which callers take as "nothing to write".
    static constexpr char convert(char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; }
};

constexpr bool isAsciiDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of a digit of base 10 or 16; -1 for any other character.
constexpr int digitValue(int c, int base)
{
    return base == 16 ? hexDigitValue(c) : isAsciiDigit(c) ? c - '0' : -1;
}

constexpr bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The text without the spaces and tabs it starts with.
constexpr std::string_view trimLeadingSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && isSpaceOrTab(text.front()))
        text.remove_prefix(1);
    return text;
}

// The text without the spaces and tabs it starts and ends with.
constexpr std::string_view trimSpacesAndTabs(std::string_view text)
{
    text = trimLeadingSpacesAndTabs(text);
    while (!text.empty() && isSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// The blanks inside a line: space, tab, form feed and vertical tab.
constexpr bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// A byte of a word of the C family and Java: a letter, a digit, '_', '$', or any byte of a
// multi-byte UTF-8 character.
constexpr bool isWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '$' || u >= 0x80;
}

// A non-empty text of decimal digits only.
inline bool isAllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(c); });
}

constexpr char toAsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char toAsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with its ASCII letters in upper case (lower case); other bytes stay as they are,
// whatever the locale: keywords and names of the file formats are ASCII.
inline std::string asciiUpperCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), toAsciiUpper);
    return out;
}

inline std::string asciiLowerCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), toAsciiLower);
    return out;
}

// Whether the texts are the same but for the case of their ASCII letters.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toAsciiLower(x) == toAsciiLower(y);
           });
}

} // namespace olv
