/*
 * Shows build-model objects in the tree and answers their captions, icons, children, popup menus
 * and commands. registerBuildItemUIs() ties one handler object to each class; the handlers keep no
 * data, and take the object from the context on every call. For a command, getPopupMenu() offers
 * the id, getCommandState() says whether it can be used, and doCommand() passes it to the
 * functions of BuildCommands. A target leaves its deletion to the project that owns it, which then
 * finds the target in context.extra. An id therefore has to be kept in step in the menu, the state
 * and the command switch.
 */
#include "build/ui/BuildObjectUI.h"

#include "build/BuildClasses.h"
#include "build/CppBuilder.h"
#include "build/ui/BuildCommands.h"
#include "build/ui/BuildDialogs.h"
#include "build/ui/ToolchainDialogs.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include <cstdlib>

namespace olv::build {

using app::ActionContext;

namespace {

// The format commands, which do not apply to build-model objects.
bool isFormatCommand(int id)
{
    return id == 1110 || id == 1111 || id == 1112 || id == 1115;
}

// The whole text must be a number: "1002" gives 1002, while "1002x" and "open" give -1, which no
// switch here has a case for. Empty text needs its own test, because strtol then also stops at the
// terminating zero.
int commandId(const String& command)
{
    char* end = nullptr;
    const long id = std::strtol(command.c_str(), &end, 10);
    return end && *end == '\0' && !command.isEmpty() ? static_cast<int>(id) : -1;
}

} // namespace

// Takes the dependencies as they are at this moment; one added to the project later appears only
// in the next vector made by getChildren(). A null project gives an empty vector.
BuildDependencyVector::BuildDependencyVector(BuildProject* project)
    : Extends("Dependencies"), m_project(project)
{
    if (const ObjectGroup* dependencies = project ? project->getDependencies() : nullptr)
        for (const Ref<Object>& dependency : dependencies->items())
            add(dependency);
}

// --- BuildObjectUI ------------------------------------------------------------------------

String BuildObjectUI::getCaption(ActionContext& context)
{
    return context.object ? context.object->toString() : String();
}

int BuildObjectUI::getIconIndex(ActionContext& context, int flags)
{
    Object* object = context.object;
    // Only the lowest bit of flags chooses the open folder: flags 3 gives kIconGroupOpen, flags 2
    // gives kIconGroup. An object of none of these kinds gets -1.
    if (asKindOf<BuildGroup>(object))
        return (flags & 1) ? kIconGroupOpen : kIconGroup;
    if (asKindOf<BuildSourceFile>(object))
        return kIconSourceFile;
    if (asKindOf<BuildWorkspace>(object))
        return kIconProject;
    if (asKindOf<BuildProperty>(object))
        return kIconProperty;
    return -1;
}

int BuildObjectUI::getCommandState(ActionContext&, const String& command)
{
    return isFormatCommand(commandId(command)) ? 3 : 0;
}

int BuildTargetObjectUI::getIconIndex(ActionContext&, int)
{
    return kIconTarget;
}

// A target can be built when its project lies inside a parent or has groups of its own. A target
// whose parent is not a project never can. The project's popup menu makes the same distinction
// when it chooses between Copy Project and the Save and Build items.
bool BuildTargetObjectUI::isBuildable(const BuildTarget* target)
{
    const auto* project = target ? asKindOf<BuildProject>(target->getParent()) : nullptr;
    return project && (project->getParent() || project->getGroups()->size() > 0);
}

Ref<ui::Menu> BuildTargetObjectUI::getPopupMenu(ActionContext& context)
{
    const auto* target = asKindOf<BuildTarget>(context.object);
    if (!target)
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // For a target that cannot be built, the menu holds just the common object items, without a
    // leading separator.
    if (isBuildable(target)) {
        ui::MenuHelper::addItem(menu.get(), kCmdBuild, "Build");
        ui::MenuHelper::addItem(menu.get(), kCmdBuildSelection, "Build (selection only)");
        ui::MenuHelper::addItem(menu.get(), kCmdClean, "Clean (selection only)");
        ui::MenuHelper::addItem(menu.get(), kCmdRun, "Run");
        ui::MenuHelper::addSeparator(menu.get());
    }
    app::addObjectMenuItems(menu.get(), app::kMenuWithProperties | app::kMenuWithDelete);
    // The states are set after the last item is added, so that they cover the common items as
    // well.
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int BuildTargetObjectUI::getCommandState(ActionContext& context, const String& command)
{
    const auto* target = asKindOf<BuildTarget>(context.object);
    if (!target)
        return 0;
    const bool buildable = isBuildable(target);
    switch (commandId(command)) {
    case kCmdBuild:
    case kCmdBuildSelection:
        // Both conditions must hold: a buildable target gives 1 while idle and 3 during a build,
        // and one that is not buildable gives 3 either way.
        return !buildRunning() && buildable ? 1 : 3;
    case kCmdRun:
        // Run depends on the target alone and stays enabled during a build, whereas the project's
        // own Run does not.
        return buildable ? 1 : 3;
    case kCmdClean:
        // Clean asks only that no build is running; whether the target is buildable plays no part.
        return !buildRunning() ? 1 : 3;
    case kCmdProperties:
        return 1;
    case kCmdDelete:
        // Deleted by the project it belongs to.
        return app::getParentCommandState(context, command);
    default:
        return 0;
    }
}

void BuildTargetObjectUI::doCommand(ActionContext& context, int id)
{
    switch (id) {
    case kCmdBuild:
        startBuildThread(context, true);
        break;
    case kCmdBuildSelection:
        startBuildThread(context, false);
        break;
    case kCmdRun:
        runTargetOutput(context);
        break;
    case kCmdClean:
        cleanTarget(context);
        break;
    case kCmdProperties:
        showTargetOptions(context);
        break;
    case kCmdDelete:
        // The parent carries out the deletion, so this returns before setHandled() and leaves that
        // mark to the parent's side.
        app::doCommandOnParent(context, id);
        return;
    default:
        return;
    }
    context.setHandled();
}

// --- BuildProjectObjectUI -----------------------------------------------------------------

int BuildProjectObjectUI::getIconIndex(ActionContext&, int)
{
    return kIconProject;
}

// Tests the same sources that getChildren() lists, without building the list. A new kind of child
// has to be added to both, or the tree would offer an empty node or hide a filled one. The context
// is marked handled for every project, even when the answer is false.
bool BuildProjectObjectUI::hasChildren(ActionContext& context)
{
    auto* project = asKindOf<BuildProject>(context.object);
    if (!project)
        return false;
    context.setHandled();
    return project->getGroups()->size() > 0 || project->getTargetCount() > 0 ||
           project->getDependencies()->size() > 0 || project->getPropertyCount() > 0 ||
           project->hasChildren();
}

Ref<VectorObject> BuildProjectObjectUI::getChildren(ActionContext& context)
{
    auto* project = asKindOf<BuildProject>(context.object);
    if (!project)
        return nullptr;
    context.setHandled();
    // The list is made anew on each call and sets the order in the tree: the project's own
    // objects, Properties, targets, groups, Dependencies. The Properties and Dependencies folders
    // exist only in this list, not in the project, and are left out when they would be empty.
    auto children = make<VectorObject>();
    if (const ObjectGroup* own = project->getObjects())
        for (const Ref<Object>& child : own->items())
            children->add(child);
    if (project->getPropertyCount() > 0) {
        auto properties = make<ObjectVector>("Properties");
        for (const Ref<Object>& line : project->getPropertyGroup()->items())
            properties->add(line);
        children->add(properties);
    }
    for (const Ref<Object>& target : project->getTargets()->items())
        children->add(target);
    for (const Ref<Object>& group : project->getGroups()->items())
        children->add(group);
    if (project->getDependencies()->size() > 0)
        children->add(make<BuildDependencyVector>(project));
    return children;
}

Ref<ui::Menu> BuildProjectObjectUI::getPopupMenu(ActionContext& context)
{
    const auto* project = asKindOf<BuildProject>(context.object);
    if (!project)
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kCmdAddDependency, "Add Dependency...");
    ui::MenuHelper::addItem(menu.get(), kCmdAddTarget, "Add Target...");
    ui::MenuHelper::addItem(menu.get(), kCmdSaveAs, "Save As Olvani Project...");
    // This is the opposite of the test in isBuildable(): a project with no parent and no groups
    // gets Copy Project, while one with no parent but two groups gets Save, Build, Run and Start
    // Debug.
    if (!project->getParent() && project->getGroups()->size() == 0) {
        ui::MenuHelper::addItem(menu.get(), kCmdCopyProject, "Copy Project");
    } else {
        ui::MenuHelper::addItem(menu.get(), kCmdSave, "Save");
        ui::MenuHelper::addSeparator(menu.get());
        ui::MenuHelper::addItem(menu.get(), kCmdBuild, "Build");
        ui::MenuHelper::addItem(menu.get(), kCmdBuildSelection, "Build (selection only)");
        ui::MenuHelper::addItem(menu.get(), kCmdStartDebug, "Start Debug (F5)");
        ui::MenuHelper::addItem(menu.get(), kCmdRun, "Run (Ctrl+F5)");
    }
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), app::kMenuWithProperties | app::kMenuWithDelete);
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int BuildProjectObjectUI::getCommandState(ActionContext& context, const String& command)
{
    const auto* project = asKindOf<BuildProject>(context.object);
    if (!project)
        return 0;
    const int id = commandId(command);
    // A target selected below the project: only its deletion is the project's.
    if (context.extra)
        return id == kCmdDelete && asKindOf<BuildTarget>(context.extra) ? 1 : 0;
    switch (id) {
    case kCmdAddDependency:
    case kCmdAddTarget:
    case kCmdSaveAs:
        return 1;
    case kCmdBuild:
    case kCmdRun:
    case kCmdBuildSelection:
    case kCmdStartDebug:
        // While a build runs these answer 0, not the 3 that a target gives for its build commands.
        return !buildRunning() ? 1 : 0;
    case kCmdProperties:
        // The properties dialog edits just the name, and is offered only for a project without
        // groups.
        return project->getGroups()->size() == 0 ? 1 : 0;
    case kCmdSave:
        // Save needs both a change and a file to write to; a project without a file name has to go
        // through Save As first.
        return project->isModified() && !project->getFileName().isEmpty() ? 1 : 0;
    default:
        return 0;
    }
}

