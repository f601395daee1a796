/*
 * Holds the process's one EditorDebugger pointer, unowned; whoever loads it also sees what was
 * written before it was stored.
 */
#include "workspace/ui/EditorDebugger.h"

#include <atomic>

namespace olv::workspace {

namespace {

std::atomic<EditorDebugger*> s_debugger{nullptr};

} // namespace

void setEditorDebugger(EditorDebugger* debugger)
{
    s_debugger.store(debugger, std::memory_order_release);
}

EditorDebugger* getEditorDebugger()
{
    return s_debugger.load(std::memory_order_acquire);
}

} // namespace olv::workspace
