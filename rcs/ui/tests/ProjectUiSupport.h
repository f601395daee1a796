// Shared by the tests of the project menus, commands and dialogs: the program's own resources
// reachable by template id, a private ObjectActions with the workspace's and the projects'
// handlers (source control off or on), and a bound workspace over a folder of archives.
#pragma once

#include "rcs/SourceControlSwitch.h"
#include "rcs/tests/ProjectTestSupport.h"
#include "rcs/ui/ProjectObjectUI.h"
#include "rcs/ui/TemplateDialogs.h"

#include "app/actions/ui/ObjectActions.h"
#include "resources/ui/DialogBuilder.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/FileSetTreeViewer.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace olv::rcs::testing {

// The window library's application, with the program's resources in the program module.
inline void startUi()
{
    ui::testing::app();
    static const bool registered = [] {
        globalModuleRegistry().registerModule(globalCodeModule());
        workspace::registerWorkspaceClasses();
        registerRcsClasses();
        registerTemplateDialogs();
        resources::registerDialogBuilderClasses();
        workspace::FileSetTreeViewer::registerClass();
        // The browse dialogs' trees ask the process's handlers for the nodes' children.
        workspace::registerFileSetObjectUI(app::ObjectActions::getGlobal());
        return true;
    }();
    (void)registered;
}

// An ObjectActions of its own with the workspace's handlers and the projects' for one state
// of the source-control switch.
class ProjectActions {
public:
    explicit ProjectActions(bool archives) : m_files(archives), m_folders(archives)
    {
        startUi();
        workspace::registerFileSetObjectUI(actions.get());
        actions->registerObjectUI(&Project::staticClass(), &m_folders);
        actions->registerObjectUI(&SourceFile::staticClass(), &m_files);
    }

    app::ActionContext context(Object* object, Object* parent = nullptr)
    {
        app::ActionContext c = actions->makeContext(object);
        c.parent = parent;
        return c;
    }
    // Runs the command as a menu item would; answers the result flags.
    std::uint8_t run(Object* object, int id, Object* parent = nullptr)
    {
        app::ActionContext c = context(object, parent);
        return actions->doCommand(c, id);
    }

    Ref<app::ObjectActions> actions = make<app::ObjectActions>();

private:
    SourceFileObjectUI m_files;
    ProjectObjectUI m_folders;
};

} // namespace olv::rcs::testing
