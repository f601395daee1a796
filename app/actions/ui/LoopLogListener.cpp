/*
 * Three kinds of log notification become one queue of notes, so that post alone decides when they
 * are delivered. Two flags steer it: m_draining says that some call is already emptying the queue,
 * m_queued that an event which will empty it is on its way. A post on the dispatch thread drains
 * right there, while posts from other threads share one queued event. Either way the listener is
 * called with the mutex released, so it may cause new notifications itself.
 */
#include "app/actions/ui/LoopLogListener.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Application.h"

namespace olv::app {

LoopLogListener::LoopLogListener(LogListener* target) : m_target(target) {}

void LoopLogListener::detach()
{
    const std::lock_guard lock(m_mutex);
    m_target = nullptr;
    m_waiting.clear();
}

void LoopLogListener::itemChanged(LogItem* item)
{
    post({0, nullptr, item});
}

void LoopLogListener::itemAdded(LogItem* parent, LogItem* item)
{
    post({1, parent, item});
}

void LoopLogListener::itemRemoved(LogItem* item)
{
    post({-1, nullptr, item});
}

void LoopLogListener::post(Note note)
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_target)
            return;
        m_waiting.push_back(std::move(note));
        if (m_draining)
            return; // the running drain takes it, after those before it
        if (!ui::EventQueue::isDispatchThread()) {
            if (m_queued)
                return;
            m_queued = true;
            // The mutex is not recursive and the catch below takes it again, so it has to be free
            // before invokeLater.
            lock.unlock();
            // The queued lambda holds a counted reference, so this object lives until the event
            // has run.
            const Ref<LoopLogListener> self(this);
            try {
                ui::EventQueue::invokeLater(make<ui::RunnableAction>([self] {
                    {
                        const std::lock_guard lock(self->m_mutex);
                        self->m_queued = false;
                        // A drain may still be on the stack, for instance when the listener runs a
                        // nested message loop; it takes the waiting notes too.
                        if (self->m_draining)
                            return;
                        self->m_draining = true;
                    }
                    self->drain();
                }));
            } catch (const IllegalStateException&) {
                // No message loop: the notifications wait for the next attempt.
                const std::lock_guard relock(m_mutex);
                m_queued = false;
            }
            return;
        }
        m_draining = true;
    }
    drain();
}

void LoopLogListener::drain()
{
    // A listener that throws ends this drain; the next notification starts another.
    bool emptied = false;
    struct EndDrain {
        LoopLogListener& self;
        const bool& emptied;
        ~EndDrain()
        {
            // Only an exception from the listener leaves emptied false. The flag must then be
            // cleared here, or post would leave later notes waiting for a drain that has ended.
            if (emptied)
                return;
            const std::lock_guard lock(self.m_mutex);
            self.m_draining = false;
        }
    } end{*this, emptied};
    for (;;) {
        Note note;
        LogListener* target = nullptr;
        Ref<Object> hold;
        {
            const std::lock_guard lock(m_mutex);
            if (m_waiting.empty()) {
                // Under the same lock as the check, so a notification posted now starts anew.
                m_draining = false;
                emptied = true;
                return;
            }
            note = std::move(m_waiting.front());
            m_waiting.pop_front();
            target = m_target.get();
            // The call below runs without the lock, so the target is held for its length. A detach
            // in the meantime does not stop the note already taken out.
            hold = keepAlive(target);
        }
        // Without a target the note is dropped, and the loop goes on to empty the queue.
        if (!target)
            continue;
        if (note.change > 0)
            target->itemAdded(note.parent.get(), note.item.get());
        else if (note.change < 0)
            target->itemRemoved(note.item.get());
        else
            target->itemChanged(note.item.get());
    }
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::LoopLogListener>;