void BuildProjectObjectUI::doCommand(ActionContext& context, int id)
{
    // The id is passed on unchecked, since getCommandState() answers 1 below the project only for
    // deleting a target.
    if (context.extra) {
        confirmDeleteTarget(context, id);
        return;
    }
    switch (id) {
    case kCmdAddDependency:
        addDependencyFromFile(context);
        break;
    case kCmdAddTarget:
        addTargetFromPreset(context);
        break;
    case kCmdBuild:
        startBuildThread(context, true);
        break;
    case kCmdBuildSelection:
        startBuildThread(context, false);
        break;
    case kCmdRun:
        runProjectOutput(context);
        break;
    case kCmdStartDebug:
        startNativeDebugger(context);
        break;
    case kCmdProperties:
        editProjectName(context);
        break;
    case kCmdSaveAs:
        saveProjectAs(context);
        break;
    case kCmdSave:
        // The result can be dropped, because saveProject() has already shown the reason for a
        // failure in a message box.
        saveProject(context);
        break;
    default:
        // An unknown id leaves the context unhandled.
        return;
    }
    context.setHandled();
}

int BuildParamObjectUI::getIconIndex(ActionContext&, int)
{
    return kIconSwitch;
}

String BuildDependencyObjectUI::getCaption(ActionContext& context)
{
    const auto* dependency = dynamic_cast<const BuildDependency*>(context.object);
    // The caption is the project text the dependency holds, not its toString(), which the general
    // handler would show. Any other object, or none, gives an empty caption.
    return dependency ? dependency->getProject() : String();
}

