// Memory files: a byte block held in memory that reads as an input stream, grows as a byte
// array and, when it stands for a disk file, is written back to that file.
//
// The class "MemoryFile" (created by name) answers IMemMapFile, IByteArray,
// IGrowableByteArray, InputStream (reading from the start of the block) and OutputStream
// (appending at its end). It is opened either on a disk file or on bytes that another object
// holds, named by a MemoryBlock: a counted reference to that object's byte array and an
// offset into it. No raw addresses travel; the block keeps its source alive and every read
// is checked against the source's current size.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <vector>

namespace olv {

// Bytes inside another object's byte array, from `offset` on.
struct MemoryBlock {
    Ref<IByteArray> source;
    std::size_t offset = 0;
};

class IMemMapFile : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0003-5f3c-4b6e-9d41-7a2c00000001");
    static constexpr const char* s_interfaceName = "IMemMapFile";

    // Open modes of a disk file: the file's bytes read-only, or the file's bytes to change
    // and write back (the file is created when missing). A user that replaces the file sets
    // the block's size first; a file opened and not changed is never written.
    static constexpr int kRead = 0;
    static constexpr int kReadWrite = 3;

    // Opens a disk file in one of the modes above; false when it cannot be opened.
    virtual bool open(const String& path, int mode) = 0;
    // Opens, read-only, on a block of another object's bytes: from the block's offset to the
    // end of its source until setSize. False when the offset lies past the source's end.
    virtual bool open(const MemoryBlock& block, int mode) = 0;
    // Sets the length of the block. A disk file's block grows (zero-filled) or shrinks; a
    // block over another object's bytes cannot reach past them (IndexOutOfBoundsException).
    virtual void setSize(int size) = 0;
    // Makes the block at least `size` bytes long.
    virtual void grow(int size) = 0;
    virtual bool isWritable() = 0;
    // Writes the block to its disk file now (atomically: the file holds the old or the new
    // bytes). Without changes, or without a disk file, nothing happens.
    virtual void writeBack() = 0;
    // The disk file's path, or empty.
    virtual String getName() = 0;
};

inline constexpr Guid IID_IMemMapFile = IMemMapFile::IID;

class MemoryFile
    : public Extends<MemoryFile, Object, IMemMapFile, IGrowableByteArray, InputStream, OutputStream> {
public:
    static constexpr const char* s_className = "MemoryFile";
    MemoryFile() = default;
    // A changed disk file is written back here; a failure is traced.
    ~MemoryFile() override;

    bool open(const String& path, int mode) override;
    bool open(const MemoryBlock& block, int mode) override;
    void setSize(int size) override;
    void grow(int size) override;
    bool isWritable() override { return m_writable; }
    void writeBack() override;
    String getName() override { return m_path; }

    const std::uint8_t* getData() override;
    int getSize() override;
    std::uint8_t* getMutableData() override;

    int available() override;
    void close() override;
    void mark(int) override { m_mark = m_pos; }
    bool markSupported() override { return true; }
    int read(void* buffer, int len) override;
    int read() override;
    int read(void* buffer, int offset, int len) override;
    void reset() override { m_pos = m_mark; }
    std::int64_t skip(std::int64_t n) override;

    void flush() override;
    void write(const void* buffer, int len) override;
    void write(int byte) override;
    void write(const void* buffer, int offset, int len) override;

    // The disk file's path, or "MemoryFile".
    String toString() const override;

private:
    std::size_t size() const;
    const std::uint8_t* bytes() const;
    void checkWritable() const;

    String m_path;
    bool m_open = false;
    bool m_writable = false;
    bool m_dirty = false;
    std::vector<std::uint8_t> m_own; // the block of a disk file
    MemoryBlock m_block;             // or the bytes of another object
    std::size_t m_length = 0;        // length of a block over another object
    std::size_t m_pos = 0, m_mark = 0;
};

void registerMemoryFileClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::MemoryFile>;
