/*
 * Fills popup menus for objects, sets the state of their items and passes commands up to a
 * containing object. A handler appends the items it wants and ends with finishPopupMenu, which
 * walks the menu and asks the context about each command. The two parent functions share one
 * helper that puts the parent in the object's place, so commands and state questions go up under
 * the same condition.
 */
#include "app/actions/ui/ObjectMenus.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Values.h"

#include <optional>

namespace olv::app {

namespace {

// The copy that asks the parent on the object's behalf; none when the context cannot hand up.
std::optional<ActionContext> parentContext(const ActionContext& context)
{
    // A set `extra` marks a context already handed up. The copy sets it below, which keeps a
    // handler of the parent from passing the command on again.
    if (!context.parent || context.extra)
        return std::nullopt;
    ActionContext copy(context);
    copy.object = context.parent;
    copy.extra = context.object;
    copy.parent = nullptr;
    return copy;
}

} // namespace

void addObjectMenuItems(ui::Menu* menu, int flags)
{
    ui::MenuHelper::addItem(menu, kCmdCopy, "Copy\t(Ctrl+C)");
    ui::MenuHelper::addItem(menu, kCmdViewAsText, "View As Text");
    ui::MenuHelper::addItem(menu, kCmdViewDetached, "View Detached");
    if (flags & kMenuWithDelete)
        ui::MenuHelper::addItem(menu, kCmdDelete, "Delete");
    if (flags & kMenuWithProperties)
        ui::MenuHelper::addItem(menu, kCmdProperties, "Properties...");
}

void addFormatMenuItems(ui::Menu* menu)
{
    ui::MenuHelper::addItem(menu, kCmdViewFormatted, "View Formatted");
    ui::MenuHelper::addItem(menu, kCmdSaveFormatted, "Save Formatted...");
}

void updateMenuState(ui::Menu* menu, ActionContext& context)
{
    const int count = ui::MenuHelper::getItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // A sub-menu is descended into with the same context; the entry that opens it keeps its
        // own state.
        if (const Ref<ui::Menu> popup = ui::MenuHelper::getPopup(menu, i)) {
            updateMenuState(popup.get(), context);
            continue;
        }
        const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu, i);
        if (!item || item->getCommandId() <= 0)
            continue; // a separator
        // State 0 disables the item, 1 enables it, and 2 enables it and ticks a checkbox; a plain
        // item treats 1 and 2 alike.
        const int state = context.getCommandState(String::valueOf(item->getCommandId()));
        item->setEnabled(state == 1 || state == 2);
        if (item->isCheckbox())
            item->setChecked(state == 2);
    }
}

Ref<ui::Menu> finishPopupMenu(Ref<ui::Menu> menu, ActionContext& context)
{
    updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int commandIdOf(const String& command)
{
    try {
        return Integer::parseInt(command);
    } catch (const NumberFormatException&) {
        // "57634" gives 57634, but "open" ends here with -1, which equals none of the positive
        // command ids.
        return -1;
    }
}

void doCommandOnParent(ActionContext& context, int command)
{
    std::optional<ActionContext> copy = parentContext(context);
    if (!copy || !copy->objectActions)
        return;
    copy->objectActions->doCommand(*copy, command);
    // Plain assignment loses nothing, because the copy started with this context's flags.
    context.flags = copy->flags;
}

int getParentCommandState(ActionContext& context, const String& command)
{
    std::optional<ActionContext> copy = parentContext(context);
    return copy ? copy->getCommandState(command) : 0;
}

} // namespace olv::app
