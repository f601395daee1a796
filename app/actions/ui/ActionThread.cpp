/*
 * Calls a stored operation on a runtime thread with a kept copy of the caller's context, then
 * releases the copy and the target.
 */
#include "app/actions/ui/ActionThread.h"

namespace olv::app {

ActionThread::ActionThread(Object* target, Member member)
    : m_target(keepAlive(target)), m_member(std::move(member))
{}

void ActionThread::setContext(const ActionContext& context)
{
    m_params.reset();
    m_params.emplace(context);
}

void ActionThread::start(const ActionContext& context)
{
    // The copy must be in place before the thread starts, because run may read m_params at once.
    setContext(context);
    Thread::start();
}

void ActionThread::run()
{
    // What the run held goes with its end: its holders may in turn hold this thread.
    struct Release {
        ActionThread& self;
        ~Release()
        {
            // Happens when the operation throws, too.
            self.m_params.reset();
            self.m_target = nullptr;
        }
    } release{*this};
    Object& target = m_target ? *m_target : *this;
    if (m_params) {
        m_member(target, m_params->get());
    } else {
        ActionContext none;
        m_member(target, none);
    }
}

bool ActionThread::onActionThread()
{
    return dynamic_cast<ActionThread*>(Thread::currentThread()) != nullptr;
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ActionThread>;
