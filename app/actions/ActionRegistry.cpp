/*
 * Finds actions by name and runs them on a file or a folder. performAction takes the name's lists
 * from under the lock and then works without it, so an action may call back into the registry. A
 * file goes through runOnFile to runOne, which answers from the file's cache or performs the
 * action inside a timed log step and stores the result. A folder goes through walkFolder, which
 * runs the folder action or sends the files down that same path, and then descends if asked to.
 */
#include "app/actions/ActionRegistry.h"

#include "app/actions/ActionCache.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"
#include "workspace/IFileSetActions.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <optional>

namespace olv::app {

namespace {

// The context's writer for the length of a scope, put back when the scope is left.
class WriterSwap {
public:
    // The old writer is saved in the initializer, before the body replaces it.
    WriterSwap(ActionContext& context, LogWriter* writer) : m_context(context), m_saved(context.logWriter)
    {
        context.logWriter = writer;
    }
    ~WriterSwap() { m_context.logWriter = m_saved; }
    WriterSwap(const WriterSwap&) = delete;
    WriterSwap& operator=(const WriterSwap&) = delete;

private:
    ActionContext& m_context;
    LogWriter* m_saved;
};

// A timed step under the context's writer, whose items go under the step while it runs; no
// step (and the context's writer unchanged) when the context writes nowhere.
class TimedStep {
public:
    TimedStep(ActionContext& context, const String& text) : m_outer(context.logWriter)
    {
        if (!m_outer)
            return;
        m_item = make<TimeLogItem>(text);
        m_item->start();
        m_child.emplace(*m_outer, m_item.get());
        m_swap.emplace(context, &*m_child);
    }
    ~TimedStep()
    {
        // The context gets its own writer back before the item is finished, so nothing more is
        // logged under a closed step. It also stops pointing at m_child before that is destroyed.
        m_swap.reset();
        if (m_item) {
            m_item->finish();
            m_outer->notifyChanged(m_item.get());
        }
    }
    TimedStep(const TimedStep&) = delete;
    TimedStep& operator=(const TimedStep&) = delete;

private:
    LogWriter* m_outer;
    Ref<TimeLogItem> m_item;
    std::optional<LogWriter> m_child;
    std::optional<WriterSwap> m_swap;
};

// "Error : Action [name] on file [path] failed", with the file's full path (its text for an
// object that is no file), so that a line read apart from its timed item still says which.
String failedOnFile(const String& name, const ActionContext& context)
{
    const auto* file = dynamic_cast<const workspace::DataFile*>(context.object);
    const String where = file ? file->getPath() : context.object->toString();
    return "Error : Action [" + name + "] on file [" + where + "] failed";
}

void registerActionClasses()
{
    registerLogClasses();
    registerClass<TypeActionHolder>();
    registerClass<ActionCacheObject>();
}

} // namespace

// The caller holds the registry's lock. The list is replaced by a longer copy instead of being
// changed: a run that took the snapshot {A} goes on with {A} while B is added, and the next lookup
// gets {A, B}.
void TypeActionHolder::add(IObjectAction* action)
{
    if (!m_actions)
        m_actions = make<VectorObject>();
    m_actions->add(Ref<Object>(objectOf(action)));
    auto next = std::make_shared<Actions>(*m_snapshot);
    next->push_back(Ref<IObjectAction>(action));
    m_snapshot = std::move(next);
}

void TypeActionHolder::remove(IObjectAction* action)
{
    // m_actions is created by the first add, so it can still be null here. An action that is not
    // in it leaves the snapshot as it is.
    if (!m_actions || !m_actions->removeObject(objectOf(action)))
        return;
    auto next = std::make_shared<Actions>(*m_snapshot);
    for (auto it = next->begin(); it != next->end(); ++it)
        if (it->get() == action) {
            next->erase(it);
            // Erasing invalidates the iterator, so the loop must end here; one registration is
            // removed per call.
            break;
        }
    m_snapshot = std::move(next);
}

void TypeActionHolder::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &TypeActionHolder::m_name);
    fields.addInterface("m_fileSetAction", &TypeActionHolder::m_fileSetAction);
    fields.addVector("m_actions", "Object", &TypeActionHolder::m_actions);
}

