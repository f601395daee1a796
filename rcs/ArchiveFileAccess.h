// The few file operations an archive store needs, on this machine or on a server. Paths are
// "/"-separated, as the nodes of the archive tree give them; an empty path is the folder the
// store starts in. Failures throw ESystem with the errno value that fits (ENOENT for a path
// that is not there).
#pragma once

#include "platform/runtime/Date.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Object.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace olv::rcs {

struct ArchiveFileEntry {
    String name;
    bool directory = false;
    std::int64_t size = 0;
    // Milliseconds since 1970; 0 when unknown.
    std::int64_t modified = 0;
};

class ArchiveFileAccess : public Extends<ArchiveFileAccess, Object> {
public:
    static constexpr const char* s_className = "ArchiveFileAccess";

    // The folder's entries, "." and ".." left out, in the folder's own order.
    virtual std::vector<ArchiveFileEntry> list(const String& folder) = 0;
    // What is at the path (a link counts as what it points at); none when nothing is.
    virtual std::optional<ArchiveFileEntry> stat(const String& path) = 0;
    // The whole file; none when there is no such file.
    virtual std::optional<std::vector<std::uint8_t>> readFile(const String& path) = 0;
    // Makes a new read-only file holding the bytes, on the disk when this answers (an empty
    // file, a lock, is only made: it holds nothing to keep); false, and nothing changed, when
    // the path exists already.
    virtual bool createExclusive(const String& path, std::span<const std::uint8_t> bytes) = 0;
    // Renames; fails when the new path exists.
    virtual void rename(const String& from, const String& to) = 0;
    // Renames over the new path in one step: a reader finds the old file or the new one.
    virtual void renameOver(const String& from, const String& to) = 0;
    // Makes one folder whose parent exists.
    virtual void makeFolder(const String& path) = 0;
    // Deletes a file or an empty folder.
    virtual void remove(const String& path) = 0;
    // The file system's information on a file, where the storage has it.
    virtual Ref<IFileInfo> getFileInfo(const String&) { return nullptr; }
    // Logs in again as that user (servers that have logins).
    virtual void login(const String&, const String&) {}
    // Where a path lies, for messages ("/home/jim/archives/a.c,v", "sftp://jim@host/a.c,v").
    virtual String describe(const String& path) const { return path; }
};

// The files of this machine.
class LocalFileAccess : public Extends<LocalFileAccess, ArchiveFileAccess> {
public:
    static constexpr const char* s_className = "LocalFileAccess";

    std::vector<ArchiveFileEntry> list(const String& folder) override;
    std::optional<ArchiveFileEntry> stat(const String& path) override;
    std::optional<std::vector<std::uint8_t>> readFile(const String& path) override;
    bool createExclusive(const String& path, std::span<const std::uint8_t> bytes) override;
    void rename(const String& from, const String& to) override;
    void renameOver(const String& from, const String& to) override;
    void makeFolder(const String& path) override;
    void remove(const String& path) override;
    Ref<IFileInfo> getFileInfo(const String& path) override;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ArchiveFileAccess>;
extern template class olv::ClassRecord<olv::rcs::LocalFileAccess>;
