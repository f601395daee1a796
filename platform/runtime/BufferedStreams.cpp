#include "BufferedStreams.h"

#include <algorithm>
#include <cstring>

namespace olv {

// The buffer is made by the first read that needs it: a stream read in large pieces (a whole
// file read into memory) never does.
BufferedInputStream::BufferedInputStream(Ref<InputStream> in, int size)
    : m_in(std::move(in)), m_bufSize(size > 0 ? size : 4096)
{}

InputStream& BufferedInputStream::source()
{
    if (!m_in)
        throw IOException("Stream closed");
    return *m_in;
}

// Reads more bytes behind those held; keeps the marked bytes while the read limit allows.
// False at the end of the stream below.
bool BufferedInputStream::fill()
{
    InputStream& in = source();
    if (m_buf.empty())
        m_buf.resize(static_cast<std::size_t>(m_bufSize));
    const int size = static_cast<int>(m_buf.size());
    if (m_markPos < 0) {
        m_pos = 0;
    } else if (m_pos >= size) {
        if (m_markPos > 0) {
            const int kept = m_pos - m_markPos;
            std::memmove(m_buf.data(), m_buf.data() + m_markPos, static_cast<std::size_t>(kept));
            m_pos = kept;
            m_markPos = 0;
        } else if (size >= m_markLimit) {
            m_markPos = -1;
            m_pos = 0;
        } else {
            m_buf.resize(static_cast<std::size_t>(std::min(size * 2, m_markLimit)));
        }
    }
    m_count = m_pos;
    const int room = static_cast<int>(m_buf.size()) - m_pos;
    int n = 0;
    // A stream below may answer 0 when a blocking call was interrupted; ask again.
    while ((n = in.read(m_buf.data() + m_pos, room)) == 0) {
    }
    if (n < 0)
        return false;
    m_count = m_pos + n;
    return true;
}

int BufferedInputStream::available()
{
    const int held = m_count - m_pos;
    // A stream below that has ended may answer -1; what is held is still there.
    const int below = std::max(source().available(), held > 0 ? 0 : -1);
    return below > INT32_MAX - held ? INT32_MAX : held + below;
}

void BufferedInputStream::close()
{
    if (!m_in)
        return;
    Ref<InputStream> in = std::move(m_in);
    m_pos = m_count = 0;
    m_markPos = -1;
    in->close();
}

void BufferedInputStream::mark(int readLimit)
{
    m_markLimit = readLimit;
    m_markPos = m_pos;
}

void BufferedInputStream::reset()
{
    source();
    if (m_markPos < 0)
        throw IOException("Resetting to invalid mark");
    m_pos = m_markPos;
}

int BufferedInputStream::read()
{
    if (m_pos >= m_count && !fill())
        return -1;
    return m_pos < m_count ? m_buf[static_cast<std::size_t>(m_pos++)] : -1;
}

int BufferedInputStream::read(void* buffer, int len)
{
    if (len < 0)
        throw IndexOutOfBoundsException(String::format("read: length %d", len));
    if (len == 0)
        return 0;
    if (m_pos >= m_count) {
        // A large read with no mark to keep goes straight to the stream below; so does any
        // read after one while no buffer was made (the end of a file read whole).
        if (m_markPos < 0 && (len >= std::max(static_cast<int>(m_buf.size()), m_bufSize) ||
                              (m_readStraight && m_buf.empty()))) {
            m_readStraight = true;
            int n = 0;
            while ((n = source().read(buffer, len)) == 0) {
            }
            return n;
        }
        if (!fill())
            return -1;
    }
    const int n = std::min(len, m_count - m_pos);
    std::memcpy(buffer, m_buf.data() + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
    return n;
}

std::int64_t BufferedInputStream::skip(std::int64_t n)
{
    if (n <= 0)
        return 0;
    if (m_pos >= m_count && m_markPos < 0)
        return source().skip(n);
    if (m_pos >= m_count && !fill())
        return 0;
    const std::int64_t step = std::min<std::int64_t>(n, m_count - m_pos);
    m_pos += static_cast<int>(step);
    return step;
}

BufferedOutputStream::BufferedOutputStream(Ref<OutputStream> out, int size)
    : m_out(std::move(out)), m_buf(static_cast<std::size_t>(size > 0 ? size : 512))
{}

OutputStream& BufferedOutputStream::sink()
{
    if (!m_out)
        throw IOException("Stream closed");
    return *m_out;
}

void BufferedOutputStream::flushBuffer()
{
    if (m_count > 0) {
        const int n = m_count;
        m_count = 0;
        sink().write(m_buf.data(), n);
    }
}

void BufferedOutputStream::write(const void* buffer, int len)
{
    if (len < 0)
        throw IndexOutOfBoundsException(String::format("write: length %d", len));
    sink();
    const int size = static_cast<int>(m_buf.size());
    if (len >= size) {
        flushBuffer();
        sink().write(buffer, len);
        return;
    }
    if (len > size - m_count)
        flushBuffer();
    std::memcpy(m_buf.data() + m_count, buffer, static_cast<std::size_t>(len));
    m_count += len;
}

BufferedOutputStream::~BufferedOutputStream()
{
    if (m_out && m_count > 0) {
        try {
            flushBuffer();
        } catch (const std::exception&) {
            // A destructor cannot report a failed write; callers who must know call close().
        }
    }
}

void BufferedOutputStream::flush()
{
    flushBuffer();
    sink().flush();
}

void BufferedOutputStream::close()
{
    if (!m_out)
        return;
    Ref<OutputStream> out = m_out;
    try {
        flush();
    } catch (...) {
        m_out.reset();
        out->close();
        throw;
    }
    m_out.reset();
    out->close();
}

void registerBufferedStreamClasses()
{
    registerClass<BufferedInputStream>();
    registerClass<BufferedOutputStream>();
}

} // namespace olv

template class olv::ClassRecord<olv::BufferedInputStream>;
template class olv::ClassRecord<olv::BufferedOutputStream>;
