// IDebugger: what the debug window and the console ask of whatever debugger runs (only the jdb
// driver here), and IDebuggerListener, through which a debugger reports its start, its end and
// each stop. Lists are ObjectGroups handed out held; none means no list at all. The listener's
// calls come on the debugger's own thread.
#pragma once

#include "platform/runtime/Collections.h"

#include <cstdint>

namespace olv::build {

class ThreadData;
class VarDataBase;
class VarDataObject;

struct IDebuggerListener : Interface {
    static constexpr Guid IID = Guid::parse("6d2b0b61-41c9-4e2a-8f3d-1b2e0c7a1101");
    static constexpr const char* s_interfaceName = "IDebuggerListener";
    virtual void debugStarted() = 0;
    virtual void debugEnded() = 0;
    // The stop event: a SuspendedState when the stop line was understood, else its text item.
    virtual void debugSuspended(Object* event) = 0;
};

struct IDebugger : Interface {
    static constexpr Guid IID = Guid::parse("6d2b0b61-41c9-4e2a-8f3d-1b2e0c7a1102");
    static constexpr const char* s_interfaceName = "IDebugger";
    // Capability bits of getFlags: the thread menu, the module pane, the register pane and the
    // memory window, the console window.
    static constexpr int kThreadMenu = 0x01, kModules = 0x02, kRegisters = 0x08, kConsole = 0x10;

    virtual String getName() = 0;
    virtual int getFlags() = 0;
    virtual void showConsole() = 0;
    // The listener is not held; removeListener returns once no call to it is under way.
    virtual void setListener(IDebuggerListener* listener) = 0;
    virtual void removeListener() = 0;
    virtual bool isSuspended() = 0;
    virtual bool isFinished() = 0;
    virtual Ref<ObjectGroup> getCallStack() = 0;
    virtual Ref<ObjectGroup> getLocals() = 0;
    virtual Ref<ObjectGroup> getClasses() = 0;
    virtual Ref<ObjectGroup> getRegisters() = 0;
    virtual Ref<VarDataBase> dump(const String& expression) = 0;
    virtual void expand(VarDataObject* object) = 0;
    virtual bool readMemory(std::uint32_t address, int size, std::uint8_t* buffer) = 0;
    // Positive: towards the callers; negative: towards the callees.
    virtual void moveStackFrame(int frames) = 0;
    virtual Ref<ObjectGroup> getThreads() = 0;
    virtual Ref<ThreadData> getActiveThread() = 0;
    virtual void setActiveThread(ThreadData* thread) = 0;
    virtual void suspendThread(ThreadData* thread) = 0;
    virtual void resumeThread(ThreadData* thread) = 0;
    virtual void terminateThread(ThreadData* thread) = 0;
    virtual void setBreakpoint(const String& object, int line) = 0;
    virtual void clearBreakpoint(const String& object, int line) = 0;
    virtual void stepOver() = 0;
    virtual void stepOut() = 0;
    virtual void stepInto() = 0;
    // "object:line", as setBreakpoint takes its object and line.
    virtual void runToCursor(const String& location) = 0;
    virtual void continueExecution() = 0;
    virtual void breakExecution() = 0;
    virtual void stopDebugging() = 0;
};

inline constexpr Guid IID_IDebugger = IDebugger::IID;

} // namespace olv::build
