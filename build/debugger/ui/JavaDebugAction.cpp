/*
 * Offers and starts a Java debugging session on the context's file. canHandle gates it on the
 * file's kind and on no debugger being current; perform builds the debugger, starts it with a log
 * and a refresh callback, and returns it.
 */
#include "build/debugger/ui/JavaDebugAction.h"

#include "build/debugger/JavaDebugger.h"

#include "app/actions/ui/ObjectActions.h"

#include "workspace/DataFile.h"

namespace olv::build {

int JavaDebugAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file || JavaDebugger::getCurrent())
        return 0;
    const workspace::FileKind kind = file->getTypeCode();
    return kind == workspace::FileKind::Java || kind == workspace::FileKind::ClassFile ? 1 : 0;
}

Ref<Object> JavaDebugAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    auto debugger = make<JavaDebugger>(file);
    const app::LogWriter none;
    std::function<void()> refresh;
    // The callback keeps its own reference to the actions, so it stays valid after perform
    // returns; without actions it stays empty.
    if (context.objectActions)
        refresh = [actions = Ref<app::ObjectActions>(context.objectActions)] {
            actions->postUpdate();
        };
    debugger->start(context.logWriter ? *context.logWriter : none, std::move(refresh));
    context.setHandled();
    return debugger;
}

void registerJavaDebugger(app::IActionRegistry* registry)
{
    registerJavaDebuggerClasses();
    registerClass<JavaDebugAction>();
    if (registry)
        registry->registerAction(make<JavaDebugAction>().get());
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::JavaDebugAction>;
