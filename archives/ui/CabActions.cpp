/*
 * Connects cabinet files to the action registry. The decompress action goes by the types of the
 * file and its root folder and leaves the extraction to decompressCabDataFile, while the compress
 * actions only occupy their name. Registration makes the file action first and takes the folder
 * action from it.
 */
#include "archives/ui/CabActions.h"

#include "archives/ArchiveLog.h"
#include "archives/CabFileSet.h"
#include "archives/CabMember.h"
#include "archives/ObjectCab.h"
#include "archives/ui/RegisteredAction.h"

#include "app/actions/ProjectLog.h"
#include "workspace/MemFileSet.h"

namespace olv::archives {

int CabDecompressAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<CabDataFile*>(context.object);
    return file && dynamic_cast<RootCabFileSet*>(file->getRootFileSet()) ? 1 : 0;
}

Ref<Object> CabDecompressAction::perform(app::ActionContext& context)
{
    return decompressCabDataFile(dynamic_cast<workspace::DataFile*>(context.object));
}

int CompressCabFolderAction::perform(app::ActionContext& context)
{
    app::LogWriter* writer = context.logWriter;
    // The scope has to be in place before the warning is logged; without a log writer it gets an
    // empty sink.
    ArchiveLogScope scope(writer ? ArchiveLogSink([writer](const String& line) { writer->addText(line); })
                                 : ArchiveLogSink());
    logArchiveWarning("Writing cabinet files is not supported; use Compress... to make a ZIP");
    return 0;
}

void registerCabActions(app::IActionRegistry* registry)
{
    registerCabClasses();
    // Finding the decompress action stands for the whole set, as the three are entered together.
    if (!registry || findRegisteredAction<CabDecompressAction>(*registry))
        return;
    auto decompress = make<CabDecompressAction>(registry);
    auto compress = make<CompressCabAction>(registry);
    registry->registerAction(decompress.get());
    registry->registerAction(compress.get());
    registry->registerFileSetAction(compress->getFolderAction());
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::CabDecompressAction>;
template class olv::ClassRecord<olv::archives::CompressCabFolderAction>;
template class olv::ClassRecord<olv::archives::CompressCabAction>;
