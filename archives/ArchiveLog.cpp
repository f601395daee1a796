/*
 * Sends each warning to the calling thread's innermost scope, else to the process-wide sink, else
 * to the trace. Scopes chain through m_outer, so they must end in reverse order on the thread that
 * made them.
 */
#include "archives/ArchiveLog.h"

#include "platform/runtime/CodeModule.h"

#include <mutex>
#include <utility>

namespace olv::archives {

namespace {

struct SinkSlot {
    std::mutex lock;
    ArchiveLogSink sink;
};

SinkSlot& slot()
{
    static SinkSlot s;
    return s;
}

thread_local ArchiveLogScope* t_scope = nullptr;

} // namespace

ArchiveLogSink setArchiveLogSink(ArchiveLogSink sink)
{
    std::lock_guard guard(slot().lock);
    return std::exchange(slot().sink, std::move(sink));
}

ArchiveLogScope::ArchiveLogScope(ArchiveLogSink sink) : m_sink(std::move(sink)), m_outer(t_scope)
{
    t_scope = this;
}

ArchiveLogScope::~ArchiveLogScope()
{
    t_scope = m_outer;
}

void logArchiveWarning(const String& line)
{
    // A scope with an empty sink passes the line to the process-wide sink, not to the outer scope.
    if (t_scope && t_scope->m_sink) {
        t_scope->m_sink(line);
        return;
    }
    // Called on a copy, outside the lock: a sink that logs or replaces the sink would otherwise
    // lock the mutex twice.
    ArchiveLogSink sink;
    {
        std::lock_guard guard(slot().lock);
        sink = slot().sink;
    }
    if (sink)
        sink(line);
    else
        globalCodeModule().trace(line + "\n");
}

} // namespace olv::archives
