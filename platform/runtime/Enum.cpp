/*
 * Translates between the names and values of constants by linear search in declaration order, and
 * spells out flag words from the same list.
 */
#include "Enum.h"

namespace olv {

const String* Enum::findName(std::int64_t value) const
{
    for (const Value& v : m_values)
        if (v.value == value)
            return &v.name;
    return nullptr;
}

bool Enum::findValue(std::string_view name, std::int64_t& value) const
{
    for (const Value& v : m_values)
        if (v.name.view() == name) {
            value = v.value;
            return true;
        }
    return false;
}

String Enum::flagsText(std::uint64_t bits) const
{
    StringBuffer out;
    std::uint64_t covered = 0;
    for (const Value& v : m_values) {
        const auto mask = static_cast<std::uint64_t>(v.value);
        // A mask counts only when all its bits are set and it adds something new. With A=1, B=2
        // and AB=3 declared in that order, 7 gives A|B|0x4; with AB first it gives AB|0x4.
        if (mask == 0 || (bits & mask) != mask || (covered & mask) == mask)
            continue;
        if (out.length() > 0)
            out.append('|');
        out.append(v.name);
        covered |= mask;
    }
    if (const std::uint64_t rest = bits & ~covered) {
        if (out.length() > 0)
            out.append('|');
        out.append(String::format("0x%llx", static_cast<unsigned long long>(rest)));
    }
    // A word of 0 matches no mask, so it takes the name of the constant 0, or stays empty without
    // one.
    if (out.length() == 0)
        if (const String* zero = findName(0))
            return *zero;
    return out.toString();
}

} // namespace olv

template class olv::ClassRecord<olv::Enum>;
