/*
 * Carries the popup, command states and dispatch shared by picture handlers, leaving holds, show
 * and saveAs to subclasses. Each entry point asks holds first, which is what allows
 * PictureObjectUIOf to use static_cast in show and saveAs.
 */
#include "binformats/ui/PictureObjectUI.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

namespace olv::binformats {

Ref<ui::Menu> PictureObjectUI::getPopupMenu(app::ActionContext& context)
{
    if (!holds(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kPictureShowCommand, "Show");
    ui::MenuHelper::addItem(menu.get(), kPictureSaveAsCommand, "Save As ...");
    if (m_tail == MenuTail::SeparatorAndObjectItems)
        ui::MenuHelper::addSeparator(menu.get());
    if (m_tail != MenuTail::None)
        app::addObjectMenuItems(menu.get(), 0);
    return menu;
}

int PictureObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!holds(context.object))
        return 0;
    return command == String::valueOf(kPictureShowCommand) ||
                   command == String::valueOf(kPictureSaveAsCommand)
               ? 1
               : 0;
}

void PictureObjectUI::doCommand(app::ActionContext& context, int command)
{
    // Other command numbers are turned away here, so the else branch below can only mean Save As.
    if (!holds(context.object) || (command != kPictureShowCommand && command != kPictureSaveAsCommand))
        return;
    if (command == kPictureShowCommand)
        show(context.object, app::ObjectActions::of(context));
    else
        saveAs(context.object);
    // Reached whatever came of the command, so a cancelled save is handled too.
    context.setHandled();
}

} // namespace olv::binformats
