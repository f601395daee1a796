#include "archives/ui/ZipActions.h"

#include "archives/ZipFileSet.h"
#include "archives/ZipMember.h"
#include "archives/ui/ArchiveCommands.h"
#include "archives/ui/RegisteredAction.h"

#include "workspace/MemFileSet.h"

namespace olv::archives {

int ZipDecompressAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<ZipDataFile*>(context.object);
    return file && dynamic_cast<RootZipFileSet*>(file->getRootFileSet()) ? 1 : 0;
}

Ref<Object> ZipDecompressAction::perform(app::ActionContext& context)
{
    return decompressZipDataFile(dynamic_cast<workspace::DataFile*>(context.object));
}

int CompressZipAction::perform(app::ActionContext& context)
{
    // One archive holds the whole tree: a recursive walk goes no further into it.
    context.recurse = 0;
    auto* folder = dynamic_cast<workspace::FileSet*>(context.object);
    return folder && compressZipFileSet(folder) ? 1 : 0;
}

void registerZipActions(app::IActionRegistry* registry)
{
    // Asked of the registry itself: a registry made where an earlier one was freed is new.
    if (!registry || findRegisteredAction<ZipDecompressAction>(*registry))
        return;
    auto decompress = make<ZipDecompressAction>(registry);
    auto compress = make<CompressZipAction>(registry);
    auto compressFile = make<CompressZipFileAction>(registry);
    registry->registerAction(decompress.get());
    registry->registerAction(compressFile.get());
    registry->registerFileSetAction(compress.get());
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::ZipDecompressAction>;
template class olv::ClassRecord<olv::archives::CompressZipAction>;
template class olv::ClassRecord<olv::archives::CompressZipFileAction>;