ActionRegistryImpl::ActionRegistryImpl(String cacheFolder)
    : m_log(make<ProjectLog>()), m_cacheFolder(std::move(cacheFolder))
{
    registerActionClasses();
    const CachePaths paths(m_cacheFolder);
    auto clean = make<CleanAction>(this, paths);
    auto write = make<WriteCacheObjectAction>(this, paths);
    auto writeFolder = make<WriteCacheFolderAction>(this, paths);
    registerAction(clean.get());
    registerAction(write.get());
    // "writeCacheObject" now has a file action and a folder action in one holder, and the object's
    // type decides which one runs. Registering here, before other code can reach the registry,
    // gives this writer the name's folder slot.
    registerFileSetAction(writeFolder.get());
    m_builtIns = {clean, write, writeFolder};
}

ActionRegistryImpl::~ActionRegistryImpl()
{
    // Cached results go before the actions, and both go while the lock and the log still exist.
    // Member destruction alone would release m_builtIns and m_holders first.
    m_cacheObjects.clear();
    m_holders.clear();
}

String ActionRegistryImpl::defaultCacheFolder()
{
    return globalModuleRegistry().getSettingsFolder() + "/cache";
}

ActionRegistryImpl* ActionRegistryImpl::getGlobal()
{
    // A function static is initialized once even when threads race for it. The interfaces are
    // registered before the registry is built, and the static reference owns the registry, so
    // callers borrow the pointer.
    static const Ref<ActionRegistryImpl> registry = [] {
        registerActionInterfaces();
        return make<ActionRegistryImpl>(defaultCacheFolder());
    }();
    return registry.get();
}

IActionRegistry* globalActionRegistry()
{
    return ActionRegistryImpl::getGlobal();
}

void registerActionInterfaces()
{
    static const bool done = [] {
        const std::pair<const char*, Guid> names[] = {
            {IObjectAction::s_interfaceName, IObjectAction::IID},
            {"IAsciiFileAction", Guid::parse("6b4d9740-e111-4483-a190-3f82c8f15d2e")},
            {IFileSetAction::s_interfaceName, IFileSetAction::IID},
            {IActionRegistry::s_interfaceName, IActionRegistry::IID},
            {"IFileSetActions", workspace::IFileSetActions::IID},
            {"IArchiveActions", Guid::parse("cf5791c7-c0c4-48c8-a0b0-519edb8ce041")},
            {"IDocument", Guid::parse("c3f7cdba-245d-11d0-bba6-000000000000")},
            {"IRecord", Guid::parse("c3f7cdeb-245d-11d0-bba6-000000000000")},
        };
        for (const auto& [name, iid] : names)
            globalRuntime().registerInterface(name, iid);
        return true;
    }();
    (void)done;
}

bool ActionRegistryImpl::findHolder(const String& name, Holder& holder) const
{
    std::lock_guard lock(m_lock);
    auto found = m_holders.find(name);
    if (found == m_holders.end())
        return false;
    // Copying the two references under the lock is enough: the list they lead to does not change,
    // and they keep the actions alive even if one is unregistered during the run. When the name is
    // unknown, the output is left untouched.
    holder.actions = found->second->getActions();
    holder.fileSetAction = found->second->m_fileSetAction;
    return true;
}

Ref<TypeActionHolder> ActionRegistryImpl::holderFor(const String& name)
{
    // The caller must hold m_lock, which is not recursive. The lookup inserts an empty reference
    // for a new name, filled just below. Holders stay in the table after their last action is
    // removed.
    Ref<TypeActionHolder>& holder = m_holders[name];
    if (!holder)
        holder = make<TypeActionHolder>(name);
    return holder;
}

int ActionRegistryImpl::canPerform(const String& name, ActionContext& context)
{
    Holder holder;
    if (!findHolder(name, holder))
        return 0;
    // Without a folder action a folder is walked file by file (performAction), so a name with
    // file actions can be performed on it: a folder's "parse" logs a run for each of its files.
    if (dynamic_cast<workspace::FileSet*>(context.object))
        return holder.fileSetAction      ? holder.fileSetAction->canPerform(context)
               : holder.actions->empty() ? 0
                                         : 1;
    // A null object fails both casts and ends here with 0 too.
    if (!dynamic_cast<workspace::DataFile*>(context.object))
        return 0;
    // The first non-zero state in registration order is the answer; later actions are not asked.
    for (const Ref<IObjectAction>& action : *holder.actions)
        if (int state = action->canHandle(context))
            return state;
    return 0;
}

