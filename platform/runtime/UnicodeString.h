// UnicodeString: text as 16-bit UTF-16 units, for formats that store names that way
// (compound files, resources). Converts from and to the runtime's UTF-8 strings and orders
// names without regard to case, as those formats sort them.
#pragma once

#include "String.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace olv {

class UnicodeString {
public:
    UnicodeString() = default;
    explicit UnicodeString(std::u16string units) : m_units(std::move(units)) {}

    // Malformed UTF-8 bytes each become U+FFFD; characters beyond U+FFFF become surrogate pairs.
    static UnicodeString fromUtf8(const String& text);
    // `count` units stored little-endian from `bytes` (which must hold 2 × count bytes).
    static UnicodeString fromLittleEndian(const std::uint8_t* bytes, int count);

    // Unpaired surrogates become U+FFFD.
    String toUtf8() const;
    int length() const { return static_cast<int>(m_units.size()); }
    const std::u16string& units() const { return m_units; }
    bool operator==(const UnicodeString& other) const { return m_units == other.m_units; }

    // Simple upper-casing of the Latin, Greek, Cyrillic and Armenian letters and of the
    // full-width Latin ones; every other unit stays as it is.
    static char16_t toUpper(char16_t c);
    // Unit by unit on the upper-cased units; a prefix sorts first. Negative, 0 or positive.
    static int compareIgnoreCase(std::u16string_view a, std::u16string_view b);
    int compareToIgnoreCase(const UnicodeString& other) const
    {
        return compareIgnoreCase(m_units, other.m_units);
    }

private:
    std::u16string m_units;
};

} // namespace olv