int BuildDependencyObjectUI::getIconIndex(ActionContext&, int)
{
    return kIconProject;
}

bool DependencyVectorObjectUI::hasChildren(ActionContext& context)
{
    const auto* vector = dynamic_cast<const BuildDependencyVector*>(context.object);
    return vector && vector->size() > 0;
}

Ref<VectorObject> DependencyVectorObjectUI::getChildren(ActionContext& context)
{
    const auto* vector = dynamic_cast<const BuildDependencyVector*>(context.object);
    // The node gets its own list of the entries, taken from the vector the project's handler made.
    return vector ? make<VectorObject>(vector->items()) : nullptr;
}

void registerBuildItemUIs(app::ObjectActions* actions)
{
    // The handlers are registered by address, so they are static and outlive this call; later
    // calls register the same objects again.
    static BuildObjectUI buildUI;
    static BuildTargetObjectUI targetUI;
    static BuildProjectObjectUI projectUI;
    static BuildParamObjectUI paramUI;
    static BuildDependencyObjectUI dependencyUI;
    static DependencyVectorObjectUI dependencyVectorUI;
    static Ref<Action_StopBuild> stopBuild = make<Action_StopBuild>();
    // Classes and dialogs are registered even when actions is null; only the handlers and the Stop
    // Build listener need it.
    registerBuildClasses();
    registerBuildDialogClasses();
    registerToolchainDialogs(actions);
    registerClass<BuildDependencyVector>();
    registerClass<Action_StopBuild>();
    if (!actions)
        return;
    // One handler serves both classes, as its getIconIndex() tells the kinds of object apart
    // itself.
    actions->registerObjectUI(&BuildC::staticClass(), &buildUI);
    actions->registerObjectUI(&BuildProperty::staticClass(), &buildUI);
    actions->registerObjectUI(&BuildTarget::staticClass(), &targetUI);
    actions->registerObjectUI(&BuildProject::staticClass(), &projectUI);
    actions->registerObjectUI(&BuildParam::staticClass(), &paramUI);
    actions->registerObjectUI(&BuildDependency::staticClass(), &dependencyUI);
    actions->registerObjectUI(&BuildDependencyVector::staticClass(), &dependencyVectorUI);
    // The listener is found by the decimal text of its id, here "1003", the same form commandId()
    // reads.
    actions->addActionListener(stopBuild.get(), String::valueOf(kCmdStopBuild));
    // The file and folder actions join the registry once, whichever ObjectActions asks first.
    static const bool actionsRegistered = (registerBuildActions(actions->getRegistry()), true);
    (void)actionsRegistered;
}

void releaseSettingsCppCompiler()
{
    SettingsCppCompiler::releaseGlobal();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::BuildDependencyVector>;
