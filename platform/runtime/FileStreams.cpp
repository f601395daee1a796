/*
 * Reads files through descriptors in sequence, at given offsets or as one block, and writes them
 * through a buffer. The input stream notes at opening whether the file is regular, which decides
 * between seeking and plain reading. loadWhole fills m_whole once, from a process-wide table when
 * another stream still holds the same file state, else from the file. On output, write collects
 * bytes in m_buffer up to m_used, flush passes them to the system and sync also forces them to
 * disk. Late write errors surface in close.
 */
#include "FileStreams.h"

#include "CodeModule.h"
#include "LoopTurn.h"
#include "OpenFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace olv {

namespace {

void checkLength(const char* what, int len)
{
    if (len < 0)
        throw IndexOutOfBoundsException(String::format("%s: length %d", what, len));
}

int clampToInt(std::int64_t n)
{
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

} // namespace

// Returns a descriptor the caller owns. On a failed fstat it is closed here, with errno saved
// first because close may change it.
int openFileAndStat(const String& path, int flags, struct stat& st)
{
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        throw ESystem::fromErrno("cannot open " + path, errno);
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw ESystem::fromErrno("cannot open " + path, e);
    }
    return fd;
}

FileInputStream::FileInputStream(const String& path) : m_path(path)
{
    struct stat st {};
    m_fd = openFileAndStat(path, O_RDONLY | O_CLOEXEC, st);
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand.
    if (S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        throw IOException("cannot read " + path + ": it is a directory");
    }
    m_regular = S_ISREG(st.st_mode);
}

FileInputStream::~FileInputStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileInputStream::available()
{
    if (m_fd < 0)
        return 0;
    if (m_regular) {
        struct stat st {};
        const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
        if (pos < 0 || ::fstat(m_fd, &st) != 0)
            return 0;
        return clampToInt(st.st_size - pos);
    }
    int ready = 0;
    return ::ioctl(m_fd, FIONREAD, &ready) == 0 ? std::max(ready, 0) : 0;
}

void FileInputStream::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Returns a count of at least 1, or -1 at the end. It may give fewer bytes than asked, so a caller
// that needs them all has to loop. 0 comes back only for a length of 0.
int FileInputStream::read(void* buffer, int len)
{
    checkLength("read", len);
    if (m_fd < 0)
        throw IOException("read of a closed stream: " + m_path);
    if (len == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, static_cast<std::size_t>(len));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return -1;
        if (errno != EINTR)
            throw ESystem::fromErrno("cannot read " + m_path, errno);
    }
}

std::int64_t FileInputStream::skip(std::int64_t n)
{
    if (n <= 0 || m_fd < 0)
        return 0;
    if (!m_regular)
        return InputStreamBase::skip(n);
    struct stat st {};
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0 || ::fstat(m_fd, &st) != 0)
        return InputStreamBase::skip(n);
    // Seeking could go beyond the end, so the step is cut to what is left: at 90 of 100 bytes, a
    // skip of 50 moves and returns 10.
    const std::int64_t step = std::min<std::int64_t>(n, std::max<std::int64_t>(st.st_size - pos, 0));
    if (::lseek(m_fd, static_cast<off_t>(pos + step), SEEK_SET) < 0)
        throw ESystem::fromErrno("cannot skip in " + m_path, errno);
    return step;
}

namespace {

// What tells one state of a regular file from another: a write changes the change time.
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified;
    std::int64_t changed;
    auto operator<=>(const FileState&) const = default;
};

FileState stateOf(const struct stat& st)
{
    const auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// The whole bytes of files some stream holds, by the state they were read in.
class LoadedFiles {
public:
    std::shared_ptr<const LargeBytes> find(const FileState& state)
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_loaded.find(state);
        return found == m_loaded.end() ? nullptr : found->second.lock();
    }
    void add(const FileState& state, const std::shared_ptr<const LargeBytes>& bytes)
    {
        const std::lock_guard lock(m_lock);
        // Entries whose bytes were freed are dropped on each addition, which keeps the map from
        // growing with every file ever read.
        std::erase_if(m_loaded, [](const auto& entry) { return entry.second.expired(); });
        m_loaded[state] = bytes;
    }

private:
    std::mutex m_lock;
    std::map<FileState, std::weak_ptr<const LargeBytes>> m_loaded;
};

