/*
 * Moves bytes in blocks between streams and memory. The single-byte, offset and skip calls of the
 * base classes all end in the block read or write that a derived class supplies. A memory stream
 * moves one position through a fixed range of bytes it shares, while a byte array stream appends
 * to its own vector. readAll and copyInputStream repeat block reads until a negative count, so a
 * stream that answered 0 at its end would keep them looping.
 */
#include "Streams.h"

#include <algorithm>
#include <cstring>

namespace olv {

void checkStreamRange(const char* what, int offset, int len)
{
    if (offset < 0 || len < 0)
        throw IndexOutOfBoundsException(String::format("%s: offset %d, length %d", what, offset, len));
}

int InputStreamBase::read()
{
    // The unsigned type keeps 0xFF at 255, apart from the -1 of the end. A count of 0 is neither a
    // byte nor the end, so the read is tried again.
    std::uint8_t b = 0;
    for (;;) {
        const int n = read(&b, 1);
        if (n < 0)
            return -1;
        if (n == 1)
            return b;
    }
}

int InputStreamBase::read(void* buffer, int offset, int len)
{
    checkStreamRange("read", offset, len);
    return read(static_cast<std::uint8_t*>(buffer) + offset, len);
}

std::int64_t InputStreamBase::skip(std::int64_t n)
{
    // Skips by reading into a scratch block: 10000 bytes take reads of 4096, 4096 and 1808. A
    // count of 0 ends the loop as -1 does, so the answer may fall short of n.
    std::uint8_t buf[4096];
    std::int64_t done = 0;
    while (done < n) {
        const int want = static_cast<int>(std::min<std::int64_t>(n - done, sizeof buf));
        const int got = read(buf, want);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

void OutputStreamBase::write(int byte)
{
    const auto b = static_cast<std::uint8_t>(byte);
    write(&b, 1);
}

void OutputStreamBase::write(const void* buffer, int offset, int len)
{
    checkStreamRange("write", offset, len);
    write(static_cast<const std::uint8_t*>(buffer) + offset, len);
}

MemoryInputStream::MemoryInputStream(SharedBytes bytes)
    : MemoryInputStream(bytes, 0, bytes ? bytes->size() : 0)
{}

MemoryInputStream::MemoryInputStream(SharedBytes bytes, std::size_t offset, std::size_t length)
    : m_bytes(std::move(bytes))
{
    const std::size_t size = m_bytes ? m_bytes->size() : 0;
    // Comparing length with size - offset avoids a sum that could wrap, and the first test keeps
    // that difference from wrapping. With 10 bytes, offset 4 and length 7 fail because 7 > 6.
    if (offset > size || length > size - offset)
        throw IndexOutOfBoundsException(
            String::format("memory stream: range %zu+%zu outside %zu bytes", offset, length, size));
    // Positions index the shared vector, not the range. The mark starts at the range's beginning,
    // so reset() without mark() rewinds there.
    m_begin = m_pos = m_mark = offset;
    m_end = offset + length;
}

MemoryInputStream::MemoryInputStream(std::vector<std::uint8_t> bytes)
    : MemoryInputStream(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)))
{}

int MemoryInputStream::read(void* buffer, int len)
{
    checkStreamRange("read", 0, len);
    // Tested before the end, so that an empty read at the end answers 0 and not -1.
    if (len == 0)
        return 0;
    if (m_pos >= m_end)
        return -1;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), m_end - m_pos);
    std::memcpy(buffer, m_bytes->data() + m_pos, n);
    m_pos += n;
    return static_cast<int>(n);
}

int MemoryInputStream::read()
{
    return m_pos < m_end ? (*m_bytes)[m_pos++] : -1;
}

std::int64_t MemoryInputStream::skip(std::int64_t n)
{
    // A negative n must leave before the cast below, which would turn it into a huge count.
    if (n <= 0)
        return 0;
    const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(n), m_end - m_pos);
    m_pos += step;
    return static_cast<std::int64_t>(step);
}

void ByteArrayStream::write(const void* buffer, int len)
{
    checkStreamRange("write", 0, len);
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    m_bytes.insert(m_bytes.end(), p, p + len);
}

void ByteArrayStream::setSize(int size)
{
    if (size < 0)
        throw IllegalArgumentException(String::format("byte array size %d", size));
    m_bytes.resize(static_cast<std::size_t>(size));
}

Ref<InputStream> ByteArrayStream::getInputStream() const
{
    return Ref<InputStream>(new MemoryInputStream(m_bytes));
}

String ByteArrayStream::toString() const
{
    return String(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
}

Ref<ByteArrayStream> newByteArrayStream(int initialCapacity)
{
    auto s = make<ByteArrayStream>();
    s->reserve(initialCapacity);
    return s;
}

std::vector<std::uint8_t> readAll(InputStream& in)
{
    std::vector<std::uint8_t> bytes;
    readAll(in, bytes);
    return bytes;
}

void readAll(InputStream& in, std::vector<std::uint8_t>& bytes)
{
    // Read straight into the result. A stream that knows what it holds (memory, a file) fills
    // it without regrowing; the byte after that size tells the end without another step.
    bytes.resize(static_cast<std::size_t>(std::max(in.available(), 0)) + 1);
    std::size_t size = 0;
    for (;;) {
        // Keeps the room above 0, since a read of no bytes answers 0 and would never report the
        // end. When available() is 0 the buffer starts at 1 byte, then grows to 65536 and 131072.
        if (size == bytes.size())
            bytes.resize(std::max<std::size_t>(size * 2, 65536));
        const std::size_t room = std::min<std::size_t>(bytes.size() - size, 65536);
        const int n = in.read(bytes.data() + size, static_cast<int>(room));
        if (n < 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);
}

std::int64_t copyInputStream(InputStream& in, OutputStream& out)
{
    std::uint8_t buf[4096];
    std::int64_t total = 0;
    for (;;) {
        const int n = in.read(buf, static_cast<int>(sizeof buf));
        if (n < 0)
            break;
        out.write(buf, n);
        total += n;
    }
    return total;
}

void registerStreamClasses()
{
    RegisterIIDHelper("InputStream", InputStream::IID);
    RegisterIIDHelper("OutputStream", OutputStream::IID);
    RegisterIIDHelper("IByteArray", IByteArray::IID);
    RegisterIIDHelper("IGrowableByteArray", IGrowableByteArray::IID);
}

} // namespace olv

// These are the definitions behind the header's extern template declarations.
template class olv::ClassRecord<olv::InputStreamBase>;
template class olv::ClassRecord<olv::OutputStreamBase>;
template class olv::ClassRecord<olv::MemoryInputStream>;
template class olv::ClassRecord<olv::ByteArrayStream>;
