// What the archive trees share: the root that holds the tree's set type, the answers every
// archive set type gives alike, the type of a tree that only names its entries, the file that
// knows its entry, and the file information built from its names and size (no dates kept).
#pragma once

#include "workspace/FileSet.h"
#include "workspace/IFileSetActions.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/MemoryFile.h"
#include "platform/runtime/Throwable.h"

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

// The type of a read-only archive held in memory whose tree only names its entries (ZIP,
// cabinet): sets and files made by name, and moves, change the tree alone. `Root` is the
// tree's top folder, `Set` and `File` the folders and files it makes.
template <class Self, class Archive, class Root, class Set, class File>
class ArchiveTreeSetType : public ReadOnlyArchiveSetType<Self> {
public:
    ArchiveTreeSetType() = default;
    explicit ArchiveTreeSetType(Archive* archive) : m_archive(archive) {}

    // Gives the root a new type on the archive.
    static void setArchive(Root* root, Archive* archive) { root->setFileSetActions(make<Self>(archive)); }
    Archive* getArchive() const { return m_archive.get(); }
    // The archive behind a file of one of these trees, with the file's entry index; none for
    // any other file, or once the archive is gone.
    static Archive* archiveOf(workspace::DataFile* file, int& entry)
    {
        auto* member = dynamic_cast<File*>(file);
        auto* root = member ? dynamic_cast<Root*>(member->getRootFileSet()) : nullptr;
        if (!root)
            return nullptr;
        const Ref<workspace::IFileSetActions> actions = root->getFileSetActions();
        const auto* type = dynamic_cast<const Self*>(actions.get());
        entry = member->getEntryIndex();
        return type ? type->getArchive() : nullptr;
    }

    Ref<workspace::FileSet> createFileSet(const String& name, workspace::FileSet* parent) override
    {
        auto set = make<Set>(name);
        return parent->addFileSet(set) < 0 ? nullptr : Ref<workspace::FileSet>(set);
    }
    Ref<workspace::DataFile> createDataFile(const String& name, workspace::FileSet* parent) override
    {
        auto file = make<File>(name);
        return parent->addDataFile(file) < 0 ? nullptr : Ref<workspace::DataFile>(file);
    }
    bool moveFileSet(workspace::FileSet* target, workspace::FileSet* set) override
    {
        // A folder never moves into itself or below itself.
        return !target->isWithin(set) && target->addFileSet(Ref<workspace::FileSet>(set)) >= 0;
    }
    bool moveDataFile(workspace::FileSet* target, workspace::DataFile* file) override
    {
        return target->addDataFile(Ref<workspace::DataFile>(file)) >= 0;
    }

private:
    // Not counted: the archive owns the root, which owns this type.
    Weak<Archive> m_archive;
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

// A member of an archive that keeps no times to compare with: its status never changes.
template <class Self>
class UndatedMemberFile : public ArchiveMemberFile<Self> {
public:
    using ArchiveMemberFile<Self>::ArchiveMemberFile;
    void refreshStatus() override {}
};

// `length` bytes of the owner's array from `offset` on, as a stream with an IByteArray view;
// IOException naming `what` ("an archive entry") when they cannot be opened.
inline Ref<InputStream> openEntryBytes(IByteArray* owner, std::uint64_t offset, std::uint64_t length,
                                       const char* what)
{
    auto file = make<MemoryFile>();
    if (!file->open(MemoryBlock{Ref<IByteArray>(owner), static_cast<std::size_t>(offset)},
                    IMemMapFile::kRead))
        throw IOException(String("cannot open the bytes of ") + what);
    file->setSize(static_cast<int>(length));
    return file;
}

// The entry's bytes as an array of their own size: the stream the archive's openEntryStream
// gives, through its IByteArray view.
template <class Archive>
Ref<IByteArray> readEntry(Archive& archive, int index)
{
    return queryInterface<IByteArray>(openEntryStream(archive, index));
}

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