Ref<IObjectAction> ActionRegistryImpl::findAction(const String& name, ActionContext& context)
{
    Holder holder;
    if (!findHolder(name, holder))
        return nullptr;
    // Unlike canPerform, this does not check the object's type, so canHandle has to turn down
    // objects it cannot work on.
    for (const Ref<IObjectAction>& action : *holder.actions)
        if (action->canHandle(context))
            return action;
    return nullptr;
}

std::vector<Ref<IObjectAction>> ActionRegistryImpl::getAllActions()
{
    std::lock_guard lock(m_lock);
    // Folder actions are not included. Actions of one name keep their registration order, but the
    // names come in hash table order.
    std::vector<Ref<IObjectAction>> all;
    for (const auto& [name, holder] : m_holders)
        for (const Ref<IObjectAction>& action : *holder->getActions())
            all.push_back(action);
    return all;
}

void ActionRegistryImpl::registerAction(IObjectAction* action)
{
    // The name is asked for before locking, so the action's own code does not run under the lock.
    const String name = action->getName();
    std::lock_guard lock(m_lock);
    holderFor(name)->add(action);
}

void ActionRegistryImpl::unregisterAction(IObjectAction* action)
{
    // The action must still answer the name it was registered under, or it is not found and stays
    // registered.
    const String name = action->getName();
    std::lock_guard lock(m_lock);
    if (auto found = m_holders.find(name); found != m_holders.end())
        found->second->remove(action);
}

void ActionRegistryImpl::registerFileSetAction(IFileSetAction* action)
{
    const String name = action->getName();
    std::lock_guard lock(m_lock);
    // The first folder action keeps its name: a later one (an empty writer registered under
    // the same name) does not silently take the place of one that works.
    Ref<IFileSetAction>& slot = holderFor(name)->m_fileSetAction;
    if (!slot)
        slot = Ref<IFileSetAction>(action);
}

void ActionRegistryImpl::unregisterFileSetAction(IFileSetAction* action)
{
    const String name = action->getName();
    std::lock_guard lock(m_lock);
    // The identity check matters because registerFileSetAction may have refused this action:
    // unregistering it must not remove the one that holds the slot.
    if (auto found = m_holders.find(name);
        found != m_holders.end() && found->second->m_fileSetAction.get() == action)
        found->second->m_fileSetAction = nullptr;
}

Ref<ActionCacheObject> ActionRegistryImpl::getCacheObject(workspace::DataFile* file, bool create)
{
    // Callers may pass the result of a failed cast, so null simply means no cache.
    if (!file)
        return nullptr;
    std::lock_guard lock(m_lock);
    auto found = m_cacheObjects.find(file);
    // An entry whose file is gone belongs to an earlier file at the same address.
    if (found != m_cacheObjects.end() && found->second.file.get() != file) {
        m_cacheObjects.erase(found);
        found = m_cacheObjects.end();
    }
    if (found != m_cacheObjects.end())
        return found->second.cache;
    if (!create)
        return nullptr;
    auto cache = make<ActionCacheObject>();
    // Created under the same lock as the lookup, so two threads asking at once share one cache
    // object. The weak reference lets the file be freed while its entry remains.
    m_cacheObjects.emplace(file, CacheEntry{Weak<workspace::DataFile>(file), cache});
    return cache;
}

void ActionRegistryImpl::removeCacheObject(workspace::DataFile* file)
{
    std::lock_guard lock(m_lock);
    // A run that already holds the cache object can go on using it, but what it stores there is no
    // longer found: the next lookup makes a new one.
    m_cacheObjects.erase(file);
}

Ref<Object> ActionRegistryImpl::getCachedResult(const String& name, ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    // Not created when absent, so a mere question leaves no empty entry behind.
    Ref<ActionCacheObject> cache = getCacheObject(file, false);
    return cache ? cache->getCachedObject(name, file) : nullptr;
}

Ref<Object> ActionRegistryImpl::performAction(const String& name, ActionContext& context)
{
    Holder holder;
    if (!findHolder(name, holder))
        return nullptr;
    // Keeps the object alive for the whole run, even if an action drops the last other reference
    // to it.
    const Ref<Object> keep = keepAlive(context.object);
    LogWriter own(m_log.get());
    // Declared after the local writer and so destroyed before it: the context gets its null writer
    // back before that writer is gone.
    std::optional<WriterSwap> swap;
    if (!context.logWriter)
        swap.emplace(context, &own);
    if (auto* folder = dynamic_cast<workspace::FileSet*>(context.object))
        return make<Integer>(walkFolder(holder, name, *folder, context));
    return runOnFile(*holder.actions, context);
}

