// JavaDebugger: debugs a Java class with the JDK's jdb. It starts jdb on the class of a source
// or class file (qualified by the source's package, its package root as class path and source
// path unless the settings name a class path), sets the stored breakpoints, runs the debuggee,
// turns jdb's stop lines into SuspendedStates and its replies into frames, threads and
// variables, and sends the stepping and breakpoint commands of the debug window.
//
// One Java debugger is current at a time; "debug" is not offered while one is.
#pragma once

#include "build/debugger/DebuggerImpl.h"

#include "workspace/DataFile.h"

#include <optional>

namespace olv::build {

class JavaDebugger : public Extends<JavaDebugger, DebuggerImpl> {
public:
    static constexpr const char* s_className = "JavaDebugger";
    static constexpr int kStartTimeoutMs = 30000, kBreakpointTimeoutMs = 2000, kStopTimeoutMs = 5000;

    // The file whose class is debugged (a .java or .class file); none for tests that give the
    // streams themselves.
    explicit JavaDebugger(workspace::DataFile* file = nullptr);
    ~JavaDebugger() override;

    // The Java debugger that is running (started or starting), or none.
    static Ref<JavaDebugger> getCurrent();

    bool startProcess() override;
    void body() override;
    void handleLine(const app::LogWriter& log, const String& line) override;

    const String& getMainClass() const { return m_mainClass; }
    // How long jdb may take to print its first prompt (tests shorten it).
    void setStartTimeout(int ms) { m_startTimeout = ms; }
    // The class name jdb wants for a breakpoint's object: a source file's path gives its class,
    // qualified with the package the file declares; a class name stays as it is.
    static String breakpointClass(const String& object);

    // IDebugger, jdb's part.
    Ref<ObjectGroup> getCallStack() override;
    Ref<ObjectGroup> getLocals() override;
    Ref<ObjectGroup> getClasses() override;
    Ref<ObjectGroup> getRegisters() override { return nullptr; }
    Ref<VarDataBase> dump(const String& expression) override;
    void expand(VarDataObject* object) override;
    bool readMemory(std::uint32_t, int, std::uint8_t*) override { return false; }
    void moveStackFrame(int frames) override;
    Ref<ObjectGroup> getThreads() override;
    Ref<ThreadData> getActiveThread() override { return nullptr; }
    void setActiveThread(ThreadData*) override {}
    void suspendThread(ThreadData*) override {}
    void resumeThread(ThreadData*) override {}
    void terminateThread(ThreadData*) override {}
    void setBreakpoint(const String& object, int line) override;
    void clearBreakpoint(const String& object, int line) override;
    void stepOver() override;
    void stepOut() override;
    void stepInto() override;
    // Sets a breakpoint at the location that goes away at the next stop (unless the user has one
    // there), then continues.
    void runToCursor(const String& location) override;
    void continueExecution() override;
    void breakExecution() override;
    void stopDebugging() override;

private:
    // A plain item, the text written under the lock, no reply awaited; the suspended flag as given.
    void resume(const String& title, const String& text);
    void handleStop(const app::LogWriter& log, const String& kind, const String& rest);
    // The stop ends a Run to Cursor: its breakpoint goes unless the user has one there.
    void clearOneShot();
    void leave();

    Ref<workspace::DataFile> m_file;
    String m_mainClass;
    int m_startTimeout = kStartTimeoutMs;
    struct OneShot {
        String className;
        int line = 0;
    };
    std::optional<OneShot> m_oneShot;
};

// Registers JavaDebugger and the debugger model's classes.
void registerJavaDebuggerClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::JavaDebugger>;
