// Numbers as the lower-case hexadecimal text the views and messages show.
#pragma once

#include "String.h"

#include <charconv>
#include <cstdint>

namespace olv {

// "1f", the value's digits without a prefix.
inline String hexText(std::uint64_t value)
{
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return String(digits, static_cast<std::size_t>(end - digits));
}

// "0x1f", as messages name offsets and codes.
inline String hexLiteral(std::uint64_t value)
{
    return "0x" + hexText(value);
}

} // namespace olv
