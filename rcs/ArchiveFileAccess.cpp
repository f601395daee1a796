/*
 * Carries out the archive store's file operations on the local disk, mostly by handing them to the
 * global file system. What it adds is the translation of outcomes: a missing path becomes an empty
 * optional in stat() and readFile(), and an existing one becomes false in createExclusive(), while
 * other failures stay exceptions. createExclusive() is the one operation with several steps, and
 * it removes its own file when a later step fails.
 */
#include "rcs/ArchiveFileAccess.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileStreams.h"

#include <cerrno>
#include <climits>

namespace olv::rcs {

namespace {

// The empty path stands for the starting folder, which the system calls know as ".".
String folderPath(const String& folder)
{
    return folder.isEmpty() ? String(".") : folder;
}

} // namespace

std::vector<ArchiveFileEntry> LocalFileAccess::list(const String& folder)
{
    std::vector<ArchiveFileEntry> entries;
    // Only the name and the folder flag are filled in; size and modified stay 0, so a caller that
    // needs them asks stat().
    for (FolderEntry& entry : globalFileSystem().listNames(folderPath(folder)))
        entries.push_back({std::move(entry.name), entry.directory});
    return entries;
}

std::optional<ArchiveFileEntry> LocalFileAccess::stat(const String& path)
{
    const Ref<FileInfo> info = FileInfo::of(folderPath(path));
    if (!info)
        return std::nullopt;
    const Ref<Date> modified = info->getLastModified();
    return ArchiveFileEntry{info->getFileName(), info->isDirectory(), info->getSize(),
                            modified ? modified->getTime() : 0};
}

std::optional<std::vector<std::uint8_t>> LocalFileAccess::readFile(const String& path)
{
    const Ref<FileInfo> info = FileInfo::of(path);
    if (!info)
        return std::nullopt;
    // A folder exists, so answering none would be wrong; it is reported as EISDIR instead.
    if (info->isDirectory())
        throw ESystem::fromErrno("cannot read the archive " + path, EISDIR);
    return readFileBytes(path);
}

bool LocalFileAccess::createExclusive(const String& path, std::span<const std::uint8_t> bytes)
{
    Ref<FileOutputStream> out;
    try {
        // Creation has a try of its own, apart from the clean-up below: a file that was there
        // already belongs to someone else and must not be deleted when this fails.
        out = make<FileOutputStream>(path, FileOutputStream::kCreateNew);
    } catch (const ESystem& e) {
        if (e.getError() == EEXIST)
            return false;
        throw;
    }
    try {
        for (std::size_t done = 0; done < bytes.size();) {
            // write() takes an int, so larger contents go in pieces: 3,000,000,000 bytes are
            // written as 2,147,483,647 and then 852,516,353.
            const int n = static_cast<int>(std::min<std::size_t>(bytes.size() - done, INT_MAX));
            out->write(bytes.data() + done, n);
            done += static_cast<std::size_t>(n);
        }
        // Bytes are made durable before a rename puts them in place; an empty file (a lock,
        // never renamed over anything) has nothing to keep.
        if (!bytes.empty())
            out->sync();
        out->close();
        // Set last, once the contents are written and closed.
        globalFileSystem().setAttributes(path, kAttrReadOnly);
    } catch (...) {
        // A half-written file must not pass for a complete one.
        out = nullptr;
        // A failing delete is swallowed so that the caller gets the error that stopped the write.
        try {
            globalFileSystem().deleteFile(path);
        } catch (...) {
        }
        throw;
    }
    return true;
}

void LocalFileAccess::rename(const String& from, const String& to)
{
    globalFileSystem().rename(from, to);
}

void LocalFileAccess::renameOver(const String& from, const String& to)
{
    globalFileSystem().renameReplacing(from, to);
}

void LocalFileAccess::makeFolder(const String& path)
{
    globalFileSystem().makeDirectory(path);
}

void LocalFileAccess::remove(const String& path)
{
    // Folders and files need different calls. A path without information goes to deleteFile, which
    // decides how its absence is reported.
    const Ref<FileInfo> info = FileInfo::of(path);
    if (info && info->isDirectory())
        globalFileSystem().removeDirectory(path);
    else
        globalFileSystem().deleteFile(path);
}

Ref<IFileInfo> LocalFileAccess::getFileInfo(const String& path)
{
    return globalFileSystem().getFileInfo(path);
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::ArchiveFileAccess>;
template class olv::ClassRecord<olv::rcs::LocalFileAccess>;
