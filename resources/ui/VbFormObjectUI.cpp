/*
 * Offers a live preview of a Visual Basic form from the popup menu of the code trees. The menu,
 * the command state and the command itself each ask VbFormBuilder::canBuild about the context's
 * object, so the item is offered, enabled and run under one condition. Running it builds the form
 * at the screen's resolution, shows it in a preview and marks the context handled.
 */
#include "resources/ui/VbFormObjectUI.h"

#include "resources/ui/DialogBuilder.h"
#include "resources/ui/FormContainerVbSink.h"
#include "resources/ui/ResourceCommands.h"

#include "languages/vb/VBCodeModel.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include <QGuiApplication>
#include <QScreen>

namespace olv::resources {

std::array<int, 2> screenResolution()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {96, 96};
    // Adding 0.5 before the cast rounds to the nearest whole number: 95.6 gives 96, where the cast
    // alone gives 95.
    return {static_cast<int>(screen->logicalDotsPerInchX() + 0.5),
            static_cast<int>(screen->logicalDotsPerInchY() + 0.5)};
}

Ref<ui::Menu> VbFormObjectUI::getPopupMenu(app::ActionContext& context)
{
    if (!languages::VbFormBuilder::canBuild(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kVbPreviewFormCommand, "Preview Form");
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    return menu;
}

int VbFormObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    return command == String::valueOf(kVbPreviewFormCommand) &&
                   languages::VbFormBuilder::canBuild(context.object)
               ? 1
               : 0;
}

void VbFormObjectUI::doCommand(app::ActionContext& context, int command)
{
    if (command != kVbPreviewFormCommand || !languages::VbFormBuilder::canBuild(context.object))
        return;
    const Ref<ui::JFormContainer> form = buildVbForm(context.object, screenResolution());
    // With no form built, the context is left without the handled mark.
    if (!form)
        return;
    showPreview(createFormPreview(form.get()));
    context.setHandled();
}

void registerVbFormObjectUI(app::ObjectActions* actions)
{
    // Static, because the registry is given its address for both classes.
    static VbFormObjectUI handler;
    if (!actions)
        return;
    actions->registerObjectUI(&languages::FormVB::staticClass(), &handler);
    actions->registerObjectUI(&languages::ClassVB::staticClass(), &handler);
}

} // namespace olv::resources
