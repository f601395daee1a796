/*
 * Builds the tops of the folder trees, each with the storage object that its nodes work through,
 * and the node that gathers one root per drive. A lookup by full path picks the disk whose path
 * begins it and passes the rest down to that disk's tree. The process-wide instance is made on
 * first use and then shared.
 */
#include "workspace/RootFileSets.h"

#include "workspace/FileSetType.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"

namespace olv::workspace {

RootFileSet::RootFileSet() : m_type(make<FileSetType>()) {}

// The cast gives both branches of the conditional the same type, which it needs to compile.
RootFileSet::RootFileSet(const String& directory, Ref<IFileSetActions> type)
    : Extends(directory), m_type(type ? std::move(type) : Ref<IFileSetActions>(make<FileSetType>()))
{}

void RootFileSet::declareFields(ObjectFields& fields)
{
    fields.addInterface("m_type", &RootFileSet::m_type).setTransient();
}

RootNamedFileSet::RootNamedFileSet() : m_type(make<NamedFileSetType>()) {}

void RootNamedFileSet::declareFields(ObjectFields& fields)
{
    fields.addInterface("m_type", &RootNamedFileSet::m_type).setTransient();
}

// The disks share the one storage object passed in.
DiskVolumes::DiskVolumes(const String& name, const Ref<IFileSetActions>& type) : m_strName(name)
{
    m_disks = make<VectorObject>();
    for (const String& drive : globalFileSystem().getDrives())
        m_disks->add(make<RootDisk>(drive, type));
}

void DiskVolumes::declareFields(ObjectFields& fields)
{
    fields.addString("m_strName", 0, &DiskVolumes::m_strName);
    fields.addVector("m_disks", "RootDisk", &DiskVolumes::m_disks);
}

DataFile* DiskVolumes::findDataFile(const String& fullPath) const
{
    // A default-constructed object has no vector yet.
    if (!m_disks)
        return nullptr;
    for (const Ref<Object>& entry : *m_disks) {
        auto* disk = static_cast<RootDisk*>(entry.get());
        const String diskPath = disk->getPath();
        if (!fullPath.regionMatches(true, 0, diskPath, 0, diskPath.length()))
            continue;
        // The rest keeps its leading separator, as findDataFileByPath expects; a disk path
        // that ends in one (the root "/") lends it.
        int restAt = diskPath.length();
        // "/" has length 1, so restAt goes back to 0 and "/etc/hosts" is passed on whole. For a
        // disk "/home/user" the character after the prefix must be a separator, which keeps
        // "/home/username/a" from matching.
        if (diskPath.endsWith("/"))
            --restAt;
        else if (restAt < fullPath.length() && !Path::isSeparator(fullPath.charAt(restAt)))
            continue;
        return disk->findDataFileByPath(fullPath.substring(restAt));
    }
    return nullptr;
}

DiskVolumes* DiskVolumes::getGlobal()
{
    // A local static is initialised once, even when threads race to it. Its Ref keeps the object
    // alive, so callers get a plain pointer they do not own.
    static const Ref<DiskVolumes> global = [] {
        auto type = make<DirFileSetType>();
        return make<DiskVolumes>("MyComputer", type);
    }();
    return global.get();
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::RootFileSet>;
template class olv::ClassRecord<olv::workspace::RootDisk>;
template class olv::ClassRecord<olv::workspace::RootNamedFileSet>;
template class olv::ClassRecord<olv::workspace::DiskVolumes>;
