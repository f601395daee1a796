// A context for work that outlives the call that started it, such as an action on a worker
// thread: it holds everything the context names (object, parent, extra object, ObjectActions,
// options, component, filter) and writes through its own copy of the log writer, which holds
// the log and the item it writes under. Nothing the work uses is freed under it, even when the
// workspace that showed the object is closed meanwhile. Made by the thread that starts the
// work, before it is handed over.
#pragma once

#include "app/actions/ActionContext.h"
#include "app/actions/ProjectLog.h"

#include <optional>
#include <vector>

namespace olv::app {

class KeptActionContext {
public:
    explicit KeptActionContext(const ActionContext& context);
    // The component goes on the message-loop thread: from any other thread its reference is
    // handed there, since the last one takes a Qt widget with it.
    ~KeptActionContext();
    KeptActionContext(const KeptActionContext&) = delete;
    KeptActionContext& operator=(const KeptActionContext&) = delete;

    // The kept context; its log writer, when it has one, is the kept copy.
    ActionContext& get() { return m_context; }
    const ActionContext& get() const { return m_context; }

private:
    std::vector<Ref<Object>> m_held;
    Ref<Object> m_component;
    std::optional<LogWriter> m_writer;
    ActionContext m_context;
};

} // namespace olv::app
