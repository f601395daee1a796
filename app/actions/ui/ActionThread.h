// ActionThread: runs one operation of an object on a runtime thread with its own copy of an
// action context. The copy holds every object the context names and its own log writer, so
// the caller may let go of all of them (close the workspace, delete the file) while it runs.
#pragma once

#include "app/actions/ui/KeptActionContext.h"

#include "platform/runtime/Thread.h"

#include <functional>
#include <optional>

namespace olv::app {

class ActionThread : public Extends<ActionThread, Thread> {
public:
    static constexpr const char* s_className = "ActionThread";
    // The operation, called with the target (the thread itself when the target is none).
    using Member = std::function<void(Object& target, ActionContext& context)>;

    ActionThread(Object* target, Member member);

    // The thread's copy of the context: result flags clear, objects held, writer copied.
    void setContext(const ActionContext& context);
    // setContext, then the thread starts; the caller may drop its reference at once.
    virtual void start(const ActionContext& context);
    using Thread::start;
    void run() override;

    // The copy the operation works on; none before setContext and after the run.
    ActionContext* getParams() { return m_params ? &m_params->get() : nullptr; }

    // Whether the caller runs on an action thread.
    static bool onActionThread();

private:
    Ref<Object> m_target;
    Member m_member;
    std::optional<KeptActionContext> m_params;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ActionThread>;
