// The dialog builder: live forms from dialog templates (the program's own, or those of a
// parsed resource file), previews of them in a dialog window, and menu resources as popup
// menus.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Menu.h"

namespace olv::resources {

class ResourceObject;
class MenuResource;
class MenuItemResource;

// The form of dialog template `resourceId` of the first loaded code module that holds it, or
// none when none does. EFormat when the template's header is damaged.
Ref<ui::JFormContainer> buildFormFromModule(int resourceId);
// The form of a dialog resource's template (see Win32DialogLayout.h), or none when the
// resource has no bytes. EFormat when the template's header is damaged; controls that the
// bytes cut short are left out. The caller holds the only reference.
Ref<ui::JFormContainer> buildFormFromResource(ResourceObject* dialog);
// A hidden "JDialog" window showing the form, titled with the template's title and sized to
// the form plus the window's insets; the caller shows it. None when no form was built.
Ref<ui::Dialog> createDialogPreview(ResourceObject* dialog);
// The same for any form: titled with the form's title. None without a form.
Ref<ui::Dialog> createFormPreview(ui::JFormContainer* form);

// The menu's entries as a popup: sub-menus for its pop-ups, separators, and items with their
// command ids and texts ('&' marks and the key after a tab as the menu shows them).
Ref<ui::Menu> createMenuPopup(MenuResource* menu);
void fillMenu(ui::Menu* popup, MenuResource* menu);
void addMenuEntry(ui::Menu* popup, MenuItemResource* item);

// Registers "Win32DialogLayout" and "Win32WindowCreate".
void registerDialogBuilderClasses();

} // namespace olv::resources
