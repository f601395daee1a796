// The 8-bit form of a 16-bit character, for generators that write 8-bit source text.
#pragma once

namespace olv {

class AsciiChar {
public:
    // Latin-1 characters keep their value; a character past U+00FF has no 8-bit form and
    // becomes '?'. NUL stays NUL, which callers take as "nothing to write".
    static constexpr char convert(char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; }
};

} // namespace olv
