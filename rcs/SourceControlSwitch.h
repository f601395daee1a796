// Whether the archive side of source control can be reached from the user interface: the
// "Archives" tab of the workspace pane and the binding of the workspace root to its archive
// server after a workspace is loaded. One switch for the process, set at start-up before the
// main window is built (the program reads it from the workspace pane's settings record and
// its command line); off until then.
#pragma once

namespace olv::rcs {

bool sourceControlEnabled();
void setSourceControlEnabled(bool enabled);

} // namespace olv::rcs
