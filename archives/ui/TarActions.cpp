/*
 * Runs "tar" on a folder and enters the action's file and folder sides in a registry or takes them
 * out again. The registry itself is searched for the action, so no separate record of
 * registrations is kept.
 */
#include "archives/ui/TarActions.h"

#include "archives/ObjectTar.h"
#include "archives/ui/ArchiveCommands.h"
#include "archives/ui/RegisteredAction.h"

#include "workspace/FileSet.h"

namespace olv::archives {

int CreateTarFolderAction::perform(app::ActionContext& context)
{
    // One archive holds the whole tree: a recursive walk goes no further into it.
    context.recurse = 0;
    return compressFileSet(dynamic_cast<workspace::FileSet*>(context.object)) ? 0 : 1;
}

void registerTar(app::IActionRegistry* registry)
{
    // Comes before the registry test, so the tar classes are registered even when registry is
    // null.
    registerTarClasses();
    if (!registry || findRegisteredAction<CreateTarAction>(*registry))
        return;
    auto create = make<CreateTarAction>(registry);
    registry->registerAction(create.get());
    registry->registerFileSetAction(create->getFolderAction());
}

void unregisterTar(app::IActionRegistry* registry)
{
    if (!registry)
        return;
    // The reference keeps the action, and the folder action it owns, alive until both have been
    // taken out.
    if (Ref<CreateTarAction> create = findRegisteredAction<CreateTarAction>(*registry)) {
        registry->unregisterAction(create.get());
        registry->unregisterFileSetAction(create->getFolderAction());
    }
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::CreateTarFolderAction>;
template class olv::ClassRecord<olv::archives::CreateTarAction>;
