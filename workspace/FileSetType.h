// File-set types of disk folders: FileSetType (the folders the user put in the tree),
// DirFileSetType (folders listed from the disk on demand), NamedFileSetType (trees of named
// nodes), and ReadOnlyFileSetType, the base of trees that refuse every change.
//
// Every disk operation answers its real outcome: a change shows its error to the user and
// answers false with the tree as it was, so a failed delete keeps its node and a failed
// rename keeps its old name. Names given for disk operations must be plain names: "..",
// absolute names and separators inside a name are refused.
#pragma once

#include "workspace/FileSet.h"
#include "workspace/FileType.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/FileSystem.h"

#include <string>
#include <vector>

namespace olv::workspace {

// Sorts folder entries in the order the tree keeps them: ignoring case, and of two names equal
// but for case (two files on Linux) the one first by bytes ahead.
void sortInTreeOrder(std::vector<FolderEntry>& entries);

class FileSetType : public Extends<FileSetType, CodeObject, IFileSetActions> {
public:
    static constexpr const char* s_className = "FileSetType";

    FileSetType() = default;

    // Adds the type of the extension (lower case, no dot) to the filter; an empty filter
    // accepts every file.
    void addFileType(const String& extension);
    int getFileTypeCount() const { return m_filter.size(); }

    bool acceptsFile(const String& fileName) override;
    bool isFileSystem() override { return true; }
    Ref<IFileInfo> getFileInfo(DataFile* file) override;
    int getSize(DataFile* file) override;
    bool isReadOnlySet(FileSet*) override { return false; }
    bool isReadOnly(DataFile* file) override;
    bool fileSetExists(FileSet* set) override;
    bool fileExists(DataFile* file) override;
    Ref<Date> getLastModified(DataFile* file) override;
    void makeWritable(DataFile* file) override;
    void makeReadOnly(DataFile* file) override;
    void deleteFile(DataFile* file) override;
    void setFileTimes(DataFile* file, std::int64_t created, std::int64_t accessed,
                      std::int64_t modified) override;
    Ref<InputStream> openInputStream(DataFile* file) override;
    Ref<OutputStream> openOutputStream(DataFile* file) override;
    bool createDirectory(FileSet* set) override;
    bool scan(FileSet* set, bool addSubsets, bool recursive) override;
    bool hasDiskChildren(FileSet* set) override;
    bool expand(FileSet* set) override;
    void refresh(FileSet* set) override;
    bool deleteDirectory(FileSet* set) override;
    Ref<FileSet> createFileSet(const String& name, FileSet* parent) override;
    Ref<DataFile> createDataFile(const String& name, FileSet* parent) override;
    bool moveFileSet(FileSet* target, FileSet* set) override;
    bool moveDataFile(FileSet* target, DataFile* file) override;
    bool copyFileSet(FileSet*, FileSet*) override { return false; }
    bool copyDataFile(FileSet* target, DataFile* file) override;
    void renameFileSet(FileSet* set, const String& newName) override;
    void renameFile(DataFile* file, const String& newName) override;

protected:
    explicit FileSetType(bool expand) : m_expand(expand) {}
    bool scanFolder(FileSet* set, bool addSubsets, bool recursive, std::vector<std::string>& chain);
    // Moves a set's directory from its old path to where the set now lies.
    bool moveDirectoryOnDisk(FileSet* set, const String& oldPath);
    bool moveFileOnDisk(DataFile* file, const String& oldPath);
    // Renames on disk, then in memory; on a refused name or a failed rename nothing changes.
    void renameSetAndDirectory(FileSet* set, const String& newName, bool keepOwnPath);
    void renameFileAndDisk(DataFile* file, const String& newName, bool keepOwnPath);

private:
    ObjectGroup m_filter;
    bool m_expand = false;
};

class DirFileSetType : public Extends<DirFileSetType, FileSetType> {
public:
    static constexpr const char* s_className = "DirFileSetType";
    DirFileSetType() : Extends(true) {}
};

class NamedFileSetType : public Extends<NamedFileSetType, FileSetType> {
public:
    static constexpr const char* s_className = "NamedFileSetType";

    // The name is a full path: the new node points at that place and nothing is made on disk.
    Ref<FileSet> createFileSet(const String& fullPath, FileSet* parent) override;
    Ref<DataFile> createDataFile(const String& fullPath, FileSet* parent) override;
    // The node keeps pointing at its old place; nothing moves on disk.
    bool moveFileSet(FileSet* target, FileSet* set) override;
    bool moveDataFile(FileSet* target, DataFile* file) override;
    // The node moves into its parent's directory under the new name.
    void renameFileSet(FileSet* set, const String& newName) override;
    void renameFile(DataFile* file, const String& newName) override;
};

// The base of trees that cannot change (mailboxes, read-only archives): every operation
// that would change the tree or its storage throws an Exception "Read Only".
class ReadOnlyFileSetType : public Extends<ReadOnlyFileSetType, CodeObject, IFileSetActions> {
public:
    static constexpr const char* s_className = "ReadOnlyFileSetType";
    [[noreturn]] static void throwReadOnly();

    bool isReadOnlySet(FileSet*) override { return true; }
    bool isReadOnly(DataFile*) override { return true; }
    void makeWritable(DataFile*) override { throwReadOnly(); }
    void makeReadOnly(DataFile*) override { throwReadOnly(); }
    void deleteFile(DataFile*) override { throwReadOnly(); }
    void setFileTimes(DataFile*, std::int64_t, std::int64_t, std::int64_t) override { throwReadOnly(); }
    Ref<OutputStream> openOutputStream(DataFile*) override { throwReadOnly(); }
    bool deleteDirectory(FileSet*) override { throwReadOnly(); }
    Ref<FileSet> createFileSet(const String&, FileSet*) override { throwReadOnly(); }
    Ref<DataFile> createDataFile(const String&, FileSet*) override { throwReadOnly(); }
    bool moveFileSet(FileSet*, FileSet*) override { throwReadOnly(); }
    bool moveDataFile(FileSet*, DataFile*) override { throwReadOnly(); }
    bool copyFileSet(FileSet*, FileSet*) override { throwReadOnly(); }
    bool copyDataFile(FileSet*, DataFile*) override { throwReadOnly(); }
    void renameFileSet(FileSet*, const String&) override { throwReadOnly(); }
    void renameFile(DataFile*, const String&) override { throwReadOnly(); }
};

// Takes a set just made by "New Directory..." out of its parent again, and removes its
// directory when it is still empty (a cancelled new folder leaves nothing behind).
bool cancelNewFileSet(FileSet* set);
// Enters a new set in the parent and makes its directory through `actions`; takes the set out
// again and answers none when either fails.
Ref<FileSet> addNewFileSet(IFileSetActions& actions, FileSet* parent, Ref<FileSet> set);

// Whether a name is a plain name of one folder entry (not empty, ".", "..", and without "/"
// or NUL), as every name given for a disk operation must be.
bool isPlainName(const String& name);
// Throws IllegalArgumentException ("\"x/y\" is not a valid name for <what>") unless the name
// is plain.
void requirePlainName(const String& name, const char* what);

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileSetType>;
extern template class olv::ClassRecord<olv::workspace::DirFileSetType>;
extern template class olv::ClassRecord<olv::workspace::NamedFileSetType>;
extern template class olv::ClassRecord<olv::workspace::ReadOnlyFileSetType>;
