// The archive tree: the server side of source-control projects. Its folders are ArchiveSets and
// its files FileArchives, one revision archive each, under a RootArchiveSet that holds the
// tree's store (IArchiveStore). The store reads, tests and lists the archives and makes, moves
// and renames the tree's folders and files in its storage. ArchiveDelta names one revision of
// one archive and ArchiveChange a named group of them (the revisions a label marks).
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/RevisionStorage.h"

#include "platform/runtime/Collections.h"
#include "workspace/NamedNodes.h"

namespace olv::rcs {

class ArchiveSet;
class FileArchive;

// What a tree's root holds: the archives of one server.
class IArchiveStore : public Interface {
public:
    static constexpr Guid IID = Guid::parse("7a4e0010-3c2b-4d19-9e61-52f0aa100010");
    static constexpr const char* s_interfaceName = "IArchiveStore";

    // Logs in to the server again as that user; ERcsArchive when it refuses.
    virtual void login(const String& userName, const String& password) = 0;
    // 0 for a sound archive, 2 when there is none, 4 when its text cannot be read; the
    // archive's status word is set to the answer.
    virtual int getArchiveStatus(FileArchive* archive) = 0;
    // The archive read for that file: ERcsArchive code 8 when there is none, ERcsLex when its
    // text is damaged.
    virtual Ref<DeltaArchive> openArchive(FileArchive* archive) = 0;
    // A revision's text with its keywords expanded; with an empty revision the edit script
    // from the tip of the default branch to the work file, none when they are equal.
    virtual Ref<InputStream> getRevision(FileArchive* archive, const String& revision,
                                         InputStream* workFile) = 0;
    // The labels of the folder's archives (with recursive, of its sub-folders' too) as a tree.
    virtual Ref<Object> getLabels(const String& userName, ArchiveSet* set, bool recursive) = 0;
    // A storage of the archive for the engine's operations (open modes of RevisionStorage).
    // Modes that change the archive hold its lock file until the storage is committed, rolled
    // back or released; commit puts the new archive in place in one step.
    virtual Ref<RevisionStorage> openStorage(FileArchive* archive, int mode) = 0;
};

class ArchiveSet : public Extends<ArchiveSet, workspace::NamedFileSet> {
public:
    static constexpr const char* s_className = "ArchiveSet";
    ArchiveSet() = default;
    // A folder of that plain name.
    explicit ArchiveSet(const String& name) : Extends(name) {}

    // A folder of the store's storage: shown and found by its own name, and on Linux two
    // names that differ in case are two folders.
    const String& getText() const override { return m_strDirName; }
    bool clashesInAnyCase() const override { return false; }
    // The store of the tree's root; none outside a tree with one.
    Ref<IArchiveStore> getStore();
};

class FileArchive : public Extends<FileArchive, workspace::DataFile> {
public:
    static constexpr const char* s_className = "FileArchive";
    // Status words.
    static constexpr int kNoArchive = 2;
    static constexpr int kCorrupt = 4;

    FileArchive() = default;
    explicit FileArchive(String name) : Extends(std::move(name)) {}

    // An archive's status comes from its store, never from the disk.
    void refreshStatus() override {}
    // The file's record; read back, the status starts unknown again.
    void serialize(Archive& ar) override;

    // Reads the archive through the store once; true when it is read. A missing archive
    // (status 2) is not asked for again; a damaged one (status 4) is, on the next call.
    bool load();
    DeltaArchive* getDeltaArchive() const { return m_deltaArchive.get(); }
    // Whether the user holds a lock on any revision; with an empty user, whether anybody does.
    // False when the archive cannot be read.
    bool isLockedBy(const String& user);
    Ref<IArchiveStore> getStore() const;
    // Forgets the read archive when its file changed since it was last seen (a check-in or
    // lock by another program): the next use reads it again, a missing one included.
    void refreshArchive();

private:
    Ref<DeltaArchive> m_deltaArchive;
    std::int64_t m_seenTime = -1;
    int m_seenSize = -1;
};

class RootArchiveSet : public Extends<RootArchiveSet, ArchiveSet> {
public:
    static constexpr const char* s_className = "RootArchiveSet";

