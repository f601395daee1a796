#include "archives/CabFileSet.h"

#include "archives/CabMember.h"
#include "archives/ObjectCab.h"

#include <climits>

namespace olv::archives {

using workspace::DataFile;
using workspace::FileSet;

CabFileSetType::CabFileSetType(ObjectCab* cabinet) : m_cabinet(cabinet) {}

void CabFileSetType::setCabinet(RootCabFileSet* root, ObjectCab* cabinet)
{
    root->setFileSetActions(make<CabFileSetType>(cabinet));
}

ObjectCab* CabFileSetType::getCabinet() const
{
    return m_cabinet.get();
}

const CabEntryInfo* CabFileSetType::entryOf(DataFile* file) const
{
    auto* cabFile = dynamic_cast<CabDataFile*>(file);
    ObjectCab* cabinet = m_cabinet.get();
    return cabFile && cabinet ? cabinet->getEntry(cabFile->getEntryIndex()) : nullptr;
}

Ref<IFileInfo> CabFileSetType::getFileInfo(DataFile* file)
{
    auto* cabFile = dynamic_cast<CabDataFile*>(file);
    if (!cabFile)
        return nullptr;
    const CabEntryInfo* entry = entryOf(file);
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
    ObjectCab* cabinet = m_cabinet.get();
    if (!cabFile || !cabinet || !cabinet->getEntry(cabFile->getEntryIndex()))
        return nullptr;
    return openCabEntryStream(*cabinet, cabFile->getEntryIndex());
}

Ref<FileSet> CabFileSetType::createFileSet(const String& name, FileSet* parent)
{
    auto set = make<CabFileSet>(name);
    return parent->addFileSet(set) < 0 ? nullptr : Ref<FileSet>(set);
}

Ref<DataFile> CabFileSetType::createDataFile(const String& name, FileSet* parent)
{
    auto file = make<CabDataFile>(name);
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

bool CabFileSetType::moveFileSet(FileSet* target, FileSet* set)
{
    // A folder never moves into itself or below itself.
    for (const FileSet* s = target; s; s = s->getParent())
        if (s == set)
            return false;
    return target->addFileSet(Ref<FileSet>(set)) >= 0;
}

bool CabFileSetType::moveDataFile(FileSet* target, DataFile* file)
{
    return target->addDataFile(Ref<DataFile>(file)) >= 0;
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::CabFileSet>;
