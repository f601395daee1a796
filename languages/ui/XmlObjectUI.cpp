/*
 * Answers the tree's questions about an XML, DTD or HTML node and runs its menu commands.
 * Properties and children come straight from the node when it is an ObjectCollection, and a node
 * of another kind has none. getPopupMenu offers the commands, getCommandState enables the three
 * handled here, and doCommand carries them out, marking the context as handled so that the search
 * for a handler ends.
 */
#include "languages/ui/XmlObjectUI.h"

#include "languages/xml/DtdSchemaBuilder.h"
#include "languages/xml/FormaterXml.h"
#include "languages/xml/XmlModel.h"

#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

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
    // The tests run from top to bottom and asKindOf also accepts derived classes, so a class that
    // fits two of them takes the first icon. Nonzero flags choose the open folder, here and in the
    // fallback at the end.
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

Ref<ui::Menu> XmlObjectUI::getPopupMenu(app::ActionContext& context)
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), app::kCmdViewAsClass, "View As Class");
    app::addFormatMenuItems(menu.get());
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    // Comes after the items are added, so that their states can be set for this context.
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int XmlObjectUI::getCommandState(app::ActionContext&, const String& command)
{
    // "Save Formatted..." is this handler's too: the code printers up the class chain would
    // print the tree's captions.
    return command == String::valueOf(app::kCmdViewFormatted) ||
                   command == String::valueOf(app::kCmdSaveFormatted) ||
                   command == String::valueOf(app::kCmdViewAsClass)
               ? 1
               : 0;
}

void XmlObjectUI::doCommand(app::ActionContext& context, int command)
{
    // The formatter is created by class name, so FormaterXml must be registered by then. When none
    // is created, the command prints nothing but still counts as handled.
    const auto formatter = [] {
        return ref_cast<codemodel::Formater>(globalRuntime().createObject("FormaterXml"));
    };
    switch (command) {
    case app::kCmdViewFormatted:
        if (const Ref<codemodel::Formater> xml = formatter())
            app::viewFormatted(context, xml.get());
        break;
    case app::kCmdSaveFormatted:
        if (const Ref<codemodel::Formater> xml = formatter())
            app::saveFormatted(context, xml.get());
        break;
    case app::kCmdViewAsClass:
        // Titled with the node's own name, as its records are named.
        if (const Ref<Object> records = buildClassView(context.object, context.object->toString()))
            if (app::ObjectActions* actions =
                    context.objectActions ? context.objectActions : app::ObjectActions::getGlobal())
                actions->openViewer(records.get(), context.object->toString());
        break;
    default:
        // Leaves without setHandled, so handlers further up the class chain can still take the
        // command.
        return;
    }
    context.setHandled();
}

} // namespace olv::languages
