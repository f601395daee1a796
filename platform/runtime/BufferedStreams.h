// Buffered streams over another stream. BufferedInputStream serves reads from a block buffer
// and supports mark and reset within a read limit; BufferedOutputStream gathers small writes
// and passes them on when its buffer fills or on flush. Closing either closes the stream below.
#pragma once

#include "Streams.h"

#include <vector>

namespace olv {

class BufferedInputStream : public Extends<BufferedInputStream, InputStreamBase> {
public:
    static constexpr const char* s_className = "BufferedInputStream";

    BufferedInputStream() = default;
    explicit BufferedInputStream(Ref<InputStream> in, int size = 4096);

    // What the buffer holds plus what the stream below has ready.
    int available() override;
    void close() override;
    void mark(int readLimit) override;
    bool markSupported() override { return true; }
    int read(void* buffer, int len) override;
    int read() override;
    void reset() override;
    std::int64_t skip(std::int64_t n) override;
    using InputStreamBase::read;

    // Bytes read into the buffer and not yet handed out.
    int buffered() const { return m_count - m_pos; }
    // Interfaces this stream lacks (a file's IByteArray) are those of the stream below.
    Object* getAggregateObject() const { return m_in ? objectOf(m_in.get()) : nullptr; }

private:
    InputStream& source();
    bool fill();

    Ref<InputStream> m_in;
    std::vector<std::uint8_t> m_buf;
    int m_bufSize = 4096;
    bool m_readStraight = false; // a read went straight to the stream below
    int m_pos = 0;
    int m_count = 0;
    int m_markPos = -1;
    int m_markLimit = 0;
};

class BufferedOutputStream : public Extends<BufferedOutputStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "BufferedOutputStream";

    BufferedOutputStream() = default;
    explicit BufferedOutputStream(Ref<OutputStream> out, int size = 512);
    // Bytes still buffered are written out when the last holder lets go without close().
    ~BufferedOutputStream() override;

    void close() override;
    void flush() override;
    void write(const void* buffer, int len) override;
    using OutputStreamBase::write;

private:
    OutputStream& sink();
    void flushBuffer();

    Ref<OutputStream> m_out;
    std::vector<std::uint8_t> m_buf;
    int m_count = 0;
};

void registerBufferedStreamClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::BufferedInputStream>;
extern template class olv::ClassRecord<olv::BufferedOutputStream>;
