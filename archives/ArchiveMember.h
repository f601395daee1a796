// What the compound-file and ZIP trees share: the root that holds the tree's set type, the
// answers every archive set type gives alike, the file that knows its entry, and the file
// information built from its names and size (no dates kept).
#pragma once

#include "workspace/FileSet.h"
#include "workspace/IFileSetActions.h"

#include "platform/runtime/CodeObject.h"

#include <cstdint>

namespace olv::archives {

// The archive's top folder: it holds the tree's set type itself and lies on no disk.
template <class Self, class Set>
class ArchiveRootSet : public Extends<Self, Set> {
public:
    using Extends<Self, Set>::Extends;

    Ref<workspace::IFileSetActions> getFileSetActions() const override { return m_type; }
    String getBaseDirectory() const override { return String(); }
    void setFileSetActions(Ref<workspace::IFileSetActions> type) { m_type = std::move(type); }

private:
    Ref<workspace::IFileSetActions> m_type;
};

// An archive's tree has no disk behind it: no dates or permissions to change, nothing to
// scan or expand, and every name acceptable.
template <class Self>
class ArchiveSetType : public Extends<Self, CodeObject, workspace::IFileSetActions> {
public:
    bool acceptsFile(const String&) override { return true; }
    bool isFileSystem() override { return false; }
    Ref<Date> getLastModified(workspace::DataFile*) override { return nullptr; }
    void makeWritable(workspace::DataFile*) override {}
    void makeReadOnly(workspace::DataFile*) override {}
    void setFileTimes(workspace::DataFile*, std::int64_t, std::int64_t, std::int64_t) override {}
    bool scan(workspace::FileSet*, bool, bool) override { return false; }
    bool hasDiskChildren(workspace::FileSet*) override { return false; }
    bool expand(workspace::FileSet*) override { return false; }
    void refresh(workspace::FileSet*) override {}
};

// The type of an archive that is read, never written: its members cannot be made, changed or
// removed; renames and moves change the tree only. The archive gives the rest (what exists,
// sizes, bytes, sets and files made by name, moves).
template <class Self>
class ReadOnlyArchiveSetType : public ArchiveSetType<Self> {
public:
    bool isReadOnlySet(workspace::FileSet*) override { return true; }
    bool isReadOnly(workspace::DataFile*) override { return true; }
    bool fileSetExists(workspace::FileSet*) override { return true; }
    void deleteFile(workspace::DataFile*) override {}
    Ref<OutputStream> openOutputStream(workspace::DataFile*) override { return nullptr; }
    bool createDirectory(workspace::FileSet*) override { return true; }
    bool deleteDirectory(workspace::FileSet*) override { return false; }
    bool copyFileSet(workspace::FileSet*, workspace::FileSet*) override { return false; }
    bool copyDataFile(workspace::FileSet*, workspace::DataFile*) override { return false; }
    void renameFileSet(workspace::FileSet* set, const String& name) override { set->setDirName(name); }
    void renameFile(workspace::DataFile* file, const String& name) override { file->setFileName(name); }
};

// A member of an archive as a workspace file; entry -1 when it has none (made by name).
template <class Self>
class ArchiveMemberFile : public Extends<Self, workspace::DataFile> {
public:
    ArchiveMemberFile() = default;
    explicit ArchiveMemberFile(String name, int entry = -1)
        : Extends<Self, workspace::DataFile>(std::move(name)), m_entry(entry)
    {}
    int getEntryIndex() const { return m_entry; }
    void setEntryIndex(int entry) { m_entry = entry; }

private:
    int m_entry = -1;
};

// The file information of a member: names from its file, the entry's size, the given
// attributes and no dates.
template <class Self, class File, int Attributes>
class ArchiveMemberInfo : public Extends<Self, CodeObject, IFileInfo> {
public:
    ArchiveMemberInfo() = default;
    ArchiveMemberInfo(Ref<File> file, std::int64_t size) : m_file(std::move(file)), m_size(size) {}

    String getFileName() override { return m_file ? m_file->getFileName() : String(); }
    String getDirectory() override { return m_file ? m_file->getDirectory() : String(); }
    String getDescription() override { return String(); }
    Ref<Date> getLastModified() override { return nullptr; }
    Ref<Date> getCreated() override { return nullptr; }
    Ref<Date> getLastAccessed() override { return nullptr; }
    std::int64_t getSize() override { return m_size; }
    int getAttributes() override { return Attributes; }
    bool isDirectory() override { return false; }

private:
    Ref<File> m_file;
    std::int64_t m_size = 0;
};

} // namespace olv::archives
