#include "languages/ui/XmlObjectUI.h"

#include "languages/XmlModel.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::languages {

namespace {

// Icons of the shared image list.
enum : int {
    kIconFolder = 0,
    kIconFolderOpen = 1,
    kIconText = 3,
    kIconAttribute = 20,
    kIconEntity = 21,
    kIconElementDef = 24,
};

ObjectCollection* collectionOf(const app::ActionContext& context)
{
    return asKindOf<ObjectCollection>(context.object);
}

} // namespace

bool XmlObjectUI::hasProperties(app::ActionContext& context)
{
    ObjectCollection* object = collectionOf(context);
    return object && object->hasProperties();
}

Ref<VectorObject> XmlObjectUI::getProperties(app::ActionContext& context)
{
    ObjectCollection* object = collectionOf(context);
    return object ? object->getProperties() : nullptr;
}

bool XmlObjectUI::hasChildren(app::ActionContext& context)
{
    ObjectCollection* object = collectionOf(context);
    return object && object->hasChildren();
}

Ref<VectorObject> XmlObjectUI::getChildren(app::ActionContext& context)
{
    ObjectCollection* object = collectionOf(context);
    return object ? object->getChildren() : nullptr;
}

int XmlObjectUI::getIconIndex(app::ActionContext& context, int flags)
{
    const Object* object = context.object;
    context.setHandled();
    if (asKindOf<EntityAttrListDef>(object))
        return flags != 0 ? kIconFolderOpen : kIconFolder;
    if (asKindOf<EntityDef>(object))
        return kIconEntity;
    if (asKindOf<AttributeDef>(object) || asKindOf<XmlAttribute>(object))
        return kIconAttribute;
    if (asKindOf<ElementDef>(object))
        return kIconElementDef;
    if (asKindOf<ObjectText>(object))
        return kIconText;
    return flags != 0 ? kIconFolderOpen : kIconFolder;
}

void registerXmlObjectUI(app::ObjectActions* actions)
{
    static XmlObjectUI handler;
    if (!actions)
        return;
    actions->registerObjectUI(&ObjectXml::staticClass(), &handler);
    actions->registerObjectUI(&BlockXml::staticClass(), &handler);
}

} // namespace olv::languages