Ref<Object> ActionRegistryImpl::runOnFile(const TypeActionHolder::Actions& actions, ActionContext& context)
{
    for (const Ref<IObjectAction>& action : actions) {
        if (!action->canHandle(context))
            continue;
        Ref<Object> result = runOne(*action, context);
        // The flag decides, not the result: an action may handle the file and return none, and the
        // loop still ends. The flag should be clear on entry, as it is in the copies walkFolder
        // makes, or the first action that applies ends the loop.
        if (context.isHandled())
            return result;
    }
    return nullptr;
}

Ref<Object> ActionRegistryImpl::runOne(IObjectAction& action, ActionContext& context)
{
    const String name = action.getName();
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    const bool cached = file && action.isCacheable(context);
    // A hit counts as handled and returns before the timed step starts, so it leaves no item in
    // the log.
    if (cached)
        if (Ref<Object> result = getCachedResult(name, context)) {
            context.setHandled();
            return result;
        }
    // Opened outside the try block so that it is still running in the handlers, and a failure line
    // lands under this action's item.
    TimedStep step(context, name + " " + context.object->toString());
    try {
        Ref<Object> result = action.perform(context);
        if (result) {
            context.setHandled();
            // The cache object is fetched again, not kept from the lookup, because the action or
            // another thread may have removed it meanwhile. A missing result is not stored.
            if (cached)
                getCacheObject(file, true)->putCachedObject(name, file, result);
        }
        return result;
    } catch (const Throwable& e) {
        // The reader's own words after the line that names the action and the file.
        logFailure(context, failedOnFile(name, context) + ": " + e.toString());
    } catch (...) {
        logFailure(context, failedOnFile(name, context));
    }
    // An action may have set the flag before it threw; clearing it lets runOnFile try the next
    // action. Other bits survive: 0x05 becomes 0x04.
    context.flags &= static_cast<std::uint8_t>(~ActionContext::HANDLED);
    return nullptr;
}

int ActionRegistryImpl::walkFolder(const Holder& holder, const String& name, workspace::FileSet& folder,
                                   ActionContext& context)
{
    TimedStep step(context, name + " Folder " + folder.toString());
    if (holder.fileSetAction) {
        try {
            holder.fileSetAction->perform(context);
        } catch (const Throwable& e) {
            // The walk goes on to the sub-folders after a Throwable, whereas the handler below
            // ends it with 1.
            logFailure(context, e.toString());
        } catch (...) {
            logFailure(context, "Error : Action [" + name + "] on folder [" + folder.toString() + "] failed");
            return 1;
        }
    } else if (LinkedListObject* list = folder.getFiles()) {
        // The loop runs over its own list of references, so an action may add or remove files in
        // the folder meanwhile.
        const std::vector<Ref<Object>> files = list->items();
        for (const Ref<Object>& file : files) {
            if (context.filter && !context.filter->accept(file.get()))
                continue;
            // As for a single file: an action that leaves the file unhandled (the object-file
            // "parse" refusing an object file of no known extension) hands it to the next.
            ActionContext copy(file.get(), context);
            runOnFile(*holder.actions, copy);
        }
    }
    // The copies carry the recurse setting and the current writer, so the walk reaches deeper
    // levels and a sub-folder's step is logged inside its parent's. The filter is not applied to
    // the sub-folders themselves.
    if (context.recurse)
        if (LinkedListObject* list = folder.getFileSets()) {
            const std::vector<Ref<Object>> sets = list->items();
            for (const Ref<Object>& set : sets) {
                ActionContext copy(set.get(), context);
                walkFolder(holder, name, static_cast<workspace::FileSet&>(*set), copy);
            }
        }
    // Failures logged for single files or sub-folders do not change this answer.
    return 0;
}

void ActionRegistryImpl::logFailure(ActionContext& context, const String& line)
{
    // performAction supplies a writer, but an action can clear it, for example with
    // ActionContext::reset; the line then goes to the registry's own log.
    if (context.logWriter)
        context.logWriter->addText(line);
    else
        m_log->addText(line);
}

} // namespace olv::app

// The header declares these instantiations extern, so one source file has to define them or the
// program does not link.
template class olv::ClassRecord<olv::app::TypeActionHolder>;
template class olv::ClassRecord<olv::app::ActionRegistryImpl>;
