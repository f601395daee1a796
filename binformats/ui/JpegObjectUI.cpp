/*
 * Connects parsed JPEG objects and their tiles to the popup, command and tree queries of the
 * action system. Both Show paths meet in showDecoded, which first decodes and then hands the image
 * to the viewer registry. The handlers keep no state: at each call they test the context's object
 * by cast, so an object of another class gets no menu, state 0 or no children.
 */
#include "binformats/ui/JpegObjectUI.h"

#include "binformats/JpegImage.h"
#include "binformats/ObjectJpeg.h"
#include "binformats/ui/SaveBytesAs.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/Throwable.h"

namespace olv::binformats {

namespace {

// States are asked for with the command as text, so the id is turned into decimal text: id 1
// matches "1" but not "01".
bool isCommand(const String& command, int id)
{
    return command == String::valueOf(id);
}

template <class Decode>
Ref<Object> showDecoded(Object& shown, Decode&& decode, app::ObjectActions* actions)
{
    Ref<ui::Image> image;
    try {
        image = decode();
    } catch (const Throwable& e) {
        e.showErrorMessage();
        return nullptr;
    }
    // Checked after decoding, so a damaged picture is still reported when there is no registry to
    // open a viewer.
    if (!actions)
        return nullptr;
    auto object = make<ui::ObjectImage>(image);
    return actions->openViewer(object.get(), shown.toString());
}

} // namespace

Ref<Object> showJpeg(ObjectJpeg* jpeg, app::ObjectActions* actions)
{
    if (!jpeg)
        return nullptr;
    return showDecoded(
        *jpeg, [&] { return decodeJpegImage(*jpeg); }, actions);
}

Ref<Object> showJpegTile(JpegTile* tile, app::ObjectActions* actions)
{
    // A tile that has no JPEG is treated like no tile: nothing opens and no message appears.
    if (!tile || !tile->getJpeg())
        return nullptr;
    return showDecoded(
        *tile, [&] { return decodeJpegTile(*tile); }, actions);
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

int JpegTileUI::getCommandState(app::ActionContext& context, const String& command)
{
    return dynamic_cast<JpegTile*>(context.object) && isCommand(command, kJpegShowCommand) ? 1 : 0;
}

void JpegTileUI::doCommand(app::ActionContext& context, int command)
{
    auto* tile = dynamic_cast<JpegTile*>(context.object);
    if (!tile || command != kJpegShowCommand)
        return;
    showJpegTile(tile, app::ObjectActions::of(context));
    // The answer of showJpegTile is dropped, so the command counts as handled even when decoding
    // failed.
    context.setHandled();
}

bool JpegCollectionUI::hasChildren(app::ActionContext& context)
{
    // The cast goes to the common base ObjectCollection, which lets one handler serve both
    // JpegData and JpegTileRow.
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
    // The registry receives bare addresses, so the handlers are function statics: built once at
    // the first call and shared by all registries passed in later.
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
