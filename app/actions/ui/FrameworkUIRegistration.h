// The action framework's ui/ library at start-up: the handlers every object shares ("Find",
// runtime types, data objects, the log, the editor's options) and the viewers every subsystem
// falls back on: the object tree and table, the settings, the text editor, the byte viewer and
// the picture viewer.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::app {

void registerActionFrameworkUI(ObjectActions* actions, IDocViewerRegistryConfig* viewers);

} // namespace olv::app
