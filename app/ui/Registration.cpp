/*
 * Registers the program's classes, handlers, viewers and file actions by calling one function per
 * subsystem in a fixed sequence, and takes part of that down again at shutdown. The work goes in
 * stages: classes first, then the per-class handlers on the global ObjectActions, then the viewers
 * on the global viewer registry, then the file actions and the archive log sink. Nothing is
 * returned, since the results live in those process-wide objects. The platform classes have a
 * function of their own, which has to run before the rest.
 */
#include "app/ui/Registration.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/EditorOptions.h"
#include "app/actions/ui/FindAction.h"
#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTableViewer.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "app/actions/ui/SettingsViewer.h"
#include "app/ui/FileActionRegistration.h"
#include "app/ui/Harbo.h"
#include "app/ui/HarboApp.h"

#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/ui/StgDocViewer.h"
#include "archives/ui/StgObjectUI.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/ui/GifImageViewer.h"
#include "binformats/ui/GifObjectUI.h"
#include "binformats/ui/JpegImageViewer.h"
#include "binformats/ui/JpegObjectUI.h"
#include "binformats/ui/PngImageViewer.h"
#include "binformats/ui/PngObjectUI.h"
#include "binformats/ui/PsdImageViewer.h"
#include "binformats/ui/PsdObjectUI.h"
#include "build/BuildClasses.h"
#include "build/debugger/ui/DebuggerItemUIs.h"
#include "build/java/ui/JavaItemUIs.h"
#include "build/ui/BuildObjectUI.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"
#include "cparser/CParserClasses.h"
#include "database/DatabaseClasses.h"
#include "database/ui/OdbcDataSourceBrowser.h"
#include "database/ui/OdbcObjectUI.h"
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
#include "rcs/ArchiveProtocols.h"
#include "rcs/RcsClasses.h"
#include "rcs/ui/ProjectObjectUI.h"
#include "rcs/ui/RevisionViewer.h"
#include "rcs/ui/SourceControlDialogs.h"
#include "resources/ui/BmpObjectUI.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/ResourceObjectUI.h"
#include "resources/ui/VbFormObjectUI.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/CppJavaTreeViewer.h"
#include "workspace/ui/FileSetBrowser.h"
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/FileSetTableViewer.h"
#include "workspace/ui/FileSetTreeViewer.h"
#include "workspace/ui/TabDataFileViewer.h"
#include "workspace/ui/TabFileSetViewer.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/UiClasses.h"

