// The archives' ui/ library at start-up: the handlers and the viewer of compound files, and the
// file actions of ZIP, CAB, compound, TAR and GZIP files, in that order ("decompress" tries
// ZIP, then CAB, then GZIP; the first "compress" folder action keeps its name).
#pragma once

#include "app/actions/ActionRegistry.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::archives {

void registerArchivesUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers);
void registerArchiveFileActions(app::IActionRegistry* registry);

} // namespace olv::archives
