/*
 * Turns path-based requests into POSIX calls and turns their failures into ESystem exceptions, or
 * into -1, false or none where the method is a question. Queries that need sizes, times or
 * attributes go through statPath, whose Stat is then mapped by attributesOf to the attribute bits.
 * Both listings walk a folder through forEachEntry and resolve entries against its open
 * descriptor. FileSystem keeps no state of its own, so its methods need no order of calls.
 * Successful renames and deletes are followed by LoopTurn::fileWritten.
 */
#include "FileSystem.h"

#include "FileStreams.h"
#include "LoopTurn.h"
#include "Path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {

namespace {

// Times are milliseconds since 1970. The INT64_MIN default of `created` is the same value as
// FileInfo::kUnknown, so an unrecorded birth time comes out of getCreated() as none.
struct Stat {
    mode_t mode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0, accessed = 0;
    std::int64_t created = INT64_MIN;
};

// The nanoseconds count forward from the second even before 1970: -1 s with 500000000 ns gives
// -500 ms. setFileTimes does the reverse split.
std::int64_t millis(std::int64_t sec, std::int64_t nsec)
{
    return sec * 1000 + nsec / 1000000;
}

// stat() of a path, with the birth time where the file system keeps one.
bool statPath(const String& path, Stat& out, int dirFd = AT_FDCWD, int flags = 0)
{
    struct statx sx {};
    if (::statx(dirFd, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        out.mode = sx.stx_mode;
        out.size = static_cast<std::int64_t>(sx.stx_size);
        out.modified = millis(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        out.accessed = millis(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        // Asking for STATX_BTIME does not ensure an answer; the returned mask tells whether the
        // field was filled in.
        out.created =
            (sx.stx_mask & STATX_BTIME) ? millis(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : INT64_MIN;
        return true;
    }
    // ENOSYS means the kernel has no statx, so the older call is tried. Every other error is a
    // real answer about the path, and errno is left for the caller.
    if (errno != ENOSYS)
        return false;
    struct stat st {};
    if (::fstatat(dirFd, path.c_str(), &st, flags) != 0)
        return false;
    out.mode = st.st_mode;
    out.size = st.st_size;
    out.modified = millis(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    out.accessed = millis(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    out.created = INT64_MIN;
    return true;
}

// Read-only means that none of the three write bits is set, whoever is asking. Normal stands
// alone: mode 0644 named "a" gives 128, while a 0444 file named ".a" gives 1 + 2 = 3.
int attributesOf(mode_t mode, const String& name)
{
    int attributes = 0;
    if (S_ISDIR(mode))
        attributes |= kAttrDirectory;
    if ((mode & 0222) == 0)
        attributes |= kAttrReadOnly;
    if (name.length() > 0 && name.charAt(0) == '.' && name != "." && name != "..")
        attributes |= kAttrHidden;
    return attributes == 0 ? kAttrNormal : attributes;
}

// The path ends the message, so rename passes "cannot rename a to" with path "b" to get "cannot
// rename a to b".
[[noreturn]] void fail(const String& what, const String& path, int error)
{
    throw ESystem::fromErrno(what + " " + path, error);
}

bool isDotOrDotDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Calls each(entry, folder descriptor) for every entry of the folder but "." and "..".
template <class F>
void forEachEntry(const String& folder, F&& each)
{
    // The owner closes the folder on return and also when fail() or the callback throws. The
    // descriptor handed to the callback belongs to it and must not be closed or kept.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        fail("cannot list", folder, errno);
    for (;;) {
        // readdir returns null both at the end and on an error, and only the error sets errno. It
        // is cleared each round because the callback's own calls may have left a value there.
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d) {
            if (errno != 0)
                fail("cannot list", folder, errno);
            return;
        }
        if (!isDotOrDotDot(d->d_name))
            each(*d, ::dirfd(dir.get()));
    }
}

// The stat of a listed entry: what a link points at, or what a link whose target is gone
// says itself. False when the entry is gone.
bool statEntry(const String& name, int dirFd, Stat& st)
{
    return statPath(name, st, dirFd) || statPath(name, st, dirFd, AT_SYMLINK_NOFOLLOW);
}

// "abcb" against "*b": the "b" at index 1 matches but the pattern ends too early, so the star
// takes one more character at a time until the last "b" fits. Only the latest star needs retrying,
// as an earlier one could not gain anything by taking more.
bool matchFrom(const char* name, const char* pattern)
{
    // Iterative glob match: remember the last "*" and retry from one character further.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up; what remains of the pattern may only be stars, which match nothing at
    // all.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace

bool matchesFilePattern(const String& name, const String& pattern)
{
    // "*.*" has to be caught here, since matchFrom would demand a dot and refuse a name such as
    // "Makefile".
    if (pattern == "*.*" || pattern == "*")
        return true;
    return matchFrom(name.c_str(), pattern.c_str());
}

// Links are followed, so a link whose target is gone gives none here although list() still shows
// it. A folder's size is reported as 0, as in list().
Ref<FileInfo> FileInfo::of(const String& path)
{
    Stat st;
    if (path.isEmpty() || !statPath(path, st))
        return nullptr;
    auto info = make<FileInfo>();
    info->m_name = Path::getFileName(path);
    info->m_directory = Path::getPath(path);
    info->m_modified = st.modified;
    info->m_accessed = st.accessed;
    info->m_created = st.created;
    info->m_size = S_ISDIR(st.mode) ? 0 : st.size;
    info->m_attributes = attributesOf(st.mode, info->m_name);
    return info;
}

int FileSystem::getAttributes(const String& path) const
{
    Stat st;
    if (path.isEmpty() || !statPath(path, st))
        return -1;
    return attributesOf(st.mode, Path::getFileName(path));
}

int FileSystem::getPermissions(const String& path) const
{
    Stat st;
    if (path.isEmpty() || !statPath(path, st))
        return -1;
    return static_cast<int>(st.mode & 07777);
}

// Setting the bit turns 0664 into 0444; clearing it then gives 0644, since only the owner's write
// bit comes back. A file that already has some write bit keeps its mode when the bit is clear.
void FileSystem::setAttributes(const String& path, int attributes) const
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("cannot change the attributes of", path, errno);
    mode_t mode = st.st_mode & 07777;
    if (attributes & kAttrReadOnly)
        mode &= ~static_cast<mode_t>(0222);
    else if ((mode & 0222) == 0)
        mode |= S_IWUSR;
    // Skipping a chmod that changes nothing lets the call succeed on a file whose mode this
    // process may not change.
    if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0)
        fail("cannot change the attributes of", path, errno);
}

bool FileSystem::exists(const String& path) const
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.c_str(), &st) == 0;
}

bool FileSystem::isDirectory(const String& path) const
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular-file test is needed because execute permission on a folder means that it may be
// searched.
bool FileSystem::isExecutableFile(const String& path) const
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::vector<FileEntry> FileSystem::list(const String& pattern) const
{
    const int sep = Path::getLastSeparatorIndex(pattern);
    String folder = sep < 0 ? String(".") : (sep == 0 ? String("/") : pattern.substring(0, sep));
    String wildcard = pattern.substring(sep + 1);
    if (wildcard.isEmpty())
        wildcard = "*";
    std::vector<FileEntry> entries;
    forEachEntry(folder, [&](const dirent& d, int dirFd) {
        const String name(d.d_name);
        if (!matchesFilePattern(name, wildcard))
            return;
        Stat st;
        // An entry deleted since the folder was read is left out instead of failing the whole
        // listing.
        if (!statEntry(name, dirFd, st))
            return;
        entries.push_back({name, attributesOf(st.mode, name), S_ISDIR(st.mode) ? 0 : st.size, st.modified});
    });
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return entries;
}

std::vector<FolderEntry> FileSystem::listNames(const String& folder) const
{
    std::vector<FolderEntry> entries;
    forEachEntry(folder, [&](const dirent& d, int dirFd) {
        // These two types settle the question without a stat. Links and unknown types fall
        // through, as do sockets, pipes and devices.
        if (d.d_type == DT_DIR || d.d_type == DT_REG) {
            entries.push_back({String(d.d_name), d.d_type == DT_DIR});
            return;
        }
        const String name(d.d_name);
        Stat st;
        if (statEntry(name, dirFd, st))
            entries.push_back({name, S_ISDIR(st.mode)});
    });
    return entries;
}

bool FileSystem::hasEntries(const String& folder) const
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return false;
    while (const dirent* d = ::readdir(dir.get()))
        if (!isDotOrDotDot(d->d_name))
            return true;
    return false;
}

Ref<InputStream> FileSystem::openInputStream(const String& path) const
{
    return make<BufferedInputStream>(make<FileInputStream>(path));
}

Ref<OutputStream> FileSystem::openOutputStream(const String& path, int mode) const
{
    return make<FileOutputStream>(path, mode);
}

Ref<MemoryFile> FileSystem::openMapped(const String& path, int mode) const
{
    auto file = make<MemoryFile>();
    // Cleared so that a refusal which sets no errno is reported as EINVAL and not as some earlier
    // call's error.
    errno = 0;
    if (!file->open(path, mode))
        fail(String::format("cannot open (mode %d)", mode), path, errno != 0 ? errno : EINVAL);
    return file;
}

void FileSystem::rename(const String& from, const String& to) const
{
    // The kernel checks for the new path and renames in one step, so a file appearing there
    // meanwhile is not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        LoopTurn::fileWritten();
        return;
    }
    // EINVAL can also mean a folder moved into itself; the plain rename below then fails with the
    // same error.
    if (errno != EINVAL && errno != ENOSYS)
        fail("cannot rename " + from + " to", to, errno);
    // A file system without the no-replace flag: check, then rename.
    struct stat st {};
    // lstat makes a link at the new path count as existing even when its target is gone.
    if (::lstat(to.c_str(), &st) == 0)
        fail("cannot rename " + from + " to", to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail("cannot rename " + from + " to", to, errno);
    LoopTurn::fileWritten();
}

void FileSystem::renameReplacing(const String& from, const String& to) const
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail("cannot rename " + from + " to", to, errno);
    LoopTurn::fileWritten();
}

void FileSystem::deleteFile(const String& path) const
{
    if (::unlink(path.c_str()) != 0)
        fail("cannot delete", path, errno);
    LoopTurn::fileWritten();
}

// Going through deleteFile keeps the LoopTurn::fileWritten call on success. An exception escaping
// a noexcept method would end the program, hence the catch of everything.
void FileSystem::deleteFileQuietly(const String& path) const noexcept
{
    try {
        deleteFile(path);
    } catch (...) {
        // Nothing more can be done.
    }
}

void FileSystem::makeDirectory(const String& path) const
{
    // The process's umask takes its bits away from 0777.
    if (::mkdir(path.c_str(), 0777) != 0)
        fail("cannot make the folder", path, errno);
}

void FileSystem::makeDirectories(const String& path) const
{
    if (path.isEmpty())
        throw IllegalArgumentException("cannot make a folder with no name");
    // Makes each prefix that ends before a separator, then the whole path: "/a/b" gives "/a" and
    // "/a/b". Starting at 1 keeps a leading "/" from producing an empty name. Folders made before
    // a failure stay.
    for (int i = 1; i <= path.length(); ++i) {
        if (i < path.length() && !Path::isSeparator(path.charAt(i)))
            continue;
        const String part = path.substring(0, i);
        if (::mkdir(part.c_str(), 0777) == 0)
            continue;
        if (errno != EEXIST)
            fail("cannot make the folder", part, errno);
        // EEXIST says only that something has the name. stat follows links, so a link to a folder
        // is accepted and a plain file is refused.
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            fail("cannot make the folder", part, ENOTDIR);
    }
}

void FileSystem::removeDirectory(const String& path) const
{
    if (::rmdir(path.c_str()) != 0)
        fail("cannot remove the folder", path, errno);
}

Ref<IFileInfo> FileSystem::getFileInfo(const String& path) const
{
    Ref<FileInfo> info = FileInfo::of(path);
    return Ref<IFileInfo>(info.get());
}

void FileSystem::setFileTimes(const String& path, const Date*, const Date* accessed,
                              const Date* modified) const
{
    const auto toTimespec = [](const Date* d) {
        timespec t{};
        if (!d) {
            // UTIME_OMIT tells utimensat to leave this time as it is.
            t.tv_nsec = UTIME_OMIT;
            return t;
        }
        std::int64_t ms = d->getTime();
        std::int64_t sec = ms / 1000;
        std::int64_t rest = ms % 1000;
        // Division rounds toward zero, but tv_nsec may not be negative. For -1500 ms, sec -1 and
        // rest -500 become -2 and 500, which is -2 s plus 0.5 s.
        if (rest < 0) {
            rest += 1000;
            --sec;
        }
        t.tv_sec = static_cast<time_t>(sec);
        t.tv_nsec = static_cast<long>(rest * 1000000);
        return t;
    };
    // utimensat expects the access time first and the modification time second.
    const timespec times[2] = {toTimespec(accessed), toTimespec(modified)};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        fail("cannot set the times of", path, errno);
}

std::vector<String> FileSystem::getDrives() const
{
    std::vector<String> drives{"/"};
    const String home = getHomeFolder();
    if (home != "/" && !home.isEmpty())
        drives.push_back(home);
    return drives;
}

String FileSystem::getHomeFolder() const
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return Path::cleanupPath(home);
    std::vector<char> buf(4096);
    passwd entry{};
    passwd* found = nullptr;
    // The strings of the entry lie in buf, so pw_dir is valid only while buf lives. A failed
    // lookup, also one whose entry does not fit buf, ends in "/".
    if (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return String(found->pw_dir);
    return String("/");
}

FileSystem& globalFileSystem()
{
    static FileSystem fs;
    return fs;
}

void registerFileSystemClasses()
{
    registerClass<FileInfo>();
    registerClass<FileInputStream>();
    registerClass<FileOutputStream>();
    registerBufferedStreamClasses();
    RegisterIIDHelper("IFileInfo", IFileInfo::IID);
}

} // namespace olv

// The instantiation that the header's extern template declaration promises; without it, code using
// this ClassRecord may not link.
template class olv::ClassRecord<olv::FileInfo>;
