// The status view of a project folder: lists of its file links (and its sub-folders') that
// are locked, out of date, waiting for a merge, without archive, without work file or with a
// corrupt archive. Each list fills itself when first opened.
#pragma once

#include "rcs/Project.h"

#include "workspace/DataFileCollection.h"

namespace olv::rcs {

// Links the project's user holds a lock on, asked of the archive as it is now: a status word
// of an older refresh does not decide.
class LockedFilesCollection : public Extends<LockedFilesCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "LockedFilesCollection";
    LockedFilesCollection() = default;
    LockedFilesCollection(FileSet* folder, bool recursive);
    bool includeFile(DataFile* file) override;
};

class OutOfDateFilesCollection : public Extends<OutOfDateFilesCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "OutOfDateFilesCollection";
    OutOfDateFilesCollection() = default;
    OutOfDateFilesCollection(FileSet* folder, bool recursive);
    bool includeFile(DataFile* file) override;
};

class MergeFilesCollection : public Extends<MergeFilesCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "MergeFilesCollection";
    MergeFilesCollection() = default;
    MergeFilesCollection(FileSet* folder, bool recursive);
    bool includeFile(DataFile* file) override;
};

// Links whose status, refreshed, shows no archive, or whose archive's status word is 2.
class NoArchiveFilesCollection : public Extends<NoArchiveFilesCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "NoArchiveFilesCollection";
    NoArchiveFilesCollection() = default;
    NoArchiveFilesCollection(FileSet* folder, bool recursive);
    bool includeFile(DataFile* file) override;
};

// Files of any class whose work file does not exist.
class NoWorkFileCollection : public Extends<NoWorkFileCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "NoWorkFileCollection";
    NoWorkFileCollection() = default;
    NoWorkFileCollection(FileSet* folder, bool recursive);
    bool includeFile(DataFile* file) override;
};

// Links whose archive's store answers status 4; an archive without store is not listed.
class CorruptArchiveCollection : public Extends<CorruptArchiveCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "CorruptArchiveCollection";
    CorruptArchiveCollection() = default;
    CorruptArchiveCollection(FileSet* folder, bool recursive);
    bool includeFile(DataFile* file) override;
};

// "Project": the six lists above over the same folder, in the order the view shows them.
class StatusViewCollection : public Extends<StatusViewCollection, workspace::DataFileCollection> {
public:
    static constexpr const char* s_className = "StatusViewCollection";
    StatusViewCollection() = default;
    StatusViewCollection(Project* folder, bool recursive);
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::LockedFilesCollection>;
extern template class olv::ClassRecord<olv::rcs::OutOfDateFilesCollection>;
extern template class olv::ClassRecord<olv::rcs::MergeFilesCollection>;
extern template class olv::ClassRecord<olv::rcs::NoArchiveFilesCollection>;
extern template class olv::ClassRecord<olv::rcs::NoWorkFileCollection>;
extern template class olv::ClassRecord<olv::rcs::CorruptArchiveCollection>;
extern template class olv::ClassRecord<olv::rcs::StatusViewCollection>;
