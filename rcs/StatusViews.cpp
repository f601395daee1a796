/*
 * Sorts a folder's files into status views, each a collection whose includeFile() decides whether
 * a file belongs. The views differ in how fresh their answer is: some ask the archive or its store
 * again, others use the status already stored in the SourceFile. StatusViewCollection groups one
 * of each under a project.
 */
#include "rcs/StatusViews.h"

#include "rcs/ERcs.h"

#include "platform/runtime/Throwable.h"

namespace olv::rcs {

namespace {

// Gives null for a file that is not a SourceFile, which the callers treat as not belonging to
// their view.
SourceFile* linkOf(DataFile* file)
{
    return dynamic_cast<SourceFile*>(file);
}

} // namespace

LockedFilesCollection::LockedFilesCollection(FileSet* folder, bool recursive)
    : Extends(folder, recursive, String("Locked Files"))
{}

bool LockedFilesCollection::includeFile(DataFile* file)
{
    SourceFile* link = linkOf(file);
    if (!link)
        return false;
    try {
        FileArchive* archive = link->getArchive();
        if (!archive && !link->resolveArchive(false))
            return false;
        // Fetched again because the pointer may have been null before resolveArchive() succeeded.
        archive = link->getArchive();
        // Refreshing comes before the lock test, so that the answer reflects the archive as it is
        // now.
        archive->refreshArchive();
        const bool locked = archive->isLockedBy(link->getUserName());
        // Filtering also corrects the file: a stored kDiffLocked that the refreshed archive
        // contradicts is reset to kUnknown.
        if (!locked && link->getStatus() == SourceFile::kDiffLocked)
            link->setStatus(SourceFile::kUnknown);
        return locked;
    } catch (const Throwable&) {
        // A file whose lock cannot be determined is left out, and the exception does not end the
        // filtering.
        return false;
    }
}

OutOfDateFilesCollection::OutOfDateFilesCollection(FileSet* folder, bool recursive)
    : Extends(folder, recursive, String("Files out of date"))
{}

bool OutOfDateFilesCollection::includeFile(DataFile* file)
{
    SourceFile* link = linkOf(file);
    // Uses the stored status without refreshing it, so the view is only as current as the last
    // refresh.
    return link && link->getStatus() == SourceFile::kDiffOld;
}

MergeFilesCollection::MergeFilesCollection(FileSet* folder, bool recursive)
    : Extends(folder, recursive, String("Files that need to merge"))
{}

bool MergeFilesCollection::includeFile(DataFile* file)
{
    SourceFile* link = linkOf(file);
    return link && link->getStatus() == 5;
}

NoArchiveFilesCollection::NoArchiveFilesCollection(FileSet* folder, bool recursive)
    : Extends(folder, recursive, String("Files with no archive"))
{}

bool NoArchiveFilesCollection::includeFile(DataFile* file)
{
    SourceFile* link = linkOf(file);
    if (!link)
        return false;
    try {
        link->refreshStatus();
    } catch (const Throwable&) {
        // the status words below still say what is known
    }
    FileArchive* archive = link->getArchive();
    // Both a missing archive object and one that reports kNoArchive count.
    return !archive || archive->getStatus() == FileArchive::kNoArchive;
}

NoWorkFileCollection::NoWorkFileCollection(FileSet* folder, bool recursive)
    : Extends(folder, recursive, noWorkFileTitle())
{}

// Applies to any DataFile, not only to a SourceFile. If the check itself throws, the file is
// listed as missing.
bool NoWorkFileCollection::includeFile(DataFile* file)
{
    try {
        return !file->exists();
    } catch (const Throwable&) {
        return true;
    }
}

CorruptArchiveCollection::CorruptArchiveCollection(FileSet* folder, bool recursive)
    : Extends(folder, recursive, corruptArchiveTitle())
{}

bool CorruptArchiveCollection::includeFile(DataFile* file)
{
    SourceFile* link = linkOf(file);
    FileArchive* archive = link ? link->getArchive() : nullptr;
    // Without an archive there is nothing that could be corrupt; such files are left to
    // NoArchiveFilesCollection.
    if (!archive)
        return false;
    const Ref<IArchiveStore> store = archive->getStore();
    try {
        return store && store->getArchiveStatus(archive) == FileArchive::kCorrupt;
    } catch (const Throwable&) {
        // Unlike in the locked view, a failure counts as a match: an archive whose status cannot
        // be read is listed as corrupt.
        return true;
    }
}

StatusViewCollection::StatusViewCollection(Project* folder, bool recursive)
    : Extends(folder, recursive, String("Project"))
{
    // Each view gets the same folder and recursive flag, so all six cover the same set of files.
    addItem(make<LockedFilesCollection>(folder, recursive));
    addItem(make<NoArchiveFilesCollection>(folder, recursive));
    addItem(make<OutOfDateFilesCollection>(folder, recursive));
    addItem(make<MergeFilesCollection>(folder, recursive));
    addItem(make<NoWorkFileCollection>(folder, recursive));
    addItem(make<CorruptArchiveCollection>(folder, recursive));
}

} // namespace olv::rcs

// These explicit instantiations emit the ClassRecord code of each view class in this translation
// unit.
template class olv::ClassRecord<olv::rcs::LockedFilesCollection>;
template class olv::ClassRecord<olv::rcs::OutOfDateFilesCollection>;
template class olv::ClassRecord<olv::rcs::MergeFilesCollection>;
template class olv::ClassRecord<olv::rcs::NoArchiveFilesCollection>;
template class olv::ClassRecord<olv::rcs::NoWorkFileCollection>;
template class olv::ClassRecord<olv::rcs::CorruptArchiveCollection>;
template class olv::ClassRecord<olv::rcs::StatusViewCollection>;
