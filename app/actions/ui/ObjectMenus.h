// The common items of every object popup menu (copy, view as text, view detached, delete,
// properties; for code the formatted views), bringing a finished menu up to date through the
// action framework's command states, and handing a command or a state question from an
// object shown inside another one up to that parent.
#pragma once

#include "app/actions/ActionContext.h"

#include "platform/runtime/String.h"
#include "platform/ui/Menu.h"

namespace olv::app {

// Command ids of the common object items; the decimal text of an id is its command.
inline constexpr int kCmdCopy = 57634;
inline constexpr int kCmdProperties = 1100;
inline constexpr int kCmdViewAsText = 1101;
inline constexpr int kCmdViewDetached = 1102;
inline constexpr int kCmdDelete = 1103;
inline constexpr int kCmdViewFormatted = 1110;
inline constexpr int kCmdViewAsClass = 1113;
inline constexpr int kCmdSaveFormatted = 1115;

// Bits of the flags of addObjectMenuItems.
inline constexpr int kMenuWithProperties = 0x01;
inline constexpr int kMenuWithDelete = 0x02;

// Appends "Copy\t(Ctrl+C)", "View As Text", "View Detached", then "Delete" (flags bit 1) and
// "Properties..." (flags bit 0).
void addObjectMenuItems(ui::Menu* menu, int flags);
// Appends "View Formatted" and "Save Formatted...".
void addFormatMenuItems(ui::Menu* menu);
// Enables each item (sub-menus too) exactly when the context's state for its command is 1 or
// 2; a checkbox item is checked exactly when it is 2.
void updateMenuState(ui::Menu* menu, ActionContext& context);
// The end of a handler's getPopupMenu: the popup's states for the context, the context marked
// handled; answers the popup.
Ref<ui::Menu> finishPopupMenu(Ref<ui::Menu> menu, ActionContext& context);
// The command id a state query names by its decimal text; -1 for any other text.
int commandIdOf(const String& command);

// Runs the command on the context's parent, with the context's object as the copy's `extra`,
// and takes over the copy's result flags. Nothing without a parent or when `extra` is set
// already, so a command goes up one level at most.
void doCommandOnParent(ActionContext& context, int command);
// The parent's state for the command, asked the same way; 0 without a parent or with `extra`.
int getParentCommandState(ActionContext& context, const String& command);

} // namespace olv::app
