// The workspace view of a parsed ZIP archive: folders and files built from the entry names,
// read-only. Every operation on them reaches the archive held in memory through the root's
// ZipFileSetType; renames and moves change only the tree, never the archive.
#pragma once

#include "archives/ArchiveMember.h"
#include "workspace/FileSet.h"

#include "platform/runtime/CodeObject.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace olv::archives {

class ObjectZip;
class ZipFile;

// A file of the archive; entry -1 for a file made by name that has no entry.
class ZipDataFile : public UndatedMemberFile<ZipDataFile> {
public:
    static constexpr const char* s_className = "ZipDataFile";
    using UndatedMemberFile::UndatedMemberFile;
};

class ZipFileSet : public Extends<ZipFileSet, workspace::FileSet> {
public:
    static constexpr const char* s_className = "ZipFileSet";
    using Extends::Extends;
};

// The archive's top folder, named after the archive; it holds the tree's ZipFileSetType.
class RootZipFileSet : public ArchiveRootSet<RootZipFileSet, ZipFileSet> {
public:
    static constexpr const char* s_className = "RootZipFileSet";
    using ArchiveRootSet::ArchiveRootSet;
};

class ZipFileSetType
    : public ArchiveTreeSetType<ZipFileSetType, ObjectZip, RootZipFileSet, ZipFileSet, ZipDataFile> {
public:
    static constexpr const char* s_className = "ZipFileSetType";
    using ArchiveTreeSetType::ArchiveTreeSetType;

    // The entry of the file, or none (a file made by name, or the archive is gone).
    ZipFile* entryOf(workspace::DataFile* file) const;

    Ref<IFileInfo> getFileInfo(workspace::DataFile* file) override;
    // The entry's uncompressed size; -1 without an entry or past 2 GiB.
    int getSize(workspace::DataFile* file) override;
    bool fileExists(workspace::DataFile* file) override { return entryOf(file) != nullptr; }
    // The entry's bytes, checked (ZipMember.h); none without an entry. A damaged, encrypted
    // or unsupported entry throws with the reason.
    Ref<InputStream> openInputStream(workspace::DataFile* file) override;
};

// What the workspace knows of an archive file: its names and the entry's size; read-only,
// no dates.
class ZipFileInfo : public ArchiveMemberInfo<ZipFileInfo, ZipDataFile, kAttrReadOnly> {
public:
    static constexpr const char* s_className = "ZipFileInfo";
    using ArchiveMemberInfo::ArchiveMemberInfo;
};

// Builds the tree of an archive's entries as they are met, the later of two entries of one
// name giving the file. Each path's folder is found by its whole path, not segment by segment
// from the root; archives list a folder's files mostly in order, so that most files are
// appended to their folder.
class ZipTreeBuilder {
public:
    explicit ZipTreeBuilder(RootZipFileSet& root);
    // Cleaned paths: segments joined by "/", none empty.
    void addFolder(std::string_view path) { folderAt(path); }
    void addFile(std::string_view path, int entry);

private:
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
    };
    // The folder at the path, made with its parents when new.
    workspace::FileSet* folderAt(std::string_view path);

    Ref<workspace::FileSet> m_root;
    std::unordered_map<std::string, Ref<workspace::FileSet>, PathHash, std::equal_to<>> m_folders;
    std::string m_lastPath;
    workspace::FileSet* m_last = nullptr;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ZipFileSet>;
