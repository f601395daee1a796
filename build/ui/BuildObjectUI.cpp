#include "build/ui/BuildObjectUI.h"

#include "build/BuildClasses.h"

#include "app/actions/ui/ObjectActions.h"

#include <cstdlib>

namespace olv::build {

using app::ActionContext;

namespace {

// The format commands, which do not apply to build-model objects.
bool isFormatCommand(int id)
{
    return id == 1110 || id == 1111 || id == 1112 || id == 1115;
}

int commandId(const String& command)
{
    char* end = nullptr;
    const long id = std::strtol(command.c_str(), &end, 10);
    return end && *end == '\0' && !command.isEmpty() ? static_cast<int>(id) : -1;
}

} // namespace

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

// --- BuildProjectObjectUI -----------------------------------------------------------------

int BuildProjectObjectUI::getIconIndex(ActionContext&, int)
{
    return kIconProject;
}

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

int BuildParamObjectUI::getIconIndex(ActionContext&, int)
{
    return kIconSwitch;
}

String BuildDependencyObjectUI::getCaption(ActionContext& context)
{
    const auto* dependency = dynamic_cast<const BuildDependency*>(context.object);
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
    return vector ? make<VectorObject>(vector->items()) : nullptr;
}

void registerBuildItemUIs(app::ObjectActions* actions)
{
    static BuildObjectUI buildUI;
    static BuildTargetObjectUI targetUI;
    static BuildProjectObjectUI projectUI;
    static BuildParamObjectUI paramUI;
    static BuildDependencyObjectUI dependencyUI;
    static DependencyVectorObjectUI dependencyVectorUI;
    registerBuildClasses();
    registerClass<BuildDependencyVector>();
    if (!actions)
        return;
    actions->registerObjectUI(&BuildC::staticClass(), &buildUI);
    actions->registerObjectUI(&BuildProperty::staticClass(), &buildUI);
    actions->registerObjectUI(&BuildTarget::staticClass(), &targetUI);
    actions->registerObjectUI(&BuildProject::staticClass(), &projectUI);
    actions->registerObjectUI(&BuildParam::staticClass(), &paramUI);
    actions->registerObjectUI(&BuildDependency::staticClass(), &dependencyUI);
    actions->registerObjectUI(&BuildDependencyVector::staticClass(), &dependencyVectorUI);
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::BuildDependencyVector>;
