// The archive store: one body over a file access (this machine or an sftp server). Archives
// are kept as GNU RCS keeps them, so ci, co, rlog and rcsdiff see the same files: the archive
// "a.c" of a folder is its file "a.c,v", folders are folders, and the projects' archive folder
// "rcs" is made as "RCS" (which the look-up of "rcs" finds).
//
// A change of an archive first makes RCS's own lock file ",a.c," beside it, exclusively, and
// keeps it until the change is committed or dropped: a ci that starts meanwhile fails instead
// of one change being lost, and an existing lock file fails the change with a message naming
// it. The new archive text is written to "a.c,v_lock" and renamed over the archive in one step.
#pragma once

#include "rcs/ArchiveFileAccess.h"
#include "rcs/ArchiveSets.h"

#include "workspace/IFileSetActions.h"

namespace olv::rcs {

class ArchiveStore : public Extends<ArchiveStore, Object, IArchiveStore, workspace::IFileSetActions> {
public:
    static constexpr const char* s_className = "ArchiveStore";
    static constexpr bool s_persistable = false;
    static constexpr const char* kArchiveSuffix = ",v";
    static constexpr const char* kLockSuffix = "_lock";
    // Folders nested deeper are not listed: a link back up must not make a listing endless.
    static constexpr int kMaxDepth = 64;

    explicit ArchiveStore(Ref<ArchiveFileAccess> access);

    ArchiveFileAccess* getAccess() const { return m_access.get(); }
    // The archive's file: the folder's path, "/", the name and ",v".
    static String archiveFilePath(workspace::DataFile* archive);
    // The file GNU RCS holds while it writes the archive: ",name," in the same folder.
    static String rcsLockPath(workspace::DataFile* archive);

    // IArchiveStore
    void login(const String& userName, const String& password) override;
    int getArchiveStatus(FileArchive* archive) override;
    Ref<DeltaArchive> openArchive(FileArchive* archive) override;
    Ref<InputStream> getRevision(FileArchive* archive, const String& revision,
                                 InputStream* workFile) override;
    Ref<Object> getLabels(const String& userName, ArchiveSet* set, bool recursive) override;
    Ref<RevisionStorage> openStorage(FileArchive* archive, int mode) override;

    // IFileSetActions: the archive tree's folders and files in the store's storage.
    bool acceptsFile(const String& fileName) override { return !fileName.isEmpty(); }
    bool isFileSystem() override { return false; }
    Ref<IFileInfo> getFileInfo(workspace::DataFile* file) override;
    int getSize(workspace::DataFile* file) override;
    bool isReadOnlySet(workspace::FileSet*) override { return false; }
    // Archives are changed through the store, whatever their permission bits say.
    bool isReadOnly(workspace::DataFile*) override { return false; }
    bool fileSetExists(workspace::FileSet* set) override;
    bool fileExists(workspace::DataFile* file) override;
    Ref<Date> getLastModified(workspace::DataFile* file) override;
    // Archives stay read-only on disk, as RCS keeps them.
    void makeWritable(workspace::DataFile*) override {}
    void makeReadOnly(workspace::DataFile*) override {}
    void deleteFile(workspace::DataFile* file) override;
    void setFileTimes(workspace::DataFile* file, std::int64_t created, std::int64_t accessed,
                      std::int64_t modified) override;
    Ref<InputStream> openInputStream(workspace::DataFile* file) override;
    // What is written replaces the archive on close, as a change through openStorage does.
    Ref<OutputStream> openOutputStream(workspace::DataFile* file) override;
    bool createDirectory(workspace::FileSet* set) override;
    bool scan(workspace::FileSet* set, bool addSubsets, bool recursive) override;
    bool hasDiskChildren(workspace::FileSet* set) override;
    bool expand(workspace::FileSet* set) override;
    void refresh(workspace::FileSet* set) override;
    bool deleteDirectory(workspace::FileSet* set) override;
    // The last name of the given path becomes the folder's name ("rcs" becomes "RCS").
    Ref<workspace::FileSet> createFileSet(const String& name, workspace::FileSet* parent) override;
    // A new archive's node; its file is made by its first check-in.
    Ref<workspace::DataFile> createDataFile(const String& name, workspace::FileSet* parent) override;
    bool moveFileSet(workspace::FileSet* target, workspace::FileSet* set) override;
    bool moveDataFile(workspace::FileSet* target, workspace::DataFile* file) override;
    bool copyFileSet(workspace::FileSet*, workspace::FileSet*) override { return false; }
    bool copyDataFile(workspace::FileSet* target, workspace::DataFile* file) override;
    void renameFileSet(workspace::FileSet* set, const String& newName) override;
    void renameFile(workspace::DataFile* file, const String& newName) override;

    // Puts new archive bytes in place of the archive at `path` while its RCS lock is held:
    // written to path + "_lock", then renamed over it (a new archive never replaces one).
    void replaceArchive(const String& path, std::span<const std::uint8_t> bytes, bool creating);
    // Makes RCS's lock file of an archive; ERcsArchive naming it when it exists.
    void takeRcsLock(const String& archivePath, const String& lockPath);
    void dropRcsLock(const String& lockPath) noexcept;

private:
    bool scanFolder(workspace::FileSet* set, bool addSubsets, bool recursive, int depth);
    bool ownsTree(workspace::FileSet* set);
    Ref<RevisionStorage> openReadStorage(const String& path);
    template <class F>
    bool shownOnFailure(F&& change);

    Ref<ArchiveFileAccess> m_access;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ArchiveStore>;
