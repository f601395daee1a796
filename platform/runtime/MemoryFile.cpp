/*
 * Holds a disk file's bytes in m_own, or reads through to another object's byte array named by
 * m_block; size() and bytes() choose between the two by whether m_block has a source. Reading
 * moves m_pos, while writing appends to m_own and leaves m_pos alone. Changes set m_dirty, and
 * flush, close, a new open or the destructor hand them to writeBack, which replaces the file on
 * disk.
 */
#include "MemoryFile.h"

#include "CodeModule.h"
#include "FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {

namespace {

// Whether the file may be written: an existing file must not be read-only (no write bit,
// whoever asks) and must be writable, a new one needs a folder that lets it be created
// (which this does, leaving an empty file).
bool prepareForWriting(const String& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // The mode bits are tested apart from access(), which grants root write access even to a
        // file without a write bit.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
            errno = EACCES;
            return false;
        }
        return ::access(path.c_str(), W_OK) == 0;
    }
    // No O_TRUNC: a file that appears between stat and open keeps its bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

MemoryFile::~MemoryFile()
{
    // A destructor must not let an exception out, as that would end the program.
    try {
        writeBack();
    } catch (const Throwable& e) {
        globalCodeModule().trace(e.getMessage() + "\n");
    }
}

bool MemoryFile::open(const String& path, int mode)
{
    if (m_open)
        close();
    // Without a source, size() and bytes() use m_own.
    m_block = {};
    m_own.clear();
    m_pos = m_mark = 0;
    m_dirty = false;
    m_open = false;
    try {
        switch (mode) {
        case kRead:
            m_own = readFileBytes(path);
            m_writable = false;
            break;
        case kReadWrite:
            // This comes before the read because it creates a missing file, which is then read as
            // empty.
            if (!prepareForWriting(path))
                return false;
            m_own = readFileBytes(path);
            m_writable = true;
            break;
        default:
            return false;
        }
    } catch (const Throwable&) {
        return false;
    }
    // getSize reports the length as an int, so a larger file is refused.
    if (m_own.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    m_path = path;
    m_open = true;
    return true;
}

bool MemoryFile::open(const MemoryBlock& block, int mode)
{
    if (m_open)
        close();
    if (mode != kRead || !block.source)
        return false;
    const auto sourceSize = static_cast<std::size_t>(std::max(block.source->getSize(), 0));
    if (block.offset > sourceSize)
        return false;
    m_path = String();
    m_own.clear();
    m_block = block;
    // The length is fixed here: a source that grows later does not lengthen the block.
    m_length = sourceSize - block.offset;
    m_pos = m_mark = 0;
    m_writable = m_dirty = false;
    m_open = true;
    return true;
}

// Measures the source anew on each call, since it may have shrunk. With 100 bytes and offset 40
// the length is 60; if the source shrinks to 70 bytes this gives 30, and at 40 or fewer it gives
// 0.
std::size_t MemoryFile::size() const
{
    if (!m_block.source)
        return m_own.size();
    const auto sourceSize = static_cast<std::size_t>(std::max(m_block.source->getSize(), 0));
    if (m_block.offset > sourceSize)
        return 0;
    return std::min(m_length, sourceSize - m_block.offset);
}

const std::uint8_t* MemoryFile::bytes() const
{
    if (!m_block.source)
        return m_own.data();
    const std::uint8_t* data = m_block.source->getData();
    return data ? data + m_block.offset : nullptr;
}

// A block over another object's bytes has m_writable false, so whatever passes this check may
// change m_own directly.
void MemoryFile::checkWritable() const
{
    if (!m_open)
        throw IllegalStateException("memory file is not open");
    if (!m_writable)
        throw IOException("memory file is read-only: " +
                          (m_path.isEmpty() ? String("memory block") : m_path));
}

void MemoryFile::setSize(int size)
{
    if (size < 0)
        throw IllegalArgumentException(String::format("memory file size %d", size));
    if (!m_open)
        throw IllegalStateException("memory file is not open");
    const auto n = static_cast<std::size_t>(size);
    // Only the view's length changes here; the source is left as it is. For 100 bytes at offset
    // 40, n may be at most 60.
    if (m_block.source) {
        const auto sourceSize = static_cast<std::size_t>(std::max(m_block.source->getSize(), 0));
        if (m_block.offset > sourceSize || n > sourceSize - m_block.offset)
            throw IndexOutOfBoundsException(
                String::format("memory block of %zu bytes at offset %zu: only %zu bytes there", n,
                               m_block.offset, sourceSize - std::min(sourceSize, m_block.offset)));
        m_length = n;
    } else {
        checkWritable();
        m_own.resize(n);
        m_dirty = true;
    }
    // After shrinking, neither the read position nor the mark may lie past the new end.
    m_pos = std::min(m_pos, n);
    m_mark = std::min(m_mark, n);
}

void MemoryFile::grow(int size)
{
    if (size > getSize())
        setSize(size);
}

void MemoryFile::writeBack()
{
    if (!m_open || m_path.isEmpty() || !m_writable || !m_dirty)
        return;
    writeFileAtomically(m_path, m_own);
    // Cleared only after the write has succeeded: if it throws, the changes stay pending and the
    // next writeBack tries again.
    m_dirty = false;
}

const std::uint8_t* MemoryFile::getData()
{
    return bytes();
}

int MemoryFile::getSize()
{
    return static_cast<int>(size());
}

// Marks the block changed at once, because writes through the pointer can't be noticed. The
// pointer holds only until setSize or write makes the vector reallocate.
std::uint8_t* MemoryFile::getMutableData()
{
    checkWritable();
    m_dirty = true;
    return m_own.data();
}

int MemoryFile::available()
{
    const std::size_t n = size();
    return m_pos < n ? static_cast<int>(n - m_pos) : 0;
}

void MemoryFile::close()
{
    writeBack();
}

int MemoryFile::read(void* buffer, int len)
{
    checkStreamRange("read", 0, len);
    if (len == 0)
        return 0;
    const std::size_t n = size();
    // End of data is -1, but a request for 0 bytes has already returned 0, even at the end.
    if (m_pos >= n)
        return -1;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(len), n - m_pos);
    std::memcpy(buffer, bytes() + m_pos, count);
    m_pos += count;
    return static_cast<int>(count);
}

