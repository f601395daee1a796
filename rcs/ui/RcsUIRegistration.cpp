/*
 * Start-up entry that registers the dialogs, then passes the action registry to the project
 * handlers and the viewer registry to the revision viewer.
 */
#include "rcs/ui/RcsUIRegistration.h"

#include "rcs/ui/ProjectObjectUI.h"
#include "rcs/ui/RevisionViewer.h"
#include "rcs/ui/SourceControlDialogs.h"

namespace olv::rcs {

void registerRcsUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers)
{
    registerSourceControlDialogs();
    registerRcsProjectObjectUI(actions);
    registerRevisionViewer(viewers);
}

} // namespace olv::rcs
