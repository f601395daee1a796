/*
 * Inflates GZIP files into memory and writes files out as new ones. Decompression runs from
 * perform, which fetches the bytes, to performOnStream, which sets up the log and calls
 * decompressGzipBytes; a caller that has the bytes already can enter at the second step. Creation
 * goes through compressFile and its save dialog. Registering and unregistering both look the
 * actions up by class, so no state is kept here.
 */
#include "archives/ui/GzipActions.h"

#include "archives/ArchiveLog.h"
#include "archives/GzipDecompress.h"
#include "archives/ObjectGzip.h"
#include "archives/ui/ArchiveCommands.h"
#include "archives/ui/RegisteredAction.h"

#include "workspace/FileType.h"
#include "workspace/MemFileSet.h"

#include "platform/runtime/Values.h"

namespace olv::archives {

int GzipDecompressAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    return file && file->getTypeCode() == workspace::FileKind::Gzip ? 1 : 0;
}

Ref<Object> GzipDecompressAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    Ref<IByteArray> bytes = openFileBytes(file);
    return bytes ? performOnStream(context, bytes.get()) : nullptr;
}

Ref<Object> GzipDecompressAction::performOnStream(app::ActionContext& context, IByteArray* bytes)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file || !bytes)
        return nullptr;
    // Bytes after the last member are worth a line under this run's step in the log.
    app::LogWriter* writer = context.logWriter;
    ArchiveLogScope scope(writer ? ArchiveLogSink([writer](const String& line) { writer->addText(line); })
                                 : ArchiveLogSink());
    return decompressGzipBytes(file, bytes);
}

int CreateGzipAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    // An object that is no DataFile also gets 1, so the answer is never 0.
    return file && workspace::FileType::categoryOf(*file) == workspace::FileKind::Gzip ? 3 : 1;
}

Ref<Object> CreateGzipAction::perform(app::ActionContext& context)
{
    // The result is dropped: an object that is no file opens no dialog and still answers 1. An
    // exception leaves before the Integer is made.
    compressFile(dynamic_cast<workspace::DataFile*>(context.object));
    return make<Integer>(1);
}

void registerGzip(app::IActionRegistry* registry)
{
    // Runs before the check, so the classes are registered even when the registry is null or
    // already holds the actions.
    registerGzipClasses();
    if (!registry || findRegisteredAction<GzipDecompressAction>(*registry))
        return;
    auto decompress = make<GzipDecompressAction>(registry);
    auto create = make<CreateGzipAction>(registry);
    registry->registerAction(decompress.get());
    registry->registerAction(create.get());
    registry->registerFileSetAction(create->getFolderAction());
}

void unregisterGzip(app::IActionRegistry* registry)
{
    if (!registry)
        return;
    if (Ref<GzipDecompressAction> decompress = findRegisteredAction<GzipDecompressAction>(*registry))
        registry->unregisterAction(decompress.get());
    // The folder action belongs to the CreateGzipAction that made it, so it is reached through the
    // registered instance. The Ref holds that instance until both sides are out of the registry.
    if (Ref<CreateGzipAction> create = findRegisteredAction<CreateGzipAction>(*registry)) {
        registry->unregisterAction(create.get());
        registry->unregisterFileSetAction(create->getFolderAction());
    }
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::GzipDecompressAction>;
template class olv::ClassRecord<olv::archives::CreateGzipFolderAction>;
template class olv::ClassRecord<olv::archives::CreateGzipAction>;
