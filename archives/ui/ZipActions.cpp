#include "archives/ui/ZipActions.h"

#include "archives/ZipFileSet.h"
#include "archives/ZipMember.h"
#include "archives/ui/ArchiveCommands.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/Values.h"

#include <algorithm>
#include <mutex>
#include <vector>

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

Ref<Object> CompressZipFileAction::perform(app::ActionContext&)
{
    return make<Integer>(-1);
}

void registerZipActions(app::IActionRegistry* registry)
{
    struct Registered {
        std::mutex lock;
        std::vector<app::IActionRegistry*> registries;
        std::vector<Ref<Object>> actions;
    };
    static Registered registered;
    std::lock_guard guard(registered.lock);
    if (!registry || std::find(registered.registries.begin(), registered.registries.end(), registry) !=
                         registered.registries.end())
        return;
    registered.registries.push_back(registry);
    auto decompress = make<ZipDecompressAction>(registry);
    auto compress = make<CompressZipAction>(registry);
    auto compressFile = make<CompressZipFileAction>(registry);
    registry->registerAction(decompress.get());
    registry->registerAction(compressFile.get());
    registry->registerFileSetAction(compress.get());
    registered.actions.insert(registered.actions.end(), {decompress, compress, compressFile});
}

} // namespace olv::archives
