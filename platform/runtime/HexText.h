// Numbers as the lower-case hexadecimal text the views and messages show.
#pragma once

#include "String.h"

#include <cstdint>

namespace olv {

// "1f", the value's digits without a prefix.
inline String hexText(std::uint64_t value)
{
    return String::format("%llx", static_cast<unsigned long long>(value));
}

// "0x1f", as messages name offsets and codes.
inline String hexLiteral(std::uint64_t value)
{
    return "0x" + hexText(value);
}

} // namespace olv
