/*
 * Hands the classes of the workspace tree, its lists and its storage kinds to the object runtime
 * in one call, which the disk tests make after registerRuntimeClasses and before they build a
 * tree.
 */
#include "workspace/WorkspaceClasses.h"

#include "workspace/DataFileCollection.h"
#include "workspace/FileLists.h"
#include "workspace/FileSet.h"
#include "workspace/FileSetType.h"
#include "workspace/FileType.h"
#include "workspace/MemFileSet.h"
#include "workspace/RootFileSets.h"

namespace olv::workspace {

void registerWorkspaceClasses()
{
    registerClass<DataFile>();
    registerClass<FileSet>();
    registerClass<DataFileCollection>();
    registerClass<FileType>();
    registerClass<NotifyingVector>();
    registerClass<RecentFiles>();
    registerClass<ModifiedFiles>();
    registerClass<ModifiedFileObject>();
    registerClass<NamedDataFile>();
    registerClass<NamedFileSet>();
    registerClass<RootFileSet>();
    registerClass<RootNamedFileSet>();
    registerClass<RootDisk>();
    registerClass<DiskVolumes>();
    registerClass<FileSetType>();
    registerClass<DirFileSetType>();
    registerClass<NamedFileSetType>();
    registerClass<ReadOnlyFileSetType>();
    registerClass<MemFileSet>();
    registerClass<MemDataFile>();
    registerClass<RootMemFileSet>();
    registerClass<MemFileSetType>();
    registerClass<MemFileInfo>();
    // IFileSetActions is registered by name and IID and not as a class; the roots declare their
    // m_type field with addInterface.
    RegisterIIDHelper("IFileSetActions", IFileSetActions::IID);
}

} // namespace olv::workspace
