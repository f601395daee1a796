// Fixed-width integers in both byte orders, read from and written to raw bytes. The one
// place that knows byte order: every reader and writer of file formats uses these, or the
// checked ByteCursor built on them.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace olv {

enum class ByteOrder { Little, Big };

template <std::unsigned_integral T>
constexpr T byteSwap(T v)
{
    if constexpr (sizeof(T) == 1)
        return v;
    else if constexpr (sizeof(T) == 2)
        return __builtin_bswap16(v);
    else if constexpr (sizeof(T) == 4)
        return __builtin_bswap32(v);
    else
        return __builtin_bswap64(v);
}

// The unsigned value of type T stored at p in the given order. p must address sizeof(T)
// readable bytes; the caller has checked that (ByteCursor does).
template <std::unsigned_integral T>
inline T loadUnsigned(const std::uint8_t* p, ByteOrder order)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    if ((order == ByteOrder::Little) != (std::endian::native == std::endian::little))
        v = byteSwap(v);
    return v;
}

template <std::unsigned_integral T>
inline void storeUnsigned(std::uint8_t* p, T v, ByteOrder order)
{
    if ((order == ByteOrder::Little) != (std::endian::native == std::endian::little))
        v = byteSwap(v);
    std::memcpy(p, &v, sizeof v);
}

// The unsigned value of the `size` bytes (1 to 8) at p, for layouts whose field widths are
// themselves data. p must address `size` readable bytes.
inline std::uint64_t loadUnsignedN(const std::uint8_t* p, std::size_t size, ByteOrder order)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v = (v << 8) | p[order == ByteOrder::Big ? i : size - 1 - i];
    return v;
}

inline std::uint16_t loadLE16(const std::uint8_t* p)
{
    return loadUnsigned<std::uint16_t>(p, ByteOrder::Little);
}
inline std::uint32_t loadLE32(const std::uint8_t* p)
{
    return loadUnsigned<std::uint32_t>(p, ByteOrder::Little);
}
inline std::uint64_t loadLE64(const std::uint8_t* p)
{
    return loadUnsigned<std::uint64_t>(p, ByteOrder::Little);
}
inline std::uint16_t loadBE16(const std::uint8_t* p)
{
    return loadUnsigned<std::uint16_t>(p, ByteOrder::Big);
}
inline std::uint32_t loadBE32(const std::uint8_t* p)
{
    return loadUnsigned<std::uint32_t>(p, ByteOrder::Big);
}
inline std::uint64_t loadBE64(const std::uint8_t* p)
{
    return loadUnsigned<std::uint64_t>(p, ByteOrder::Big);
}

inline void storeLE16(std::uint8_t* p, std::uint16_t v)
{
    storeUnsigned(p, v, ByteOrder::Little);
}
inline void storeLE32(std::uint8_t* p, std::uint32_t v)
{
    storeUnsigned(p, v, ByteOrder::Little);
}
inline void storeBE32(std::uint8_t* p, std::uint32_t v)
{
    storeUnsigned(p, v, ByteOrder::Big);
}

} // namespace olv
