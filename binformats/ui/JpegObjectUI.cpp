#include "binformats/ui/JpegObjectUI.h"

#include "binformats/ObjectJpeg.h"
#include "binformats/ui/SaveBytesAs.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

namespace olv::binformats {

namespace {

bool isCommand(const String& command, int id)
{
    return command == String::valueOf(id);
}

} // namespace

Ref<ui::Menu> JpegObjectUI::getPopupMenu(app::ActionContext& context)
{
    if (!dynamic_cast<ObjectJpeg*>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kJpegShowCommand, "Show");
    ui::MenuHelper::addItem(menu.get(), kJpegSaveAsCommand, "Save As ...");
    app::addObjectMenuItems(menu.get(), 0);
    return menu;
}

int JpegObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!dynamic_cast<ObjectJpeg*>(context.object))
        return 0;
    return isCommand(command, kJpegSaveAsCommand) ? 1 : 0;
}

void JpegObjectUI::doCommand(app::ActionContext& context, int command)
{
    auto* jpeg = dynamic_cast<ObjectJpeg*>(context.object);
    if (!jpeg)
        return;
    if (command == kJpegSaveAsCommand) {
        saveBytesAs(jpeg);
        context.setHandled();
    }
}

Ref<ui::Menu> JpegTileUI::getPopupMenu(app::ActionContext& context)
{
    if (!dynamic_cast<JpegTile*>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kJpegShowCommand, "Show");
    app::addObjectMenuItems(menu.get(), 0);
    return menu;
}

int JpegTileUI::getCommandState(app::ActionContext&, const String&)
{
    return 0;
}

void JpegTileUI::doCommand(app::ActionContext&, int) {}

bool JpegCollectionUI::hasChildren(app::ActionContext& context)
{
    auto* collection = dynamic_cast<ObjectCollection*>(context.object);
    return collection && collection->hasChildren();
}

Ref<VectorObject> JpegCollectionUI::getChildren(app::ActionContext& context)
{
    auto* collection = dynamic_cast<ObjectCollection*>(context.object);
    return collection ? collection->getChildren() : nullptr;
}

void registerJpegObjectUI(app::ObjectActions* actions)
{
    static JpegObjectUI jpegs;
    static JpegTileUI tiles;
    static JpegCollectionUI collections;
    if (!actions)
        return;
    actions->registerObjectUI(&ObjectJpeg::staticClass(), &jpegs);
    actions->registerObjectUI(&JpegTile::staticClass(), &tiles);
    actions->registerObjectUI(&JpegData::staticClass(), &collections);
    actions->registerObjectUI(&JpegTileRow::staticClass(), &collections);
}

} // namespace olv::binformats
