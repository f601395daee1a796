// What build-model objects look like in the workspace tree and the "Objects" tab: captions,
// icons and children of projects, targets, groups, files, property lines, switches and
// dependencies. A project shows its own children (comments, files outside any group), its
// "Properties", its targets, its groups and its "Dependencies", in that order.
#pragma once

#include "build/BuildModel.h"

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::build {

// The project's "Dependencies" node: a copy of its dependency list, made each time the
// project's children are asked for and kept nowhere.
class BuildDependencyVector : public Extends<BuildDependencyVector, ObjectVector> {
public:
    static constexpr const char* s_className = "BuildDependencyVector";
    static constexpr bool s_persistable = false;

    BuildDependencyVector() : Extends("Dependencies") {}
    explicit BuildDependencyVector(BuildProject* project);
    BuildProject* getProject() const { return m_project.get(); }

private:
    Weak<BuildProject> m_project;
};

// Icons of build-model objects in the shared image list.
inline constexpr int kIconGroup = 0, kIconGroupOpen = 1, kIconSourceFile = 3, kIconSwitch = 20,
                     kIconProperty = 41, kIconTarget = 44, kIconProject = 50;

class BuildObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
};

// A target: Build, Build (selection only), Clean, Run and "Properties..." while its project can
// be built (it belongs to a workspace or has groups).
class BuildTargetObjectUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext& context, int flags) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
    static bool isBuildable(const BuildTarget* target);
};

// A project: its dependencies, targets, Save and Save As, and the build commands; a target
// selected below it is deleted here.
class BuildProjectObjectUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext& context, int flags) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
};

class BuildParamObjectUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class BuildDependencyObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class DependencyVectorObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// Registers the build classes and dialogs, enters the handlers with the ObjectActions, Stop
// Build as the listener of "1003", and the "build" and "run" actions with its registry.
void registerBuildItemUIs(app::ObjectActions* actions);
// At shutdown: lets go of the process's toolchain settings (the module registry saves them).
void releaseSettingsCppCompiler();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::BuildDependencyVector>;
