#include "app/ui/Registration.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "app/ui/HarboApp.h"

#include "archives/ArchivesClasses.h"
#include "archives/ui/GzipActions.h"
#include "archives/ui/TarActions.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/ui/PngObjectUI.h"
#include "codemodel/CodeModelClasses.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ui/JavaInstructionObjectUI.h"
#include "native/NativeClasses.h"
#include "net/NetClasses.h"
#include "parsing/ParsingClasses.h"
#include "rcs/RcsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/UiClasses.h"

namespace olv::app {

void registerPlatformClasses()
{
    registerRuntimeClasses();
    ui::registerUiClasses();
    net::registerNetClasses();
}

void registerActionProviders()
{
    // The file-set model, revision control, the native-code readers, the binary formats, the
    // compound files and the class files, then the parsing classes that the file actions
    // register: the order in which the action framework and the registries must see them.
    // Each subsystem that lands adds its call at its place.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    native::registerNativeClasses();
    binformats::registerBinformatsClasses();
    binformats::registerPngClasses();
    archives::registerArchivesClasses();
    javaclass::registerJavaClassClasses();
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    // The log's records; the log viewer's registration takes this over once it joins.
    registerLogClasses();
    registerClass<HarboApp>();

    // The per-class handlers, with the process-wide ObjectActions.
    ObjectActions* actions = ObjectActions::getGlobal();
    binformats::registerPngObjectUI(actions);
    javaclass::registerJavaInstructionObjectUI(actions);

    // The viewers, with the process-wide viewer registry.
    registerDocViewerRegistryClasses();
    IDocViewerRegistryConfig* viewers = globalDocViewerRegistry();
    registerObjectTreeViewer(viewers);
    registerObjectTableViewer(viewers);
    ui::registerImageViewer(viewers);

    // The archive formats' named actions; the file-action registration takes these over.
    IActionRegistry* registry = globalActionRegistry();
    archives::registerTar(registry);
    archives::registerGzip(registry);
}

void unregisterActionProviders()
{
    // The build subsystem's compiler settings are released here once they exist.
    IActionRegistry* registry = globalActionRegistry();
    archives::unregisterGzip(registry);
    archives::unregisterTar(registry);
}

} // namespace olv::app
