// What the editor's breakpoint commands (F9 and "Run to Cursor") and its breakpoint marks ask of
// the debugger. The debugger's ui library sets it at start-up; without one the editor marks no
// rows, F9 does nothing and "Run to Cursor" stays disabled.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/String.h"

#include <functional>
#include <vector>

namespace olv::workspace {

class DataFile;

class EditorDebugger {
public:
    // The lines (from 1) of the breakpoints of the file at `path`.
    virtual std::vector<int> getBreakpointLines(const String& path) = 0;
    // What a breakpoint at the line (from 1) of the file names, empty for none; `parse` gives
    // the file's parse when the name needs it.
    virtual String getBreakpointObject(const DataFile& file, int line,
                                       const std::function<Ref<Object>()>& parse) = 0;
    // Sets the breakpoint, or clears the one there, in the debugger's model and in a debugger
    // that runs; true when it is set now.
    virtual bool toggleBreakpoint(const String& path, const String& object, int line) = 0;
    // Whether a debugger runs and has not finished.
    virtual bool isRunning() = 0;
    // Lets the running debugger run on to the line.
    virtual void runToCursor(const String& object, int line) = 0;

protected:
    ~EditorDebugger() = default;
};

// Set once at start-up, for the process; none takes it away again.
void setEditorDebugger(EditorDebugger* debugger);
EditorDebugger* getEditorDebugger();

} // namespace olv::workspace
