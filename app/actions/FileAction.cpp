/*
 * Finds the worker class for a file's kind and brings the file's content to the subclass hook that
 * uses it. A subclass constructor fills the kind table through addTypes, and canHandle,
 * createForKind and getWorkerClass then only look kinds up in it. Text goes from perform to
 * performOnStream, bytes from performBinary to performOnBytes. The byte path alone falls back from
 * the file's tree to its full path.
 */
#include "app/actions/FileAction.h"

#include "workspace/DataFile.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Throwable.h"

namespace olv::app {

namespace {

// A storage that cannot open the file answers none, as one without the file does.
Ref<InputStream> openThroughTree(workspace::DataFile* file)
{
    try {
        return file ? file->openInputStream() : nullptr;
    } catch (const Throwable&) {
        return nullptr;
    }
}

} // namespace

int FileActionImpl::canHandle(ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    return file && m_types.contains(file->getTypeCode()) ? 1 : 0;
}

Ref<Object> FileActionImpl::perform(ActionContext& context)
{
    // The Ref keeps the stream alive during the call. The pointer passed on is null when the
    // context holds no data file or its tree cannot open it, so an override must test it.
    Ref<InputStream> stream = openThroughTree(dynamic_cast<workspace::DataFile*>(context.object));
    return performOnStream(context, stream.get());
}

void FileActionImpl::addType(workspace::FileKind kind, ClassHelper* cls)
{
    m_types[kind] = cls;
}

void FileActionImpl::addTypes(std::initializer_list<KindRow> rows)
{
    for (const KindRow& row : rows) {
        ClassHelper* cls = globalRuntime().findClass(row.className);
        // Names are resolved once, here, so a worker class has to be registered before the action
        // naming it is constructed.
        if (!cls) {
            m_unknownWorkers.emplace_back(row.className);
            continue;
        }
        for (workspace::FileKind kind : row.kinds)
            addType(kind, cls);
    }
}

Ref<Object> FileActionImpl::createForKind(workspace::FileKind kind) const
{
    auto found = m_types.find(kind);
    return found == m_types.end() ? nullptr : found->second->createObject();
}

ClassHelper* FileActionImpl::getWorkerClass(workspace::FileKind kind) const
{
    auto found = m_types.find(kind);
    return found == m_types.end() ? nullptr : found->second;
}

Ref<InputStream> FileActionImpl::openFileStream(workspace::DataFile* file)
{
    if (!file)
        return nullptr;
    if (Ref<InputStream> stream = openThroughTree(file))
        return stream;
    // Only an ESystem means "does not open" here; another exception reaches the caller, unlike in
    // the attempt through the tree.
    try {
        return globalFileSystem().openInputStream(file->getPath());
    } catch (const ESystem&) {
        return nullptr;
    }
}

Ref<Object> FileActionImpl::performBinary(ActionContext& context)
{
    Ref<InputStream> stream = openFileStream(dynamic_cast<workspace::DataFile*>(context.object));
    Ref<IByteArray> bytes = stream ? queryInterface<IByteArray>(stream) : nullptr;
    return bytes ? performOnBytes(context, bytes.get()) : nullptr;
}

std::vector<String> findUnknownWorkers(IActionRegistry& registry)
{
    std::vector<String> unknown;
    for (const Ref<IObjectAction>& action : registry.getAllActions())
        if (auto* file = dynamic_cast<FileActionImpl*>(objectOf(action.get())))
            for (const String& name : file->getUnknownWorkers())
                unknown.push_back(file->getName() + ": " + name);
    return unknown;
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::StaticAction>;
template class olv::ClassRecord<olv::app::FileActionImpl>;
