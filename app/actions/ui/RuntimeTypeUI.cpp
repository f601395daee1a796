/*
 * Answers the user-interface questions for the runtime's basic classes. Vectors and collections
 * are asked directly for their contents, an ObjectWithUI is called as its own handler, and an
 * aggregate's questions go back to ObjectActions with its inner object in place of the aggregate.
 * The handlers take the object from the context of each call, so one instance serves all objects
 * of a class. registerRuntimeTypeUI creates these instances and ties them to their classes.
 */
#include "app/actions/ui/RuntimeTypeUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::app {

namespace {

// The flags are not told apart: 0 gives index 0, and both 1 and 4 give index 1.
int openIcon(int flags)
{
    return flags != 0 ? 1 : 0;
}

// Null when the context has no object or one of another class, so the forwarding methods test the
// result before they call it.
ObjectUI* ownHandler(ActionContext& context)
{
    return dynamic_cast<ObjectWithUI*>(context.object);
}

// Null in three cases: no object, an object that is not an aggregate, and an aggregate with
// nothing inside.
Object* innerOf(ActionContext& context)
{
    auto* aggregate = dynamic_cast<ObjectAggregate*>(context.object);
    return aggregate ? aggregate->getAggregateObject() : nullptr;
}

// Adds references to the same elements in their order, not copies of them; a null source adds
// nothing.
void append(VectorObject& to, const Ref<VectorObject>& from)
{
    if (from)
        for (const Ref<Object>& item : *from)
            to.add(item);
}

} // namespace

// ---- vectors ----

// The handlers below are asked of every row of an opened tree: the class record tells a
// collection or vector in a few pointer steps, where a dynamic_cast compares type names along
// the object's whole class chain.

bool VectorObjectUI::hasChildren(ActionContext& context)
{
    // Elements still to be made are made when the row is opened, not when it is shown.
    const auto* vector = asKindOf<VectorObject>(context.object);
    return vector && (vector->hasPendingElements() || vector->size() > 0);
}

Ref<VectorObject> VectorObjectUI::getChildren(ActionContext& context)
{
    // This is the shown vector itself, not a copy, so a caller that changed the result would
    // change the object.
    return Ref<VectorObject>(asKindOf<VectorObject>(context.object));
}

int VectorObjectUI::getIconIndex(ActionContext& context, int flags)
{
    // Index 0 is a real icon, the one for zero flags, so "none" has to be -1.
    if (!asKindOf<VectorObject>(context.object))
        return -1;
    return openIcon(flags);
}

// ---- items and collections ----

bool ObjectItemUI::hasProperties(ActionContext& context)
{
    // The object itself is tested, not the class the handler was registered for: an item that is
    // not a collection simply has no properties here.
    auto* collection = asKindOf<ObjectCollection>(context.object);
    return collection && collection->hasProperties();
}

Ref<VectorObject> ObjectItemUI::getProperties(ActionContext& context)
{
    auto* collection = asKindOf<ObjectCollection>(context.object);
    return collection ? collection->getProperties() : nullptr;
}

bool ObjectCollectionUI::hasChildren(ActionContext& context)
{
    auto* collection = asKindOf<ObjectCollection>(context.object);
    return collection && collection->hasChildren();
}

Ref<VectorObject> ObjectCollectionUI::getChildren(ActionContext& context)
{
    auto* collection = asKindOf<ObjectCollection>(context.object);
    return collection ? collection->getChildren() : nullptr;
}

int ObjectCollectionUI::getIconIndex(ActionContext& context, int flags)
{
    // Unlike the vector handler, this one does not check the class; any object gets an icon.
    return context.object ? openIcon(flags) : -1;
}

int ObjectPropertiesUI::getIconIndex(ActionContext& context, int flags)
{
    return context.object ? openIcon(flags) : -1;
}

// ---- objects with their own handler ----

String ObjectWithUIHandler::getCaption(ActionContext& context)
{
    // The methods of this group share one pattern: the object's own handler gets the same context
    // by reference, so the result bits it sets reach the caller directly. Without such a handler
    // the answer is empty.
    ObjectUI* own = ownHandler(context);
    return own ? own->getCaption(context) : String();
}

bool ObjectWithUIHandler::hasProperties(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own && own->hasProperties(context);
}

Ref<VectorObject> ObjectWithUIHandler::getProperties(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getProperties(context) : nullptr;
}

Ref<VectorString> ObjectWithUIHandler::getColumnNames(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getColumnNames(context) : nullptr;
}

Ref<VectorObject> ObjectWithUIHandler::getColumnValues(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getColumnValues(context) : nullptr;
}

bool ObjectWithUIHandler::hasChildren(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own && own->hasChildren(context);
}

Ref<VectorObject> ObjectWithUIHandler::getChildren(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getChildren(context) : nullptr;
}

Ref<ui::Menu> ObjectWithUIHandler::getPopupMenu(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getPopupMenu(context) : nullptr;
}

int ObjectWithUIHandler::getCommandState(ActionContext& context, const String& command)
{
    ObjectUI* own = ownHandler(context);
    // 0 means that the command is not this handler's, which differs from reporting it as disabled.
    return own ? own->getCommandState(context, command) : 0;
}

int ObjectWithUIHandler::getIconIndex(ActionContext& context, int flags)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getIconIndex(context, flags) : -1;
}

QImage ObjectWithUIHandler::getIconImage(ActionContext& context, int flags)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->getIconImage(context, flags) : QImage();
}

void ObjectWithUIHandler::addTreeNodes(ActionContext& context, ui::ITree* tree, ui::TreeItem item)
{
    // With no handler to call, the context's flags stay as they were, so the handled bit is not
    // set here. The same holds for doCommand and keyPressed below.
    if (ObjectUI* own = ownHandler(context))
        own->addTreeNodes(context, tree, item);
}

