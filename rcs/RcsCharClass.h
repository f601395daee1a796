// The character classes of RCS archive text, by unsigned byte value. The archive lexer and
// the resolver of symbolic revisions classify characters with the same table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace olv::rcs {

enum class RcsCharClass : std::uint8_t {
    None = 0,
    Digit = 1,
    IdChar = 2,
    Newline = 3,
    Upper = 4,
    Lower = 5,
    Dot = 6,
    At = 7,
    Space = 8,
    Control = 9,
    Colon = 10,
    Semicolon = 13,
};

namespace detail {

constexpr std::array<RcsCharClass, 256> makeCharClasses()
{
    std::array<RcsCharClass, 256> t{};
    auto range = [&t](int from, int to, RcsCharClass c) {
        for (int i = from; i <= to; ++i)
            t[static_cast<std::size_t>(i)] = c;
    };
    range(0, 7, RcsCharClass::Control);
    range(14, 31, RcsCharClass::Control);
    range(127, 159, RcsCharClass::Control);
    for (int c : {8, 9, 11, 12, 13, 32})
        t[static_cast<std::size_t>(c)] = RcsCharClass::Space;
    t[10] = RcsCharClass::Newline;
    range(48, 57, RcsCharClass::Digit);
    for (int c : {33, 34, 35, 45, 47})
        t[static_cast<std::size_t>(c)] = RcsCharClass::IdChar;
    range(37, 43, RcsCharClass::IdChar);
    range(60, 63, RcsCharClass::IdChar);
    range(91, 96, RcsCharClass::IdChar);
    range(123, 126, RcsCharClass::IdChar);
    range(160, 191, RcsCharClass::IdChar);
    range(65, 90, RcsCharClass::Upper);
    range(192, 214, RcsCharClass::Upper);
    range(216, 222, RcsCharClass::Upper);
    range(97, 122, RcsCharClass::Lower);
    range(223, 246, RcsCharClass::Lower);
    range(248, 255, RcsCharClass::Lower);
    t[215] = RcsCharClass::IdChar;
    t[247] = RcsCharClass::IdChar;
    t[46] = RcsCharClass::Dot;
    t[64] = RcsCharClass::At;
    t[58] = RcsCharClass::Colon;
    t[59] = RcsCharClass::Semicolon;
    return t;
}

inline constexpr std::array<RcsCharClass, 256> kCharClasses = makeCharClasses();

} // namespace detail

inline RcsCharClass rcsCharClass(unsigned char c)
{
    return detail::kCharClasses[c];
}
inline RcsCharClass rcsCharClass(char c)
{
    return rcsCharClass(static_cast<unsigned char>(c));
}

// Characters that may form identifiers and numbers (digits, letters, identifier characters).
inline bool isRcsWordChar(RcsCharClass c)
{
    return c == RcsCharClass::Digit || c == RcsCharClass::IdChar || c == RcsCharClass::Upper ||
           c == RcsCharClass::Lower;
}

// Characters of an identifier or number token.
inline bool isRcsTokenChar(RcsCharClass c)
{
    return isRcsWordChar(c) || c == RcsCharClass::Dot;
}

// Characters that make a token an identifier rather than a number.
inline bool isRcsLetterOrIdChar(RcsCharClass c)
{
    return c == RcsCharClass::IdChar || c == RcsCharClass::Upper || c == RcsCharClass::Lower;
}

// Whether the text reads back from an archive as one identifier token.
inline bool isRcsIdentifier(std::string_view text)
{
    bool letter = false;
    for (const char c : text) {
        const RcsCharClass k = rcsCharClass(c);
        if (!isRcsTokenChar(k))
            return false;
        letter |= isRcsLetterOrIdChar(k);
    }
    return letter;
}

} // namespace olv::rcs
