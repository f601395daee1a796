/*
 * Copies an action context and holds references to what it names, so that work can go on after the
 * caller has returned.
 */
#include "app/actions/ui/KeptActionContext.h"

#include "app/actions/ui/ActionOptions.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/Application.h"
#include "platform/ui/Component.h"

#include <QCoreApplication>

namespace olv::app {

KeptActionContext::KeptActionContext(const ActionContext& context) : m_context(context)
{
    // keepAlive: an object that lives in place (on its owner's stack) is never counted.
    for (Object* object : {context.object, context.parent, context.extra})
        m_held.push_back(keepAlive(object));
    m_held.push_back(keepAlive(static_cast<Object*>(context.objectActions)));
    m_held.push_back(keepAlive(static_cast<Object*>(context.options)));
    if (context.component)
        m_component = ui::holderOf(context.component);
    m_held.push_back(keepAlive(context.filter));
    if (context.logWriter) {
        m_writer.emplace(*context.logWriter);
        // The copied context still points to the caller's writer, which may be gone when the work
        // logs, so it is turned to the kept one.
        m_context.logWriter = &*m_writer;
    }
}

KeptActionContext::~KeptActionContext()
{
    // On the dispatch thread, or without a Qt application, the reference is simply dropped with
    // the members.
    if (!m_component || ui::EventQueue::isDispatchThread() || !QCoreApplication::instance())
        return;
    // Moved into the action, so that the reference is let go where the action runs.
    ui::EventQueue::invokeLater(
        make<ui::RunnableAction>([component = std::move(m_component)]() mutable { component = nullptr; }));
}

} // namespace olv::app