Ref<Object> ObjectWithUIHandler::createViewer(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->createViewer(context) : nullptr;
}

Ref<Object> ObjectWithUIHandler::createOptionsPage(ActionContext& context)
{
    ObjectUI* own = ownHandler(context);
    return own ? own->createOptionsPage(context) : nullptr;
}

bool ObjectWithUIHandler::addViewerTabs(ActionContext& context, ui::ITabSheet* tabs)
{
    ObjectUI* own = ownHandler(context);
    return own && own->addViewerTabs(context, tabs);
}

void ObjectWithUIHandler::doCommand(ActionContext& context, int id)
{
    if (ObjectUI* own = ownHandler(context))
        own->doCommand(context, id);
}

void ObjectWithUIHandler::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    if (ObjectUI* own = ownHandler(context))
        own->keyPressed(context, event);
}

// ---- aggregates ----

bool ObjectAggregateUI::hasChildren(ActionContext& context)
{
    auto* aggregate = dynamic_cast<ObjectAggregate*>(context.object);
    if (!aggregate)
        return false;
    // The aggregate's own children settle the answer; the inner object is asked only when there
    // are none.
    if (aggregate->hasChildren())
        return true;
    Object* inner = innerOf(context);
    if (!inner || !context.objectActions)
        return false;
    // The copy names the inner object, so ObjectActions looks for handlers along that object's
    // classes. The caller's context goes on naming the aggregate.
    ActionContext copy(inner, context);
    return context.objectActions->hasChildren(copy);
}

Ref<VectorObject> ObjectAggregateUI::getChildren(ActionContext& context)
{
    auto* aggregate = dynamic_cast<ObjectAggregate*>(context.object);
    if (!aggregate)
        return nullptr;
    // Both sources are asked, as either may give nothing; the inner object's children stay null
    // when there is no inner object or no actions.
    Ref<VectorObject> own = aggregate->getChildren();
    Object* inner = innerOf(context);
    Ref<VectorObject> wrapped;
    if (inner && context.objectActions) {
        ActionContext copy(inner, context);
        wrapped = context.objectActions->getChildren(copy);
    }
    // With at most one source present, that vector is passed on as it is, or null when both are
    // missing.
    if (!own || !wrapped)
        return own ? own : wrapped;
    // Joined in a new vector so that neither source is changed: two own children and three wrapped
    // ones give five, the aggregate's own first.
    auto joined = make<VectorObject>();
    append(*joined, own);
    append(*joined, wrapped);
    return joined;
}

int ObjectAggregateUI::getIconIndex(ActionContext& context, int flags)
{
    Object* inner = innerOf(context);
    if (!inner || !context.objectActions)
        return -1;
    ActionContext copy(inner, context);
    return context.objectActions->getIconIndex(copy, flags);
}

Ref<Object> ObjectAggregateUI::createViewer(ActionContext& context)
{
    Object* inner = innerOf(context);
    // This call takes the object alone, so no context is copied and the caller's flags play no
    // part.
    return inner && context.objectActions ? context.objectActions->createViewer(inner) : nullptr;
}

int ObjectAggregateUI::getCommandState(ActionContext& context, const String& command)
{
    Object* inner = innerOf(context);
    if (!inner || !context.objectActions)
        return 0;
    ActionContext copy(inner, context);
    return context.objectActions->getObjectCommandState(copy, command);
}

void ObjectAggregateUI::doCommand(ActionContext& context, int id)
{
    Object* inner = innerOf(context);
    if (!inner || !context.objectActions)
        return;
    ActionContext copy(inner, context);
    // The command ran on the copy, so its result bits must be carried back by hand; otherwise the
    // caller would not learn that it was handled. They replace the earlier flags rather than add
    // to them.
    context.flags = context.objectActions->doCommand(copy, id);
}

void ObjectAggregateUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    Object* inner = innerOf(context);
    if (!inner || !context.objectActions)
        return;
    ActionContext copy(inner, context);
    // The flags are carried back as in doCommand. The event needs no such step, since it is passed
    // by reference.
    context.flags = context.objectActions->dispatchKeyEvent(copy, event);
}

void registerRuntimeTypeUI(ObjectActions* actions)
{
    // Plain pointers to the handlers are registered, so they must outlive this call. As statics
    // they are made once, and a second ObjectActions would share them.
    static VectorObjectUI vectors;
    static ObjectWithUIHandler withUI;
    static ObjectItemUI items;
    static ObjectPropertiesUI properties;
    static ObjectCollectionUI collections;
    static FixedIconUI texts(49);
    static FixedIconUI props(20);
    static ObjectAggregateUI aggregates;
    if (!actions)
        return;
    actions->registerObjectUI(&ObjectWithUI::staticClass(), &withUI);
    actions->registerObjectUI(&ObjectItem::staticClass(), &items);
    actions->registerObjectUI(&ObjectCollection::staticClass(), &collections);
    actions->registerObjectUI(&VectorObject::staticClass(), &vectors);
    // Strings and binaries share one handler, which can serve several classes because registration
    // ties a class to a pointer.
    actions->registerObjectUI(&ObjectString::staticClass(), &texts);
    actions->registerObjectUI(&ObjectBinary::staticClass(), &texts);
    actions->registerObjectUI(&ObjectProp::staticClass(), &props);
    actions->registerObjectUI(&ObjectAggregate::staticClass(), &aggregates);
    // This class is looked up by name at run time; when the runtime does not know it, only this
    // registration is left out.
    if (ClassHelper* named = globalRuntime().findClass("ObjectProperties"))
        actions->registerObjectUI(named, &properties);
}

} // namespace olv::app
