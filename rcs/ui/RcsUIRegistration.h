// Revision control's ui/ library at start-up: the source-control dialogs, the handlers of
// projects and their files, and the revision viewer.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::rcs {

void registerRcsUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers);

} // namespace olv::rcs
