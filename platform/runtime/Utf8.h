// UTF-8 as the formats and tools hand it over: encoding one character, checking that bytes are
// well-formed, and the 8-bit code pages (Latin-1, Windows-1252) that older files write instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace olv {

// Appends the character's UTF-8 bytes to `out` (a std::string or a vector of bytes). The caller
// gives a character: no surrogate, nothing past U+10FFFF.
template <class Bytes>
void appendUtf8(Bytes& out, char32_t c)
{
    using Byte = typename Bytes::value_type;
    if (c < 0x80) {
        out.push_back(static_cast<Byte>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<Byte>(0xC0 | (c >> 6)));
        out.push_back(static_cast<Byte>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<Byte>(0xE0 | (c >> 12)));
        out.push_back(static_cast<Byte>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<Byte>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<Byte>(0xF0 | (c >> 18)));
        out.push_back(static_cast<Byte>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<Byte>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<Byte>(0x80 | (c & 0x3F)));
    }
}

// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or codes past U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Latin-1 bytes as UTF-8: every byte is the character of its number.
std::string latin1ToUtf8(std::string_view bytes);

// The character Windows-1252 gives a byte from 0x80 to 0x9F; 0 for the five it leaves unused.
char16_t windows1252HighCharacter(std::uint8_t byte);

} // namespace olv
