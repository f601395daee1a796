// Byte streams. InputStream and OutputStream are interfaces (asked of memory files and
// archives by identifier); InputStreamBase and OutputStreamBase give the derived operations
// so that an implementation only reads or writes blocks. Byte arrays are in-memory buffers
// that answer IByteArray and stream over their content.
#pragma once

#include "Object.h"
#include "Throwable.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace olv {

class InputStream : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000001");
    static constexpr const char* s_interfaceName = "InputStream";

    // Bytes that can be read now without blocking; for memory and files, all that is left.
    virtual int available() = 0;
    virtual void close() = 0;
    // Remembers the position so that reset() can return to it while at most `readLimit`
    // bytes have been read since.
    virtual void mark(int readLimit) = 0;
    virtual bool markSupported() = 0;
    // Reads up to `len` bytes; answers the count read, 0 only when len is 0, -1 at the end.
    virtual int read(void* buffer, int len) = 0;
    // The next byte (0..255), or -1 at the end.
    virtual int read() = 0;
    virtual int read(void* buffer, int offset, int len) = 0;
    // Returns to the mark. Throws IOException without a mark or past its read limit.
    virtual void reset() = 0;
    virtual std::int64_t skip(std::int64_t n) = 0;
};

class OutputStream : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000002");
    static constexpr const char* s_interfaceName = "OutputStream";

    virtual void close() = 0;
    virtual void flush() = 0;
    // Writes all `len` bytes or throws IOException.
    virtual void write(const void* buffer, int len) = 0;
    virtual void write(int byte) = 0;
    virtual void write(const void* buffer, int offset, int len) = 0;
};

// The whole content of a buffer held in memory.
class IByteArray : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000003");
    static constexpr const char* s_interfaceName = "IByteArray";
    virtual const std::uint8_t* getData() = 0;
    virtual int getSize() = 0;
    std::span<const std::uint8_t> bytes() { return {getData(), static_cast<std::size_t>(getSize())}; }
};

// Bytes read where they lie (a file read with positioned reads), for readers that need only
// parts of them and should not hold the whole in memory.
class IPositionedRead : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000005");
    static constexpr const char* s_interfaceName = "IPositionedRead";
    // The number of bytes, or -1 when they cannot be read by position (a pipe).
    virtual std::int64_t getLength() = 0;
    // Reads exactly `n` bytes from `offset`; IOException when they are not all there.
    virtual void readAt(std::int64_t offset, void* buffer, std::size_t n) = 0;
};

// A reading stream whose bytes arrive over time (a child's pipe): a reader that must not block in
// read() can wait for them here instead of polling available().
class IWaitableInput : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000006");
    static constexpr const char* s_interfaceName = "IWaitableInput";
    // Waits at most `timeoutMs` for bytes or the stream's end; answers whether either is there.
    virtual bool waitForInput(int timeoutMs) = 0;
};

// A byte array whose length can change.
class IGrowableByteArray : public IByteArray {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000004");
    static constexpr const char* s_interfaceName = "IGrowableByteArray";
    virtual std::uint8_t* getMutableData() = 0;
    virtual void setSize(int size) = 0;
    using InterfaceBase = IByteArray;
};

// Reads a block at a time; the other reads, skip and a bounded mark come from it.
class InputStreamBase : public Extends<InputStreamBase, Object, InputStream> {
public:
    static constexpr const char* s_className = "InputStreamBase";
    int available() override { return 0; }
    void close() override {}
    void mark(int) override {}
    bool markSupported() override { return false; }
    int read() override;
    int read(void* buffer, int offset, int len) override;
    void reset() override { throw IOException("mark/reset not supported"); }
    std::int64_t skip(std::int64_t n) override;
    using InputStream::read;
};

class OutputStreamBase : public Extends<OutputStreamBase, Object, OutputStream> {
public:
    static constexpr const char* s_className = "OutputStreamBase";
    void close() override {}
    void flush() override {}
    void write(int byte) override;
    void write(const void* buffer, int offset, int len) override;
    using OutputStream::write;
};

// Shared bytes that memory streams read; kept alive by every stream over them.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Reads a range of bytes held in memory, with exact available() and unlimited mark/reset.
class MemoryInputStream : public Extends<MemoryInputStream, InputStreamBase, IByteArray> {
public:
    static constexpr const char* s_className = "MemoryInputStream";
    MemoryInputStream() = default;
    explicit MemoryInputStream(SharedBytes bytes);
    MemoryInputStream(SharedBytes bytes, std::size_t offset, std::size_t length);
    explicit MemoryInputStream(std::vector<std::uint8_t> bytes);

    int available() override { return static_cast<int>(std::min<std::size_t>(m_end - m_pos, INT32_MAX)); }
    void mark(int) override { m_mark = m_pos; }
    bool markSupported() override { return true; }
    int read(void* buffer, int len) override;
    int read() override;
    void reset() override { m_pos = m_mark; }
    std::int64_t skip(std::int64_t n) override;
    using InputStreamBase::read;

    // The bytes of the whole range, whatever has been read.
    const std::uint8_t* getData() override { return m_bytes ? m_bytes->data() + m_begin : nullptr; }
    int getSize() override { return static_cast<int>(m_end - m_begin); }
    std::size_t position() const { return m_pos - m_begin; }

private:
    SharedBytes m_bytes;
    std::size_t m_begin = 0, m_pos = 0, m_end = 0, m_mark = 0;
};

// A growable buffer written as an output stream, then read back or taken as bytes
// (what newByteArrayStream makes).
class ByteArrayStream : public Extends<ByteArrayStream, OutputStreamBase, IGrowableByteArray> {
public:
    static constexpr const char* s_className = "ByteArrayStream";
    ByteArrayStream() = default;
    explicit ByteArrayStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    void write(const void* buffer, int len) override;
    using OutputStreamBase::write;

    const std::uint8_t* getData() override { return m_bytes.data(); }
    int getSize() override { return static_cast<int>(m_bytes.size()); }
    std::uint8_t* getMutableData() override { return m_bytes.data(); }
    void setSize(int size) override;

    // A stream over a copy of what has been written so far.
    Ref<InputStream> getInputStream() const;
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t> takeBytes() { return std::move(m_bytes); }
    void reset() { m_bytes.clear(); }
    void reserve(int n) { m_bytes.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }
    String toString() const override;

private:
    std::vector<std::uint8_t> m_bytes;
};

Ref<ByteArrayStream> newByteArrayStream(int initialCapacity = 0);

// Reads everything that is left in a stream.
std::vector<std::uint8_t> readAll(InputStream& in);
// The same into `into`, whose contents it replaces and whose memory it reuses; one byte of room
// is left after the bytes read.
void readAll(InputStream& in, std::vector<std::uint8_t>& into);
// Copies an input stream to an output stream in blocks of 4096 bytes; answers the byte count.
std::int64_t copyInputStream(InputStream& in, OutputStream& out);
// Throws IndexOutOfBoundsException ("read: offset -1, length 4") for a negative offset or
// length handed to a read or write.
void checkStreamRange(const char* what, int offset, int len);

void registerStreamClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::InputStreamBase>;
extern template class olv::ClassRecord<olv::OutputStreamBase>;
extern template class olv::ClassRecord<olv::MemoryInputStream>;
extern template class olv::ClassRecord<olv::ByteArrayStream>;