LoadedFiles& loadedFiles()
{
    static LoadedFiles* const files = new LoadedFiles; // used by streams released at exit
    return *files;
}

} // namespace

// A regular file is read with pread from offset 0, so the position used by read and skip stays
// where it is; other sources are consumed from where they stand. Bytes already loaded remain
// usable after close, as m_loaded is tested before the descriptor. When a read throws, m_loaded
// stays false.
void FileInputStream::loadWhole()
{
    if (m_loaded)
        return;
    if (m_fd < 0)
        throw IOException("read of a closed stream: " + m_path);
    constexpr std::size_t kStep = 65536;
    struct stat st {};
    const bool known = m_regular && ::fstat(m_fd, &st) == 0;
    if (known)
        if (std::shared_ptr<const LargeBytes> shared = loadedFiles().find(stateOf(st))) {
            m_whole = std::move(shared);
            m_loaded = true;
            return;
        }
    LargeBytes bytes;
    // Sized once from the file, read straight into place; a file that grows meanwhile still
    // comes whole.
    if (known && st.st_size > 0)
        bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), INT_MAX) + 1);
    off_t at = 0;
    for (;;) {
        // With the size known, the spare byte reserved above lets the final read return 0 without
        // growing. With nothing reserved, the request is 65536 bytes at first and then twice the
        // capacity.
        if (bytes.capacity() == bytes.size())
            bytes.reserve(std::max(bytes.capacity() * 2, bytes.size() + kStep));
        std::uint8_t* into = bytes.data() + bytes.size();
        const std::size_t room = bytes.capacity() - bytes.size();
        const ssize_t n = m_regular ? ::pread(m_fd, into, room, at) : ::read(m_fd, into, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESystem::fromErrno("cannot read " + m_path, errno);
        }
        if (n == 0)
            break;
        // getSize returns an int, so more than INT_MAX bytes could not be reported.
        if (bytes.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(INT_MAX))
            throw IOException("cannot hold " + m_path + " in memory: larger than 2 GB");
        bytes.setFilledSize(bytes.size() + static_cast<std::size_t>(n));
        at += n;
    }
    auto whole = std::make_shared<const LargeBytes>(std::move(bytes));
    // Shared only when the file still is as it was before the read, and was last changed well
    // before it: change times move in clock ticks, so a write just after one within the same
    // tick would not show.
    struct stat after {};
    timespec now{};
    // The second of the last change has to be at least two behind: a file changed in second 100 is
    // shared from second 102 on. A block that fails the test still serves this stream and is just
    // not offered to others.
    if (known && ::fstat(m_fd, &after) == 0 && stateOf(after) == stateOf(st) &&
        static_cast<off_t>(whole->size()) == st.st_size && ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
        now.tv_sec > st.st_ctim.tv_sec + 1)
        loadedFiles().add(stateOf(st), whole);
    m_whole = std::move(whole);
    m_loaded = true;
}

const std::uint8_t* FileInputStream::getData()
{
    loadWhole();
    return m_whole->data();
}

int FileInputStream::getSize()
{
    loadWhole();
    return static_cast<int>(m_whole->size());
}

