/*
 * Answers the workspace's questions about a cabinet's files from the parsed entry records. Each
 * operation casts the file to CabDataFile and looks its entry index up in the ObjectCab that
 * getArchive gives; size and existence come from the record alone, and only openInputStream
 * decodes data.
 */
#include "archives/CabFileSet.h"

#include "archives/CabMember.h"
#include "archives/ObjectCab.h"

#include <climits>

namespace olv::archives {

using workspace::DataFile;

const CabEntryInfo* CabFileSetType::entryOf(DataFile* file) const
{
    auto* cabFile = dynamic_cast<CabDataFile*>(file);
    ObjectCab* cabinet = getArchive();
    return cabFile && cabinet ? cabinet->getEntry(cabFile->getEntryIndex()) : nullptr;
}

Ref<IFileInfo> CabFileSetType::getFileInfo(DataFile* file)
{
    auto* cabFile = dynamic_cast<CabDataFile*>(file);
    if (!cabFile)
        return nullptr;
    const CabEntryInfo* entry = entryOf(file);
    // A file without an entry still gets an info object, with size -1. An entry of 3 GiB keeps its
    // real size here, while getSize gives -1 for it.
    return make<CabFileInfo>(Ref<CabDataFile>(cabFile), entry ? static_cast<std::int64_t>(entry->size) : -1);
}

int CabFileSetType::getSize(DataFile* file)
{
    const CabEntryInfo* entry = entryOf(file);
    if (!entry || entry->size > static_cast<std::uint32_t>(INT_MAX))
        return -1;
    return static_cast<int>(entry->size);
}

bool CabFileSetType::fileExists(DataFile* file)
{
    const CabEntryInfo* entry = entryOf(file);
    return entry && entry->size > 0;
}

Ref<InputStream> CabFileSetType::openInputStream(DataFile* file)
{
    auto* cabFile = dynamic_cast<CabDataFile*>(file);
    ObjectCab* cabinet = getArchive();
    // Checked first because EntryReader throws for an index without an entry, while this method
    // answers with null.
    if (!cabFile || !cabinet || !cabinet->getEntry(cabFile->getEntryIndex()))
        return nullptr;
    return openEntryStream(*cabinet, cabFile->getEntryIndex());
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::CabFileSet>;
