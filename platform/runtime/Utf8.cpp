/*
 * Checks bytes for well-formed UTF-8 and maps 8-bit text to characters. The check skips ASCII in
 * blocks and decodes the rest sequence by sequence, stopping at the first fault. Latin-1 text goes
 * byte by byte through appendUtf8, while the Windows-1252 lookup covers just the range where that
 * code page departs from Latin-1.
 */
#include "Utf8.h"

#include <cstring>

namespace olv {

bool isValidUtf8(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Text is mostly ASCII: eight bytes at a time while none has its top bit.
        while (size - i >= 8) {
            std::uint64_t word;
            // memcpy because the position need not be aligned for a 64-bit read. The mask is the
            // same in each byte, so byte order does not matter.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        // i is below size here, so the subtraction cannot wrap.
        if (size - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes require.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;
        i += length;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // The cast matters where char is signed: 0xE9 must arrive as 0xE9, which becomes C3 A9, and
    // not as a sign-extended value.
    for (const char c : bytes)
        appendUtf8(out, static_cast<std::uint8_t>(c));
    return out;
}

char16_t windows1252HighCharacter(std::uint8_t byte)
{
    static constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The range test guards the index; bytes outside it also give 0.
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : 0;
}

} // namespace olv