namespace olv::app {

// Works from the bottom up: the runtime classes first, then the window library's, then networking.
// This function does not call the subsystem registrations, nor do they call it, so the caller has
// to run both, this one first.
void registerPlatformClasses()
{
    registerRuntimeClasses();
    ui::registerUiClasses();
    net::registerNetClasses();
}

// A new subsystem usually needs a line in more than one stage here: its classes near the top, its
// object handlers where `actions` is passed, its viewers where `viewers` is passed. A class has to
// be registered before a later stage makes it by name.
void registerActionProviders()
{
    // The file-set model, revision control, the native-code readers, the binary formats, the
    // compound files and the class files, then the parsing classes that the file actions
    // register: the order in which the action framework and the registries must see them.
    // Each subsystem that lands adds its call at its place.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    rcs::registerArchiveProtocols();
    rcs::registerSourceControlDialogs();
    native::registerNativeClasses();
    binformats::registerBinformatsClasses();
    binformats::registerPngClasses();
    binformats::registerJpegClasses();
    binformats::registerGifClasses();
    // The bitmap classes belong to the resources namespace but are registered among the image
    // formats. Regrouping these lines by namespace would therefore change the registration order.
    resources::registerBmpClasses();
    binformats::registerRiffClasses();
    binformats::registerTiffClasses();
    binformats::registerPsdClasses();
    archives::registerArchivesClasses();
    javaclass::registerJavaClassClasses();
    resources::registerDialogBuilderClasses();
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    cparser::registerParserClasses();
    build::registerBuildClasses();
    languages::registerLanguagesClasses();
    database::registerDatabaseClasses();
    // The application's own class goes in after the subsystem classes and ahead of the handlers.
    registerClass<HarboApp>();

    // The per-class handlers, with the process-wide ObjectActions.
    ObjectActions* actions = ObjectActions::getGlobal();
    // From here down each call adds its handlers to the same ObjectActions. As the last handler
    // registered for a class is the one that answers, moving a line past another that covers the
    // same class changes which of them is used.
    registerFindAction(actions);
    registerRuntimeTypeUI(actions);
    registerDataObjectUI(actions);
    workspace::registerFileSetObjectUI(actions);
    rcs::registerRcsProjectObjectUI(actions);
    registerLogViewer(actions);
    binformats::registerPngObjectUI(actions);
    binformats::registerJpegObjectUI(actions);
    binformats::registerGifObjectUI(actions);
    binformats::registerPsdObjectUI(actions);
    archives::registerStgObjectUI(actions);
    resources::registerResourceObjectUI(actions);
    resources::registerBmpObjectUI(actions);
    javaclass::registerJavaInstructionObjectUI(actions);
    codemodel::registerTokenObjectActions(actions);
    codemodel::registerCodeModelActions(actions);
    native::registerPEModelObjectUI(actions);
    executables::registerSymbolObjectUI(actions);
    resources::registerVbFormObjectUI(actions);
    languages::registerLanguagesObjectUI(actions);
    registerEditorOptionsObjectUI(actions);
    build::registerBuildItemUIs(actions);
    build::registerJavaItemUIs(actions);
    build::registerDebuggerItemUIs(actions);
    database::registerOdbcObjectUI(actions);

    // The viewers, with the process-wide viewer registry.
    registerDocViewerRegistryClasses();
    // Fetched after the registry's own classes have been registered on the line above; keep the
    // two in that order.
    IDocViewerRegistryConfig* viewers = globalDocViewerRegistry();
    registerObjectTreeViewer(viewers);
    registerSettingsViewer();
    // HarboApp makes its centre pane by the class name "Harbo" and goes without one when the class
    // is missing, so dropping this line would leave the main window without its workspace.
    registerClass<Harbo>();
    // The table viewer is registered in two steps, its class here and its entry in the viewer
    // registry on the next line.
    registerObjectTableViewerClass();
    registerObjectTableViewer(viewers);
    // The folder and code trees and the browser are made by class name where they are used;
    // folders show in their tabbed view (files, class view, diagram) and files in the file view.
    workspace::FileSetTreeViewer::registerClass();
    workspace::CppJavaTreeViewer::registerClass();
    workspace::FileSetBrowser::registerClass();
    database::OdbcDataSourceBrowser::registerClass();
    inspector::registerInspectorViews();
    // Gets null where the two calls after it get `viewers`, so the process-wide registry is not
    // handed to the table viewer here.
    workspace::registerFileSetTableViewer(nullptr);
    workspace::registerFileSetViewer(viewers);
    workspace::registerDataFileViewer(viewers);
    rcs::registerRevisionViewer(viewers);
    ui::registerImageViewer(viewers);
    binformats::registerPngImageViewer(viewers);
    binformats::registerGifImageViewer(viewers);
    binformats::registerJpegImageViewer(viewers);
    binformats::registerPsdImageViewer(viewers);
    registerTextFileEditorViewer(viewers);
    registerBinaryFileViewer(viewers);
    archives::registerStgDocViewer(viewers);

    // The file actions, with the process-wide action registry.
    registerFileActions(globalActionRegistry());
    // What the archive readers leave out or skip goes to the one log the workspace shows.
    archives::setArchiveLogSink(
        [log = Ref<ProjectLog>(actions->getLog())](const String& line) { log->addText(line); });
}

// The counterpart of registerActionProviders for the three things that need a step at shutdown:
// the compiler held for the settings, the file actions and the archive log sink. Classes, object
// handlers and viewers stay registered.
void unregisterActionProviders()
{
    build::releaseSettingsCppCompiler();
    unregisterFileActions(globalActionRegistry());
    // The sink set at startup is a lambda that holds a Ref to the project log. Replacing it with
    // null drops that reference, and archive readers that still run afterwards no longer write
    // into the log.
    archives::setArchiveLogSink(nullptr);
}

} // namespace olv::app
