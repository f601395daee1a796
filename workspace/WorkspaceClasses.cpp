#include "workspace/WorkspaceClasses.h"

#include "workspace/FileLists.h"
#include "workspace/FileSet.h"
#include "workspace/FileType.h"

namespace olv::workspace {

void registerWorkspaceClasses()
{
    registerClass<DataFile>();
    registerClass<FileSet>();
    registerClass<FileType>();
    registerClass<NotifyingVector>();
    registerClass<RecentFiles>();
    registerClass<ModifiedFiles>();
    registerClass<ModifiedFileObject>();
    RegisterIIDHelper("IFileSetActions", IFileSetActions::IID);
}

} // namespace olv::workspace
