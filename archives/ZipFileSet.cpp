#include "archives/ZipFileSet.h"

#include "archives/ObjectZip.h"
#include "archives/ZipMember.h"

#include <climits>

namespace olv::archives {

using workspace::DataFile;
using workspace::FileSet;

ZipFileSetType::ZipFileSetType(ObjectZip* archive) : m_archive(archive) {}

void ZipFileSetType::setArchive(RootZipFileSet* root, ObjectZip* archive)
{
    root->setFileSetActions(make<ZipFileSetType>(archive));
}

ObjectZip* ZipFileSetType::getArchive() const
{
    return m_archive.get();
}

ZipFile* ZipFileSetType::entryOf(DataFile* file) const
{
    auto* zipFile = dynamic_cast<ZipDataFile*>(file);
    ObjectZip* archive = m_archive.get();
    return zipFile && archive ? archive->getEntry(zipFile->getEntryIndex()) : nullptr;
}

Ref<IFileInfo> ZipFileSetType::getFileInfo(DataFile* file)
{
    auto* zipFile = dynamic_cast<ZipDataFile*>(file);
    if (!zipFile)
        return nullptr;
    const ZipFile* entry = entryOf(file);
    return make<ZipFileInfo>(Ref<ZipDataFile>(zipFile),
                             entry ? static_cast<std::int64_t>(entry->getInfo().size) : 0);
}

int ZipFileSetType::getSize(DataFile* file)
{
    const ZipFile* entry = entryOf(file);
    if (!entry || entry->getInfo().size > static_cast<std::uint64_t>(INT_MAX))
        return -1;
    return static_cast<int>(entry->getInfo().size);
}

Ref<InputStream> ZipFileSetType::openInputStream(DataFile* file)
{
    auto* zipFile = dynamic_cast<ZipDataFile*>(file);
    ObjectZip* archive = m_archive.get();
    if (!zipFile || !archive || !archive->getEntry(zipFile->getEntryIndex()))
        return nullptr;
    return openZipEntryStream(*archive, zipFile->getEntryIndex());
}

Ref<FileSet> ZipFileSetType::createFileSet(const String& name, FileSet* parent)
{
    auto set = make<ZipFileSet>(name);
    return parent->addFileSet(set) < 0 ? nullptr : Ref<FileSet>(set);
}

Ref<DataFile> ZipFileSetType::createDataFile(const String& name, FileSet* parent)
{
    auto file = make<ZipDataFile>(name);
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

bool ZipFileSetType::moveFileSet(FileSet* target, FileSet* set)
{
    // A folder never moves into itself or below itself.
    for (const FileSet* s = target; s; s = s->getParent())
        if (s == set)
            return false;
    return target->addFileSet(Ref<FileSet>(set)) >= 0;
}

bool ZipFileSetType::moveDataFile(FileSet* target, DataFile* file)
{
    return target->addDataFile(Ref<DataFile>(file)) >= 0;
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::ZipFileSet>;
