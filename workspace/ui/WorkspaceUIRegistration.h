// The workspace's ui/ library at start-up: the handlers of folders, files and the file lists,
// the folder and code trees and the browser (made by class name where they are used), the file
// table, and the tabbed views of a folder and of a file.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::workspace {

void registerWorkspaceUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers);

} // namespace olv::workspace
