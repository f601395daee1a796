// Streams over files and buffering streams over other streams.
//
// FileInputStream reads a file through its descriptor and also answers IByteArray: asked
// for its bytes, it reads the whole file into memory once (whatever has been read through
// the stream). The file system's reading streams are BufferedInputStreams over it, which
// add mark/reset and pass other interfaces (IByteArray) on to the file stream.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <vector>

namespace olv {

class FileInputStream : public Extends<FileInputStream, InputStreamBase, IByteArray> {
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
    const String& getPath() const { return m_path; }

private:
    void loadWhole();
    String m_path;
    int m_fd = -1;
    bool m_regular = false;
    bool m_loaded = false;
    std::vector<std::uint8_t> m_whole;
};

// Writes a file through a buffer. Created with mode 3 it creates or replaces the file.
// Closing (or releasing the last reference) writes out what is buffered; a failure then is
// reported by close() and flush(), and traced when it happens on release.
class FileOutputStream : public Extends<FileOutputStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "FileOutputStream";
    static constexpr int kCreate = 3;

    // Throws ESystem when the file cannot be opened, IllegalArgumentException for a mode
    // other than kCreate.
    explicit FileOutputStream(const String& path, int mode = kCreate, int bufferSize = 65536);
    ~FileOutputStream() override;

    void close() override;
    void flush() override;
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

// Reads another stream through a buffer, with mark and reset. reset() returns to the mark
// while no more than the mark's read limit has been read since; past it, or without a mark,
// it throws IOException. Interfaces it lacks are answered by the stream it reads.
class BufferedInputStream : public Extends<BufferedInputStream, InputStreamBase> {
public:
    static constexpr const char* s_className = "BufferedInputStream";
    explicit BufferedInputStream(Ref<InputStream> in, int bufferSize = 4096);

    int available() override;
    void close() override;
    void mark(int readLimit) override;
    bool markSupported() override { return true; }
    int read(void* buffer, int len) override;
    int read() override;
    void reset() override;
    std::int64_t skip(std::int64_t n) override;
    using InputStreamBase::read;

    Object* getAggregateObject() const { return objectOf(m_in.get()); }

private:
    bool fill();
    Ref<InputStream> m_in;
    std::vector<std::uint8_t> m_buf;
    std::size_t m_bufferSize;
    std::size_t m_pos = 0, m_count = 0;
    std::ptrdiff_t m_markPos = -1;
    std::size_t m_markLimit = 0;
    bool m_eof = false;
};

// Writes another stream in blocks of `bufferSize` bytes.
class BufferedOutputStream : public Extends<BufferedOutputStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "BufferedOutputStream";
    explicit BufferedOutputStream(Ref<OutputStream> out, int bufferSize = 512);
    ~BufferedOutputStream() override;

    void close() override;
    void flush() override;
    void write(const void* buffer, int len) override;
    using OutputStreamBase::write;

private:
    void flushBuffer();
    Ref<OutputStream> m_out;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_used = 0;
};

} // namespace olv
