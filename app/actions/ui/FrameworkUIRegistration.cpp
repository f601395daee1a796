/*
 * Runs the start-up registrations of the shared handlers and viewers in one sequence, handing the
 * object actions to the handlers and the viewer registry to the viewers that are entered in it.
 */
#include "app/actions/ui/FrameworkUIRegistration.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/EditorOptions.h"
#include "app/actions/ui/FindAction.h"
#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectTableViewer.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "app/actions/ui/SettingsViewer.h"

#include "platform/ui/ImageViewer.h"

namespace olv::app {

void registerActionFrameworkUI(ObjectActions* actions, IDocViewerRegistryConfig* viewers)
{
    registerFindAction(actions);
    registerRuntimeTypeUI(actions);
    registerDataObjectUI(actions);
    // With null actions this still registers the log's classes and interface, and leaves out only
    // its two object handlers.
    registerLogViewer(actions);
    registerEditorOptionsObjectUI(actions);
    registerDocViewerRegistryClasses();
    registerObjectTreeViewer(viewers);
    registerSettingsViewer();
    registerObjectTableViewerClass();
    registerObjectTableViewer(viewers);
    ui::registerImageViewer(viewers);
    registerTextFileEditorViewer(viewers);
    registerBinaryFileViewer(viewers);
}

} // namespace olv::app
