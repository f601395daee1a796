// Streams over files.
//
// FileInputStream reads a file through its descriptor and also answers IByteArray: asked
// for its bytes, it reads the whole file into memory once (whatever has been read through
// the stream). Streams over the same unchanged file (the same file, size and change times,
// the last change some seconds old) share those bytes while one of them holds them: the tabs
// of one file each open their own. For a regular
// file it answers IPositionedRead too, reading parts on demand. The file system's reading streams are
// BufferedInputStreams over it, which add mark/reset and pass other interfaces (IByteArray) on to the file
// stream. FileOutputStream writes through a buffer of its own.
#pragma once

#include "BufferedStreams.h"
#include "LargeBytes.h"
#include "Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace olv {

class FileInputStream : public Extends<FileInputStream, InputStreamBase, IByteArray, IPositionedRead> {
public:
    static constexpr const char* s_className = "FileInputStream";
    // Throws ESystem when the file cannot be opened, IOException for a directory.
    explicit FileInputStream(const String& path);
    ~FileInputStream() override;

    // What is left to read of a regular file; for pipes and devices, what is ready.
    int available() override;
    void close() override;
    int read(void* buffer, int len) override;
    std::int64_t skip(std::int64_t n) override;
    using InputStreamBase::read;

    const std::uint8_t* getData() override;
    int getSize() override;
    // Positioned reads of a regular file leave the stream's position alone.
    std::int64_t getLength() override;
    void readAt(std::int64_t offset, void* buffer, std::size_t n) override;
    const String& getPath() const { return m_path; }

private:
    void loadWhole();
    String m_path;
    int m_fd = -1;
    bool m_regular = false;
    bool m_loaded = false;
    std::shared_ptr<const LargeBytes> m_whole;
};

// Writes a file through a buffer. Created with mode 3 it creates or replaces the file; with
// mode 4 it creates a new file and fails when one exists.
// Closing (or releasing the last reference) writes out what is buffered; a failure then is
// reported by close() and flush(), and traced when it happens on release.
class FileOutputStream : public Extends<FileOutputStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "FileOutputStream";
    static constexpr int kCreate = 3;
    static constexpr int kCreateNew = 4;

    // Throws ESystem when the file cannot be opened, IllegalArgumentException for a mode
    // other than kCreate and kCreateNew.
    explicit FileOutputStream(const String& path, int mode = kCreate, int bufferSize = 65536);
    ~FileOutputStream() override;

    void close() override;
    void flush() override;
    // Flushes and waits until the file's bytes are on the disk. Throws ESystem.
    void sync();
    void write(const void* buffer, int len) override;
    using OutputStreamBase::write;
    const String& getPath() const { return m_path; }

private:
    void writeOut(const std::uint8_t* data, std::size_t n);
    String m_path;
    int m_fd = -1;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_used = 0;
};

} // namespace olv

extern template class olv::ClassRecord<olv::FileInputStream>;
extern template class olv::ClassRecord<olv::FileOutputStream>;