int MemoryFile::read()
{
    // The unsigned byte widens to 0 to 255, so a 0xFF byte gives 255 and can't be mistaken for the
    // -1 at the end.
    return m_pos < size() ? bytes()[m_pos++] : -1;
}

int MemoryFile::read(void* buffer, int offset, int len)
{
    checkStreamRange("read", offset, len);
    return read(static_cast<std::uint8_t*>(buffer) + offset, len);
}

std::int64_t MemoryFile::skip(std::int64_t n)
{
    const std::size_t total = size();
    if (n <= 0 || m_pos >= total)
        return 0;
    // Stops at the end: with 10 bytes and m_pos at 7, skipping 5 moves by 3 and returns 3.
    const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(n), total - m_pos);
    m_pos += step;
    return static_cast<std::int64_t>(step);
}

void MemoryFile::flush()
{
    writeBack();
}

void MemoryFile::write(const void* buffer, int len)
{
    checkStreamRange("write", 0, len);
    checkWritable();
    // Checked before the insert, so the size still fits the int of getSize and a refused write
    // changes nothing.
    if (m_own.size() + static_cast<std::size_t>(len) > static_cast<std::size_t>(INT_MAX))
        throw IOException("memory file would exceed 2 GB: " + m_path);
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    m_own.insert(m_own.end(), p, p + len);
    m_dirty = true;
}

void MemoryFile::write(int byte)
{
    // Only the low eight bits are written: 0x1FF becomes 0xFF.
    const auto b = static_cast<std::uint8_t>(byte);
    write(&b, 1);
}

void MemoryFile::write(const void* buffer, int offset, int len)
{
    checkStreamRange("write", offset, len);
    write(static_cast<const std::uint8_t*>(buffer) + offset, len);
}

String MemoryFile::toString() const
{
    return m_path.isEmpty() ? String("MemoryFile") : m_path;
}

void registerMemoryFileClasses()
{
    registerClass<MemoryFile>();
    RegisterIIDHelper("IMemMapFile", IMemMapFile::IID);
}

} // namespace olv

// The header declares this instantiation extern, so it has to be made once, here.
template class olv::ClassRecord<olv::MemoryFile>;
