// The file system as the program sees it: attributes, listing, streams, memory-mapped
// files, renaming, deleting and folders, over POSIX calls.
//
// Attributes keep the values of the system's original platform: read-only (1) is a file
// with no write permission bit, hidden (2) a name that starts with ".", directory (16), and
// normal (128) a file with none of these. The archive attribute (32) is never set.
// Paths are taken as they are: "/" is the separator (Path::cleanupPath turns "\" into it).
#pragma once

#include "Date.h"
#include "MemoryFile.h"
#include "Streams.h"

#include <cstdint>
#include <vector>

namespace olv {

inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;
inline constexpr int kAttrNormal = 128;

// Open mode of the writing streams: the file is created, or replaced when it exists.
// (A memory file opened with the same mode starts with the file's bytes; see openMapped.)
inline constexpr int kOpenCreate = 3;
// Open mode of a writing stream that must make a new file: an existing one is an error
// (EEXIST) and stays untouched.
inline constexpr int kOpenCreateNew = 4;

// What is known of one file. Disk files, memory files and archive entries each answer it.
class IFileInfo : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0003-5f3c-4b6e-9d41-7a2c00000002");
    static constexpr const char* s_interfaceName = "IFileInfo";

    virtual String getFileName() = 0;
    virtual String getDirectory() = 0;
    virtual String getDescription() = 0;
    // The three times, none where unknown: modification, creation, last access.
    virtual Ref<Date> getLastModified() = 0;
    virtual Ref<Date> getCreated() = 0;
    virtual Ref<Date> getLastAccessed() = 0;
    virtual std::int64_t getSize() = 0;
    virtual int getAttributes() = 0;
    virtual bool isDirectory() = 0;
};

inline constexpr Guid IID_IFileInfo = IFileInfo::IID;

// The information of a disk file, taken when it is made.
class FileInfo : public Extends<FileInfo, Object, IFileInfo> {
public:
    static constexpr const char* s_className = "FileInfo";
    FileInfo() = default;

    // The information of the path, or none when it does not exist.
    static Ref<FileInfo> of(const String& path);

    String getFileName() override { return m_name; }
    String getDirectory() override { return m_directory; }
    String getDescription() override { return String(); }
    Ref<Date> getLastModified() override { return dateOf(m_modified); }
    // The birth time where the file system records it; none elsewhere.
    Ref<Date> getCreated() override { return dateOf(m_created); }
    Ref<Date> getLastAccessed() override { return dateOf(m_accessed); }
    std::int64_t getSize() override { return m_size; }
    int getAttributes() override { return m_attributes; }
    bool isDirectory() override { return (m_attributes & kAttrDirectory) != 0; }

private:
    static Ref<Date> dateOf(std::int64_t ms) { return ms == kUnknown ? nullptr : make<Date>(ms); }
    static constexpr std::int64_t kUnknown = INT64_MIN;
    String m_name, m_directory;
    std::int64_t m_modified = kUnknown, m_created = kUnknown, m_accessed = kUnknown;
    std::int64_t m_size = 0;
    int m_attributes = 0;
};

// One entry of a folder listing.
struct FileEntry {
    String name;
    int attributes = 0;
    std::int64_t size = 0;
    std::int64_t lastModified = 0; // ms since 1970
};

// One entry of a folder listing by names and types.
struct FolderEntry {
    String name;
    bool directory = false; // a link counts as what it points at
};

class FileSystem {
public:
    // The attributes of the path, or -1 when it does not exist.
    int getAttributes(const String& path) const;
    // Applies the read-only bit: set, every write permission is taken away; clear, the owner
    // may write again. The other bits cannot be changed here and are ignored. Throws ESystem.
    void setAttributes(const String& path, int attributes) const;
    bool exists(const String& path) const;
    // Whether the path names a folder; a link counts as what it points at.
    bool isDirectory(const String& path) const;
    // Whether the path names a regular file this process may run.
    bool isExecutableFile(const String& path) const;
    // The permission bits (07777) of the path, or -1 when it does not exist. Archive writers
    // keep them, as the system's own archivers do.
    int getPermissions(const String& path) const;

    // The entries of a folder that match the last name of `pattern` ("*" and "?" wildcards;
    // "*.*" matches every name), "." and ".." left out, sorted by name. Throws ESystem when
    // the folder cannot be read.
    std::vector<FileEntry> list(const String& pattern) const;
    // Every entry of a folder, "." and ".." left out, in the folder's own order, with whether
    // it is a folder. The type comes from the listing itself; only a link, or an entry whose
    // type the file system does not record, is stat'ed, and left out when that fails as list()
    // leaves it out. Sizes and times are not read. Throws ESystem when the folder cannot be read.
    std::vector<FolderEntry> listNames(const String& folder) const;
    // Whether the folder has any entry besides "." and "..": a peek that stops at the first
    // one and stats nothing. False when the folder cannot be read.
    bool hasEntries(const String& folder) const;

    // A buffered reading stream (with mark/reset, answering IByteArray). Throws ESystem.
    Ref<InputStream> openInputStream(const String& path) const;
    // A writing stream; mode kOpenCreate creates or replaces the file, kOpenCreateNew only
    // creates it. Throws ESystem.
    Ref<OutputStream> openOutputStream(const String& path, int mode = kOpenCreate) const;
    // The file as a memory file in an IMemMapFile mode: kRead (0), or kReadWrite (3), which
    // keeps the file's bytes until the user sets another size. Throws ESystem when it cannot
    // be opened.
    Ref<MemoryFile> openMapped(const String& path, int mode) const;

    // Renames a file or folder; fails (ESystem) when the new path already exists.
    void rename(const String& from, const String& to) const;
    // Renames a file over the new path in one step: whoever opens the new path finds either
    // the old file or the renamed one, never none. Throws ESystem.
    void renameReplacing(const String& from, const String& to) const;
    // Deletes a file (not a folder). Throws ESystem.
    void deleteFile(const String& path) const;
    // Deletes a file when it can: leftovers of a failed write, whose failure is what the caller
    // reports; a missing file or any other failure is ignored.
    void deleteFileQuietly(const String& path) const noexcept;
    // Makes a folder whose parent exists. Throws ESystem, also when it already exists.
    void makeDirectory(const String& path) const;
    // Makes a folder and every missing folder above it; an existing folder is fine.
    void makeDirectories(const String& path) const;
    // Removes an empty folder. Throws ESystem.
    void removeDirectory(const String& path) const;

    // What stands where the drives of the original platform stood: the root "/" and the
    // user's home folder (once when it is the root).
    std::vector<String> getDrives() const;
    // $HOME when it is an absolute path, else the home folder of the password database.
    String getHomeFolder() const;

    // The file's information, or none when it does not exist.
    Ref<IFileInfo> getFileInfo(const String& path) const;
    // Sets the access and modification times; none leaves a time as it is. The creation
    // time cannot be set on this system and is ignored. Throws ESystem.
    void setFileTimes(const String& path, const Date* created, const Date* accessed,
                      const Date* modified) const;
};

FileSystem& globalFileSystem();

// Whether a name matches a pattern of "*" and "?" (case-sensitive; "*.*" matches all).
bool matchesFilePattern(const String& name, const String& pattern);

void registerFileSystemClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::FileInfo>;
