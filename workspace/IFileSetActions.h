// The storage behind a tree of file sets: every node reaches its tree's IFileSetActions
// through the root, and every existence test, stream, listing and change of the tree goes
// through it. Disk folders, memory trees, archives, compound files, mailboxes and
// revision-control projects each have their own implementation.
#pragma once

#include "platform/runtime/Date.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Streams.h"

namespace olv::workspace {

class DataFile;
class FileSet;

class IFileSetActions : public Interface {
public:
    static constexpr Guid IID = Guid::parse("c3f7cdcd-245d-11d0-bba6-000000000000");
    static constexpr const char* s_interfaceName = "IFileSetActions";

    virtual bool acceptsFile(const String& fileName) = 0;
    virtual bool isFileSystem() = 0;
    // The file system's information on the file, or none.
    virtual Ref<IFileInfo> getFileInfo(DataFile* file) = 0;
    // The size in bytes, -1 when unknown.
    virtual int getSize(DataFile* file) = 0;
    virtual bool isReadOnlySet(FileSet* set) = 0;
    virtual bool isReadOnly(DataFile* file) = 0;
    virtual bool fileSetExists(FileSet* set) = 0;
    virtual bool fileExists(DataFile* file) = 0;
    // The modification time, or none when the storage keeps no times (memory and archives).
    virtual Ref<Date> getLastModified(DataFile* file) = 0;
    virtual void makeWritable(DataFile* file) = 0;
    virtual void makeReadOnly(DataFile* file) = 0;
    virtual void deleteFile(DataFile* file) = 0;
    virtual void setFileTimes(DataFile* file, std::int64_t created, std::int64_t accessed,
                              std::int64_t modified) = 0;
    virtual Ref<InputStream> openInputStream(DataFile* file) = 0;
    virtual Ref<OutputStream> openOutputStream(DataFile* file) = 0;
    virtual bool createDirectory(FileSet* set) = 0;
    virtual bool scan(FileSet* set, bool addSubsets, bool recursive) = 0;
    // Whether the set may have children in storage: a peek, never a full read.
    virtual bool hasDiskChildren(FileSet* set) = 0;
    // Adds the children that are missing; never removes any.
    virtual bool expand(FileSet* set) = 0;
    // Reads the set's storage again, or drops the children so that the next loadChildren
    // reads them again; a disk storage adds the new entries and keeps the nodes it has.
    virtual void refresh(FileSet* set) = 0;
    // Removes the set's directory; answers whether it is gone.
    virtual bool deleteDirectory(FileSet* set) = 0;
    // Make the node, add it to the parent and answer it; none when a sibling has its text.
    virtual Ref<FileSet> createFileSet(const String& name, FileSet* parent) = 0;
    virtual Ref<DataFile> createDataFile(const String& name, FileSet* parent) = 0;
    // Answer whether the node now lies in the target.
    virtual bool moveFileSet(FileSet* target, FileSet* set) = 0;
    virtual bool moveDataFile(FileSet* target, DataFile* file) = 0;
    virtual bool copyFileSet(FileSet* target, FileSet* set) = 0;
    virtual bool copyDataFile(FileSet* target, DataFile* file) = 0;
    virtual void renameFileSet(FileSet* set, const String& newName) = 0;
    virtual void renameFile(DataFile* file, const String& newName) = 0;
};

} // namespace olv::workspace
