// The debugger's side of the editor's breakpoints (workspace::EditorDebugger): the breakpoints
// kept by the process-wide ObjectDebugger and the debugger it points to while one runs.
#pragma once

namespace olv::build {

// Makes the editor's breakpoint commands and marks go to the debugger; a second call changes
// nothing.
void registerEditorBreakpoints();

} // namespace olv::build
