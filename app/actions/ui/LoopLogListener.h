// LoopLogListener: hands a log's notifications to a listener on the message-loop thread, in
// the order the log made them. Workers add log items while widgets show the log; a widget's
// listener registers this one with the log in its place. On the message-loop thread with
// nothing waiting, a notification is passed on at once; otherwise it waits in a queue that one
// queued event empties. The items of waiting notifications are held until they are passed on.
#pragma once

#include "app/actions/ProjectLog.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/model/ListenerList.h"

#include <deque>
#include <mutex>

namespace olv::app {

class LoopLogListener : public Extends<LoopLogListener, CodeObject, LogListener> {
public:
    static constexpr const char* s_className = "LoopLogListener";
    // The target is not held; nothing reaches it once it is gone or detached.
    explicit LoopLogListener(LogListener* target);

    // Passes nothing on from now, waiting notifications included.
    void detach();

    void itemChanged(LogItem* item) override;
    void itemAdded(LogItem* parent, LogItem* item) override;
    void itemRemoved(LogItem* item) override;

private:
    struct Note {
        int change; // as ProjectLog::notifyListeners
        Ref<LogItem> parent;
        Ref<LogItem> item;
    };
    void post(Note note);
    // Passes on waiting notifications until none is left; on the message-loop thread only.
    void drain();

    std::mutex m_mutex; // guards everything below
    ui::WeakInterface<LogListener> m_target;
    std::deque<Note> m_waiting;
    bool m_draining = false;
    bool m_queued = false;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::LoopLogListener>;
