#include "binformats/ui/PngObjectUI.h"

#include "binformats/ui/PngCommands.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::binformats {

namespace {

ObjectPng* pngOf(const app::ActionContext& context)
{
    return dynamic_cast<ObjectPng*>(context.object);
}

} // namespace

Ref<ui::Menu> PngObjectUI::getPopupMenu(app::ActionContext& context)
{
    if (!pngOf(context))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kPngShowCommand, "Show");
    ui::MenuHelper::addItem(menu.get(), kPngSaveAsCommand, "Save As ...");
    return menu;
}

int PngObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!pngOf(context))
        return 0;
    return command == String::valueOf(kPngShowCommand) || command == String::valueOf(kPngSaveAsCommand) ? 1
                                                                                                        : 0;
}

void PngObjectUI::doCommand(app::ActionContext& context, int command)
{
    ObjectPng* png = pngOf(context);
    app::ObjectActions* actions =
        context.objectActions ? context.objectActions : app::ObjectActions::getGlobal();
    if (png && doPngCommand(png, command, actions))
        context.setHandled();
}

void registerPngObjectUI(app::ObjectActions* actions)
{
    static PngObjectUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectPng::staticClass(), &handler);
}

} // namespace olv::binformats
