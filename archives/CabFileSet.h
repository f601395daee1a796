// The workspace view of a parsed cabinet: folders and files built from the entry names,
// read-only. Every operation on them reaches the cabinet held in memory through the root's
// CabFileSetType; renames and moves change only the tree, never the cabinet.
#pragma once

#include "archives/ArchiveMember.h"
#include "workspace/FileSet.h"

#include "platform/runtime/CodeObject.h"

namespace olv::archives {

class ObjectCab;
struct CabEntryInfo;

// A file of the cabinet; entry -1 for a file made by name that has no entry.
class CabDataFile : public UndatedMemberFile<CabDataFile> {
public:
    static constexpr const char* s_className = "CabDataFile";
    using UndatedMemberFile::UndatedMemberFile;
};

class CabFileSet : public Extends<CabFileSet, workspace::FileSet> {
public:
    static constexpr const char* s_className = "CabFileSet";
    using Extends::Extends;
};

// The cabinet's top folder, named after the cabinet; it holds the tree's CabFileSetType.
class RootCabFileSet : public ArchiveRootSet<RootCabFileSet, CabFileSet> {
public:
    static constexpr const char* s_className = "RootCabFileSet";
    using ArchiveRootSet::ArchiveRootSet;
};

class CabFileSetType
    : public ArchiveTreeSetType<CabFileSetType, ObjectCab, RootCabFileSet, CabFileSet, CabDataFile> {
public:
    static constexpr const char* s_className = "CabFileSetType";
    using ArchiveTreeSetType::ArchiveTreeSetType;

    // The entry of the file, or none (a file made by name, or the cabinet is gone).
    const CabEntryInfo* entryOf(workspace::DataFile* file) const;

    Ref<IFileInfo> getFileInfo(workspace::DataFile* file) override;
    // The entry's "size_uncompressed"; -1 without an entry or past 2 GiB.
    int getSize(workspace::DataFile* file) override;
    // True for an entry of at least one byte.
    bool fileExists(workspace::DataFile* file) override;
    // The entry's bytes (CabMember.h); none without an entry. A damaged entry, or one of a
    // folder that cannot be read, throws with the reason.
    Ref<InputStream> openInputStream(workspace::DataFile* file) override;
};

// What the workspace knows of a cabinet file: its names and the entry's size; read-only,
// no dates.
class CabFileInfo : public ArchiveMemberInfo<CabFileInfo, CabDataFile, kAttrReadOnly> {
public:
    static constexpr const char* s_className = "CabFileInfo";
    using ArchiveMemberInfo::ArchiveMemberInfo;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::CabFileSet>;
