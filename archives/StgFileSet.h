// The workspace view of an open compound file: the root storage is the folder "Storage",
// storages are folders and streams are files. Every operation on them reaches the compound
// file through the root's StgFileSetType.
#pragma once

#include "archives/ArchiveMember.h"
#include "workspace/FileSet.h"

#include "platform/runtime/CodeObject.h"

namespace olv::archives {

class ObjectStg;

// A stream (or property) entry as a workspace file; entry -1 when it has none.
class StgDataFile : public ArchiveMemberFile<StgDataFile> {
public:
    static constexpr const char* s_className = "StgDataFile";
    using ArchiveMemberFile::ArchiveMemberFile;
};

// A storage entry as a workspace folder; entry -1 when it has none.
class StgFileSet : public Extends<StgFileSet, workspace::FileSet> {
public:
    static constexpr const char* s_className = "StgFileSet";
    StgFileSet() = default;
    explicit StgFileSet(String name, int entry = -1) : Extends(std::move(name)), m_entry(entry) {}
    int getEntryIndex() const { return m_entry; }
    void setEntryIndex(int entry) { m_entry = entry; }

private:
    int m_entry = -1;
};

// The folder of the root entry. It holds the tree's IFileSetActions itself.
class RootStgFileSet : public ArchiveRootSet<RootStgFileSet, StgFileSet> {
public:
    static constexpr const char* s_className = "RootStgFileSet";
    RootStgFileSet() = default;
    explicit RootStgFileSet(String name) : ArchiveRootSet(std::move(name), 0) {}

    // Gives the root a StgFileSetType on the compound file and fills it from the directory.
    void populate(ObjectStg* stg);
};

// Fills a folder with the storages and streams below a storage entry, in name order. Names
// that could leave their folder on disk ("..", separators, drives) are shown with a "_"; an
// entry whose shown name a sibling already has is shown as "name (2)", "name (3)" ..., names
// stored as they are shown keeping theirs.
void populateStgFileSet(workspace::FileSet* folder, ObjectStg& stg, int entry);
// The name under which the workspace shows an entry name.
String workspaceNameOf(const String& entryName);

class StgFileSetType : public ArchiveSetType<StgFileSetType> {
public:
    static constexpr const char* s_className = "StgFileSetType";
    StgFileSetType() = default;
    explicit StgFileSetType(ObjectStg* stg) : m_stg(stg) {}

    Ref<IFileInfo> getFileInfo(workspace::DataFile* file) override;
    int getSize(workspace::DataFile* file) override;
    bool isReadOnlySet(workspace::FileSet*) override { return false; }
    bool isReadOnly(workspace::DataFile* file) override;
    bool fileSetExists(workspace::FileSet* set) override;
    bool fileExists(workspace::DataFile* file) override;
    void deleteFile(workspace::DataFile* file) override;
    Ref<InputStream> openInputStream(workspace::DataFile* file) override;
    Ref<OutputStream> openOutputStream(workspace::DataFile* file) override;
    bool createDirectory(workspace::FileSet*) override { return false; }
    bool deleteDirectory(workspace::FileSet* set) override;
    Ref<workspace::FileSet> createFileSet(const String& name, workspace::FileSet* parent) override;
    Ref<workspace::DataFile> createDataFile(const String& name, workspace::FileSet* parent) override;
    bool moveFileSet(workspace::FileSet* target, workspace::FileSet* set) override;
    bool moveDataFile(workspace::FileSet* target, workspace::DataFile* file) override;
    bool copyFileSet(workspace::FileSet* target, workspace::FileSet* set) override;
    bool copyDataFile(workspace::FileSet* target, workspace::DataFile* file) override;
    void renameFileSet(workspace::FileSet* set, const String& newName) override;
    void renameFile(workspace::DataFile* file, const String& newName) override;

    ObjectStg* getStg() const { return m_stg.get(); }

private:
    // The compound file, made writable; Exception "Read Only" when its bytes cannot change.
    ObjectStg& writable();
    ObjectStg& stg() const;
    // The copy of a file of another set into the target; false when it was not made.
    bool copyFileIn(workspace::FileSet* target, workspace::DataFile* file);

    Weak<ObjectStg> m_stg;
};

// What the workspace knows of a stream: its name, folder and size; no dates.
class StgFileInfo : public ArchiveMemberInfo<StgFileInfo, StgDataFile, kAttrNormal> {
public:
    static constexpr const char* s_className = "StgFileInfo";
    using ArchiveMemberInfo::ArchiveMemberInfo;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgFileSet>;