    // Shown as "$/", without a store or a place.
    RootArchiveSet();

    const String& getText() const override { return m_strName; }
    // The store's file operations serve the whole tree; none without a store.
    Ref<workspace::IFileSetActions> getFileSetActions() const override;

    Ref<IArchiveStore> getStore() const { return m_store; }
    void setStore(Ref<IArchiveStore> store) { m_store = std::move(store); }
    // Puts the root at the store's folder; the root keeps showing "$/".
    void setLocation(const String& folder);

    String m_strText;

private:
    Ref<IArchiveStore> m_store;
};

// One revision of one archive.
class ArchiveDelta : public Extends<ArchiveDelta, DataObject> {
public:
    static constexpr const char* s_className = "ArchiveDelta";

    ArchiveDelta() = default;
    ArchiveDelta(Ref<FileArchive> archive, String revision)
        : m_pArchive(std::move(archive)), m_revision(std::move(revision))
    {}

    // The archive's name, the revision, its date and author, and " Locked by : " with the
    // holder when it is locked. An archive that cannot be read shows its name and the revision.
    String toString() const override;
    // The archive is saved by its path in the tree; read back it belongs to no tree.
    void serialize(Archive& ar) override;

    FileArchive* getArchive() const { return m_pArchive.get(); }
    const String& getRevision() const { return m_revision; }
    // The revision in the archive; throws what reading the archive or finding it throws.
    Delta* findDelta() const;

private:
    Ref<FileArchive> m_pArchive;
    String m_revision;
};

// A named group of revisions across archives.
class ArchiveChange : public Extends<ArchiveChange, ObjectCollection> {
public:
    static constexpr const char* s_className = "ArchiveChange";

    ArchiveChange();
    explicit ArchiveChange(String name);

    // The name, " (", the number of revisions, ") " and the newest date.
    String toString() const override;
    void serialize(Archive& ar) override;
    bool hasChildren() override { return !m_deltas->isEmpty(); }
    Ref<VectorObject> getChildren() override { return m_deltas; }

    void addDelta(Ref<ArchiveDelta> delta) { m_deltas->add(std::move(delta)); }
    const String& getName() const { return m_strName; }
    // The newest date of the group's revisions, found once (a date of 0 for an empty group);
    // later revisions do not change it. A revision that cannot be read throws, and the date
    // found so far is kept.
    Ref<Date> getDate();

    String m_strText;
    String m_strName;

private:
    Ref<Date> m_date;
    Ref<VectorObject> m_deltas;
};

// The label view of an archive folder: one ArchiveChange per label, by name.
class ArchiveLabels : public Extends<ArchiveLabels, ObjectCollection> {
public:
    static constexpr const char* s_className = "ArchiveLabels";

    ArchiveLabels() : m_changes(make<VectorObject>()) {}
    explicit ArchiveLabels(String name) : m_strName(std::move(name)), m_changes(make<VectorObject>()) {}

    String toString() const override { return m_strName; }
    bool hasChildren() override { return !m_changes->isEmpty(); }
    Ref<VectorObject> getChildren() override { return m_changes; }
    // The group of that label, made at its place in name order when there is none.
    ArchiveChange* getChange(const String& label);

private:
    String m_strName;
    Ref<VectorObject> m_changes;
};

// Whether a path of the archive tree ("/src/RCS/a.c", or relative) may be looked up: no empty,
// "." or ".." segment and no NUL byte, so a name never reaches outside its folder.
bool isArchiveTreePath(const String& path);

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ArchiveSet>;
extern template class olv::ClassRecord<olv::rcs::FileArchive>;
extern template class olv::ClassRecord<olv::rcs::RootArchiveSet>;
extern template class olv::ClassRecord<olv::rcs::ArchiveDelta>;
extern template class olv::ClassRecord<olv::rcs::ArchiveChange>;
extern template class olv::ClassRecord<olv::rcs::ArchiveLabels>;
