#include "rcs/RcsClasses.h"

#include "rcs/ArchiveProtocols.h"
#include "rcs/ArchiveServers.h"
#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/Project.h"
#include "rcs/StatusViews.h"

#include "archives/ArchivesClasses.h"
#include "platform/runtime/RuntimeClasses.h"
#include "workspace/WorkspaceClasses.h"

namespace olv::rcs {

void registerRcsClasses()
{
    // The tree is made of runtime lists and dates, which must be known by name as well.
    registerRuntimeClasses();
    registerClass<Delta>();
    registerClass<Branch>();
    registerClass<MainBranch>();
    registerClass<DeltaArchive>();
    registerErrorClasses();
    // Compound-file archives are read and written by the compound-file engine.
    archives::registerArchivesClasses();
    // Source-control projects are workspace folders and file links.
    workspace::registerWorkspaceClasses();
    registerClass<SourceFile>();
    registerClass<Project>();
    registerClass<ProjectType>();
    registerClass<RootProject>();
    registerClass<LockedFilesCollection>();
    registerClass<OutOfDateFilesCollection>();
    registerClass<MergeFilesCollection>();
    registerClass<NoArchiveFilesCollection>();
    registerClass<NoWorkFileCollection>();
    registerClass<CorruptArchiveCollection>();
    registerClass<StatusViewCollection>();
    // The archive tree and the archive servers; the server list's class with its field list,
    // which makes the list a settings record.
    registerClass<ArchiveSet>();
    registerClass<FileArchive>();
    registerClass<RootArchiveSet>();
    registerClass<ArchiveDelta>();
    registerClass<ArchiveChange>();
    registerClass<ArchiveLabels>();
    ServerRegistry::registerClass();
    registerClass<ServerObject>();
    registerClass<ProtocolHandler>();
    registerClass<ProtocolRegistry>();
    registerClass<ArchiveServerSettings>();
}

void registerRcs()
{
    registerRcsClasses();
    registerArchiveProtocols();
}

} // namespace olv::rcs
