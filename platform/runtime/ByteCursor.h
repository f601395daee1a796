// A checked cursor over bytes that came from outside (a file, a resource, a network reply).
// Every read checks the bytes left with one comparison first; a read that does not fit
// throws EFormat naming what was read, the offset and the bytes left, and leaves the
// position where it was. Counts taken from the data are checked with checkCount before
// anything is allocated for them.
#pragma once

#include "ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace olv {

class ByteCursor {
public:
    ByteCursor() = default;
    // `base` is the offset of the first byte within the whole file; messages name offsets
    // in the file's terms, so a cursor over one section still reports where a fault lies.
    explicit ByteCursor(std::span<const std::uint8_t> bytes, ByteOrder order = ByteOrder::Little,
                        std::size_t base = 0)
        : m_data(bytes.data()), m_size(bytes.size()), m_base(base), m_order(order)
    {}

    std::size_t size() const { return m_size; }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos == m_size; }
    std::size_t base() const { return m_base; }
    ByteOrder order() const { return m_order; }
    std::span<const std::uint8_t> data() const { return {m_data, m_size}; }

    // Jumps to an offset found in the data; an offset past the end throws.
    void seek(std::size_t offset, const char* what = nullptr)
    {
        if (offset > m_size) [[unlikely]]
            throwSeekPastEnd(offset, what);
        m_pos = offset;
    }
    void skip(std::size_t n, const char* what = nullptr)
    {
        need(n, what);
        m_pos += n;
    }

    std::uint8_t readU8(const char* what = nullptr) { return read<std::uint8_t>(what); }
    std::uint16_t readU16(const char* what = nullptr) { return read<std::uint16_t>(what); }
    std::uint32_t readU32(const char* what = nullptr) { return read<std::uint32_t>(what); }
    std::uint64_t readU64(const char* what = nullptr) { return read<std::uint64_t>(what); }
    std::int8_t readI8(const char* what = nullptr) { return static_cast<std::int8_t>(readU8(what)); }
    std::int16_t readI16(const char* what = nullptr) { return static_cast<std::int16_t>(readU16(what)); }
    std::int32_t readI32(const char* what = nullptr) { return static_cast<std::int32_t>(readU32(what)); }

    template <std::unsigned_integral T>
    T read(const char* what = nullptr)
    {
        need(sizeof(T), what);
        const T v = loadUnsigned<T>(m_data + m_pos, m_order);
        m_pos += sizeof(T);
        return v;
    }

    // Reads at an offset of the data without moving the position.
    template <std::unsigned_integral T>
    T peekAt(std::size_t offset, const char* what = nullptr) const
    {
        needAt(offset, sizeof(T), what);
        return loadUnsigned<T>(m_data + offset, m_order);
    }
    std::uint8_t u8At(std::size_t offset, const char* what = nullptr) const
    {
        return peekAt<std::uint8_t>(offset, what);
    }
    std::uint16_t u16At(std::size_t offset, const char* what = nullptr) const
    {
        return peekAt<std::uint16_t>(offset, what);
    }
    std::uint32_t u32At(std::size_t offset, const char* what = nullptr) const
    {
        return peekAt<std::uint32_t>(offset, what);
    }
    std::uint64_t u64At(std::size_t offset, const char* what = nullptr) const
    {
        return peekAt<std::uint64_t>(offset, what);
    }

    // `n` bytes at the position, which moves past them.
    std::span<const std::uint8_t> readBytes(std::size_t n, const char* what = nullptr)
    {
        need(n, what);
        std::span<const std::uint8_t> out(m_data + m_pos, n);
        m_pos += n;
        return out;
    }
    std::string_view readText(std::size_t n, const char* what = nullptr)
    {
        const auto b = readBytes(n, what);
        return {reinterpret_cast<const char*>(b.data()), b.size()};
    }
    std::span<const std::uint8_t> bytesAt(std::size_t offset, std::size_t n, const char* what = nullptr) const
    {
        needAt(offset, n, what);
        return {m_data + offset, n};
    }
    // A cursor over `n` bytes at the position (which moves past them); its messages keep
    // naming offsets of the whole data.
    ByteCursor readCursor(std::size_t n, const char* what = nullptr)
    {
        const std::size_t at = m_pos;
        return ByteCursor(readBytes(n, what), m_order, m_base + at);
    }
    ByteCursor cursorAt(std::size_t offset, std::size_t n, const char* what = nullptr) const
    {
        return ByteCursor(bytesAt(offset, n, what), m_order, m_base + offset);
    }

    // Fills `out` with consecutive values, checking the length once, so the loop can run
    // at the speed of a plain copy.
    template <std::unsigned_integral T, std::size_t Extent>
    void readArray(std::span<T, Extent> out, const char* what = nullptr)
    {
        const std::size_t bytes = checkCount(out.size(), sizeof(T), what);
        if (bytes == 0)
            return;
        std::memcpy(out.data(), m_data + m_pos, bytes);
        // The swap loop on its own vectorises; a load per value choosing the order does not.
        if ((m_order == ByteOrder::Little) != (std::endian::native == std::endian::little))
            for (T& v : out)
                v = byteSwap(v);
        m_pos += bytes;
    }

    // Throws unless `count` elements of `elementSize` bytes fit in what is left; answers
    // their size in bytes. Call it before sizing anything by a count from the data.
    std::size_t checkCount(std::uint64_t count, std::size_t elementSize, const char* what = nullptr) const
    {
        if (elementSize != 0 && count > remaining() / elementSize) [[unlikely]]
            throwCountTooLarge(count, elementSize, what);
        return static_cast<std::size_t>(count) * elementSize;
    }

private:
    void need(std::size_t n, const char* what) const
    {
        if (n > m_size - m_pos) [[unlikely]] // never m_pos + n > m_size: that sum can wrap
            throwPastEnd(m_pos, n, what);
    }
    void needAt(std::size_t offset, std::size_t n, const char* what) const
    {
        if (offset > m_size || n > m_size - offset) [[unlikely]]
            throwPastEnd(offset, n, what);
    }
    [[noreturn]] void throwPastEnd(std::size_t at, std::size_t n, const char* what) const;
    [[noreturn]] void throwSeekPastEnd(std::size_t offset, const char* what) const;
    [[noreturn]] void throwCountTooLarge(std::uint64_t count, std::size_t elementSize,
                                         const char* what) const;

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    std::size_t m_base = 0;
    ByteOrder m_order = ByteOrder::Little;
};

// Whether every byte is zero, as in the padding and end blocks of archives.
inline bool isAllZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace olv
