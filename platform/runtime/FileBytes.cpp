/*
 * Reads whole files into memory and replaces files in one step. Both readers loop until read
 * returns 0 and take the reported size only as a hint for memory; the one with a folder handle
 * fills a buffer the caller can keep between files. Both writers meet in replaceFile, which fills
 * a temporary file, flushes it and renames it over the target, removing it when writing, flushing
 * or renaming fails. ioError builds its message from errno, so errno is saved wherever a cleanup
 * call comes first.
 */
#include "FileBytes.h"

#include "LoopTurn.h"
#include "Throwable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void ioError(const String& what, const String& path)
{
    const int e = errno;
    throw IOException(what + " " + path + ": " + std::strerror(e));
}

} // namespace

std::vector<std::uint8_t> readFileBytes(const String& path)
{
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        ioError("cannot open", path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        ioError("cannot read", path);
    // Opening a folder for reading succeeds, so it has to be told apart here.
    if (S_ISDIR(st.st_mode))
        throw IOException("cannot read " + path + ": it is a directory");
    std::vector<std::uint8_t> bytes;
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ioError("cannot read", path);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

std::span<const std::uint8_t> readFileBytesAt(int folder, const String& name, const String& path,
                                              std::vector<std::uint8_t>& buffer)
{
    Fd f{::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        ioError("cannot open", path);
    constexpr std::size_t kPage = 4096;
    const auto pageStart = [&] {
        return (kPage - reinterpret_cast<std::uintptr_t>(buffer.data()) % kPage) % kPage;
    };
    // Room for `bytes` from a page boundary on, and no more; what was read moves along when the
    // memory does.
    std::size_t start = pageStart();
    std::size_t length = 0;
    const auto makeRoom = [&](std::size_t bytes) {
        if (buffer.size() >= start + bytes)
            return;
        buffer.reserve(bytes + kPage);
        buffer.resize(bytes + kPage);
        // The vector carries the bytes over at the same offset, but new memory may lie differently
        // against the page boundary. The two ranges can overlap, hence memmove.
        const std::size_t moved = pageStart();
        if (moved != start && length > 0)
            std::memmove(buffer.data() + moved, buffer.data() + start, length);
        start = moved;
    };
    makeRoom(16 * kPage);
    for (;;) {
        // Only a file bigger than the buffer asks its size, so that the buffer grows to it and
        // no further.
        if (start + length == buffer.size()) {
            struct stat st {};
            const auto size = ::fstat(f.fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
            // The extra byte leaves room for the read that returns 0. A 1000000-byte file asks for
            // 1000001 at once, while twice the length covers sources that report too small a size,
            // such as a pipe with 0.
            makeRoom(std::max(size + 1, 2 * length));
        }
        const ssize_t n = ::read(f.fd, buffer.data() + start + length, buffer.size() - start - length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EISDIR)
                throw IOException("cannot read " + path + ": it is a directory");
            ioError("cannot read", path);
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    // Points into the caller's buffer, so it holds only until that buffer is changed or freed.
    return {buffer.data() + start, length};
}

namespace {

void writeAll(int fd, std::span<const std::uint8_t> bytes, const String& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ioError("cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
}

// A device or a pipe named as the target is written to, never replaced by a file of that name.
bool isSpecialFile(const String& path)
{
    // stat follows links, so a link to a device counts as one. A missing target counts as ordinary
    // and is then created by the rename.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void writeThrough(const String& path, std::span<const std::uint8_t> bytes)
{
    Fd f{::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
    if (f.fd < 0)
        ioError("cannot open", path);
    writeAll(f.fd, bytes, path);
}

// Without a mode the new file keeps the permissions of the one it replaces.
void replaceFile(const String& path, std::span<const std::uint8_t> bytes, std::optional<unsigned> mode)
{
    if (isSpecialFile(path)) {
        writeThrough(path, bytes);
        return;
    }
    // Beside the target, so that both are on one file system, which rename requires.
    const String temp = path + String::format(".%d.tmp~", static_cast<int>(::getpid()));
    {
        // O_EXCL below refuses an existing file, so a leftover with other permissions is removed
        // first, not reused.
        if (mode)
            ::unlink(temp.c_str());
        Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (mode ? O_EXCL : 0),
                    mode ? *mode : 0666)};
        if (f.fd < 0)
            ioError("cannot create", temp);
        struct stat old {};
        // The process umask may have cleared bits at open: 0664 under umask 022 starts as 0644.
        // fchmod is not subject to it.
        if (mode)
            ::fchmod(f.fd, *mode);
        else if (::stat(path.c_str(), &old) == 0)
            ::fchmod(f.fd, old.st_mode & 07777);
        try {
            writeAll(f.fd, bytes, temp);
        } catch (const IOException&) {
            ::unlink(temp.c_str());
            throw;
        }
        // Flushed before the rename, so that the name does not lead to content that has yet to
        // reach the disk.
        if (::fsync(f.fd) != 0) {
            const int e = errno;
            ::unlink(temp.c_str());
            errno = e;
            ioError("cannot write", temp);
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        ioError("cannot replace", path);
    }
    LoopTurn::fileWritten();
}

} // namespace

void writeFileAtomically(const String& path, std::span<const std::uint8_t> bytes)
{
    replaceFile(path, bytes, std::nullopt);
}

void writeFileAtomically(const String& path, std::span<const std::uint8_t> bytes, unsigned mode)
{
    replaceFile(path, bytes, mode);
}

void makePrivateFolders(const String& path)
{
    // Takes each prefix that ends before a slash, then the whole path: /a/b gives /a and /a/b.
    // Starting at 1 skips the root slash. A folder that exists keeps its permissions.
    for (int i = 1; i <= path.length(); ++i) {
        if (i < path.length() && path.charAt(i) != '/')
            continue;
        const String part = path.substring(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            ioError("cannot make the folder", part);
    }
}

} // namespace olv
