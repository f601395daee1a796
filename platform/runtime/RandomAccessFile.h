// A regular file opened for reading and writing by position: changed where its bytes lie,
// without holding the whole in memory. It answers IPositionedRead and IPositionedWrite, and
// IByteArray for code that needs the bytes whole: asked for them, it reads the file as it is
// then.
#pragma once

#include "LargeBytes.h"
#include "Streams.h"

#include <cstdint>

namespace olv {

// Bytes written where they lie (a file changed in place), for writers that keep only the
// parts they change in memory.
class IPositionedWrite : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000006");
    static constexpr const char* s_interfaceName = "IPositionedWrite";
    // Writes all `n` bytes at `offset`, extending the file when they reach past its end.
    virtual void writeAt(std::int64_t offset, const void* buffer, std::size_t n) = 0;
    // Cuts or extends (with zeros) the file to `length` bytes.
    virtual void setLength(std::int64_t length) = 0;
    // Waits until what was written is on the disk.
    virtual void sync() = 0;
};

class RandomAccessFile
    : public Extends<RandomAccessFile, Object, IByteArray, IPositionedRead, IPositionedWrite> {
public:
    static constexpr const char* s_className = "RandomAccessFile";
    // Opens an existing regular file; ESystem when it cannot be opened for writing, IOException
    // when it is not a regular file.
    explicit RandomAccessFile(const String& path);
    ~RandomAccessFile() override;

    const std::uint8_t* getData() override;
    int getSize() override;

    std::int64_t getLength() override;
    void readAt(std::int64_t offset, void* buffer, std::size_t n) override;
    void writeAt(std::int64_t offset, const void* buffer, std::size_t n) override;
    void setLength(std::int64_t length) override;
    void sync() override;

    const String& getPath() const { return m_path; }
    String toString() const override { return m_path; }

private:
    [[noreturn]] void fail(const char* what, std::int64_t offset) const;

    String m_path;
    int m_fd = -1;
    LargeBytes m_whole;
};

} // namespace olv

extern template class olv::ClassRecord<olv::RandomAccessFile>;
