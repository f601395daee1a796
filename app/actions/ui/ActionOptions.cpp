/*
 * Runs one operation over a single object, a folder tree or a collection, and takes care of
 * options, stopping, timing and the choice of thread. Control goes from run to runBody, which
 * processes the object or starts a walk; the walks hand their items to runItem, which may come
 * back through run. The context carries state down: its options tell a nested run from a top-level
 * one, and its log writer decides where timed items land. A stop travels up as the STOP flag or a
 * false return, and the atomic m_stopRequested lets another thread ask for it.
 */
#include "app/actions/ui/ActionOptions.h"

#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/ObjectActions.h"

#include "workspace/FileSet.h"

#include "platform/runtime/CodeModule.h"

#include <optional>

namespace olv::app {

namespace {

constexpr std::uint8_t kHandledAndStop = ActionContext::HANDLED | ActionContext::STOP;

bool stopped(const ActionContext& context)
{
    return (context.flags & ActionContext::STOP) != 0;
}

} // namespace

ActionOptions::ActionOptions() = default;
ActionOptions::~ActionOptions() = default;

void ActionOptions::getDescription(String& out, Object* object)
{
    StringBuffer text(128);
    text.append(getName()).append(String(" ")).append(object ? object->toString() : String());
    out = text.toString();
}

Ref<ActionThread> ActionOptions::getThread() const
{
    std::lock_guard lock(m_threadLock);
    return m_thread;
}

Ref<Object> ActionOptions::run(ActionContext& context)
{
    const bool hadOptions = context.options != nullptr;
    if (!hadOptions) {
        context.options = this;
        // Only a run that found no options in its context clears the stop; if the nested run of an
        // item did so, a requestStop made during the walk would be lost.
        m_stopRequested.store(false);
    }
    // A top-level run asks even with CONFIRMED set. With the default flags 0x07 (0x01 | 0x02 |
    // 0x04) a walk over five files asks once: the five nested runs find options with CONFIRMED and
    // skip the dialog.
    if (!hadOptions || !(context.options->flags & CONFIRMED))
        if (!context.options->showOptionsDialog()) {
            // STOP makes runItem return false, so cancelling the dialog of one item also ends the
            // walk around it.
            context.flags |= kHandledAndStop;
            return nullptr;
        }
    // An item of a threaded walk is already on the walk's thread: it runs there, in order.
    if ((flags & THREADED) && !ActionThread::onActionThread()) {
        auto thread = make<ActionThread>(this, [](Object& target, ActionContext& params) {
            static_cast<ActionOptions&>(target).runBody(params);
        });
        {
            std::lock_guard lock(m_threadLock);
            m_thread = thread;
        }
        // The work gets its own copy of the context, so flags it sets do not come back here; the
        // caller sees HANDLED as soon as the thread is started.
        thread->start(context);
    } else if (ActionThread::onActionThread()) {
        runBody(context);
    } else {
        WaitCursor cursor;
        runBody(context);
    }
    context.setHandled();
    return nullptr;
}

void ActionOptions::runBody(ActionContext& context)
{
    LogWriter* outer = context.logWriter;
    // The writer put into the context below is a local of this call, so the outer pointer has to
    // come back even when the work throws.
    struct RestoreWriter {
        ActionContext& context;
        LogWriter* outer;
        ~RestoreWriter() { context.logWriter = outer; }
    } restore{context, outer};

    Ref<TimeLogItem> item;
    std::optional<LogWriter> local;
    if (flags & TIMED) {
        String text;
        (context.options ? context.options : this)->getDescription(text, context.object);
        item = make<TimeLogItem>(text);
        item->start();
        if (outer)
            local.emplace(*outer, item.get());
        else if (context.objectActions)
            local.emplace(context.objectActions->getLog(), item.get());
        if (local)
            context.logWriter = &*local;
    }
    TimeLogItemGuard guard(item);

    if (auto* folder = dynamic_cast<workspace::FileSet*>(context.object))
        walkFolder(*folder, context);
    else if (auto* collection = dynamic_cast<ObjectCollection*>(context.object))
        runOnCollection(*collection, context);
    else
        processObject(context);

    const bool nested = context.options != this;
    // Drops the item of a nested run that logged nothing beneath it; the local reference keeps the
    // item usable for the lines below.
    if (nested && (context.flags & ActionContext::DROP_EMPTY_TIMED_ITEM) && item && outer &&
        !item->hasChildren())
        outer->removeLast();
    // A run that was stopped did not finish: its item keeps reading " (Not finished)".
    const bool finished = !stopped(context);
    guard.release();
    if (item && finished) {
        item->finish();
        if (local)
            local->notifyChanged(item.get());
    }
    if (context.objectActions)
        context.objectActions->postUpdate();
    reportResult(context);
    context.logWriter = outer;
    if (item && finished)
        item->finish();
}

bool ActionOptions::stopRequested(ActionContext& context)
{
    if (m_stopRequested.load())
        context.flags |= ActionContext::STOP;
    return stopped(context);
}

bool ActionOptions::runItem(Object* item, ActionContext& context, bool walkContainers)
{
    if (stopRequested(context))
        return false;
    ActionContext copy(item, context);
    // Containers met in a walk are walked directly and not through run, so they get no log item of
    // their own even with PER_ITEM.
    if (walkContainers && dynamic_cast<workspace::FileSet*>(item))
        runOnChildren(static_cast<workspace::FileSet&>(*item), copy);
    else if (walkContainers && dynamic_cast<ObjectCollection*>(item))
        runOnCollection(static_cast<ObjectCollection&>(*item), copy);
    else if (flags & PER_ITEM)
        run(copy);
    else
        processObject(copy);
    return !stopped(copy);
}

void ActionOptions::runOnChildren(workspace::FileSet& folder, ActionContext& context)
{
    if (LinkedListObject* list = folder.getFiles()) {
        // Copies the references, so work on one file may change the folder's list without
        // upsetting this loop.
        const std::vector<Ref<Object>> files = list->items();
        for (const Ref<Object>& file : files)
            if (!runItem(file.get(), context, false)) {
                context.flags |= kHandledAndStop;
                return;
            }
    }
    const bool recursive = context.options ? (context.options->flags & RECURSIVE) : (flags & RECURSIVE);
    if (recursive)
        if (LinkedListObject* list = folder.getFileSets()) {
            const std::vector<Ref<Object>> sets = list->items();
            for (const Ref<Object>& set : sets)
                if (!runItem(set.get(), context, true)) {
                    context.flags |= ActionContext::STOP;
                    break;
                }
        }
    context.setHandled();
}

void ActionOptions::runOnCollection(ObjectCollection& collection, ActionContext& context)
{
    Ref<VectorObject> children = collection.getChildren();
    if (children)
        for (const Ref<Object>& child : children->items())
            if (!runItem(child.get(), context, (flags & RECURSIVE) != 0)) {
                context.flags |= ActionContext::STOP;
                break;
            }
    context.setHandled();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ActionOptions>;
