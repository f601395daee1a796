#include "app/ui/Registration.h"

#include "app/actions/FrameworkClasses.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/FrameworkUIRegistration.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/ui/FileActionRegistration.h"
#include "app/ui/Harbo.h"
#include "app/ui/HarboApp.h"

#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/ui/ArchivesUIRegistration.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/ui/BinformatsUIRegistration.h"
#include "build/BuildClasses.h"
#include "build/debugger/ui/DebuggerItemUIs.h"
#include "build/java/ui/JavaItemUIs.h"
#include "build/ui/BuildObjectUI.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ui/CodeModelUIRegistration.h"
#include "cparser/CParserClasses.h"
#include "database/DatabaseClasses.h"
#include "database/ui/DatabaseUIRegistration.h"
#include "executables/ui/SymbolObjectUI.h"
#include "inspector/ui/ProcessViewer.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ui/JavaInstructionObjectUI.h"
#include "languages/LanguagesClasses.h"
#include "languages/ui/LanguagesObjectUI.h"
#include "native/NativeClasses.h"
#include "native/ui/PEModelObjectUI.h"
#include "net/NetClasses.h"
#include "parsing/ParsingClasses.h"
#include "rcs/RcsClasses.h"
#include "rcs/ui/RcsUIRegistration.h"
#include "resources/ResourcesClasses.h"
#include "resources/ui/ResourcesUIRegistration.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/WorkspaceUIRegistration.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/UiClasses.h"

namespace olv::app {

void registerPlatformClasses()
{
    registerRuntimeClasses();
    ui::registerUiClasses();
    net::registerNetClasses();
}

void registerSubsystemCores()
{
    workspace::registerWorkspaceClasses();
    parsing::registerParsing();
    codemodel::registerCodeModelAndPrinters();
    binformats::registerBinformats();
    registerActionFramework();
    cparser::registerParserClasses();
    archives::registerArchivesClasses();
    resources::registerResources();
    rcs::registerRcs();
    javaclass::registerJavaClassClasses();
    native::registerNativeClasses();
    // The executables' readers come with their file actions (FileActionRegistration.cpp).
    languages::registerLanguagesClasses();
    database::registerDatabaseClasses();
    build::registerBuildClasses();
}

void registerActionProviders()
{
    registerSubsystemCores();
    registerClass<HarboApp>();

    // The ui/ libraries: their per-class handlers with the process-wide ObjectActions, their
    // viewers with the process-wide viewer registry.
    ObjectActions* actions = ObjectActions::getGlobal();
    IDocViewerRegistryConfig* viewers = globalDocViewerRegistry();
    registerActionFrameworkUI(actions, viewers);
    workspace::registerWorkspaceUI(actions, viewers);
    codemodel::registerCodeModelUI(actions);
    binformats::registerBinformatsUI(actions, viewers);
    resources::registerResourcesUI(actions);
    archives::registerArchivesUI(actions, viewers);
    rcs::registerRcsUI(actions, viewers);
    javaclass::registerJavaInstructionObjectUI(actions);
    native::registerPEModelObjectUI(actions);
    executables::registerSymbolObjectUI(actions);
    languages::registerLanguagesObjectUI(actions);
    database::registerDatabaseUI(actions);
    inspector::registerInspectorViews();
    build::registerBuildItemUIs(actions);
    build::registerJavaItemUIs(actions);
    build::registerDebuggerItemUIs(actions);
    registerClass<Harbo>();

    // The file actions, with the process-wide action registry.
    registerFileActions(globalActionRegistry());
    // What the archive readers leave out or skip goes to the one log the workspace shows.
    archives::setArchiveLogSink(
        [log = Ref<ProjectLog>(actions->getLog())](const String& line) { log->addText(line); });
}

void unregisterActionProviders()
{
    build::releaseSettingsCppCompiler();
    unregisterFileActions(globalActionRegistry());
    archives::setArchiveLogSink(nullptr);
}

} // namespace olv::app
