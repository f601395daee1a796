/*
 * Passes start-up registration on to the per-format functions through two entry points: one fills
 * the object handlers and viewers of compound files, the other hands a single action registry to
 * each format in turn, so the order of the calls is the order of entry.
 */
#include "archives/ui/ArchivesUIRegistration.h"

#include "archives/ui/CabActions.h"
#include "archives/ui/GzipActions.h"
#include "archives/ui/StgActions.h"
#include "archives/ui/StgDocViewer.h"
#include "archives/ui/StgObjectUI.h"
#include "archives/ui/TarActions.h"
#include "archives/ui/ZipActions.h"

namespace olv::archives {

void registerArchivesUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers)
{
    registerStgObjectUI(actions);
    registerStgDocViewer(viewers);
}

void registerArchiveFileActions(app::IActionRegistry* registry)
{
    registerZipActions(registry);
    registerCabActions(registry);
    registerStgViewer(registry);
    registerTar(registry);
    registerGzip(registry);
}

} // namespace olv::archives
