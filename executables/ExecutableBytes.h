// The small reads that the executable readers share: an "Error" item, a zero-terminated text
// cut by its span, and little-endian words of a span the caller has measured.
#pragma once

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ObjectProps.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace olv::executables {

inline void addError(ObjectVector* node, const String& reason)
{
    node->add(make<ObjectPropString>("Error", reason));
}

// The text up to the first zero, or the whole span when it holds none.
inline String boundedText(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return String();
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    const std::size_t n =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes.data()) : bytes.size();
    return String(reinterpret_cast<const char*>(bytes.data()), n);
}

inline std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return loadLE16(bytes.data() + at);
}

inline std::uint32_t dword(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return loadLE32(bytes.data() + at);
}

} // namespace olv::executables