std::int64_t FileInputStream::getLength()
{
    struct stat st {};
    if (!m_regular || m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

// Fills all n bytes or throws, in which case the first part of the buffer may already be written.
// The stream position is not moved, because pread takes its own offset.
void FileInputStream::readAt(std::int64_t offset, void* buffer, std::size_t n)
{
    if (!m_regular || m_fd < 0 || offset < 0)
        throw IOException(String::format("positioned read of %s at offset %lld", m_path.c_str(),
                                         static_cast<long long>(offset)));
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(m_fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ESystem::fromErrno(String::format("cannot read %s at offset %lld", m_path.c_str(),
                                                    static_cast<long long>(offset)),
                                     errno);
        if (got == 0)
            throw IOException(
                String::format("%s ends before offset %lld", m_path.c_str(), static_cast<long long>(offset)));
        out += got;
        offset += got;
        n -= static_cast<std::size_t>(got);
    }
}

FileOutputStream::FileOutputStream(const String& path, int mode, int bufferSize)
    : m_path(path), m_buffer(static_cast<std::size_t>(std::max(bufferSize, 1)))
{
    if (mode != kCreate && mode != kCreateNew)
        throw IllegalArgumentException(String::format("file open mode %d for writing", mode));
    // The read-only attribute holds for every user, as it did where it comes from.
    struct stat st {};
    // Mode 0444 is refused here, while 0644 goes on to open, which decides for the current user.
    // kCreateNew needs no such test, as it fails on any existing file.
    if (mode == kCreate && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        throw ESystem::fromErrno("cannot write " + path + " (read-only)", EACCES);
    const int how = mode == kCreate ? O_CREAT | O_TRUNC : O_CREAT | O_EXCL;
    m_fd = ::open(path.c_str(), O_WRONLY | how | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw ESystem::fromErrno("cannot write " + path, errno);
    LoopTurn::fileWritten();
}

FileOutputStream::~FileOutputStream()
{
    // An exception leaving a destructor would end the program, so a failure is only traced. A
    // caller that must know whether the data was written calls close itself.
    try {
        close();
    } catch (const Throwable& e) {
        globalCodeModule().trace(e.getMessage() + "\n");
    }
}

void FileOutputStream::writeOut(const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(m_fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throw ESystem::fromErrno("cannot write " + m_path, errno);
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

void FileOutputStream::flush()
{
    if (m_fd < 0 || m_used == 0)
        return;
    // The count is cleared before writing, so after a failure the same bytes are not sent a second
    // time by close or the destructor.
    const std::size_t n = std::exchange(m_used, 0);
    writeOut(m_buffer.data(), n);
}

void FileOutputStream::sync()
{
    if (m_fd < 0)
        throw IOException("sync of a closed stream: " + m_path);
    flush();
    if (::fsync(m_fd) != 0)
        throw ESystem::fromErrno("cannot write " + m_path, errno);
}

void FileOutputStream::close()
{
    if (m_fd < 0)
        return;
    const LoopTurn::WriteScope written;
    try {
        // The descriptor is given up even when the flush fails, and m_fd becomes -1 as it is
        // closed, so a second close does nothing.
        flush();
    } catch (...) {
        ::close(std::exchange(m_fd, -1));
        throw;
    }
    // On Linux the descriptor is released even when close is interrupted, so EINTR is neither an
    // error nor a reason to retry.
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        throw ESystem::fromErrno("cannot write " + m_path, errno);
}

void FileOutputStream::write(const void* buffer, int len)
{
    checkLength("write", len);
    if (m_fd < 0)
        throw IOException("write to a closed stream: " + m_path);
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    const auto n = static_cast<std::size_t>(len);
    // With a buffer of 8 holding 5, a write of 3 just fills it; one of 4 sends out the 5 and is
    // then buffered; one of 8 or more also sends the 5 first, to keep the order, and goes out
    // directly.
    if (m_used + n <= m_buffer.size()) {
        std::memcpy(m_buffer.data() + m_used, p, n);
        m_used += n;
        return;
    }
    flush();
    if (n >= m_buffer.size()) {
        writeOut(p, n);
        return;
    }
    std::memcpy(m_buffer.data(), p, n);
    m_used = n;
}

} // namespace olv

template class olv::ClassRecord<olv::FileInputStream>;
template class olv::ClassRecord<olv::FileOutputStream>;
