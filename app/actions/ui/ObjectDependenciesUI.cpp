/*
 * Makes a dependency node answer in trees and menus as the object it stands for. One handler
 * unwraps the node, builds a second context around the inner object and asks again through it, so
 * the handlers of that object's own class answer. Result flags of commands and keys are merged
 * back into the node's context. The other handler only supplies an icon.
 */
#include "app/actions/ui/ObjectDependenciesUI.h"

#include "app/actions/ObjectDependencies.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectUI.h"

namespace olv::app {

namespace {

constexpr int kPlaceholderIcon = 49;

// The operations that belong to what a node stands for are asked of that object instead.
class DependencyNodeUI : public ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(ActionContext& context) override
    {
        Object* object = standsFor(context);
        if (!object)
            return nullptr;
        ActionContext inner(object, context);
        return inner.getPopupMenu();
    }
    int getIconIndex(ActionContext& context, int flags) override
    {
        Object* object = standsFor(context);
        // With -1 the search goes on to the handlers of the base classes and ends at the default
        // icon.
        if (!object || !context.objectActions)
            return -1;
        ActionContext inner(object, context);
        return context.objectActions->getIconIndex(inner, flags);
    }
    Ref<Object> createViewer(ActionContext& context) override
    {
        Object* object = standsFor(context);
        return object && context.objectActions ? context.objectActions->createViewer(object) : nullptr;
    }
    void doCommand(ActionContext& context, int id) override
    {
        Object* object = standsFor(context);
        if (!object || !context.objectActions)
            return;
        ActionContext inner(object, context);
        // The command ran on a separate context, so its result flags are added here; flags already
        // set on the node's context stay.
        context.flags |= context.objectActions->doCommand(inner, id);
    }
    void keyPressed(ActionContext& context, ui::KeyEvent& event) override
    {
        Object* object = standsFor(context);
        if (!object || !context.objectActions)
            return;
        ActionContext inner(object, context);
        context.flags |= context.objectActions->dispatchKeyEvent(inner, event);
    }

private:
    static Object* standsFor(ActionContext& context)
    {
        // Null for an object of another class as well as for a node without an object; the callers
        // then give their no-answer result.
        auto* node = dynamic_cast<ObjectDependencies*>(context.object);
        return node ? node->getObject() : nullptr;
    }
};

class PlaceholderUI : public ObjectUI {
public:
    int getIconIndex(ActionContext&, int) override { return kPlaceholderIcon; }
};

} // namespace

void registerObjectDependenciesUI(ObjectActions* actions)
{
    // ObjectActions does not hold its handlers, so static storage keeps them alive after this call
    // returns.
    static DependencyNodeUI nodeUI;
    static PlaceholderUI placeholderUI;
    registerObjectDependenciesClasses();
    if (!actions)
        return;
    actions->registerObjectUI(&ObjectDependencies::staticClass(), &nodeUI);
    actions->registerObjectUI(&ObjectVectorUnknown::staticClass(), &placeholderUI);
}

} // namespace olv::app
