/*
 * Reads and writes a regular file at given offsets through one descriptor, opened in the
 * constructor and closed in the destructor. pread and pwrite carry their own offset, so calls
 * depend on no shared file position. The length is asked of the system each time, and failed
 * system calls end in fail(), which turns errno into an exception.
 */
#include "RandomAccessFile.h"

#include "LoopTurn.h"
#include "OpenFile.h"
#include "Throwable.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {

RandomAccessFile::RandomAccessFile(const String& path) : m_path(path)
{
    struct stat st {};
    m_fd = openFileAndStat(path, O_RDWR | O_CLOEXEC, st);
    // The destructor does not run for a constructor that throws, so the descriptor is closed by
    // hand.
    if (!S_ISREG(st.st_mode)) {
        ::close(m_fd);
        throw IOException("cannot change " + path + ": it is not a regular file");
    }
}

RandomAccessFile::~RandomAccessFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RandomAccessFile::fail(const char* what, std::int64_t offset) const
{
    // Takes the cause from errno, so it must be called right after the failed call.
    throw ESystem::fromErrno(
        String::format("cannot %s %s at offset %lld", what, m_path.c_str(), static_cast<long long>(offset)),
        errno);
}

// The bytes stay owned by m_whole. Each call reads the file again into it, so a pointer from an
// earlier call may no longer be valid.
const std::uint8_t* RandomAccessFile::getData()
{
    const std::int64_t length = getLength();
    if (length > INT_MAX)
        throw IOException(m_path + ": more than 2 GB cannot be held in memory");
    m_whole.resize(static_cast<std::size_t>(length));
    readAt(0, m_whole.data(), m_whole.size());
    return m_whole.data();
}

int RandomAccessFile::getSize()
{
    const std::int64_t length = getLength();
    // Capped rather than refused: a longer file reports INT_MAX here, while getData() throws for
    // it.
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

std::int64_t RandomAccessFile::getLength()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        fail("measure", 0);
    return st.st_size;
}

void RandomAccessFile::readAt(std::int64_t offset, void* buffer, std::size_t n)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(m_fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("read", offset);
        // The offset has moved with the bytes read: 8 bytes wanted at 6 of a 10-byte file give 4,
        // then 0, and the message names offset 10.
        if (got == 0)
            throw IOException(
                String::format("%s ends before offset %lld", m_path.c_str(), static_cast<long long>(offset)));
        out += got;
        offset += got;
        n -= static_cast<std::size_t>(got);
    }
}

void RandomAccessFile::writeAt(std::int64_t offset, const void* buffer, std::size_t n)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const LoopTurn::WriteScope written;
    while (n > 0) {
        const ssize_t put = ::pwrite(m_fd, in, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, because repeating a write without progress might never
        // end.
        if (put <= 0)
            fail("write", offset);
        in += put;
        offset += put;
        n -= static_cast<std::size_t>(put);
    }
}

void RandomAccessFile::setLength(std::int64_t length)
{
    const LoopTurn::WriteScope written;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        fail("set the length of", length);
}

void RandomAccessFile::sync()
{
    if (::fsync(m_fd) != 0)
        fail("sync", 0);
}

} // namespace olv

// The header declares this instantiation extern; this is the one definition that other files link
// to.
template class olv::ClassRecord<olv::RandomAccessFile>;
