// How the debugger's records look in the trees, tables and menus of the debug window: frames
// ("C.run line 12"), threads ("[3] 5", their table row and their Suspend, Resume and Set Active
// menu), object variables (expanded through the debugger when first opened) and plain ones
// ("x = 7").
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::build {

// Made once; also registers the model's classes, the window's class "DebugState", the memory
// and console dialogs, makes the debuggers' console open its window and the editor's
// breakpoints go to the debugger.
void registerDebuggerItemUIs(app::ObjectActions* actions);

} // namespace olv::build
