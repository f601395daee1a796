/*
 * Converts text between UTF-8 and 16-bit units and orders names without regard to case. Decoding
 * takes the bytes through decodeOne, one sequence at a time, and stores one or two units per
 * character. Encoding goes the other way: it joins surrogate pairs before it hands code points to
 * a StringBuffer. The comparison folds both sides with toUpper, whose range tests run in ascending
 * order and lean on the earlier ones having returned.
 */
#include "UnicodeString.h"

#include "ByteOrder.h"

namespace olv {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the UTF-8 sequence that starts at text[i] and its code point, or 0 when the
// bytes there are not a well-formed sequence (overlong forms and encoded surrogates included).
int decodeOne(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int n = 0;
    // The smallest code point that needs n bytes. C0 80 decodes to 0, which is below 0x80, so the
    // final check refuses it as overlong.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // This has to come before the loop, which would otherwise read past the end when the text
    // stops inside a sequence.
    if (i + static_cast<std::size_t>(n) > text.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Six bits per continuation byte: E2 82 AC goes 0x02, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Pairs of a capital at an even (or, with oddUpper, odd) code point and its small letter
// right after (before) it.
char16_t pairUpper(char16_t c, bool oddUpper)
{
    const bool odd = (c & 1) != 0;
    // A unit with the capitals' parity is already a capital. Otherwise its neighbour is: 0x101
    // gives 0x100, and with oddUpper 0x13A gives 0x139.
    if (odd == oddUpper)
        return c;
    return oddUpper ? static_cast<char16_t>(c + 1) : static_cast<char16_t>(c - 1);
}

} // namespace

UnicodeString UnicodeString::fromUtf8(const String& text)
{
    const std::string_view s = text.view();
    std::u16string units;
    // Enough room for the worst case: no sequence yields more units than it has bytes.
    units.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const int n = decodeOne(s, i, cp);
        if (n == 0) {
            units.push_back(kReplacement);
            // Only the one bad byte is skipped, so decoding picks up again right after it: E2 82
            // 41 gives two U+FFFD and then 'A'.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(n);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits (0x3D) give 0xD83D and whose low ten bits
            // (0x200) give 0xDE00.
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    return UnicodeString(std::move(units));
}

UnicodeString UnicodeString::fromLittleEndian(const std::uint8_t* bytes, int count)
{
    std::u16string units;
    // With a zero or negative count the result is empty and `bytes` is not touched.
    if (count > 0) {
        units.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            units[static_cast<std::size_t>(i)] = static_cast<char16_t>(loadLE16(bytes + 2 * i));
    }
    return UnicodeString(std::move(units));
}

String UnicodeString::toUtf8() const
{
    StringBuffer out(static_cast<int>(m_units.size()) + 8);
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        const char16_t u = m_units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < m_units.size() && m_units[i + 1] >= 0xDC00 &&
            m_units[i + 1] <= 0xDFFF) {
            out.appendCodePoint(0x10000 + ((char32_t(u) - 0xD800) << 10) +
                                (char32_t(m_units[i + 1]) - 0xDC00));
            // The low half is used up here; the loop's own step passes the high half.
            ++i;
        } else {
            // appendCodePoint turns a lone surrogate into U+FFFD.
            out.appendCodePoint(u);
        }
    }
    return out.toString();
}

char16_t UnicodeString::toUpper(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (c < 0x100) {
        if (c == 0xB5)
            return 0x39C; // micro sign: capital mu
        if (c == 0xFF)
            return 0x178;
        // 0xF7 is the division sign, which sits among the small letters but has no capital.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            return static_cast<char16_t>(c - 32);
        return c;
    }
    if (c <= 0x17F) { // Latin Extended-A
        if (c == 0x131)
            return u'I';
        if (c == 0x17F)
            return u'S';
        // These two have no partner beside them, and the parity of the capitals changes after
        // each.
        if (c == 0x138 || c == 0x149)
            return c;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return pairUpper(c, true);
        return pairUpper(c, false);
    }
    if (c >= 0x386 && c <= 0x3CE) { // Greek
        // The final sigma 0x3C2 is left out because 32 less would be 0x3A2, which is no letter. It
        // maps to 0x3A3 below, the same capital as 0x3C3, so both sigmas compare equal.
        if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
            return static_cast<char16_t>(c - 32);
        switch (c) {
        case 0x3C2:
            return 0x3A3;
        case 0x3AC:
            return 0x386;
        case 0x3AD:
        case 0x3AE:
        case 0x3AF:
            // The accented vowels keep other distances: 0x3AD gives 0x388 here, and 0x3CD gives
            // 0x38E below.
            return static_cast<char16_t>(c - 37);
        case 0x3CC:
            return 0x38C;
        case 0x3CD:
        case 0x3CE:
            return static_cast<char16_t>(c - 63);
        default:
            return c;
        }
    }
    if (c >= 0x400 && c <= 0x52F) { // Cyrillic
        if (c >= 0x430 && c <= 0x44F)
            return static_cast<char16_t>(c - 32);
        if (c >= 0x450 && c <= 0x45F)
            return static_cast<char16_t>(c - 80);
        // Its capital stands at the head of the run 0x4C1 to 0x4CE instead of next to it.
        if (c == 0x4CF)
            return 0x4C0;
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
            return pairUpper(c, false);
        if (c >= 0x4C1 && c <= 0x4CE)
            return pairUpper(c, true);
        return c;
    }
    if (c >= 0x561 && c <= 0x586) // Armenian
        return static_cast<char16_t>(c - 48);
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) // Latin Extended Additional
        return pairUpper(c, false);
    if (c >= 0xFF41 && c <= 0xFF5A) // full-width Latin
        return static_cast<char16_t>(c - 32);
    return c;
}

int UnicodeString::compareIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = toUpper(a[i]);
        const char16_t y = toUpper(b[i]);
        // Folding to capitals fixes where the signs between the two alphabets go: '_' (0x5F) sorts
        // after "a" (folded to 0x41), whereas folding to small letters would put it before.
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace olv
