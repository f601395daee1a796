/*
 * Registers the workspace's handlers and viewers by calling each one's own registration function,
 * passing the action table or the viewer config on to those that take it.
 */
#include "workspace/ui/WorkspaceUIRegistration.h"

#include "workspace/ui/CppJavaTreeViewer.h"
#include "workspace/ui/FileSetBrowser.h"
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/FileSetTableViewer.h"
#include "workspace/ui/FileSetTreeViewer.h"
#include "workspace/ui/TabDataFileViewer.h"
#include "workspace/ui/TabFileSetViewer.h"

namespace olv::workspace {

void registerWorkspaceUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers)
{
    registerFileSetObjectUI(actions);
    FileSetTreeViewer::registerClass();
    CppJavaTreeViewer::registerClass();
    FileSetBrowser::registerClass();
    registerFileSetTableViewer(nullptr);
    // Being given the config, this call also enters the tabbed view as the viewer of FileSet.
    registerFileSetViewer(viewers);
    registerDataFileViewer(viewers);
}

} // namespace olv::workspace
